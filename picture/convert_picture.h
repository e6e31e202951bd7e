#pragma once
// Makes the logo picture out of a decoded picture: scaled in linear light with stb's
// filters, placed by the fit, and composed over the background where it is transparent.
#include <optional>

#include "picture/logo_geometry.h"
#include "picture/source_image.h"
#include "logo/picture.h"

namespace lumetra::picture {

struct ConvertOptions {
  std::optional<Size> size;  // DefaultLogoSize of the picture when not given
  Fit fit = Fit::kContain;
  Bgr background{};  // bars and transparency
};

// The logo picture; nothing when memory for the scaling runs out.
std::optional<Picture> ConvertPicture(const SourceImage& source, const ConvertOptions& options);

// The picture scaled to `size` in linear light, as a viewer would enlarge it; nothing when
// memory runs out.
std::optional<Picture> ScalePicture(const Picture& picture, Size size);

}  // namespace lumetra::picture
