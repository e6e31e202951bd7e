#pragma once
// A large picture shrunk by whole blocks before the resampling filter reads it: each block of
// w x h pixels averaged in linear light, weighted by its alpha, as light mixes. The filter
// then reads w x h times fewer pixels; left at least a factor of two to go on each axis, it
// still decides how sharp the result is. Each axis has its own edge, so that a picture far
// wider than high never reaches the filter with a window thousands of pixels wide.
#include <cstdint>
#include <optional>
#include <vector>

#include "logo/picture.h"

namespace lumetra::picture {

struct Shrunk {
  // 8-bit sRGB and straight alpha, as the source; every byte written once, not zeroed first.
  std::vector<std::uint8_t, UnsetAllocator<std::uint8_t>> rgba;
  std::uint32_t width = 0, height = 0;
};

// The block edge along one axis that leaves a reduction of `from` to `to` pixels at least two
// to go: 1 when there is nothing to gain.
std::uint32_t ShrinkBlock(double from, double to);

// The columns and rows past the last whole block are left out. Nothing when memory runs out.
std::optional<Shrunk> ShrinkByBlocks(const std::uint8_t* rgba, std::uint32_t width,
                                     std::uint32_t height, std::uint32_t blockWidth,
                                     std::uint32_t blockHeight);

}  // namespace lumetra::picture
