#pragma once
// The acceptance rule for logo bitmaps: uncompressed 24-bit bottom-up bitmaps of 640 x 480 to
// 1280 x 800 pixels whose pixel rows lie inside the file.
#include <cstddef>
#include <cstdint>
#include <string>

namespace lumetra {

// Inclusive bounds of the width and height; the minimums are at least 1.
struct ImageSizeLimits {
  std::int32_t minWidth;
  std::int32_t maxWidth;
  std::int32_t minHeight;
  std::int32_t maxHeight;
};

// What the projector shows.
inline constexpr ImageSizeLimits kLogoSizeLimits{640, 1280, 480, 800};
// Everything the logo header's 16-bit fields can hold: for examples and tests of the format.
inline constexpr ImageSizeLimits kAnySizeLimits{1, 0xFFFF, 1, 0xFFFF};

// The tests of the rule in the order they are applied; kAccepted when all pass.
enum class ImageRule {
  kAccepted,
  kTooShort,       // fewer than 34 bytes
  kSignature,      // not "BM"
  kWidth,          // signed width outside its limits
  kHeight,         // signed height outside its limits (top-down bitmaps are negative)
  kBitCount,       // not 24 bits per pixel
  kCompression,    // not uncompressed
  kPixelsPastEnd,  // the last stored row's pixels reach past the end of the file
};

struct ImageVerdict {
  ImageRule rule;
  std::string reason;  // empty when accepted, e.g. "width 639 is outside 640..1280"
};

// The first test of the rule that the file fails. Never reads outside bytes[0, length).
ImageVerdict CheckImage(const std::uint8_t* bytes, std::size_t length,
                        const ImageSizeLimits& limits = kLogoSizeLimits);

// True when the file passes every test of the rule.
bool IsSupportedImage(const std::uint8_t* bytes, std::size_t length);

}  // namespace lumetra
