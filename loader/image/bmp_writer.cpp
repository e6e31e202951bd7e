#include "loader/image/bmp_writer.h"

#include <cstring>

#include "loader/image/bitmap_layout.h"
#include "base/little_endian.h"

namespace lumetra {
namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kPixelsPerMetre = 2835;  // 72 dots per inch
constexpr std::size_t kXResolutionOffset = 38;
constexpr std::size_t kYResolutionOffset = 42;
// A row of the picture is stored as the file stores it: blue, green, red.
static_assert(sizeof(Bgr) == 3);

}  // namespace

std::vector<std::uint8_t> WriteBmp24(const Picture& picture) {
  const auto stride = static_cast<std::size_t>(RowStride(picture.width));
  const std::size_t pixelBytes = stride * picture.height;
  const std::uint32_t pixelOffset = kFileHeaderSize + kInfoHeaderSize;
  std::vector<std::uint8_t> file(pixelOffset + pixelBytes);  // zeros, fill bytes included
  std::uint8_t* const f = file.data();

  PutU16Le(f + kBmpSignatureOffset, kBmpSignature);
  PutU32Le(f + 2, static_cast<std::uint32_t>(file.size()));
  PutU32Le(f + kBmpPixelOffsetOffset, pixelOffset);
  PutU32Le(f + kBmpInfoSizeOffset, kInfoHeaderSize);
  PutU32Le(f + kBmpWidthOffset, picture.width);
  PutU32Le(f + kBmpHeightOffset, picture.height);
  PutU16Le(f + kBmpPlanesOffset, 1);
  PutU16Le(f + kBmpBitCountOffset, 24);
  PutU32Le(f + kBmpImageSizeOffset, static_cast<std::uint32_t>(pixelBytes));
  PutU32Le(f + kXResolutionOffset, kPixelsPerMetre);
  PutU32Le(f + kYResolutionOffset, kPixelsPerMetre);

  for (std::uint32_t y = 0; y < picture.height; ++y) {
    // Bottom-up: the picture's top row goes last.
    std::uint8_t* out = f + pixelOffset + (picture.height - 1 - y) * stride;
    std::memcpy(out, &picture.At(0, y), 3 * std::size_t{picture.width});
  }
  return file;
}

}  // namespace lumetra
