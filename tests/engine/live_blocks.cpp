#include "tests/engine/live_blocks.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <new>

namespace lumetra::test {
namespace {

// Fixed room, so that nothing here allocates or has to be destroyed before the last delete[].
constinit std::array<const void*, 8> g_live{};

void Forget(const void* block) {
  const auto found = std::find(g_live.begin(), g_live.end(), block);
  if (block != nullptr && found != g_live.end()) *found = nullptr;
}

}  // namespace

LogoData CountedAllocate(std::size_t capacity) {
  LogoData block = LogoData::Allocate(capacity);
  if (block) {
    const auto free = std::find(g_live.begin(), g_live.end(), nullptr);
    if (free == g_live.end()) std::abort();  // more uploads at once than any test runs
    *free = block.data();
  }
  return block;
}

std::size_t LiveBlocks() {
  return static_cast<std::size_t>(
      std::count_if(g_live.begin(), g_live.end(), [](const void* b) { return b != nullptr; }));
}

}  // namespace lumetra::test

// The array forms only, in one consistent malloc and free pair.
void* operator new[](std::size_t size) {
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size == 0 ? 1 : size);
}
void operator delete[](void* block) noexcept {
  lumetra::test::Forget(block);
  std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  operator delete[](block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  operator delete[](block);
}
