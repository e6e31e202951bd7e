#include <windows.h>

#include <cstdint>

#include "cli/file_map.h"

namespace cli {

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

}  // namespace cli
