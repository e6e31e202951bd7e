/*
 * Opens files by wide names, with sharing that keeps other writers out. An input passes from
 * handle to C descriptor to stream, each taking over the one before, so a failure closes only the
 * latest owner.
 */
#include <fcntl.h>
#include <io.h>
#include <share.h>

#include "base/not_regular.h"
#include "base/open_file.h"
#include "base/wide_text.h"

namespace lumetra {

std::FILE* OpenFile(const std::string& path, const char* mode) {
  return _wfsopen(Widen(path).c_str(), Widen(mode).c_str(), _SH_DENYWR);
}

InputFile OpenInputFile(const std::string& path) {
  InputFile input;
  // Shared with readers only, as OpenFile's files are; a directory opens only to be told apart.
  const HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return input;
  input.refusal = NotRegularReason(file);
  LARGE_INTEGER size{};
  // When only the size query fails, refusal stays empty and the caller sees a file that could not
  // be opened.
  if (!input.refusal.empty() || GetFileSizeEx(file, &size) == FALSE) {
    CloseHandle(file);
    return input;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(file);
    return input;
  }
  input.file.reset(_fdopen(fd, "rb"));
  if (!input.file) {
    _close(fd);  // closes the handle too
    return input;
  }
  input.size = static_cast<std::uint64_t>(size.QuadPart);
  return input;
}

bool RemoveFile(const std::string& path) {
  return _wremove(Widen(path).c_str()) == 0;
}

long long StreamLength(std::FILE* file) {
  // The 64-bit calls are needed because long has 32 bits on Windows, too few for offsets from 2 GB
  // on.
  const long long end = _fseeki64(file, 0, SEEK_END) == 0 ? _ftelli64(file) : -1;
  std::rewind(file);
  return end;
}

}  // namespace lumetra
