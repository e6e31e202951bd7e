#pragma once
// The projector's logo block: a 32-byte header, then every row from the top as run words
// (length, blue, red, green) closed by an end-of-row word, then zeros to a multiple of 16.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace lumetra {

// Which inner loops the encoder and decoder use; both give the same bytes.
enum class LogoLoops {
  kFastest,   // SSSE3 where the processor has it, else portable
  kPortable,  // the plain reference
};

inline constexpr std::size_t kLogoHeaderSize = 32;
inline constexpr std::array<std::uint8_t, 4> kLogoMagic = {'S', 'p', 'l', 'c'};
inline constexpr std::size_t kLogoWidthOffset = 4;
inline constexpr std::size_t kLogoHeightOffset = 6;
inline constexpr std::size_t kLogoTotalLengthOffset = 8;
// Bytes 12..31 never change: two all-ones words, a zero word, three ones, five zeros.
inline constexpr std::size_t kLogoFixedOffset = 12;
inline constexpr std::array<std::uint8_t, 20> kLogoFixedBytes = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0};

inline constexpr std::size_t kLogoWordSize = 4;
inline constexpr unsigned kMaxRunLength = 255;
inline constexpr std::size_t kLogoAlignment = 16;
// Byte 1 of the last end-of-row word.
inline constexpr std::uint8_t kEndOfImageMark = 1;

// Room for the worst case: every pixel its own run, an end-of-row word per row, and fill.
// The spare word per row covers the fill from 3 rows on; pictures of 1 or 2 rows get room
// for the whole fill too, so the total length never exceeds the block.
constexpr std::uint64_t LogoCapacity(std::uint64_t width, std::uint64_t height) {
  const std::uint64_t worstStream = kLogoHeaderSize + kLogoWordSize * (width + 1) * height;
  const std::uint64_t worstTotal =
      (worstStream + kLogoAlignment - 1) / kLogoAlignment * kLogoAlignment;
  return std::max(worstTotal, worstStream + kLogoWordSize * height);
}

}  // namespace lumetra
