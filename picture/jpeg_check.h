#pragma once
// A JPEG's declared size against its bytes: every 8 x 8 block of every component takes at
// least one bit of Huffman-coded data, so a file too short for its blocks is one whose data
// ends before its picture does (the decoder would make up the rest).
#include <cstdint>
#include <span>
#include <string>

namespace lumetra::picture {

// Why the JPEG is refused; empty when it may be decoded, or when it has no frame header the
// check understands (the decoder then says what is wrong).
std::string CheckJpegSize(std::span<const std::uint8_t> file);

}  // namespace lumetra::picture
