/*
 * Keeps two atomic totals, the bytes held and their peak, as the program's allocation calls pass
 * through to glibc. Blocks are weighed by malloc_usable_size both when taken and when freed, so
 * the requested sizes need not be remembered. A measurement resets the peak, runs its work, then
 * reads the peak.
 */
#include "bench/heap_peak.h"

#include <malloc.h>

#include <atomic>
#include <cerrno>

extern "C" {
// Called directly, since malloc called from its own replacement would recurse.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace {

std::atomic<std::size_t> held{0};
std::atomic<std::size_t> peak{0};

void* Counted(void* block) {
  if (block) {
    const std::size_t now = held.fetch_add(malloc_usable_size(block)) + malloc_usable_size(block);
    std::size_t before = peak.load();
    // A failed exchange reloads before, so the loop ends once another thread has stored a peak as
    // high.
    while (now > before && !peak.compare_exchange_weak(before, now)) {
    }
  }
  return block;
}

void Uncount(void* block) {
  if (block) held.fetch_sub(malloc_usable_size(block));
}

}  // namespace

extern "C" {

void* malloc(std::size_t bytes) {
  return Counted(__libc_malloc(bytes));
}
void* calloc(std::size_t count, std::size_t bytes) {
  return Counted(__libc_calloc(count, bytes));
}
void* realloc(void* block, std::size_t bytes) {
  // Read now, as the call may free the old block.
  const std::size_t old = block ? malloc_usable_size(block) : 0;
  void* moved = __libc_realloc(block, bytes);
  // A failed resize to a nonzero size leaves the old block held and counted. Moving from 100
  // usable bytes to 200 takes off 100, then adds 200: the peak never sees 300.
  if (moved || bytes == 0) held.fetch_sub(old);
  return Counted(moved);
}
void free(void* block) {
  // Must come first: a freed block's size cannot be asked.
  Uncount(block);
  __libc_free(block);
}
void* memalign(std::size_t alignment, std::size_t bytes) {
  return Counted(__libc_memalign(alignment, bytes));
}
void* aligned_alloc(std::size_t alignment, std::size_t bytes) {
  return Counted(__libc_memalign(alignment, bytes));
}
int posix_memalign(void** out, std::size_t alignment, std::size_t bytes) {
  void* block = Counted(__libc_memalign(alignment, bytes));
  // The caller's pointer stays untouched on failure.
  if (!block) return ENOMEM;
  *out = block;
  return 0;
}

}  // extern "C"

namespace bench {

std::size_t HeapNow() {
  return held.load();
}
std::size_t HeapPeak() {
  return peak.load();
}
void ResetHeapPeak() {
  peak.store(held.load());
}

}  // namespace bench
