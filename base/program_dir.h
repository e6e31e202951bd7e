#pragma once
// The program's own directory from the full path of its file.
#include <string>
#include <string_view>

namespace lumetra {

// Cuts the path at its last backslash, which goes too; a path without one stays whole.
// "C:\Tools\Lumetra_EN.exe" gives "C:\Tools" and "C:\Lumetra_EN.exe" gives "C:".
std::wstring ProgramDirFromPath(std::wstring_view programPath);

#if defined(_WIN32)
// The directory of the running program's file, however long its path.
std::wstring ProgramDir();
#endif

}  // namespace lumetra
