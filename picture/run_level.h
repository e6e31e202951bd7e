#pragma once
// A run's colour level in one channel: the rounded mean of its pixels' values, halves up.
#include <cstdint>

namespace lumetra::picture {

// In 32-bit division, much the faster: 2 x 65535 x 255 + 65535 < 2^32.
inline std::uint32_t Level(std::uint32_t sum, std::uint32_t length) {
  return (2 * sum + length) / (2 * length);
}

// The same from `inverse` = 1.0 / length, a multiplication in place of a division, for the
// many runs whose channels share one length. The mean is at most 255 and a double's product
// is off by far less than 1e-9, while a mean that does not end in exactly .5 lies at least
// 1 / 2 length, over 7e-6, from the next whole level.
inline std::uint32_t LevelBy(std::uint32_t sum, double inverse) {
  return static_cast<std::uint32_t>(static_cast<double>(sum) * inverse + (0.5 + 1e-9));
}

}  // namespace lumetra::picture
