#include <algorithm>

#include "loader/image/bitmap_layout.h"
#include "loader/image/little_endian.h"
#include "loader/image/logo_data.h"
#include "loader/image/logo_format.h"

namespace lumetra {
namespace {

// A pixel as one number, blue in the low byte, so that a comparison is a single one.
std::uint32_t PixelAt(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16;
}

// Writes run words and end-of-row words into a block sized for the worst case.
class WordWriter {
 public:
  explicit WordWriter(std::uint8_t* at) : at_(at) {}

  // Length, blue, red, green.
  void Run(unsigned length, std::uint32_t bgr) {
    PutU32Le(at_, length | (bgr & 0xFF) << 8 | (bgr >> 16) << 16 | ((bgr >> 8) & 0xFF) << 24);
    at_ += kLogoWordSize;
  }
  // The block is zero-filled, so an end-of-row word only needs skipping.
  void EndOfRow() { at_ += kLogoWordSize; }
  void MarkEndOfImage() { (at_ - kLogoWordSize)[1] = kEndOfImageMark; }
  std::uint8_t* position() const { return at_; }

 private:
  std::uint8_t* at_;
};

void EncodeRow(const std::uint8_t* row, std::uint32_t width, WordWriter& out) {
  std::uint32_t colour = PixelAt(row);
  unsigned count = 0;
  for (std::uint32_t x = 0; x < width; ++x) {
    const std::uint32_t pixel = PixelAt(row + 3 * static_cast<std::size_t>(x));
    if (pixel == colour) {
      if (++count == kMaxRunLength) {
        out.Run(count, colour);
        count = 0;
      }
    } else {
      if (count != 0) out.Run(count, colour);
      colour = pixel;
      count = 1;
    }
  }
  if (count != 0) out.Run(count, colour);
  out.EndOfRow();
}

}  // namespace

LogoData EncodeLogoData(const std::uint8_t* bitmapBytes) {
  return EncodeLogoData(bitmapBytes, &LogoData::Allocate);
}

LogoData EncodeLogoData(const std::uint8_t* bitmapBytes, LogoAllocator allocate) {
  const std::uint32_t pixelOffset = ReadU32Le(bitmapBytes + kBmpPixelOffsetOffset);
  // The acceptance rule guarantees a positive width and height.
  const auto width = static_cast<std::uint32_t>(ReadI32Le(bitmapBytes + kBmpWidthOffset));
  const auto height = static_cast<std::uint32_t>(ReadI32Le(bitmapBytes + kBmpHeightOffset));
  const auto stride = static_cast<std::size_t>(RowStride(width));

  LogoData block = allocate(static_cast<std::size_t>(LogoCapacity(width, height)));
  if (!block) return block;

  std::uint8_t* const start = block.data();
  WordWriter out(start + kLogoHeaderSize);
  // Rows are stored bottom-up: the picture's top row is the file's last.
  const std::uint8_t* const pixels = bitmapBytes + pixelOffset;
  for (std::uint32_t fileRow = height; fileRow-- > 0;) {
    EncodeRow(pixels + fileRow * stride, width, out);
  }
  out.MarkEndOfImage();

  auto length = static_cast<std::size_t>(out.position() - start);
  length = (length + kLogoAlignment - 1) / kLogoAlignment * kLogoAlignment;  // zeros already

  std::copy(kLogoMagic.begin(), kLogoMagic.end(), start);
  PutU16Le(start + kLogoWidthOffset, static_cast<std::uint16_t>(width));
  PutU16Le(start + kLogoHeightOffset, static_cast<std::uint16_t>(height));
  PutU32Le(start + kLogoTotalLengthOffset, static_cast<std::uint32_t>(length));
  std::copy(kLogoFixedBytes.begin(), kLogoFixedBytes.end(), start + kLogoFixedOffset);
  return block;
}

}  // namespace lumetra
