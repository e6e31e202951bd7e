#include "picture/logo_geometry.h"

#include <algorithm>

namespace lumetra::picture {
namespace {

// a * b / c rounded to nearest, at least 1; c > 0.
std::uint32_t ScaleRounded(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  const std::uint64_t q = (2 * std::uint64_t{a} * b + c) / (2 * std::uint64_t{c});
  return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(q, 1, UINT32_MAX));
}

// True when the box is relatively wider than the picture: box.w / box.h >= pic.w / pic.h.
bool BoxIsWider(Size box, Size picture) {
  return std::uint64_t{box.width} * picture.height >= std::uint64_t{box.height} * picture.width;
}

// The picture scaled to the largest size inside the box.
Size Inside(Size picture, Size box) {
  if (BoxIsWider(box, picture)) {
    return {std::min(box.width, ScaleRounded(picture.width, box.height, picture.height)),
            box.height};
  }
  return {box.width, std::min(box.height, ScaleRounded(picture.height, box.width, picture.width))};
}

// The picture scaled to the smallest size that covers the box.
Size Covering(Size picture, Size box) {
  if (BoxIsWider(box, picture)) {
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

Size DefaultLogoSize(Size picture) {
  if (IsLogoSize(picture)) return picture;
  const bool tooLarge = picture.width > kMaxLogoSize.width || picture.height > kMaxLogoSize.height;
  const Size scaled = tooLarge ? Inside(picture, kMaxLogoSize) : Covering(picture, kMinLogoSize);
  return {std::clamp(scaled.width, kMinLogoSize.width, kMaxLogoSize.width),
          std::clamp(scaled.height, kMinLogoSize.height, kMaxLogoSize.height)};
}

Placement PlacePicture(Size picture, Size logo, Fit fit) {
  Placement p;
  if (fit == Fit::kContain) {
    p.size = Inside(picture, logo);
    p.x = (logo.width - p.size.width) / 2;
    p.y = (logo.height - p.size.height) / 2;
    return p;
  }
  p.size = logo;
  // The shown part of the picture, centred: the logo's extent in picture pixels.
  const Size scaled = Covering(picture, logo);
  const double shownWidth = static_cast<double>(logo.width) / scaled.width;
  const double shownHeight = static_cast<double>(logo.height) / scaled.height;
  p.left = (1 - shownWidth) / 2;
  p.right = p.left + shownWidth;
  p.top = (1 - shownHeight) / 2;
  p.bottom = p.top + shownHeight;
  return p;
}

}  // namespace lumetra::picture
