#include "base/whole_file.h"

#include <cstdio>
#include <optional>

#include "base/file_status.h"
#include "base/open_file.h"
#include "base/paths.h"

namespace lumetra {
namespace {

constexpr std::size_t kChunk = 65536;

// Chunk by chunk, so that a stream, or a file that grows while it is read, stops at the limit.
FileRead ReadInChunks(std::FILE* in, std::uint64_t maxBytes) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t have = 0;;) {
    bytes.resize(have + kChunk);
    const std::size_t n = std::fread(bytes.data() + have, 1, kChunk, in);
    have += n;
    if (have > maxBytes) return {ReadOutcome::kTooLarge, {}};
    if (n < kChunk) {
      bytes.resize(have);
      break;
    }
  }
  if (std::ferror(in)) return {};
  return {ReadOutcome::kRead, FileContents(std::move(bytes))};
}

// A regular file of size bytes, into memory of its own: one that shrinks meanwhile gives what
// it still holds, one that grows what it held when its size was taken. Empty when there is
// no memory for it.
std::optional<FileRead> ReadWhole(std::FILE* in, std::size_t size) {
  FileMemory memory = AllocateFileMemory(size);
  if (!memory) return std::nullopt;
  const std::size_t n = std::fread(memory.get(), 1, size, in);
  if (std::ferror(in)) return FileRead{};
  return FileRead{ReadOutcome::kRead, FileContents(std::move(memory), n)};
}

}  // namespace

FileRead ReadFileBytes(const std::string& path, std::uint64_t maxBytes) {
  // Some systems open a directory as a file and fail only on reading it.
  const FileStatus status = StatusOf(path);
  if (status.kind == FileKind::kDirectory) return {};
  UniqueFile in(OpenFile(path, "rb"));
  if (!in) return {};
  if (status.kind == FileKind::kRegular && status.size > maxBytes) {
    return {ReadOutcome::kTooLarge, {}};
  }
  if (status.kind == FileKind::kRegular && status.size > 0) {
    if (std::optional<FileRead> read = ReadWhole(in.get(), static_cast<std::size_t>(status.size))) {
      return std::move(*read);
    }
  }
  return ReadInChunks(in.get(), maxBytes);
}

bool ReadSmallFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes,
                   std::string& error) {
  UniqueFile in;
  if (StatusOf(path).kind == FileKind::kRegular) in.reset(OpenFile(path, "rb"));
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  // One byte past the limit tells a longer file apart without reading it whole.
  bytes.resize(limit + 1);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in.get()));
  if (std::ferror(in.get())) {
    error = "cannot read " + path;
    return false;
  }
  if (bytes.size() > limit) {
    error = std::string(FileName(path)) + " is larger than " + std::to_string(limit) + " bytes";
    return false;
  }
  return true;
}

}  // namespace lumetra
