#include "cli/file_io.h"

#include <array>
#include <cstdio>
#include <memory>

#include "sim/state_files.h"

namespace cli {
namespace {

struct CloseFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

}  // namespace

FileRead ReadFileBytes(const std::string& path, std::uint64_t maxBytes) {
  FileRead read;
  // Some systems open a directory as a file and fail only on reading it.
  const sim::FileStatus status = sim::StatusOf(path);
  if (status.kind == sim::FileKind::kDirectory) return read;
  File in(std::fopen(path.c_str(), "rb"));
  if (!in) return read;
  if (status.kind == sim::FileKind::kRegular) {
    if (status.size > maxBytes) {
      read.outcome = ReadOutcome::kTooLarge;
      return read;
    }
    read.bytes.reserve(static_cast<std::size_t>(status.size));
  }
  // Chunk by chunk, so that a stream, or a file that grows while it is read, stops at the limit.
  std::array<std::uint8_t, 65536> chunk;
  for (;;) {
    const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), in.get());
    if (read.bytes.size() + std::uint64_t{n} > maxBytes) {
      read.bytes = {};
      read.outcome = ReadOutcome::kTooLarge;
      return read;
    }
    read.bytes.insert(read.bytes.end(), chunk.data(), chunk.data() + n);
    if (n < chunk.size()) break;
  }
  if (std::ferror(in.get())) {
    read.bytes = {};
    return read;
  }
  read.outcome = ReadOutcome::kRead;
  return read;
}

bool WriteFileBytes(const std::string& path, std::span<const std::uint8_t> bytes) {
  File out(std::fopen(path.c_str(), "wb"));
  if (!out) return false;
  // An empty span may hold no pointer, which fwrite must not be given.
  const bool written =
      bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out.get()) == bytes.size();
  return std::fclose(out.release()) == 0 && written;
}

}  // namespace cli
