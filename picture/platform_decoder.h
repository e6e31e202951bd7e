#pragma once
// The one seam to the platform's picture decoders: on Windows the Imaging Component, the one
// Windows' own programs use; elsewhere Debian's maintained libpng, libjpeg-turbo and giflib.
// Each is handed only files that our checks have passed (picture_check.h), and gives 8-bit
// RGBA as stored, 16-bit samples by their high byte, no gamma applied: a lossless file gives
// the same pixels on every platform. Always at full size: libjpeg's reading at 1/2 to 1/8
// would be quicker, but Wine's Imaging Component has no IWICBitmapSourceTransform for a JPEG
// frame to match it on Windows.
#include <cstdint>
#include <span>

#include "picture/picture_format.h"
#include "picture/source_image.h"

namespace lumetra::picture {

// Whether this platform has a decoder for a kind we do not check (TIFF, ICO, WebP, HEIF,
// AVIF on Windows when their codecs are installed); PNG, JPEG and GIF are decoded everywhere.
bool PlatformMayDecode(PictureFormat format);

// The picture of a PNG or JPEG, or a GIF's first frame at its own size (not placed on its
// screen); a refusal in the words of picture_limits.h when the decoder finds the data short.
DecodedSource DecodeOnPlatform(PictureFormat format, std::span<const std::uint8_t> file);

}  // namespace lumetra::picture
