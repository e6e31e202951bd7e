#include "logo/image_acceptance.h"

#include <utility>

#include "logo/bitmap_layout.h"
#include "base/little_endian.h"

namespace lumetra {
namespace {

ImageVerdict Refuse(ImageRule rule, std::string reason) {
  return {rule, std::move(reason)};
}

std::string OutsideRange(const char* what, std::int32_t value, std::int32_t low,
                         std::int32_t high) {
  return std::string(what) + ' ' + std::to_string(value) + " is outside " + std::to_string(low) +
         ".." + std::to_string(high);
}

}  // namespace

ImageVerdict CheckImage(const std::uint8_t* bytes, std::size_t length,
                        const ImageSizeLimits& limits) {
  if (length < kBmpFieldsEnd) {
    return Refuse(ImageRule::kTooShort, "file of " + std::to_string(length) +
                                            " bytes is shorter than the 34 bytes of its headers");
  }
  if (ReadU16Le(bytes + kBmpSignatureOffset) != kBmpSignature) {
    return Refuse(ImageRule::kSignature, "file does not begin with \"BM\"");
  }
  const std::int32_t width = ReadI32Le(bytes + kBmpWidthOffset);
  if (width < limits.minWidth || width > limits.maxWidth) {
    return Refuse(ImageRule::kWidth,
                  OutsideRange("width", width, limits.minWidth, limits.maxWidth));
  }
  const std::int32_t height = ReadI32Le(bytes + kBmpHeightOffset);
  if (height < limits.minHeight || height > limits.maxHeight) {
    return Refuse(ImageRule::kHeight,
                  OutsideRange("height", height, limits.minHeight, limits.maxHeight));
  }
  const std::uint16_t bitCount = ReadU16Le(bytes + kBmpBitCountOffset);
  if (bitCount != 24) {
    return Refuse(ImageRule::kBitCount,
                  std::to_string(bitCount) + " bits per pixel where 24 are required");
  }
  const std::uint32_t compression = ReadU32Le(bytes + kBmpCompressionOffset);
  if (compression != 0) {
    return Refuse(ImageRule::kCompression,
                  "compression " + std::to_string(compression) + " where 0 (none) is required");
  }
  // Width and height are positive 32-bit values and the offset is below 2^32, so the end of
  // the pixels fits in 64 bits.
  const std::uint64_t w = static_cast<std::uint64_t>(width);
  const std::uint64_t h = static_cast<std::uint64_t>(height);
  const std::uint64_t pixelsEnd =
      ReadU32Le(bytes + kBmpPixelOffsetOffset) + (h - 1) * RowStride(w) + 3 * w;
  if (pixelsEnd > length) {
    return Refuse(ImageRule::kPixelsPastEnd, "pixel rows end at byte " + std::to_string(pixelsEnd) +
                                                 ", past the " + std::to_string(length) +
                                                 " bytes of the file");
  }
  return {ImageRule::kAccepted, {}};
}

bool IsSupportedImage(const std::uint8_t* bytes, std::size_t length) {
  return CheckImage(bytes, length).rule == ImageRule::kAccepted;
}

}  // namespace lumetra
