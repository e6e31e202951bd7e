#pragma once
// The look at what a path names, the part of the tool's file handling that differs between
// POSIX and Windows (std::filesystem would bring the C++ library's locale into the Windows
// program).
#include <string>

namespace cli {

// Whether path is a regular file itself: not a link to one, a directory or a device.
bool IsPlainFile(const std::string& path);

}  // namespace cli
