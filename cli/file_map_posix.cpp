#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include "cli/file_map.h"

namespace cli {

void UnmapWholeFile::operator()(const std::uint8_t* view) const {
  ::munmap(const_cast<std::uint8_t*>(view), size);
}

MappedFile MapWholeFile(const std::string& path, std::uint64_t maxBytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  struct stat st;
  void* view = MAP_FAILED;
  std::size_t size = 0;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
      static_cast<std::uint64_t>(st.st_size) <= maxBytes) {
    size = static_cast<std::size_t>(st.st_size);
#ifdef MAP_POPULATE
    constexpr int kPopulate = MAP_POPULATE;  // all pages at once, not a fault for each
#else
    constexpr int kPopulate = 0;
#endif
    // A file cut short by another process while mapped would fault on reading its lost pages.
    view = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | kPopulate, fd, 0);
  }
  ::close(fd);  // the mapping keeps the file open
  if (view == MAP_FAILED) return {};
  return MappedFile(static_cast<const std::uint8_t*>(view), UnmapWholeFile{size});
}

bool IsPlainFile(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsSameFile(const std::string& a, const std::string& b) {
  struct stat first;
  struct stat second;
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace cli
