/*
 * Opens and removes files named in UTF-8, through wide-character calls on Windows and plain fopen
 * and remove elsewhere.
 */
#include "base/open_file.h"

#if defined(_WIN32)
#include <share.h>

#include "base/wide_text.h"
#endif

namespace lumetra {

std::FILE* OpenFile(const std::string& path, const char* mode) {
#if defined(_WIN32)
  const std::string_view narrow(mode);
  // Widens char by char, which is enough for ASCII modes such as "rb".
  const std::wstring wideMode(narrow.begin(), narrow.end());
  return _wfsopen(Widen(path).c_str(), wideMode.c_str(), _SH_DENYWR);
#else
  return std::fopen(path.c_str(), mode);
#endif
}

bool RemoveFile(const std::string& path) {
#if defined(_WIN32)
  return _wremove(Widen(path).c_str()) == 0;
#else
  return std::remove(path.c_str()) == 0;
#endif
}

}  // namespace lumetra
