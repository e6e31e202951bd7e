#pragma once
// A picture in memory: what a logo block holds, and what the bitmap writer stores.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumetra {

// One pixel, its components in the order a 24-bit bitmap stores them.
struct Bgr {
  std::uint8_t blue = 0;
  std::uint8_t green = 0;
  std::uint8_t red = 0;
  friend bool operator==(const Bgr&, const Bgr&) = default;
};

struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<Bgr> pixels;  // width x height, the top row first, each row left to right

  const Bgr& At(std::uint32_t x, std::uint32_t y) const {
    return pixels[static_cast<std::size_t>(y) * width + x];
  }
  friend bool operator==(const Picture&, const Picture&) = default;
};

}  // namespace lumetra
