#pragma once
// The user's files through the C library, named in UTF-8 on every system. While a file is
// open, other programs may read it but not write it, so it cannot change under the reader.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace lumetra {

// As fopen; null when the file cannot be opened (or, on Windows, another program has it open
// for writing).
std::FILE* OpenFile(const std::string& path, const char* mode);

struct CloseFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using UniqueFile = std::unique_ptr<std::FILE, CloseFile>;

// A file opened to be read, with its size when it was opened.
struct InputFile {
  UniqueFile file;  // null when it is not open
  std::uint64_t size = 0;
  // When file is null: why it is not a file to read ("a FIFO, not a regular file"); empty when
  // it could not be opened at all.
  std::string refusal;
};

// Opens path to read ("rb") when it is a regular file. It is opened without waiting for
// anything (a FIFO that no one writes, a device) and judged by the open file itself, so that
// nothing but a regular file is ever read and nothing put in its place meanwhile is taken.
InputFile OpenInputFile(const std::string& path);

// As std::remove; true when the file is gone.
bool RemoveFile(const std::string& path);

// The length of an open file, with 64-bit offsets on every system; the position is back at
// the start afterwards. -1 when the file cannot seek.
long long StreamLength(std::FILE* file);

}  // namespace lumetra
