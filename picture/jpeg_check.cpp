/*
 * Walks a JPEG's segments up to its frame header, counts the 8 x 8 blocks that header declares and
 * compares the count with the bits in the file. Whatever the walk cannot follow ends it with an
 * empty answer, which leaves the verdict to the decoder. The caller must pass at least the two
 * start-of-image bytes, since the remaining size is computed unsigned.
 */
#include "picture/jpeg_check.h"

#include <algorithm>

#include "picture/picture_limits.h"

namespace lumetra::picture {
namespace {

constexpr std::uint8_t kMarker = 0xFF;
constexpr std::uint8_t kSos = 0xDA;

std::uint32_t ReadU16Be(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 8 | p[1];
}

// Start-of-frame markers: C0..CF but the Huffman (C4), arithmetic (CC) tables and JPG (C8).
bool IsFrame(std::uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

std::uint64_t CeilDiv(std::uint64_t a, std::uint64_t b) {
  return (a + b - 1) / b;
}

// The blocks of all components of a frame header's segment (after its length).
std::uint64_t BlocksOf(const std::uint8_t* frame, std::size_t length) {
  const std::uint64_t height = ReadU16Be(frame + 1), width = ReadU16Be(frame + 3);
  // The length counts its own two bytes and six fixed ones, hence length - 8; the minimum keeps a
  // component count too large for the segment from leading reads past it.
  const std::size_t components = std::min<std::size_t>(frame[5], (length - 8) / 3);
  std::uint64_t hMax = 1, vMax = 1;
  for (std::size_t i = 0; i < components; ++i) {
    const std::uint8_t sampling = frame[6 + 3 * i + 1];
    hMax = std::max<std::uint64_t>(hMax, sampling >> 4);
    vMax = std::max<std::uint64_t>(vMax, sampling & 0x0F);
  }
  std::uint64_t blocks = 0;
  for (std::size_t i = 0; i < components; ++i) {
    const std::uint8_t sampling = frame[6 + 3 * i + 1];
    // For 16 x 16 pixels with samplings 2x2, 1x1 and 1x1, the first component has 2 * 2 blocks and
    // the others one each, 6 in all.
    blocks += CeilDiv(CeilDiv(width * (sampling >> 4), hMax), 8) *
              CeilDiv(CeilDiv(height * (sampling & 0x0F), vMax), 8);
  }
  return blocks;
}

}  // namespace

std::string CheckJpegSize(std::span<const std::uint8_t> file) {
  std::size_t at = 2;  // after the start-of-image marker
  while (file.size() - at >= 4 && file[at] == kMarker) {
    const std::uint8_t marker = file[at + 1];
    const std::size_t length = ReadU16Be(file.data() + at + 2);
    if (marker == kSos || length < 2 || file.size() - at - 2 < length) return {};
    if (IsFrame(marker) && length >= 8) {
      const std::uint8_t* frame = file.data() + at + 4;
      const std::uint64_t blocks = BlocksOf(frame, length);
      // At one bit a block, 100 bytes can hold up to 800 blocks.
      if (blocks <= 8 * std::uint64_t{file.size()}) return {};
      return DataEndsEarly("the JPEG") + ": " + std::to_string(file.size()) +
             " bytes cannot hold the " + std::to_string(blocks) + " blocks of " +
             PixelsText(ReadU16Be(frame + 3), ReadU16Be(frame + 1));
    }
    at += 2 + length;
  }
  return {};
}

}  // namespace lumetra::picture
