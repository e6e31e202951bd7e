/*
 * Checks that the uncompressed pixel rows lie inside the file, then walks them pixel by pixel and
 * hands the canvas an index, a masked value or a colour, chosen by depth. The check has to come
 * first, because the reading loop tests no bounds. Both find a row's start from the same stride.
 */
#include "picture/bmp_rows.h"

#include "base/little_endian.h"

namespace lumetra::picture {
namespace {

// Rows are padded to 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words, so
// 16 bytes.
std::uint64_t Stride(const BmpLayout& layout) {
  return (std::uint64_t{layout.width} * layout.bits + 31) / 32 * 4;
}

}  // namespace

// As the acceptance rule measures: the last stored row needs its pixels, not its fill bytes.
std::string CheckBmpRows(std::span<const std::uint8_t> file, const BmpLayout& layout) {
  const std::uint64_t end = layout.pixelOffset + (layout.height - 1) * Stride(layout) +
                            (std::uint64_t{layout.width} * layout.bits + 7) / 8;
  if (end <= file.size()) return {};
  return "the pixel rows end at byte " + std::to_string(end) + ", past the " +
         std::to_string(file.size()) + " bytes of the file";
}

void ReadBmpRows(std::span<const std::uint8_t> file, const BmpLayout& layout, BmpCanvas& canvas) {
  const std::uint32_t bits = layout.bits;
  for (std::uint32_t row = 0; row < layout.height; ++row) {
    const std::uint8_t* p = file.data() + layout.pixelOffset + row * Stride(layout);
    for (std::uint32_t x = 0; x < layout.width; ++x) {
      switch (bits) {
        case 16:
          canvas.PutMasked(x, row, ReadU16Le(p + 2 * std::size_t{x}));
          break;
        case 24: {
          const std::uint8_t* bgr = p + 3 * std::size_t{x};
          canvas.PutRgba(x, row, {bgr[2], bgr[1], bgr[0], 255});
          break;
        }
        case 32:
          canvas.PutMasked(x, row, ReadU32Le(p + 4 * std::size_t{x}));
          break;
        default: {
          // Indices fill each byte from its highest bits.
          const std::uint64_t bit = std::uint64_t{x} * bits;
          // With 4 bits, x = 2 starts at bit 8 and shifts by 4; x = 3 starts at bit 12 and shifts
          // by 0.
          const unsigned shift = 8 - bits - static_cast<unsigned>(bit % 8);
          canvas.PutIndex(x, row, (p[bit / 8] >> shift) & ((1u << bits) - 1));
        }
      }
    }
  }
}

}  // namespace lumetra::picture
