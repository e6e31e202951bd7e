#pragma once
// Makes a logo picture's encoded block fit a room by reducing its colours step by step.
#include <cstdint>
#include <optional>

#include "loader/image/picture.h"

namespace lumetra::convert {

// Step 0 keeps the picture. Step s (1..8) leaves 2^(9 - s) levels per channel (256 down to
// 2) and then, along each row, lets a pixel continue the current run when none of its
// channels lies more than one level from the run's colour: the run takes that colour. No
// dithering, which would break the runs. At step 8 each row is one colour, the fewest runs
// a picture of its size can have.
inline constexpr unsigned kLastReductionStep = 8;

unsigned LevelsPerChannel(unsigned step);
Picture ReduceColours(const Picture& picture, unsigned step);

// The length of the LogoData block the loader makes of the picture; nothing when the block
// cannot be allocated.
std::optional<std::uint32_t> EncodedSize(const Picture& picture);

struct FitResult {
  Picture picture;  // of the first step that fits, or of the last step
  unsigned step = 0;
  std::uint32_t encodedSize = 0;
  bool fits = false;  // encodedSize <= room
};

// Tries the steps in order and stops at the first whose block fits the room; nothing when a
// block cannot be allocated.
std::optional<FitResult> FitToRoom(const Picture& picture, std::uint32_t room);

}  // namespace lumetra::convert
