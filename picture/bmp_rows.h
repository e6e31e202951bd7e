#pragma once
// A bitmap's uncompressed pixel rows: palette indices of 1, 2, 4 or 8 bits, 16- and 32-bit
// values through bit masks, and 24-bit colours.
#include <cstdint>
#include <span>
#include <string>

#include "picture/bmp_canvas.h"
#include "picture/bmp_layout.h"

namespace lumetra::picture {

// Why the rows cannot be read (they reach past the end of the file); empty when they can.
std::string CheckBmpRows(std::span<const std::uint8_t> file, const BmpLayout& layout);

// Every pixel, from rows that CheckBmpRows found inside the file.
void ReadBmpRows(std::span<const std::uint8_t> file, const BmpLayout& layout, BmpCanvas& canvas);

}  // namespace lumetra::picture
