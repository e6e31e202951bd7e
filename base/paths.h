#pragma once
// Paths in UTF-8, with the system's separators ('/', and '\' too on Windows).
#include <string>
#include <string_view>

namespace lumetra {

// name inside dir, joined with the system's separator.
std::string JoinPath(const std::string& dir, std::string_view name);

// What follows the last separator: the whole path when it has none.
std::string_view FileName(std::string_view path);

// A name beside path in its directory, for a file of one's own: ".NAME.TAG".
std::string NameBeside(const std::string& path, std::string_view tag);

// Makes the one directory dir, whose parent is there.
void MakeDirectory(const std::string& dir);

// Makes dir and the parents it lacks; whether that worked shows when dir is used.
void MakeDirectories(const std::string& dir);

}  // namespace lumetra
