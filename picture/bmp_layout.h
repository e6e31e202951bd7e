#pragma once
// What a Windows bitmap's headers say about its pixels: every header version (OS/2 1.x and
// 2.x, Windows 3 to 5), the coding, the bit masks and the palette, each checked against the
// file. Nothing is decoded here.
#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace lumetra::picture {

enum class BmpCoding { kRows, kRle4, kRle8, kRle24 };

// "RLE8" and the like, for what a refusal says.
const char* CodingName(BmpCoding coding);

struct BmpLayout {
  std::uint32_t width = 0;
  std::uint32_t height = 0;  // as a count; topDown says in which order the rows are stored
  bool topDown = false;
  std::uint16_t bits = 0;
  BmpCoding coding = BmpCoding::kRows;
  std::array<std::uint32_t, 4> masks{};   // 16 and 32 bits: red, green, blue, alpha (0: opaque)
  std::span<const std::uint8_t> palette;  // the entries that lie in the file before the pixels
  std::uint32_t paletteEntrySize = 4;     // 3 in OS/2 1.x bitmaps
  std::uint32_t pixelOffset = 0;

  std::uint32_t PaletteColours() const {
    return static_cast<std::uint32_t>(palette.size() / paletteEntrySize);
  }
};

struct BmpLayoutRead {
  BmpLayout layout;
  std::string refusal;  // empty when the layout is one the reader decodes
};

// The file begins with "BM".
BmpLayoutRead ReadBmpLayout(std::span<const std::uint8_t> file);

}  // namespace lumetra::picture
