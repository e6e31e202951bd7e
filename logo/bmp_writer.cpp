#include "logo/bmp_writer.h"

#include <algorithm>
#include <cstring>

#include "logo/bitmap_layout.h"
#include "base/little_endian.h"

namespace lumetra {
namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kBmpPixelOffset = kFileHeaderSize + kInfoHeaderSize;
constexpr std::uint32_t kPixelsPerMetre = 2835;  // 72 dots per inch
constexpr std::size_t kXResolutionOffset = 38;
constexpr std::size_t kYResolutionOffset = 42;
// A row of the picture is stored as the file stores it: blue, green, red.
static_assert(sizeof(Bgr) == 3);

}  // namespace

std::int64_t WriteBmp24Rows(std::uint32_t width, std::uint32_t height, std::size_t slack,
                            const BmpRowFiller& fill, ByteSink& sink) {
  const auto stride = static_cast<std::size_t>(RowStride(width));
  const std::size_t rowBytes = 3 * std::size_t{width};
  const std::size_t pixelBytes = stride * height;
  SinkBuffer buffer(sink, std::max(stride + slack, std::size_t{kBmpPixelOffset}));

  std::uint8_t* const f = buffer.Room(kBmpPixelOffset);
  std::fill_n(f, kBmpPixelOffset, std::uint8_t{0});
  PutU16Le(f + kBmpSignatureOffset, kBmpSignature);
  PutU32Le(f + 2, static_cast<std::uint32_t>(kBmpPixelOffset + pixelBytes));
  PutU32Le(f + kBmpPixelOffsetOffset, kBmpPixelOffset);
  PutU32Le(f + kBmpInfoSizeOffset, kInfoHeaderSize);
  PutU32Le(f + kBmpWidthOffset, width);
  PutU32Le(f + kBmpHeightOffset, height);
  PutU16Le(f + kBmpPlanesOffset, 1);
  PutU16Le(f + kBmpBitCountOffset, 24);
  PutU32Le(f + kBmpImageSizeOffset, static_cast<std::uint32_t>(pixelBytes));
  PutU32Le(f + kXResolutionOffset, kPixelsPerMetre);
  PutU32Le(f + kYResolutionOffset, kPixelsPerMetre);
  buffer.Advance(f + kBmpPixelOffset);

  // Bottom-up: the picture's top row goes last.
  for (std::uint32_t y = height; y-- > 0;) {
    std::uint8_t* const out = buffer.Room(stride + slack);
    if (out == nullptr) return kSinkFailed;
    fill(y, out);
    // After the row, since the filler's scratch may reach into the padding.
    std::fill(out + rowBytes, out + stride, std::uint8_t{0});
    buffer.Advance(out + stride);
  }
  return buffer.Finish();
}

std::int64_t WriteBmp24(const Picture& picture, ByteSink& sink) {
  const std::size_t rowBytes = 3 * std::size_t{picture.width};
  return WriteBmp24Rows(
      picture.width, picture.height, 0,
      [&](std::uint32_t y, std::uint8_t* out) { std::memcpy(out, &picture.At(0, y), rowBytes); },
      sink);
}

std::vector<std::uint8_t> WriteBmp24(const Picture& picture) {
  VectorSink file;
  file.bytes().reserve(kBmpPixelOffset + RowStride(picture.width) * picture.height);
  WriteBmp24(picture, file);  // a vector takes every byte
  return std::move(file.bytes());
}

}  // namespace lumetra
