#include "cli/file_io.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

namespace cli {
namespace {

struct CloseFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

FileRead ReadFileBytes(const std::string& path, std::uint64_t maxBytes) {
  FileRead read;
  std::error_code ec;
  // Some systems open a directory as a file and fail only on reading it.
  if (std::filesystem::is_directory(path, ec)) return read;
  const std::unique_ptr<std::FILE, CloseFile> file(std::fopen(path.c_str(), "rb"));
  if (!file) return read;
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
  while (true) {
    const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), file.get());
    if (read.bytes.size() + std::uint64_t{n} > maxBytes) {
      read.bytes = {};
      read.outcome = ReadOutcome::kTooLarge;
      return read;
    }
    read.bytes.insert(read.bytes.end(), chunk.data(), chunk.data() + n);
    if (n < chunk.size()) break;
  }
  if (std::ferror(file.get())) {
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
