/*
 * Converts linear light to 8-bit sRGB by evaluating the curve on every call, and the other way
 * through a 256-entry table built once, on first use.
 */
#include "picture/srgb.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace lumetra::picture {

std::uint8_t LinearToSrgb8(double linear) {
  const double s = linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
  // Clamping first keeps the result within 0 .. 255; linear 0.5 gives about 0.735, which rounds to
  // 188.
  return static_cast<std::uint8_t>(std::lround(std::clamp(s, 0.0, 1.0) * 255));
}

const std::array<double, 256>& LinearOf8() {
  static const std::array<double, 256> table = [] {
    std::array<double, 256> t{};
    for (std::size_t i = 0; i < t.size(); ++i) {
      const double v = static_cast<double>(i) / 255;
      t[i] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    }
    return t;
  }();
  return table;
}

}  // namespace lumetra::picture
