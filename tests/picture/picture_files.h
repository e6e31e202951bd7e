#pragma once
// Picture files of every kind convert reads, built in code: PNG of any colour type and bit
// depth (stored deflate blocks, no compression), GIF (3-bit codes with a clear code before
// every pair of pixels, so no code grows), and JPEG and TGA through stb_image_write.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lumetra::test {

using Bytes = std::vector<std::uint8_t>;

inline void PutBe32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

inline std::uint32_t Crc32(const std::uint8_t* p, std::size_t n) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

inline void PutChunk(Bytes& png, const char* type, const Bytes& data) {
  PutBe32(png, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  PutBe32(png, Crc32(png.data() + start, png.size() - start));
}

// The zlib stream of the bytes in stored blocks.
inline Bytes ZlibStored(const Bytes& raw) {
  Bytes z = {0x78, 0x01};
  std::size_t pos = 0;
  do {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
    z.push_back(pos + n == raw.size() ? 1 : 0);
    z.push_back(static_cast<std::uint8_t>(n));
    z.push_back(static_cast<std::uint8_t>(n >> 8));
    z.push_back(static_cast<std::uint8_t>(~n));
    z.push_back(static_cast<std::uint8_t>(~n >> 8));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos),
             raw.begin() + static_cast<std::ptrdiff_t>(pos + n));
    pos += n;
  } while (pos < raw.size());
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  PutBe32(z, b << 16 | a);
  return z;
}

enum PngColour : std::uint8_t { kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgba = 6 };

struct PngLayout {
  std::uint32_t width = 0, height = 0;
  PngColour colour = kRgb;
  std::uint8_t depth = 8;
  Bytes rows;     // each row's packed samples, rows after each other, no filter bytes
  Bytes palette;  // R, G, B triples
  Bytes alphas;   // tRNS: one alpha per palette entry
};

inline Bytes MakePng(const PngLayout& layout) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr;
  PutBe32(ihdr, layout.width);
  PutBe32(ihdr, layout.height);
  ihdr.insert(ihdr.end(), {layout.depth, layout.colour, 0, 0, 0});
  PutChunk(png, "IHDR", ihdr);
  if (!layout.palette.empty()) PutChunk(png, "PLTE", layout.palette);
  if (!layout.alphas.empty()) PutChunk(png, "tRNS", layout.alphas);
  const std::size_t rowBytes = layout.rows.size() / layout.height;
  Bytes raw;
  for (std::uint32_t y = 0; y < layout.height; ++y) {
    raw.push_back(0);  // filter: none
    const auto row = layout.rows.begin() + static_cast<std::ptrdiff_t>(y * rowBytes);
    raw.insert(raw.end(), row, row + static_cast<std::ptrdiff_t>(rowBytes));
  }
  PutChunk(png, "IDAT", ZlibStored(raw));
  PutChunk(png, "IEND", {});
  return png;
}

// An 8-bit RGBA PNG whose every pixel comes from fn(x, y) as {r, g, b, a}.
template <typename Fn>
Bytes MakeRgbaPng(std::uint32_t width, std::uint32_t height, Fn fn) {
  PngLayout layout{width, height, kRgba, 8, {}, {}, {}};
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::array<std::uint8_t, 4> p = fn(x, y);
      layout.rows.insert(layout.rows.end(), p.begin(), p.end());
    }
  }
  return MakePng(layout);
}

// A GIF of up to four colours; each frame is width x height palette indices.
inline Bytes MakeGif(std::uint32_t width, std::uint32_t height, const Bytes& palette4,
                     const std::vector<Bytes>& frames) {
  auto put16 = [](Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  Bytes gif = {'G', 'I', 'F', '8', '9', 'a'};
  put16(gif, width);
  put16(gif, height);
  gif.insert(gif.end(), {0x81, 0, 0});  // global table of 4 colours
  gif.insert(gif.end(), palette4.begin(), palette4.end());
  for (const Bytes& indices : frames) {
    gif.push_back(0x2C);
    put16(gif, 0);
    put16(gif, 0);
    put16(gif, width);
    put16(gif, height);
    gif.push_back(0);
    gif.push_back(2);  // LZW minimum code size
    Bytes codes;
    std::uint32_t bits = 0, count = 0;
    auto code = [&](std::uint32_t c) {
      bits |= c << count;
      count += 3;
      while (count >= 8) {
        codes.push_back(static_cast<std::uint8_t>(bits));
        bits >>= 8;
        count -= 8;
      }
    };
    for (std::size_t i = 0; i < indices.size(); ++i) {
      if (i % 2 == 0) code(4);  // clear
      code(indices[i]);
    }
    code(5);  // end
    if (count > 0) codes.push_back(static_cast<std::uint8_t>(bits));
    for (std::size_t pos = 0; pos < codes.size(); pos += 255) {
      const std::size_t n = std::min<std::size_t>(255, codes.size() - pos);
      gif.push_back(static_cast<std::uint8_t>(n));
      gif.insert(gif.end(), codes.begin() + static_cast<std::ptrdiff_t>(pos),
                 codes.begin() + static_cast<std::ptrdiff_t>(pos + n));
    }
    gif.push_back(0);
  }
  gif.push_back(0x3B);
  return gif;
}

// JPEG (quality 95) and TGA of 8-bit RGB pixels, through stb_image_write.
Bytes WriteJpeg(std::uint32_t width, std::uint32_t height, const Bytes& rgb);
Bytes WriteTga(std::uint32_t width, std::uint32_t height, const Bytes& rgb);

}  // namespace lumetra::test
