#pragma once
// What kind of picture a file is, told from its first bytes: which reader takes it, and what
// the user is told it is.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lumetra::picture {

enum class PictureFormat : std::uint8_t {
  kPng,
  kJpeg,
  kBmp,
  kGif,
  kTga,
  // Recognised; read only where the platform has a decoder for them.
  kTiff,
  kIco,
  kWebp,
  kHeif,
  kAvif,
  // Recognised, never read.
  kSvg,
  kPsd,
};

// TGA has no signature, so it is what the others are not.
PictureFormat FormatOf(std::span<const std::uint8_t> file);

// "PNG", "WebP": what a refusal calls the kind.
std::string_view FormatName(PictureFormat format);

// "a WebP picture", "an SVG drawing": what a refusal says the file is.
std::string KindOf(PictureFormat format);

}  // namespace lumetra::picture
