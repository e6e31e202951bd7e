#pragma once
// The checks a GIF passes before it is decoded: every block inside the file, a first frame of
// a code size that GIF has, and compressed data of that frame that gives all its pixels (its
// codes are followed through, counting the pixels each gives, without making them).
#include <cstdint>
#include <span>

#include "picture/picture_check.h"

namespace lumetra::picture {

CheckedPicture CheckGif(std::span<const std::uint8_t> file);

}  // namespace lumetra::picture
