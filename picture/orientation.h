#pragma once
// EXIF's orientation: how a camera's picture is to be turned before it is shown.
#include <cstdint>
#include <span>

#include "picture/source_image.h"

namespace lumetra::picture {

// The orientation tag of IFD0 of an EXIF block (the TIFF structure after "Exif\0\0"); 1 (as
// stored) when it has none or one out of 1..8.
std::uint16_t ExifOrientation(std::span<const std::uint8_t> tiff);

// The picture as shown: mirrored and turned as `orientation` says. Empty when memory runs out
// for a turned copy.
SourceImage Oriented(SourceImage image, std::uint16_t orientation);

}  // namespace lumetra::picture
