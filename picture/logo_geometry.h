#pragma once
// Where a picture lands in a logo: the logo's size, the picture's place in it, and how long
// the logo data of a picture is.
#include <cstdint>
#include <optional>
#include <vector>

#include "logo/image_acceptance.h"
#include "logo/picture.h"

namespace lumetra::picture {

struct Size {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// The sizes the loader accepts, both bounds included.
inline constexpr Size kMinLogoSize{kLogoSizeLimits.minWidth, kLogoSizeLimits.minHeight};
inline constexpr Size kMaxLogoSize{kLogoSizeLimits.maxWidth, kLogoSizeLimits.maxHeight};

bool IsLogoSize(Size size);

enum class Fit {
  kContain,  // the whole picture, with bars of background where the aspects differ
  kCover,    // the logo filled, the picture cropped evenly on the long side
  kCenter,   // the picture at its own size on the background, scaled down only to fit
};

// Centred at its own size when the picture is smaller than the accepted range in a dimension
// and larger in none: scaled up, a small logo's soft edges become many runs for nothing.
Fit DefaultFit(Size picture);

// The picture's own size when the loader accepts it. Otherwise, for kCenter, the picture's
// size scaled down into the largest accepted size if needed and then brought up to the
// smallest; for the others the picture scaled, keeping its aspect ratio, by the least that
// brings it into the accepted range, and clamped there when its aspect lies outside the
// range's (1280 x 480 for a wide panorama).
Size DefaultLogoSize(Size picture, Fit fit);

// The scaled picture's rectangle in the logo and the part of the picture that it shows,
// as fractions of the picture's width and height.
struct Placement {
  std::uint32_t x = 0, y = 0;
  Size size;
  double left = 0, top = 0, right = 1, bottom = 1;
};

Placement PlacePicture(Size picture, Size logo, Fit fit);

// How many logo pixels a pixel of the picture spans across.
double PictureScale(const Placement& place, Size picture);

// The smallest logo size of the logo's aspect ratio that the loader accepts; nothing when it
// is the logo's own size.
std::optional<Size> SmallestLogoSize(Size logo);

// The smaller sizes of the logo's aspect that a fit tries in its place: the smallest and
// sizes evenly between it and the logo's own, smallest first; none when the logo is the
// smallest of its aspect. How close each shows the picture varies with the picture and the
// room, and not always evenly, so a fit tries these few steps rather than any size between.
std::vector<Size> SmallerLogoSizes(Size logo);

// The run words a run of `length` pixels of one colour takes.
std::uint32_t RunWords(std::uint32_t length);

// The words of the picture's rows, run words and end-of-row words.
std::uint64_t LogoWords(const Picture& picture);

// The length of the logo data of a picture whose rows hold `words` words in all, run words
// and end-of-row words together: the header and the zero fill included.
std::uint64_t LogoDataLength(std::uint64_t words);
// The same, held at the most a 32-bit length can say.
std::uint32_t LogoDataLength32(std::uint64_t words);

// The length of the logo data the loader makes of the picture, counted without building it.
std::uint32_t EncodedLength(const Picture& picture);

}  // namespace lumetra::picture
