#pragma once
// Our own reader of Windows bitmaps ("BM" files) of every version, depth and coding but
// embedded JPEG and PNG, into RGBA: every pixel comes from the file, or is black past a short
// palette, or transparent where run-length data skips it (each said in a note).
#include <cstdint>
#include <span>

#include "picture/source_image.h"

namespace lumetra::picture {

DecodedSource ReadBmp(std::span<const std::uint8_t> file);

}  // namespace lumetra::picture
