#include "cli/file_io.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace cli {

FileRead ReadFileBytes(const std::string& path, std::uint64_t maxBytes) {
  FileRead read;
  std::error_code ec;
  // Some systems open a directory as a file and fail only on reading it.
  if (std::filesystem::is_directory(path, ec)) return read;
  std::ifstream in(path, std::ios::binary);
  if (!in) return read;
  if (std::filesystem::is_regular_file(path, ec)) {
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec && size > maxBytes) {
      read.outcome = ReadOutcome::kTooLarge;
      return read;
    }
    if (!ec) read.bytes.reserve(static_cast<std::size_t>(size));
  }
  // Chunk by chunk, so that a stream, or a file that grows while it is read, stops at the limit.
  std::array<std::uint8_t, 65536> chunk;
  while (in) {
    in.read(reinterpret_cast<char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
    const auto n = static_cast<std::size_t>(in.gcount());
    if (read.bytes.size() + std::uint64_t{n} > maxBytes) {
      read.bytes = {};
      read.outcome = ReadOutcome::kTooLarge;
      return read;
    }
    read.bytes.insert(read.bytes.end(), chunk.data(), chunk.data() + n);
  }
  if (in.bad()) {
    read.bytes = {};
    return read;
  }
  read.outcome = ReadOutcome::kRead;
  return read;
}

bool WriteFileBytes(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

}  // namespace cli
