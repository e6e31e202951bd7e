#pragma once
// A picture in memory: what a logo block holds, and what the bitmap writer stores.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace lumetra {

// One pixel, its components in the order a 24-bit bitmap stores them. Bgr{} is black; a
// plain `Bgr p;` is left unset, so that a picture's pixels are written only once.
struct Bgr {
  std::uint8_t blue;
  std::uint8_t green;
  std::uint8_t red;
  friend bool operator==(const Bgr&, const Bgr&) = default;
};

// Leaves elements that a vector grows by unset instead of zeroing them: whoever sizes a
// picture writes every pixel itself.
template <typename T>
struct UnsetAllocator : std::allocator<T> {
  using value_type = T;
  UnsetAllocator() = default;
  template <typename U>
  UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* at) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(at)) U;
  }
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    std::construct_at(at, std::forward<Args>(args)...);
  }
};

using Pixels = std::vector<Bgr, UnsetAllocator<Bgr>>;

// Lets pixels be compared with a plain list of colours.
inline bool operator==(const Pixels& pixels, const std::vector<Bgr>& colours) {
  return std::equal(pixels.begin(), pixels.end(), colours.begin(), colours.end());
}

struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Pixels pixels;  // width x height, the top row first, each row left to right

  const Bgr& At(std::uint32_t x, std::uint32_t y) const {
    return pixels[static_cast<std::size_t>(y) * width + x];
  }
  friend bool operator==(const Picture&, const Picture&) = default;
};

}  // namespace lumetra
