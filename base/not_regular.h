#pragma once
// Why an open file that is not a regular one is refused as one, in the words of every such
// refusal: "a FIFO, not a regular file". For base's platform files only.
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace lumetra {

inline std::string NotRegular(const char* what) {
  return std::string(what) + ", not a regular file";
}

#if defined(_WIN32)
// Empty for a file on a disk that is not a directory; a console, NUL or a pipe is not one.
inline std::string NotRegularReason(HANDLE file) {
  switch (GetFileType(file)) {
    case FILE_TYPE_DISK:
      break;
    case FILE_TYPE_CHAR:
      return NotRegular("a device");
    case FILE_TYPE_PIPE:
      return NotRegular("a pipe");
    default:
      return NotRegular("a special file");
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(file, &info) == FALSE) return NotRegular("a special file");
  return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? NotRegular("a directory")
                                                            : std::string();
}
#else
// Empty for a regular file.
inline std::string NotRegularReason(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return {};
  if (S_ISDIR(st.st_mode)) return NotRegular("a directory");
  if (S_ISFIFO(st.st_mode)) return NotRegular("a FIFO");
  if (S_ISSOCK(st.st_mode)) return NotRegular("a socket");
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return NotRegular("a device");
  return NotRegular("a special file");
}
#endif

}  // namespace lumetra
