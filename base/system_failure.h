#pragma once
#include <string>

namespace lumetra {

// "what path" and the reason the system gave for this thread's last failed call (errno, or
// GetLastError on Windows).
std::string SystemFailure(const std::string& what, const std::string& path);

}  // namespace lumetra
