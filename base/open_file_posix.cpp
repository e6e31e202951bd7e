/*
 * Opens, removes and measures files through the C library, passing the path's bytes unchanged.
 */
#include "base/open_file.h"

namespace lumetra {

std::FILE* OpenFile(const std::string& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

bool RemoveFile(const std::string& path) {
  return std::remove(path.c_str()) == 0;
}

long long StreamLength(std::FILE* file) {
  const long long end = fseeko(file, 0, SEEK_END) == 0 ? static_cast<long long>(ftello(file)) : -1;
  // Runs after a failed seek too, and clears the stream's error flag.
  std::rewind(file);
  return end;
}

}  // namespace lumetra
