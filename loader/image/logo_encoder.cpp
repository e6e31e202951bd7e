#include <algorithm>

#include "loader/image/bitmap_layout.h"
#include "base/little_endian.h"
#include "loader/image/logo_data.h"
#include "loader/image/logo_format.h"
#include "loader/image/logo_rows.h"

namespace lumetra {

LogoData EncodeLogoData(const std::uint8_t* bitmapBytes) {
  return EncodeLogoData(bitmapBytes, &LogoData::Allocate);
}

LogoData EncodeLogoData(const std::uint8_t* bitmapBytes, LogoAllocator allocate, LogoLoops loops) {
  const std::uint32_t pixelOffset = ReadU32Le(bitmapBytes + kBmpPixelOffsetOffset);
  // The acceptance rule guarantees a positive width and height.
  const auto width = static_cast<std::uint32_t>(ReadI32Le(bitmapBytes + kBmpWidthOffset));
  const auto height = static_cast<std::uint32_t>(ReadI32Le(bitmapBytes + kBmpHeightOffset));
  const auto stride = static_cast<std::size_t>(RowStride(width));

  LogoData block = allocate(static_cast<std::size_t>(LogoCapacity(width, height)));
  if (!block) return block;

  const logo_rows::EncodeRowFn encodeRow = logo_rows::EncodeRowFor(loops);
  std::uint8_t* const start = block.data();
  std::uint8_t* out = start + kLogoHeaderSize;
  // Rows are stored bottom-up: the picture's top row is the file's last.
  const std::uint8_t* const pixels = bitmapBytes + pixelOffset;
  for (std::uint32_t fileRow = height; fileRow-- > 0;) {
    out = encodeRow(pixels + fileRow * stride, width, out);
  }
  (out - kLogoWordSize)[1] = kEndOfImageMark;

  // The block is not zero-filled: the fill is written here.
  const auto stream = static_cast<std::size_t>(out - start);
  const std::size_t length = (stream + kLogoAlignment - 1) / kLogoAlignment * kLogoAlignment;
  std::fill(out, start + length, std::uint8_t{0});

  std::copy(kLogoMagic.begin(), kLogoMagic.end(), start);
  PutU16Le(start + kLogoWidthOffset, static_cast<std::uint16_t>(width));
  PutU16Le(start + kLogoHeightOffset, static_cast<std::uint16_t>(height));
  PutU32Le(start + kLogoTotalLengthOffset, static_cast<std::uint32_t>(length));
  std::copy(kLogoFixedBytes.begin(), kLogoFixedBytes.end(), start + kLogoFixedOffset);
  return block;
}

}  // namespace lumetra
