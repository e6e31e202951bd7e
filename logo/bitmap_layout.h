#pragma once
// Where a Windows bitmap file keeps the fields that the acceptance rule and the encoder read.
#include <cstddef>
#include <cstdint>

namespace lumetra {

inline constexpr std::size_t kBmpSignatureOffset = 0;
inline constexpr std::size_t kBmpPixelOffsetOffset = 10;
inline constexpr std::size_t kBmpInfoSizeOffset = 14;
inline constexpr std::size_t kBmpWidthOffset = 18;
inline constexpr std::size_t kBmpHeightOffset = 22;
inline constexpr std::size_t kBmpPlanesOffset = 26;
inline constexpr std::size_t kBmpBitCountOffset = 28;
inline constexpr std::size_t kBmpCompressionOffset = 30;
inline constexpr std::size_t kBmpImageSizeOffset = 34;
inline constexpr std::size_t kBmpFieldsEnd = 34;        // the acceptance rule reads nothing beyond
inline constexpr std::uint16_t kBmpSignature = 0x4D42;  // "BM"

// Bytes from one stored pixel row to the next: 3 bytes a pixel, raised to a multiple of 4.
constexpr std::uint64_t RowStride(std::uint64_t width) {
  return (3 * width + 3) / 4 * 4;
}

}  // namespace lumetra
