#include "picture/picture_memory.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace lumetra::picture {
namespace {

std::atomic<int> freshFill{-1};

// Each block keeps its size in front of it, so that a reallocation knows which bytes are new;
// the room stays a multiple of the largest alignment malloc gives.
constexpr std::size_t kPrefix = alignof(std::max_align_t);

std::size_t& SizeOf(std::uint8_t* start) {
  return *reinterpret_cast<std::size_t*>(start);
}

std::uint8_t* StartOf(void* block) {
  return static_cast<std::uint8_t*>(block) - kPrefix;
}

// A large block is asked for in huge pages where the system offers them: its first touch then
// faults 2 MiB at a time instead of 4 KiB, which for a 24 MP picture's 96 MB is most of the
// time its memory costs. Only blocks that the C library maps on their own (glibc maps every
// block of 32 MiB or more): in its heap, huge pages would be cleared whole again each time the
// heap shrinks and grows back over them.
void PreferHugePages([[maybe_unused]] std::uint8_t* block, [[maybe_unused]] std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::size_t kMappedAlone = std::size_t{32} << 20;
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  if (bytes < kMappedAlone) return;
  const auto from = (reinterpret_cast<std::uintptr_t>(block) + kHuge - 1) & ~(kHuge - 1);
  const auto to = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(kHuge - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
}

void Fill(std::uint8_t* from, std::size_t bytes) {
  const int fill = freshFill.load(std::memory_order_relaxed);
  if (fill >= 0) std::memset(from, fill, bytes);
}

}  // namespace

void* AllocatePictureMemory(std::size_t bytes) {
  if (bytes > SIZE_MAX - kPrefix) return nullptr;
  auto* start = static_cast<std::uint8_t*>(std::malloc(kPrefix + bytes));
  if (!start) return nullptr;
  SizeOf(start) = bytes;
  PreferHugePages(start, kPrefix + bytes);
  Fill(start + kPrefix, bytes);
  return start + kPrefix;
}

void* ReallocatePictureMemory(void* block, std::size_t bytes) {
  if (!block) return AllocatePictureMemory(bytes);
  if (bytes > SIZE_MAX - kPrefix) return nullptr;
  const std::size_t old = SizeOf(StartOf(block));
  auto* start = static_cast<std::uint8_t*>(std::realloc(StartOf(block), kPrefix + bytes));
  if (!start) return nullptr;
  SizeOf(start) = bytes;
  PreferHugePages(start, kPrefix + bytes);
  if (bytes > old) Fill(start + kPrefix + old, bytes - old);
  return start + kPrefix;
}

void FreePictureMemory(void* block) {
  if (block) std::free(StartOf(block));
}

PictureMemory AllocatePicture(std::size_t bytes) {
  return PictureMemory(static_cast<std::uint8_t*>(AllocatePictureMemory(bytes)));
}

void FillFreshPictureMemory(int byte) {
  // The cap keeps memset from reducing a larger value to its low byte; negative values pass
  // through and turn filling off.
  freshFill.store(std::min(byte, 255), std::memory_order_relaxed);
}

}  // namespace lumetra::picture
