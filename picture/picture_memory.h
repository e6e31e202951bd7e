#pragma once
// The one source of the memory that the picture readers take, ours and stb's alike: the
// pixels a SourceImage owns come from here and go back here.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace lumetra::picture {

void* AllocatePictureMemory(std::size_t bytes);
void* ReallocatePictureMemory(void* block, std::size_t bytes);
void FreePictureMemory(void* block);

struct PictureMemoryFree {
  void operator()(std::uint8_t* block) const { FreePictureMemory(block); }
};
using PictureMemory = std::unique_ptr<std::uint8_t, PictureMemoryFree>;

// Empty when memory runs out.
PictureMemory AllocatePicture(std::size_t bytes);

// Fills every block handed out from now on (and what a reallocation adds) with `byte`;
// a negative value leaves fresh memory as the C library gives it. A test decodes the same
// file under two fills: a picture that differs holds bytes that no file gave it.
void FillFreshPictureMemory(int byte);

}  // namespace lumetra::picture
