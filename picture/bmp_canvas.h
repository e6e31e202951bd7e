#pragma once
// Where a bitmap's decoded pixels go: RGBA, the top row first, whichever order the file stores
// its rows in. An index past the palette gives black, and the first one is kept for a note.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "picture/bmp_layout.h"

namespace lumetra::picture {

class BmpCanvas {
 public:
  BmpCanvas(const BmpLayout& layout, std::uint8_t* rgba);

  // Row counts stored rows, in the order the file holds them.
  void PutRgba(std::uint32_t x, std::uint32_t row, std::array<std::uint8_t, 4> rgba) {
    std::uint8_t* p = rgba_ + (std::size_t{PictureRow(row)} * layout_.width + x) * 4;
    for (std::size_t i = 0; i < 4; ++i) p[i] = rgba[i];
  }
  void PutIndex(std::uint32_t x, std::uint32_t row, std::uint32_t index);
  // A 16- or 32-bit pixel value through the bit masks.
  void PutMasked(std::uint32_t x, std::uint32_t row, std::uint32_t value);

  std::uint32_t PictureRow(std::uint32_t row) const {
    return layout_.topDown ? row : layout_.height - 1 - row;
  }
  // Says which pixel first used a colour past the palette; none when none did.
  std::optional<std::string> PaletteNote() const;

 private:
  struct Channel {
    std::uint32_t mask = 0;
    unsigned shift = 0;
    std::uint64_t max = 0;
    std::uint8_t Of(std::uint32_t value, std::uint8_t absent) const;
  };
  struct PastPalette {
    std::uint32_t x, y, index;
  };

  const BmpLayout& layout_;
  std::uint8_t* rgba_;
  std::array<Channel, 4> channels_;
  std::optional<PastPalette> firstPastPalette_;
};

}  // namespace lumetra::picture
