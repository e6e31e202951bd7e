#include "picture/box_shrink.h"

#include "picture/srgb.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <new>

namespace lumetra::picture {
namespace {

constexpr std::size_t kBlockChannels = 4;
constexpr std::size_t kBlockAlpha = 3;
// Linear light in 16 bits keeps every 8-bit sRGB level apart, the darkest too.
constexpr std::size_t kLinearSteps = 65536;

const std::vector<std::uint16_t>& LinearOf8In16Bits() {
  static const std::vector<std::uint16_t> table = [] {
    std::vector<std::uint16_t> t(256);
    for (std::size_t i = 0; i < t.size(); ++i) {
      t[i] = static_cast<std::uint16_t>(std::lround(LinearOf8()[i] * (kLinearSteps - 1)));
    }
    return t;
  }();
  return table;
}

const std::vector<std::uint8_t>& SrgbOfLinear() {
  static const std::vector<std::uint8_t> table = [] {
    std::vector<std::uint8_t> t(kLinearSteps);
    for (std::size_t i = 0; i < t.size(); ++i) {
      t[i] = LinearToSrgb8(static_cast<double>(i) / (kLinearSteps - 1));
    }
    return t;
  }();
  return table;
}

// n / d rounded half up. In doubles, as a 64-bit integer division is many times slower: both
// stay below 2^53 and so are exact, and a quotient short of a whole number by at least 1 / 2d
// cannot round up to it, so the floor is the integer one.
// Through signed integers, which convert in one instruction each way.
std::size_t RoundedQuotient(std::uint64_t n, std::uint64_t d) {
  const auto num = static_cast<double>(static_cast<std::int64_t>(2 * n + d));
  const auto den = static_cast<double>(static_cast<std::int64_t>(2 * d));
  return static_cast<std::size_t>(static_cast<std::int64_t>(num / den));
}

}  // namespace

std::uint32_t ShrinkBlock(double from, double to) {
  if (to <= 0) return 1;
  return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(from / to / 2));
}

std::optional<Shrunk> ShrinkByBlocks(const std::uint8_t* rgba, std::uint32_t width,
                                     std::uint32_t height, std::uint32_t blockWidth,
                                     std::uint32_t blockHeight) try {
  const std::vector<std::uint16_t>& linear = LinearOf8In16Bits();
  // Held apart from the table's vector: the bytes written could alias its pointer, which
  // would be read again for every pixel.
  const std::uint8_t* const toSrgb = SrgbOfLinear().data();
  Shrunk out;
  out.width = width / blockWidth;
  out.height = height / blockHeight;
  out.rgba.resize(std::size_t{out.width} * out.height * kBlockChannels);
  const std::uint64_t area = std::uint64_t{blockWidth} * blockHeight;
  const std::size_t stride = std::size_t{width} * kBlockChannels;
  for (std::uint32_t by = 0; by < out.height; ++by) {
    const std::uint8_t* top = rgba + std::size_t{by} * blockHeight * stride;
    std::uint8_t* row = &out.rgba[std::size_t{by} * out.width * kBlockChannels];
    for (std::uint32_t bx = 0; bx < out.width; ++bx, row += kBlockChannels) {
      // The alpha-weighted linear colour and the alpha, in integers held in registers
      // (65535 x 255 x 2^32 pixels stay below 2^64); one block at a time, its rows read
      // beside each other.
      std::uint64_t red = 0, green = 0, blue = 0, alpha = 0;
      const std::uint8_t* left = top + std::size_t{bx} * blockWidth * kBlockChannels;
      for (std::uint32_t y = 0; y < blockHeight; ++y, left += stride) {
        const std::uint8_t* in = left;
        for (std::uint32_t x = 0; x < blockWidth; ++x, in += kBlockChannels) {
          const std::uint32_t a = in[kBlockAlpha];
          red += std::uint32_t{linear[in[0]]} * a;
          green += std::uint32_t{linear[in[1]]} * a;
          blue += std::uint32_t{linear[in[2]]} * a;
          alpha += a;
        }
      }
      if (alpha == 0) {
        std::fill_n(row, kBlockChannels, std::uint8_t{0});
        continue;
      }
      row[0] = toSrgb[RoundedQuotient(red, alpha)];
      row[1] = toSrgb[RoundedQuotient(green, alpha)];
      row[2] = toSrgb[RoundedQuotient(blue, alpha)];
      row[kBlockAlpha] = static_cast<std::uint8_t>(RoundedQuotient(alpha, area));
    }
  }
  return out;
} catch (const std::bad_alloc&) {
  return std::nullopt;
}

}  // namespace lumetra::picture
