#pragma once
// What a path names, as the system tells it. Paths are in UTF-8.
#include <cstdint>
#include <string>

namespace lumetra {

// kNone only when nothing is there (ENOENT; ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND on
// Windows); kUnknown when the system could not tell (an I/O error, no permission), so that
// no caller takes a file it cannot see for one that is absent.
enum class FileKind { kNone, kRegular, kDirectory, kOther, kUnknown };
struct FileStatus {
  FileKind kind = FileKind::kNone;
  std::uint64_t size = 0;  // of a regular file
};

// What is at path, following links.
FileStatus StatusOf(const std::string& path);
// The same, with why in error when the kind is kUnknown.
FileStatus StatusOf(const std::string& path, std::string& error);

// Whether path is a regular file itself: not a link to one, a directory or a device.
bool IsPlainFile(const std::string& path);

}  // namespace lumetra
