/*
 * Holds the portable run loops and chooses between them and the SSSE3 ones. The encoder turns a
 * row of pixels into run words and an end-of-row word; the decoder reverses this but leaves the
 * end-of-row word to its caller. Callers fetch a loop once, then run it for each row.
 */
#include "logo/logo_rows.h"

#include <algorithm>

#include "base/little_endian.h"

namespace lumetra::logo_rows {
namespace {

// A pixel as one number, blue in the low byte, so that a comparison is a single one.
std::uint32_t PixelAt(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16;
}

// Length, blue, red, green.
std::uint8_t* PutRun(std::uint8_t* out, unsigned length, std::uint32_t bgr) {
  // Blue 1, green 2, red 3 with length 5 gives 0x02030105, stored as the bytes 5, 1, 3, 2.
  PutU32Le(out, length | (bgr & 0xFF) << 8 | (bgr >> 16) << 16 | ((bgr >> 8) & 0xFF) << 24);
  return out + kLogoWordSize;
}

}  // namespace

std::uint8_t* EncodeRowPortable(const std::uint8_t* row, std::uint32_t width, std::uint8_t* out) {
  // Read before the loop, so width must be at least 1.
  std::uint32_t colour = PixelAt(row);
  unsigned count = 0;
  for (std::uint32_t x = 0; x < width; ++x) {
    const std::uint32_t pixel = PixelAt(row + 3 * static_cast<std::size_t>(x));
    if (pixel == colour) {
      if (++count == kMaxRunLength) {
        out = PutRun(out, count, colour);
        count = 0;
      }
    } else {
      // count is 0 just after a full run of 255 went out; a word written then would have length 0
      // and end the row early for the decoder.
      if (count != 0) out = PutRun(out, count, colour);
      colour = pixel;
      count = 1;
    }
  }
  if (count != 0) out = PutRun(out, count, colour);
  PutU32Le(out, 0);  // end of row
  return out + kLogoWordSize;
}

void DecodeRunsPortable(const std::uint8_t* block, std::size_t total, std::uint32_t width, Bgr* row,
                        const Bgr* /*end*/, DecodeCursor& cursor) {
  auto [pos, x] = cursor;
  while (total - pos >= kLogoWordSize) {
    const std::uint8_t* const word = block + pos;
    const unsigned run = word[0];
    // x never passes width, so width - x cannot wrap and the fill stays inside the row, which is
    // why end goes unused.
    if (run == 0 || run > width - x) break;
    std::fill_n(row + x, run, Bgr{word[1], word[3], word[2]});
    x += run;
    pos += kLogoWordSize;
  }
  cursor = {pos, x};
}

namespace {

bool UseSsse3([[maybe_unused]] LogoLoops loops) {
#ifdef LUMETRA_LOGO_SSSE3
  // The processor is asked once, on the first call.
  static const bool ssse3 = HasSsse3();
  return loops == LogoLoops::kFastest && ssse3;
#else
  return false;
#endif
}

}  // namespace

EncodeRowFn EncodeRowFor(LogoLoops loops) {
#ifdef LUMETRA_LOGO_SSSE3
  if (UseSsse3(loops)) return &EncodeRowSsse3;
#endif
  return &EncodeRowPortable;
}

DecodeRunsFn DecodeRunsFor(LogoLoops loops) {
#ifdef LUMETRA_LOGO_SSSE3
  if (UseSsse3(loops)) return &DecodeRunsSsse3;
#endif
  return &DecodeRunsPortable;
}

}  // namespace lumetra::logo_rows
