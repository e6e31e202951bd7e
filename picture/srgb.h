#pragma once
// 8-bit sRGB and linear light (0 .. 1), the one place that knows the curve.
#include <array>
#include <cstdint>

namespace lumetra::picture {

std::uint8_t LinearToSrgb8(double linear);

// Linear light of each 8-bit sRGB level.
const std::array<double, 256>& LinearOf8();

}  // namespace lumetra::picture
