/*
 * Finds the orientation value in an EXIF block and rearranges a picture's pixels to match.
 * ExifOrientation reads through TiffReader and falls back to 1 for whatever it cannot use;
 * Oriented hands the picture back unchanged for 1 and values out of range, and otherwise fills a
 * new copy.
 */
#include "picture/orientation.h"

#include <cstring>

namespace lumetra::picture {
namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShort = 3;

// Reads numbers in the block's byte order, picked from its first byte alone. U16 and U32 check no
// bounds, so Has must come first.
class TiffReader {
 public:
  explicit TiffReader(std::span<const std::uint8_t> tiff)
      : tiff_(tiff), little_(tiff.size() >= 2 && tiff[0] == 'I') {}

  bool Has(std::size_t at, std::size_t bytes) const {
    // Subtracts instead of adding, so a huge offset taken from the file cannot wrap round and
    // pass.
    return at <= tiff_.size() && tiff_.size() - at >= bytes;
  }
  std::uint32_t U16(std::size_t at) const {
    const std::uint32_t a = tiff_[at], b = tiff_[at + 1];
    return little_ ? (b << 8 | a) : (a << 8 | b);
  }
  std::uint32_t U32(std::size_t at) const {
    return little_ ? (U16(at + 2) << 16 | U16(at)) : (U16(at) << 16 | U16(at + 2));
  }

 private:
  std::span<const std::uint8_t> tiff_;
  bool little_;
};

}  // namespace

std::uint16_t ExifOrientation(std::span<const std::uint8_t> tiff) {
  const TiffReader r(tiff);
  if (!r.Has(0, 8)) return 1;
  const bool intel = tiff[0] == 'I' && tiff[1] == 'I';
  if (!intel && !(tiff[0] == 'M' && tiff[1] == 'M')) return 1;
  if (r.U16(2) != 42) return 1;
  const std::size_t ifd = r.U32(4);
  if (!r.Has(ifd, 2)) return 1;
  const std::uint32_t entries = r.U16(ifd);
  for (std::uint32_t i = 0; i < entries; ++i) {
    // Entries of 12 bytes follow the 2-byte count: tag at 0, type at 2, count at 4, value at 8.
    const std::size_t entry = ifd + 2 + std::size_t{12} * i;
    if (!r.Has(entry, 12)) return 1;
    if (r.U16(entry) != kOrientationTag) continue;
    if (r.U16(entry + 2) != kShort || r.U32(entry + 4) != 1) return 1;
    // A single short sits in the first two bytes of the 4-byte value field in either byte order,
    // so U32 would misread big-endian blocks.
    const std::uint32_t value = r.U16(entry + 8);
    return value >= 1 && value <= 8 ? static_cast<std::uint16_t>(value) : 1;
  }
  return 1;
}

SourceImage Oriented(SourceImage image, std::uint16_t orientation) {
  if (orientation <= 1 || orientation > 8 || !image) return image;
  const std::uint32_t w = image.width(), h = image.height();
  // 5 to 8 swap the sides.
  const bool swaps = orientation >= 5;
  const std::uint32_t outW = swaps ? h : w, outH = swaps ? w : h;
  PictureMemory out = AllocatePicture(std::size_t{w} * h * 4);
  if (!out) return {};
  const std::uint8_t* in = image.rgba();
  // Walks the output and looks up each source pixel, so every output pixel is written once. With
  // orientation 6, a stored 3 x 2 picture becomes 2 x 3 and its top left comes from stored (0, 1),
  // the bottom left: a clockwise quarter turn.
  for (std::uint32_t y = 0; y < outH; ++y) {
    for (std::uint32_t x = 0; x < outW; ++x) {
      // Which stored pixel is shown at (x, y).
      std::uint32_t sx = 0, sy = 0;
      switch (orientation) {
        case 2:
          sx = w - 1 - x;
          sy = y;
          break;
        case 3:
          sx = w - 1 - x;
          sy = h - 1 - y;
          break;
        case 4:
          sx = x;
          sy = h - 1 - y;
          break;
        case 5:
          sx = y;
          sy = x;
          break;
        case 6:
          sx = y;
          sy = h - 1 - x;
          break;
        case 7:
          sx = w - 1 - y;
          sy = h - 1 - x;
          break;
        default:
          sx = w - 1 - y;
          sy = x;
          break;  // 8
      }
      // Rows are outW pixels long in the copy but w in the source; the two differ when the sides
      // swap.
      std::memcpy(out.get() + (std::size_t{y} * outW + x) * 4, in + (std::size_t{sy} * w + sx) * 4,
                  4);
    }
  }
  return SourceImage(std::move(out), outW, outH);
}

}  // namespace lumetra::picture
