#pragma once
// Whole-file reads and writes for the command-line tool.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace cli {

enum class ReadOutcome { kRead, kCannotOpen, kTooLarge };

struct FileRead {
  ReadOutcome outcome = ReadOutcome::kCannotOpen;
  std::vector<std::uint8_t> bytes;  // the whole file after kRead, else empty
};

// The file's bytes, refused as too large before more than maxBytes of it are read: a regular
// file by its size, a stream (a pipe, /dev/zero) once maxBytes + 1 bytes have come. A
// directory, or a file whose reading fails, cannot be opened.
FileRead ReadFileBytes(const std::string& path, std::uint64_t maxBytes);

// Writes the bytes as the whole file; false when it cannot be created or written.
bool WriteFileBytes(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace cli
