#include "picture/background.h"

#include <array>
#include <cstddef>
#include <cstring>

namespace lumetra::picture {
namespace {

constexpr std::size_t kRgba = 4;
constexpr std::uint8_t kHalf = 128;
constexpr double kMidLuma = 127.5;

// Whether a pixel is less than opaque. An opaque picture is read whole, so its bytes are
// ANDed 8 at a time, a block at a time, and only the alpha bytes of the result looked at.
bool AnyTransparent(const std::uint8_t* rgba, std::size_t bytes) {
  constexpr std::size_t kWord = 8, kBlock = 4096;
  std::size_t i = 0;
  for (; i + kBlock <= bytes; i += kBlock) {
    std::uint64_t all = ~std::uint64_t{0};
    for (std::size_t j = 0; j < kBlock; j += kWord) {
      std::uint64_t word = 0;
      std::memcpy(&word, rgba + i + j, kWord);
      all &= word;
    }
    std::array<std::uint8_t, kWord> both{};
    std::memcpy(both.data(), &all, kWord);
    if (both[kRgba - 1] < 255 || both[kWord - 1] < 255) return true;
  }
  for (i += kRgba - 1; i < bytes; i += kRgba) {
    if (rgba[i] < 255) return true;
  }
  return false;
}

}  // namespace

std::optional<Bgr> ChooseBackground(const SourceImage& source) {
  const std::uint32_t width = source.width(), height = source.height();
  const std::uint8_t* rgba = source.rgba();
  auto alpha = [&](std::uint32_t x, std::uint32_t y) {
    return rgba[(std::size_t{y} * width + x) * kRgba + 3];
  };
  if (!AnyTransparent(rgba, std::size_t{width} * height * kRgba)) return std::nullopt;
  double luma = 0, weight = 0;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      if (alpha(x, y) < kHalf) continue;
      const bool edge =
          (x > 0 && alpha(x - 1, y) < kHalf) || (x + 1 < width && alpha(x + 1, y) < kHalf) ||
          (y > 0 && alpha(x, y - 1) < kHalf) || (y + 1 < height && alpha(x, y + 1) < kHalf);
      if (!edge) continue;
      const std::uint8_t* p = rgba + (std::size_t{y} * width + x) * kRgba;
      luma += 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
      weight += 1;
    }
  }
  // No opaque edge (a picture faint all over): white, as behind a dark logo.
  const bool dark = weight == 0 || luma / weight < kMidLuma;
  return dark ? Bgr{255, 255, 255} : Bgr{0, 0, 0};
}

}  // namespace lumetra::picture
