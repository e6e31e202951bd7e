#pragma once
// Stores a picture as a Windows bitmap file: 24 bits per pixel, uncompressed, bottom-up, with
// a 40-byte information header, so that the acceptance rule judges it by its size alone.
#include <cstdint>
#include <vector>

#include "loader/image/picture.h"

namespace lumetra {

std::vector<std::uint8_t> WriteBmp24(const Picture& picture);

}  // namespace lumetra
