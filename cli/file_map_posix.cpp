#include <sys/mman.h>
#include <sys/stat.h>

#include "cli/file_map.h"

namespace cli {

void FreeFileMemory::operator()(std::uint8_t* memory) const {
  ::munmap(memory, capacity);
}

FileMemory AllocateFileMemory(std::size_t capacity) {
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  // Huge pages back only whole ones at their own alignment: a file's memory from a megabyte
  // on is made of such (at most one more page of address space, never touched).
  const bool huge = capacity >= kHugePage / 2;
  const std::size_t rounded = huge ? (capacity + kHugePage - 1) / kHugePage * kHugePage : capacity;
  const std::size_t slack = huge ? kHugePage : 0;
  void* area =
      ::mmap(nullptr, rounded + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (area == MAP_FAILED) return {};
  auto* start = static_cast<std::uint8_t*>(area);
  if (huge) {
    const std::size_t head =
        (kHugePage - reinterpret_cast<std::uintptr_t>(start) % kHugePage) % kHugePage;
    if (head != 0) ::munmap(start, head);
    start += head;
    ::munmap(start + rounded, slack - head);
#ifdef MADV_HUGEPAGE
    ::madvise(start, rounded, MADV_HUGEPAGE);  // a hint: without it, small pages
#endif
  }
  return FileMemory(start, FreeFileMemory{rounded});
}

bool IsPlainFile(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace cli
