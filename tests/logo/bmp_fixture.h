#pragma once
// Bitmap files built in code for tests and benchmarks, and the small worked example of the
// logo format: a 3 x 2 bitmap and the 64-byte block it encodes to.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/little_endian.h"
#include "logo/logo_data.h"
#include "logo/picture.h"

namespace lumetra::test {

// The colour of the pixel at column x of row y, counted from the top of the picture.
using PixelFn = std::function<Bgr(std::uint32_t x, std::uint32_t y)>;

struct BmpShape {
  std::uint32_t infoHeaderSize = 40;  // 40 for the classic header, 124 for version 5
  std::uint8_t fillByte = 0;          // what pads each stored row up to a multiple of 4
};

// An uncompressed 24-bit bottom-up bitmap file with every row's fill bytes present.
inline std::vector<std::uint8_t> MakeBmp(std::uint32_t width, std::uint32_t height,
                                         const PixelFn& pixel, BmpShape shape = {}) {
  const std::uint32_t stride = (3 * width + 3) / 4 * 4;
  const std::uint32_t offset = 14 + shape.infoHeaderSize;
  std::vector<std::uint8_t> file(offset + std::size_t{stride} * height, shape.fillByte);
  std::fill(file.begin(), file.begin() + offset, std::uint8_t{0});
  std::uint8_t* f = file.data();
  f[0] = 'B';
  f[1] = 'M';
  PutU32Le(f + 2, static_cast<std::uint32_t>(file.size()));
  PutU32Le(f + 10, offset);
  PutU32Le(f + 14, shape.infoHeaderSize);
  PutU32Le(f + 18, width);
  PutU32Le(f + 22, height);
  PutU16Le(f + 26, 1);
  PutU16Le(f + 28, 24);
  PutU32Le(f + 34, stride * height);
  PutU32Le(f + 38, 2835);
  PutU32Le(f + 42, 2835);
  for (std::uint32_t y = 0; y < height; ++y) {
    std::uint8_t* row = f + offset + std::size_t{stride} * (height - 1 - y);
    for (std::uint32_t x = 0; x < width; ++x) {
      const Bgr p = pixel(x, y);
      row[3 * x] = p.blue;
      row[3 * x + 1] = p.green;
      row[3 * x + 2] = p.red;
    }
  }
  return file;
}

// The same picture in memory, as the decoder gives it.
inline Picture DrawPicture(std::uint32_t width, std::uint32_t height, const PixelFn& pixel) {
  Picture picture{width, height, {}};
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) picture.pixels.push_back(pixel(x, y));
  }
  return picture;
}

inline PixelFn Uniform(Bgr colour) {
  return [colour](std::uint32_t, std::uint32_t) { return colour; };
}

// Every pixel differs from both of its horizontal neighbours.
inline Bgr AllDifferent(std::uint32_t x, std::uint32_t y) {
  return {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(x >> 8),
          static_cast<std::uint8_t>(y)};
}

inline constexpr Bgr kColourA{0x10, 0x20, 0x30};
inline constexpr Bgr kColourB{0x40, 0x50, 0x60};

// Top row A, A, B; bottom row black. Its pixels start at offset 54 and its rows are 12
// bytes apart.
inline std::vector<std::uint8_t> WorkedExampleBmp() {
  return MakeBmp(3, 2, [](std::uint32_t x, std::uint32_t y) {
    return y == 1 ? Bgr{} : x < 2 ? kColourA : kColourB;
  });
}

inline constexpr std::array<std::uint8_t, 64> kWorkedExampleLogo = {
    0x53, 0x70, 0x6C, 0x63, 0x03, 0x00, 0x02, 0x00, 0x40, 0x00, 0x00, 0x00,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00,
    0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    0x02, 0x10, 0x30, 0x20,                          // top row: 2 x A as blue, red, green
    0x01, 0x40, 0x60, 0x50,                          // 1 x B
    0x00, 0x00, 0x00, 0x00,                          // end of row
    0x03, 0x00, 0x00, 0x00,                          // bottom row: 3 x black
    0x00, 0x01, 0x00, 0x00,                          // end of row with the end-of-image mark
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,  // fill
};

// The meaningful bytes of an encoded block, to compare.
inline std::vector<std::uint8_t> LogoBytes(const LogoData& block) {
  return {block.bytes().begin(), block.bytes().end()};
}

}  // namespace lumetra::test
