#pragma once
// A bitmap's run-length coded pixels (RLE4, RLE8 and OS/2's RLE24): runs, absolute runs, and
// the end-of-line, delta and end-of-picture codes. Pixels the codes skip stay as the canvas
// held them.
#include <cstdint>
#include <span>
#include <string>

#include "picture/bmp_canvas.h"
#include "picture/bmp_layout.h"

namespace lumetra::picture {

// The most pixels one byte of run-length data can give: a run of 255 in two bytes.
inline constexpr std::uint64_t kRlePixelsPerByte = 128;

struct RleRead {
  std::string refusal;          // empty when the data gave a picture
  std::uint64_t pixelsSet = 0;  // the rest were skipped
};

// The data from the pixel offset to the end of the file.
RleRead ReadBmpRle(std::span<const std::uint8_t> data, const BmpLayout& layout, BmpCanvas& canvas);

}  // namespace lumetra::picture
