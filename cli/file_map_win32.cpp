#include <windows.h>

#include "base/wide_text.h"
#include "cli/file_map.h"

namespace cli {
namespace {

// A file on a disk, opened only to be looked at, a link itself rather than what it leads to.
// False for anything else (a device such as NUL or CON, a missing file).
bool LookAtDiskFile(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;
  const HANDLE file = CreateFileW(lumetra::Widen(path).c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool seen =
      GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) != FALSE;
  CloseHandle(file);
  return seen;
}

}  // namespace

void FreeFileMemory::operator()(std::uint8_t* memory) const {
  VirtualFree(memory, 0, MEM_RELEASE);
}

FileMemory AllocateFileMemory(std::size_t capacity) {
  void* memory = VirtualAlloc(nullptr, capacity, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  return FileMemory(static_cast<std::uint8_t*>(memory), FreeFileMemory{capacity});
}

bool IsPlainFile(const std::string& path) {
  BY_HANDLE_FILE_INFORMATION info;
  return LookAtDiskFile(path, info) &&
         (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

}  // namespace cli
