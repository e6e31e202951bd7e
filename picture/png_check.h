#pragma once
// The checks a PNG passes before it is decoded: every chunk inside the file with its checksum
// right and a type of four letters; a header of a colour type and bit depth that PNG has; a
// palette where one is needed; no critical chunk that is not understood; and compressed pixel
// data that can hold the picture its header declares.
#include <cstdint>
#include <span>

#include "picture/picture_check.h"

namespace lumetra::picture {

CheckedPicture CheckPng(std::span<const std::uint8_t> file);

}  // namespace lumetra::picture
