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

// What a decoder finds wrong inside data that our checks could not see into, e.g. "the PNG
// pixel data is damaged": worded alike for every decoder.
inline std::string PixelDataDamaged(std::string_view format) {
  return "the " + std::string(format) + " pixel data is damaged";
}

inline std::string TooManyPixels(std::int64_t width, std::int64_t height) {
  return PixelsText(width, height) + " is above the " + std::to_string(kMaxSourcePixels) +
         " pixels a picture may have";
}

// Why a picture of this declared size is not read at all; empty when it may be.
inline std::string SizeRefusal(std::int64_t width, std::int64_t height) {
  if (width <= 0 || height <= 0) return PixelsText(width, height) + ", no picture";
  const std::uint64_t pixels =
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  return pixels > kMaxSourcePixels ? TooManyPixels(width, height) : std::string();
}

// A kind of file that is recognised but has no decoder here.
inline std::string NotRead(std::string_view kind) {
  return "the file is " + std::string(kind) + ", which is not read here: save it as PNG or JPEG";
}

}  // namespace lumetra::picture
