#include "base/whole_file.h"

#include <cstdio>
#include <optional>

#include "base/open_file.h"
#include "base/paths.h"

namespace lumetra {
namespace {

constexpr std::size_t kChunk = 65536;

// Chunk by chunk, so that a file that tells no size, or grows while it is read, stops at the
// limit.
FileRead ReadInChunks(std::FILE* in, std::uint64_t maxBytes) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t have = 0;;) {
    bytes.resize(have + kChunk);
    const std::size_t n = std::fread(bytes.data() + have, 1, kChunk, in);
    have += n;
    if (have > maxBytes) return {ReadOutcome::kTooLarge, {}, {}};
    if (n < kChunk) {
      bytes.resize(have);
      break;
    }
  }
  if (std::ferror(in)) return {};
  return {ReadOutcome::kRead, FileContents(std::move(bytes)), {}};
}

// A regular file of size bytes, into memory of its own: one that shrinks meanwhile gives what
// it still holds, one that grows what it held when its size was taken. Empty when there is
// no memory for it.
std::optional<FileRead> ReadWhole(std::FILE* in, std::size_t size) {
  FileMemory memory = AllocateFileMemory(size);
  if (!memory) return std::nullopt;
  const std::size_t n = std::fread(memory.get(), 1, size, in);
  if (std::ferror(in)) return FileRead{};
  return FileRead{ReadOutcome::kRead, FileContents(std::move(memory), n), {}};
}

}  // namespace

FileRead ReadFileBytes(const std::string& path, std::uint64_t maxBytes) {
  InputFile input = OpenInputFile(path);
  if (!input.file) {
    if (input.refusal.empty()) return {};
    return {ReadOutcome::kNotAFile, {}, std::move(input.refusal)};
  }
  if (input.size > maxBytes) return {ReadOutcome::kTooLarge, {}, {}};
  if (input.size > 0) {
    if (std::optional<FileRead> read =
            ReadWhole(input.file.get(), static_cast<std::size_t>(input.size))) {
      return std::move(*read);
    }
  }
  return ReadInChunks(input.file.get(), maxBytes);
}

bool ReadSmallFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes,
                   std::string& error) {
  const InputFile input = OpenInputFile(path);
  std::FILE* in = input.file.get();
  if (!in) {
    error = "cannot open " + path + (input.refusal.empty() ? "" : ": " + input.refusal);
    return false;
  }
  // One byte past the limit tells a longer file apart without reading it whole.
  bytes.resize(limit + 1);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
  if (std::ferror(in)) {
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
