#pragma once
// The checks a JPEG passes before it is decoded: every segment inside the file; tables that a
// decoder can hold (Huffman tables of at most 256 codes, quantisation tables of their size);
// one frame of 8 bits a sample coded as a decoder here reads it; scans that name the frame's
// components and are few enough to decode in time; and a declared size that its bytes can
// hold, as every 8 x 8 block of every component takes at least one bit.
#include <cstdint>
#include <span>

#include "picture/picture_check.h"

namespace lumetra::picture {

// More scans than encoders write: each one passes over the whole picture, and 32 of them over
// 64 Mi pixels take 1.5 s here.
inline constexpr int kMaxJpegScans = 32;
// The longest side the decoders here read.
inline constexpr std::uint32_t kMaxJpegSide = 65500;

CheckedPicture CheckJpeg(std::span<const std::uint8_t> file);

}  // namespace lumetra::picture
