/*
 * Turns palette indices and masked values into RGBA bytes in a buffer the caller owns. The
 * constructor works out a shift and range for each mask, PutMasked scales values by them, and
 * PutIndex looks up the palette. The layout and the buffer are not copied, so both must outlive
 * the canvas.
 */
#include "picture/bmp_canvas.h"

#include <bit>

namespace lumetra::picture {

BmpCanvas::BmpCanvas(const BmpLayout& layout, std::uint8_t* rgba) : layout_(layout), rgba_(rgba) {
  for (std::size_t i = 0; i < channels_.size(); ++i) {
    Channel& c = channels_[i];
    c.mask = layout.masks[i];
    // An empty mask has no lowest bit: countr_zero would give 32, and shifting a 32-bit value by
    // that is undefined.
    if (c.mask == 0) continue;
    c.shift = static_cast<unsigned>(std::countr_zero(c.mask));
    c.max = c.mask >> c.shift;
  }
}

// Scaled from the mask's range to 0..255, rounded; a mask of no bits gives `absent`.
std::uint8_t BmpCanvas::Channel::Of(std::uint32_t value, std::uint8_t absent) const {
  if (mask == 0) return absent;
  // Adding max rounds to nearest: mask 0x7C00 has max 31, so 16 gives (8160 + 31) / 62 = 132.
  const std::uint64_t v = (value & mask) >> shift;
  return static_cast<std::uint8_t>((v * 255 * 2 + max) / (2 * max));
}

void BmpCanvas::PutIndex(std::uint32_t x, std::uint32_t row, std::uint32_t index) {
  if (index >= layout_.PaletteColours()) {
    if (!firstPastPalette_) firstPastPalette_ = PastPalette{x, PictureRow(row), index};
    PutRgba(x, row, {0, 0, 0, 255});
    return;
  }
  // Entries store blue, green, red; a fourth byte is ignored.
  const std::uint8_t* entry =
      layout_.palette.data() + std::size_t{index} * layout_.paletteEntrySize;
  PutRgba(x, row, {entry[2], entry[1], entry[0], 255});
}

void BmpCanvas::PutMasked(std::uint32_t x, std::uint32_t row, std::uint32_t value) {
  PutRgba(x, row,
          {channels_[0].Of(value, 0), channels_[1].Of(value, 0), channels_[2].Of(value, 0),
           channels_[3].Of(value, 255)});
}

std::optional<std::string> BmpCanvas::PaletteNote() const {
  if (!firstPastPalette_) return std::nullopt;
  const PastPalette& p = *firstPastPalette_;
  const std::uint32_t colours = layout_.PaletteColours();
  return "the palette has " + std::to_string(colours) + (colours == 1 ? " colour" : " colours") +
         " but pixel (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") uses colour " +
         std::to_string(p.index) + "; colours past the palette are black";
}

}  // namespace lumetra::picture
