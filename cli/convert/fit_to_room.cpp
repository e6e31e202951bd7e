/*
 * Shrinks the encoded size of a picture by merging similar neighbouring pixels into runs of one
 * colour. FitToRoom tries step after step, each time from the original picture and not from the
 * last result, and measures each try by really encoding it.
 */
#include "cli/convert/fit_to_room.h"

#include <array>
#include <cstdlib>

#include "loader/image/bmp_writer.h"
#include "loader/image/logo_data.h"

namespace lumetra::convert {
namespace {

// Maps a channel value to one of count evenly spaced levels and back, rounding both ways. With
// count 4, value 100 gives (300 + 127) / 255 = level 1, and level 1 gives (255 + 1) / 3 = 85.
// count must be at least 2, or Value divides by zero.
struct Levels {
  unsigned count;
  std::uint8_t Level(std::uint8_t v) const {
    return static_cast<std::uint8_t>((v * (count - 1) + 127) / 255);
  }
  std::uint8_t Value(unsigned level) const {
    return static_cast<std::uint8_t>((level * 255 + (count - 1) / 2) / (count - 1));
  }
};

using Quantised = std::array<std::uint8_t, 3>;

bool WithinOneLevel(const Quantised& a, const Quantised& b) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::abs(a[i] - b[i]) > 1) return false;
  }
  return true;
}

}  // namespace

unsigned LevelsPerChannel(unsigned step) {
  // Step 1 gives 1 << 8 = 256 levels, so it drops none and only merges runs; step 8 gives 2.
  return step == 0 ? 256 : 1u << (9 - step);
}

Picture ReduceColours(const Picture& picture, unsigned step) {
  if (step == 0) return picture;
  const Levels levels{LevelsPerChannel(step)};
  Picture out = picture;
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    Bgr* row = &out.pixels[std::size_t{y} * picture.width];
    Quantised run{};
    Bgr runColour{};
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      const Quantised q{levels.Level(row[x].blue), levels.Level(row[x].green),
                        levels.Level(row[x].red)};
      // The comparison is with the run's first pixel and not the previous one, so a slow gradient
      // cannot drift: levels 10, 11, 12 start a new run at 12. x == 0 keeps a run from crossing
      // into the next row.
      if (x == 0 || !WithinOneLevel(q, run)) {
        run = q;
        runColour = {levels.Value(q[0]), levels.Value(q[1]), levels.Value(q[2])};
      }
      row[x] = runColour;
    }
  }
  return out;
}

std::optional<std::uint32_t> EncodedSize(const Picture& picture) {
  const LogoData block = EncodeLogoData(WriteBmp24(picture).data());
  if (!block) return std::nullopt;
  return block.TotalLength();
}

std::optional<FitResult> FitToRoom(const Picture& picture, std::uint32_t room) {
  FitResult result;
  for (unsigned step = 0; step <= kLastReductionStep; ++step) {
    result.picture = ReduceColours(picture, step);
    const std::optional<std::uint32_t> size = EncodedSize(result.picture);
    if (!size) return std::nullopt;
    result.step = step;
    result.encodedSize = *size;
    result.fits = *size <= room;
    if (result.fits) break;
  }
  return result;
}

}  // namespace lumetra::convert
