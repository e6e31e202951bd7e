#pragma once
// Memory for a file's bytes read whole.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace lumetra {

struct FreeFileMemory {
  std::size_t capacity;
  void operator()(std::uint8_t* memory) const;
};
// capacity bytes, uninitialised; get_deleter().capacity says how many.
using FileMemory = std::unique_ptr<std::uint8_t, FreeFileMemory>;

// Fresh memory for a regular file read whole, empty when there is none. Inputs are read,
// not mapped: a mapped file that another process cuts short faults on the lost pages. So
// that its first touches cost little, the memory is asked for in huge pages where the system
// has them (a fault for each 4 KiB page of a 4 MB input was most of decode's time).
FileMemory AllocateFileMemory(std::size_t capacity);

}  // namespace lumetra
