#pragma once
// The user's files through the C library, named in UTF-8 on every system. While a file is
// open, other programs may read it but not write it, so it cannot change under the reader.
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

// As std::remove; true when the file is gone.
bool RemoveFile(const std::string& path);

// The length of an open file, with 64-bit offsets on every system; the position is back at
// the start afterwards. -1 when the file cannot seek.
long long StreamLength(std::FILE* file);

}  // namespace lumetra
