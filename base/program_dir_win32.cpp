#include <windows.h>

#include "base/program_dir.h"

namespace lumetra {

std::wstring ProgramDir() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A path that fills the buffer may have been cut short.
    if (n < path.size()) return ProgramDirFromPath(std::wstring_view(path).substr(0, n));
    path.resize(path.size() * 2);
  }
}

}  // namespace lumetra
