/*
 * Opens, removes and measures files through the wide-character C runtime, with Widen converting
 * each name.
 */
#include <share.h>

#include "base/open_file.h"
#include "base/wide_text.h"

namespace lumetra {

std::FILE* OpenFile(const std::string& path, const char* mode) {
  // _SH_DENYWR refuses other opens for writing while this stream is open.
  return _wfsopen(Widen(path).c_str(), Widen(mode).c_str(), _SH_DENYWR);
}

bool RemoveFile(const std::string& path) {
  return _wremove(Widen(path).c_str()) == 0;
}

long long StreamLength(std::FILE* file) {
  const long long end = _fseeki64(file, 0, SEEK_END) == 0 ? _ftelli64(file) : -1;
  std::rewind(file);
  return end;
}

}  // namespace lumetra
