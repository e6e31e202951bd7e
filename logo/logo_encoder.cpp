#include <algorithm>

#include "logo/bitmap_layout.h"
#include "base/little_endian.h"
#include "logo/logo_data.h"
#include "logo/logo_format.h"
#include "logo/logo_rows.h"

namespace lumetra {
namespace {

// The pixel rows of a bitmap that the acceptance rule passed.
struct EncoderRows {
  const std::uint8_t* pixels;
  std::uint32_t width;
  std::uint32_t height;
  std::size_t stride;

  // Row y counted from the top: rows are stored bottom-up, so the top row is the file's last.
  const std::uint8_t* Row(std::uint32_t y) const { return pixels + (height - 1 - y) * stride; }
  // Room that EncodeRowFn asks for one row.
  std::size_t RowRoom() const { return kLogoWordSize * (std::size_t{width} + 1) + 12; }
};

EncoderRows RowsOf(const std::uint8_t* bitmapBytes) {
  // The acceptance rule guarantees a positive width and height.
  const auto width = static_cast<std::uint32_t>(ReadI32Le(bitmapBytes + kBmpWidthOffset));
  return {bitmapBytes + ReadU32Le(bitmapBytes + kBmpPixelOffsetOffset), width,
          static_cast<std::uint32_t>(ReadI32Le(bitmapBytes + kBmpHeightOffset)),
          static_cast<std::size_t>(RowStride(width))};
}

std::size_t TotalLengthOf(std::size_t stream) {
  return (stream + kLogoAlignment - 1) / kLogoAlignment * kLogoAlignment;
}

void PutLogoHeader(std::uint8_t* at, const EncoderRows& rows, std::size_t totalLength) {
  std::copy(kLogoMagic.begin(), kLogoMagic.end(), at);
  PutU16Le(at + kLogoWidthOffset, static_cast<std::uint16_t>(rows.width));
  PutU16Le(at + kLogoHeightOffset, static_cast<std::uint16_t>(rows.height));
  PutU32Le(at + kLogoTotalLengthOffset, static_cast<std::uint32_t>(totalLength));
  std::copy(kLogoFixedBytes.begin(), kLogoFixedBytes.end(), at + kLogoFixedOffset);
}

// Marks the end of the image in the last row's end-of-row word, which ends at out, and
// writes the fill after it (up to 15 bytes): the stream so far is `stream` bytes long.
std::uint8_t* CloseLogoStream(std::uint8_t* out, std::size_t stream) {
  (out - kLogoWordSize)[1] = kEndOfImageMark;
  const std::size_t fill = TotalLengthOf(stream) - stream;
  std::fill_n(out, fill, std::uint8_t{0});
  return out + fill;
}

}  // namespace

LogoData EncodeLogoData(const std::uint8_t* bitmapBytes) {
  return EncodeLogoData(bitmapBytes, &LogoData::Allocate);
}

LogoData EncodeLogoData(const std::uint8_t* bitmapBytes, LogoAllocator allocate, LogoLoops loops) {
  const EncoderRows rows = RowsOf(bitmapBytes);
  LogoData block = allocate(static_cast<std::size_t>(LogoCapacity(rows.width, rows.height)));
  if (!block) return block;

  // The block is not zero-filled: every byte up to the total length is written here.
  const logo_rows::EncodeRowFn encodeRow = logo_rows::EncodeRowFor(loops);
  std::uint8_t* const start = block.data();
  std::uint8_t* out = start + kLogoHeaderSize;
  for (std::uint32_t y = 0; y < rows.height; ++y) out = encodeRow(rows.Row(y), rows.width, out);
  const auto stream = static_cast<std::size_t>(out - start);
  CloseLogoStream(out, stream);
  PutLogoHeader(start, rows, TotalLengthOf(stream));
  return block;
}

std::int64_t WriteLogoData(const std::uint8_t* bitmapBytes, ByteSink& sink, LogoLoops loops) {
  const EncoderRows rows = RowsOf(bitmapBytes);
  // Room for a row and the fill after it, and at first for the header.
  SinkBuffer buffer(sink, rows.RowRoom() + kLogoAlignment);
  const logo_rows::EncodeRowFn encodeRow = logo_rows::EncodeRowFor(loops);

  // The header carries the total length: the rows are encoded once into the buffer only to
  // count it, so that the output can still be written in order (to a pipe, say).
  std::uint8_t* const scratch = buffer.Room(rows.RowRoom());
  std::size_t stream = kLogoHeaderSize;
  for (std::uint32_t y = 0; y < rows.height; ++y) {
    stream += static_cast<std::size_t>(encodeRow(rows.Row(y), rows.width, scratch) - scratch);
  }

  std::uint8_t* out = buffer.Room(kLogoHeaderSize);
  PutLogoHeader(out, rows, TotalLengthOf(stream));
  buffer.Advance(out + kLogoHeaderSize);
  for (std::uint32_t y = 0; y < rows.height; ++y) {
    // A row and the fill after the last one are whole in the buffer.
    out = buffer.Room(rows.RowRoom() + kLogoAlignment);
    if (out == nullptr) return kSinkFailed;
    out = encodeRow(rows.Row(y), rows.width, out);
    if (y + 1 == rows.height) out = CloseLogoStream(out, stream);
    buffer.Advance(out);
  }
  return buffer.Finish();
}

}  // namespace lumetra
