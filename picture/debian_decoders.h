#pragma once
// The decoders of Debian's maintained libraries behind the platform seam, one a format.
#include <cstdint>
#include <span>

#include "picture/source_image.h"

namespace lumetra::picture {

DecodedSource DecodePngWithLibpng(std::span<const std::uint8_t> file);
DecodedSource DecodeJpegWithLibjpeg(std::span<const std::uint8_t> file);
DecodedSource DecodeGifWithGiflib(std::span<const std::uint8_t> file);

}  // namespace lumetra::picture
