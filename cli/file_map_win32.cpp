#include <windows.h>

#include <cstdint>

#include "base/wide_text.h"
#include "cli/file_map.h"

namespace cli {
namespace {

// A file on a disk, opened only to be looked at: through a final link when followLink is set,
// else the link itself. False for anything else (a device such as NUL or CON, a missing file).
bool LookAtDiskFile(const std::string& path, bool followLink, BY_HANDLE_FILE_INFORMATION& info) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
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

void UnmapWholeFile::operator()(const std::uint8_t* view) const {
  UnmapViewOfFile(view);
}

MappedFile MapWholeFile(const std::string& path, std::uint64_t maxBytes) {
  // Others may read it meanwhile, not write it; while it is mapped, no one can cut it short.
  const HANDLE file = CreateFileW(lumetra::Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  LARGE_INTEGER length{};
  HANDLE mapping = nullptr;
  if (GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &length) != FALSE &&
      length.QuadPart > 0 && static_cast<std::uint64_t>(length.QuadPart) <= maxBytes) {
    mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  }
  CloseHandle(file);
  if (mapping == nullptr) return {};
  const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  CloseHandle(mapping);  // the view keeps the mapping and the file
  if (view == nullptr) return {};
  return MappedFile(static_cast<const std::uint8_t*>(view),
                    UnmapWholeFile{static_cast<std::size_t>(length.QuadPart)});
}

bool IsPlainFile(const std::string& path) {
  BY_HANDLE_FILE_INFORMATION info;
  return LookAtDiskFile(path, false, info) &&
         (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

// The volume and the index within it name a file whatever path leads to it.
bool IsSameFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION first;
  BY_HANDLE_FILE_INFORMATION second;
  return LookAtDiskFile(a, true, first) && LookAtDiskFile(b, true, second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

}  // namespace cli
