#pragma once
// The user's files through the C library, named in UTF-8 on every system. While a file is
// open, other programs may read it but not write it, so it cannot change under the reader.
#include <cstdio>
#include <string>

namespace lumetra {

// As fopen; null when the file cannot be opened (or, on Windows, another program has it open
// for writing).
std::FILE* OpenFile(const std::string& path, const char* mode);

// As std::remove; true when the file is gone.
bool RemoveFile(const std::string& path);

}  // namespace lumetra
