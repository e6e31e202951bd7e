/*
 * Finds a program's directory from the path's text alone, without touching the disk.
 */
#include "base/program_dir.h"

namespace lumetra {

std::wstring ProgramDirFromPath(std::wstring_view programPath) {
  const std::size_t cut = programPath.rfind(L'\\');
  return std::wstring(cut == std::wstring_view::npos ? programPath : programPath.substr(0, cut));
}

}  // namespace lumetra
