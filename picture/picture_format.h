#pragma once
// What kind of picture a file is, told from its first bytes: which reader takes it, and what
// the user is told it is.
#include <cstdint>
#include <span>

namespace lumetra::picture {

enum class PictureFormat : std::uint8_t { kPng, kJpeg, kBmp, kGif, kTga };

// TGA has no signature, so it is what the others are not.
PictureFormat FormatOf(std::span<const std::uint8_t> file);

}  // namespace lumetra::picture
