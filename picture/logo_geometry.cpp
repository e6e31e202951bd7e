/*
 * Works out, in plain functions without shared state, how large a logo is, where a picture lands
 * in it and how long its encoded data is. Inside and Covering both ask BoxIsWider which side
 * binds; DefaultLogoSize and PlacePicture build on the two. SmallerLogoSizes climbs from what
 * SmallestLogoSize returns. EncodedLength counts words with LogoWords, then turns them into a
 * padded length held to 32 bits.
 */
#include "picture/logo_geometry.h"

#include <algorithm>

#include "logo/logo_format.h"

namespace lumetra::picture {
namespace {

// a * b / c rounded to nearest, at least 1; c > 0.
std::uint32_t ScaleRounded(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  // Adding c before dividing by 2c rounds halves up: 3 * 5 / 2 gives (30 + 2) / 4 = 8.
  const std::uint64_t q = (2 * std::uint64_t{a} * b + c) / (2 * std::uint64_t{c});
  return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(q, 1, UINT32_MAX));
}

// True when the box is relatively wider than the picture: box.w / box.h >= pic.w / pic.h.
bool BoxIsWider(Size box, Size picture) {
  // Cross-multiplied in 64 bits, so no division rounds the aspects. Equal aspects count as wider;
  // either branch of the callers would then give the box itself.
  return std::uint64_t{box.width} * picture.height >= std::uint64_t{box.height} * picture.width;
}

// The picture scaled to the largest size inside the box.
Size Inside(Size picture, Size box) {
  if (BoxIsWider(box, picture)) {
    return {std::min(box.width, ScaleRounded(picture.width, box.height, picture.height)),
            box.height};
  }
  // The width binds: 400 x 100 in a 200 x 200 box becomes 200 x 50.
  return {box.width, std::min(box.height, ScaleRounded(picture.height, box.width, picture.width))};
}

// The picture scaled to the smallest size that covers the box.
Size Covering(Size picture, Size box) {
  if (BoxIsWider(box, picture)) {
    // The width is met exactly and the height overhangs: 100 x 100 covering 200 x 50 becomes 200 x
    // 200.
    return {box.width,
            std::max(box.height, ScaleRounded(picture.height, box.width, picture.width))};
  }
  return {std::max(box.width, ScaleRounded(picture.width, box.height, picture.height)), box.height};
}

}  // namespace

bool IsLogoSize(Size size) {
  return size.width >= kMinLogoSize.width && size.width <= kMaxLogoSize.width &&
         size.height >= kMinLogoSize.height && size.height <= kMaxLogoSize.height;
}

Fit DefaultFit(Size picture) {
  const bool small = picture.width < kMinLogoSize.width || picture.height < kMinLogoSize.height;
  const bool large = picture.width > kMaxLogoSize.width || picture.height > kMaxLogoSize.height;
  // A picture too small one way and too large the other must be scaled down anyway, so it is
  // contained.
  return small && !large ? Fit::kCenter : Fit::kContain;
}

Size DefaultLogoSize(Size picture, Fit fit) {
  if (IsLogoSize(picture)) return picture;
  const bool tooLarge = picture.width > kMaxLogoSize.width || picture.height > kMaxLogoSize.height;
  Size scaled = tooLarge ? Inside(picture, kMaxLogoSize) : Covering(picture, kMinLogoSize);
  // Takes back the enlargement, so the clamp below only widens the canvas around a small picture.
  if (fit == Fit::kCenter && !tooLarge) scaled = picture;
  // Scaling to one bound can leave the other side out of range: 4000 x 1000 scales to 1280 x 320,
  // and the clamp lifts the height to 480.
  return {std::clamp(scaled.width, kMinLogoSize.width, kMaxLogoSize.width),
          std::clamp(scaled.height, kMinLogoSize.height, kMaxLogoSize.height)};
}

Placement PlacePicture(Size picture, Size logo, Fit fit) {
  Placement p;
  // Nothing is cropped here, so the shown part keeps its defaults, 0 to 1 both ways.
  if (fit != Fit::kCover) {
    const bool fitsAsItIs = picture.width <= logo.width && picture.height <= logo.height;
    p.size = fit == Fit::kCenter && fitsAsItIs ? picture : Inside(picture, logo);
    // The size is at most the logo's in both directions, so these unsigned subtractions cannot
    // wrap. An odd pixel left over goes to the right or the bottom.
    p.x = (logo.width - p.size.width) / 2;
    p.y = (logo.height - p.size.height) / 2;
    return p;
  }
  p.size = logo;
  // The shown part of the picture, centred: the logo's extent in picture pixels.
  const Size scaled = Covering(picture, logo);
  // The scaled picture is at least as large as the logo, so both fractions are at most 1. For 1000
  // x 500 in 640 x 480 it is 960 x 480: two thirds of the width show, from 1/6 to 5/6.
  const double shownWidth = static_cast<double>(logo.width) / scaled.width;
  const double shownHeight = static_cast<double>(logo.height) / scaled.height;
  p.left = (1 - shownWidth) / 2;
  p.right = p.left + shownWidth;
  p.top = (1 - shownHeight) / 2;
  p.bottom = p.top + shownHeight;
  return p;
}

