#pragma once
// Whole-file reads and writes for the command-line tool.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "cli/file_map.h"
#include "loader/image/byte_sink.h"

namespace cli {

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

enum class ReadOutcome { kRead, kCannotOpen, kTooLarge };

struct FileRead {
  ReadOutcome outcome = ReadOutcome::kCannotOpen;
  FileContents bytes;  // the whole file after kRead, else empty
};

// The file's bytes, refused as too large before more than maxBytes of it are read: a regular
// file by its size, a stream (a pipe, /dev/zero) once maxBytes + 1 bytes have come. A
// directory, or a file whose reading fails, cannot be opened.
FileRead ReadFileBytes(const std::string& path, std::uint64_t maxBytes);

// Writes the file at path ("wb") through a sink: returns what write returns, the length
// written or a negative code, and kSinkFailed also when the file cannot be created, written
// or closed. A regular file left half-written is removed, so that none passes for a whole one.
using FileWriter = std::function<std::int64_t(lumetra::ByteSink&)>;
std::int64_t WriteFile(const std::string& path, const FileWriter& write);

// Writes the bytes as the whole file; false when it cannot be created or written.
bool WriteFileBytes(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace cli
