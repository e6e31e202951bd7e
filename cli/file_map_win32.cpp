#include <windows.h>

#include <cstdint>
#include <memory>

#include "cli/file_map.h"

namespace cli {
namespace {

struct CloseHandleOf {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, CloseHandleOf>;

// The volume and index that tell one file from every other, through links too.
bool IdentityOf(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  // No access asked: only the file's identity is read. Backup semantics open a directory too.
  const HANDLE opened =
      CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return false;
  const Handle file(opened);
  return GetFileInformationByHandle(file.get(), &info) != FALSE;
}

}  // namespace

void UnmapWholeFile::operator()(const std::uint8_t* view) const {
  UnmapViewOfFile(view);
}

MappedFile MapWholeFile(const std::string& path, std::uint64_t maxBytes) {
  // Shared as the C library shares a file it reads; while it is mapped, no one can cut it short.
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  LARGE_INTEGER length{};
  HANDLE mapping = nullptr;
  if (GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &length) != FALSE &&
      length.QuadPart > 0 && static_cast<std::uint64_t>(length.QuadPart) <= maxBytes) {
    mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  }
  CloseHandle(file);
  if (mapping == nullptr) return {};
  const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  CloseHandle(mapping);  // the view keeps the mapping and the file
  if (view == nullptr) return {};
  return MappedFile(static_cast<const std::uint8_t*>(view),
                    UnmapWholeFile{static_cast<std::size_t>(length.QuadPart)});
}

bool IsSameFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION first;
  BY_HANDLE_FILE_INFORMATION second;
  return IdentityOf(a, first) && IdentityOf(b, second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

bool IsPlainFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes &
          (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0;
}

}  // namespace cli