double PictureScale(const Placement& place, Size picture) {
  // Divides by the shown width only, so a cropped picture gives its true scale: 640 / (1000 * 2/3)
  // = 0.96.
  return place.size.width / (picture.width * (place.right - place.left));
}

std::optional<Size> SmallestLogoSize(Size logo) {
  const std::uint32_t minW = kMinLogoSize.width, minH = kMinLogoSize.height;
  // Wider than the smallest size's aspect: the height reaches its bound first.
  const bool wider = std::uint64_t{logo.width} * minH >= std::uint64_t{logo.height} * minW;
  // One side takes its minimum and the other follows the aspect, rounded to nearest. Both sides of
  // the logo must be above zero, as each serves as a divisor.
  const Size smallest =
      wider ? Size{std::max<std::uint32_t>(
                       minW, static_cast<std::uint32_t>(
                                 (2 * std::uint64_t{logo.width} * minH + logo.height) /
                                 (2 * std::uint64_t{logo.height}))),
                   minH}
            : Size{minW, std::max<std::uint32_t>(
                             minH, static_cast<std::uint32_t>(
                                       (2 * std::uint64_t{logo.height} * minW + logo.width) /
                                       (2 * std::uint64_t{logo.width})))};
  // A logo at or below a minimum on its binding side ends here too. Past this line the result
  // exceeds the logo in neither direction, which SmallerLogoSizes needs for its unsigned
  // differences.
  if (smallest.width >= logo.width && smallest.height >= logo.height) return std::nullopt;
  return smallest;
}

std::vector<Size> SmallerLogoSizes(Size logo) {
  // The smallest and the sizes each a sixth of the way further up to the logo's own.
  constexpr std::uint32_t kSteps = 6;
  std::vector<Size> sizes;
  const std::optional<Size> smallest = SmallestLogoSize(logo);
  if (!smallest) return sizes;
  for (std::uint32_t k = 0; k < kSteps; ++k) {
    // k / kSteps of the way, rounded; the smallest is nowhere larger than the logo.
    const auto between = [k](std::uint32_t from, std::uint32_t to) {
      // Rounded to nearest: from 600 to 613 with k = 1 adds (26 + 6) / 12 = 2, giving 602.
      return from + (2 * (to - from) * k + kSteps) / (2 * kSteps);
    };
    const Size size{between(smallest->width, logo.width), between(smallest->height, logo.height)};
    // A short span repeats sizes: a difference of 3 adds 1 for both k = 1 and k = 2. Sizes never
    // shrink as k grows, so comparing with the last one finds every repeat.
    if (sizes.empty() || !(size == sizes.back())) sizes.push_back(size);
  }
  return sizes;
}

std::uint32_t RunWords(std::uint32_t length) {
  // Rounds up: one pixel over kMaxRunLength takes a second word, and a length of 0 takes none.
  return (length + kMaxRunLength - 1) / kMaxRunLength;
}

std::uint64_t LogoWords(const Picture& picture) {
  std::uint64_t words = 0;
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    const Bgr* row = &picture.pixels[std::size_t{y} * picture.width];
    for (std::uint32_t x = 0; x < picture.width;) {
      const std::uint32_t start = x;
      // The first comparison is of a pixel with itself, so x moves on at least once and the outer
      // loop ends. Runs stop at the row's end even if the next row starts in the same colour.
      for (const Bgr colour = row[x]; x < picture.width && row[x] == colour;) ++x;
      words += RunWords(x - start);
    }
    ++words;  // the end-of-row word
  }
  return words;
}

std::uint64_t LogoDataLength(std::uint64_t words) {
  // Rounds up to a multiple of kLogoAlignment; an exact multiple stays as it is.
  return (kLogoHeaderSize + kLogoWordSize * words + kLogoAlignment - 1) / kLogoAlignment *
         kLogoAlignment;
}

std::uint32_t LogoDataLength32(std::uint64_t words) {
  // Capped before the cast, as a wrapped length would make a huge logo look short.
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(LogoDataLength(words), UINT32_MAX));
}

std::uint32_t EncodedLength(const Picture& picture) {
  return LogoDataLength32(LogoWords(picture));
}

}  // namespace lumetra::picture
