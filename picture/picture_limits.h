#pragma once
// How many pixels a picture may have before it is read, and the words the readers' refusals
// share.
#include <cstdint>
#include <string>
#include <string_view>

namespace lumetra::picture {

// Pictures above this many pixels are refused before decoding: 64 Mi pixels take 256 MiB.
inline constexpr std::uint64_t kMaxSourcePixels = std::uint64_t{1} << 26;

// "640 x 480 pixels", for what a refusal says.
inline std::string PixelsText(std::int64_t width, std::int64_t height) {
  return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

// "RLE8 data ends before the picture does", "the PNG data ...": a file cut short, or one whose
// data is too short for the picture it declares.
inline std::string DataEndsEarly(std::string_view data) {
  return std::string(data) + " data ends before the picture does";
}

inline std::string TooManyPixels(std::int64_t width, std::int64_t height) {
  return PixelsText(width, height) + " is above the " + std::to_string(kMaxSourcePixels) +
         " pixels a picture may have";
}

}  // namespace lumetra::picture
