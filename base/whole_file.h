#pragma once
// Files read whole into memory. Paths are in UTF-8.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/file_memory.h"

namespace lumetra {

// A file's bytes, read-only, with one owner: a regular file's in memory of their own, anything
// else's (a stream, an empty file) in a vector.
class FileContents {
 public:
  FileContents() = default;
  FileContents(FileMemory memory, std::size_t size) : memory_(std::move(memory)), size_(size) {}
  explicit FileContents(std::vector<std::uint8_t> read) : read_(std::move(read)) {}

  const std::uint8_t* data() const { return memory_ ? memory_.get() : read_.data(); }
  std::size_t size() const { return memory_ ? size_ : read_.size(); }
  std::span<const std::uint8_t> span() const { return {data(), size()}; }

 private:
  FileMemory memory_;
  std::size_t size_ = 0;
  std::vector<std::uint8_t> read_;
};

enum class ReadOutcome { kRead, kCannotOpen, kNotAFile, kTooLarge };

struct FileRead {
  ReadOutcome outcome = ReadOutcome::kCannotOpen;
  FileContents bytes;   // the whole file after kRead, else empty
  std::string refusal;  // after kNotAFile: what it is instead ("a FIFO, not a regular file")
};

// A regular file's bytes, refused as too large by its size before any is read; one that tells
// no size (as the system's own files may) is read only up to maxBytes + 1 bytes. A directory,
// a FIFO or a device is refused at once, unread (kNotAFile); a file whose reading fails cannot
// be opened.
FileRead ReadFileBytes(const std::string& path, std::uint64_t maxBytes);

// The whole file at path, when it is a readable regular file of at most limit bytes; false
// with the reason in error otherwise (a directory, a FIFO or a device is refused unread; a
// longer file is not read beyond limit + 1 bytes).
bool ReadSmallFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes,
                   std::string& error);

}  // namespace lumetra
