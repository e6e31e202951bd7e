#pragma once
// One logo block lent to one upload at a time and kept between uploads, so that repeated
// uploads in one process neither allocate nor touch fresh pages: what the upload fuzzer and
// the upload benchmark's warm runs use. The block has exactly the size asked, so that a
// sanitizer still sees a write past it.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "logo/logo_data.h"

namespace lumetra::test {

struct LogoBlockPool {
  // A LogoAllocator. A second lend before the first block came back finds no memory.
  static LogoData Lend(std::size_t capacity) {
    if (lent) return LogoData();
    if (capacity != size) {
      block = std::make_unique<std::uint8_t[]>(capacity);
      size = capacity;
    }
    lent = true;
    return LogoData::Lent(block.get(), capacity, [](std::uint8_t*) { lent = false; });
  }

  static inline std::unique_ptr<std::uint8_t[]> block;
  static inline std::size_t size = 0;
  static inline bool lent = false;
};

}  // namespace lumetra::test
