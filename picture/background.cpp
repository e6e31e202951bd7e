#include "picture/background.h"

#include <cstddef>

namespace lumetra::picture {
namespace {

constexpr std::size_t kRgba = 4;
constexpr std::uint8_t kHalf = 128;
constexpr double kMidLuma = 127.5;

}  // namespace

std::optional<Bgr> ChooseBackground(const SourceImage& source) {
  const std::uint32_t width = source.width(), height = source.height();
  const std::uint8_t* rgba = source.rgba();
  auto alpha = [&](std::uint32_t x, std::uint32_t y) {
    return rgba[(std::size_t{y} * width + x) * kRgba + 3];
  };
  bool transparent = false;
  for (std::size_t i = 3; i < std::size_t{width} * height * kRgba && !transparent; i += kRgba) {
    transparent = rgba[i] < 255;
  }
  if (!transparent) return std::nullopt;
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
