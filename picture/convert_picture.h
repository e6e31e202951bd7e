#pragma once
// Makes the logo picture out of a decoded picture: scaled in linear light with stb's
// filters, placed by the fit, and composed over the background where it is transparent.
#include <optional>

#include "picture/logo_geometry.h"
#include "picture/source_image.h"
#include "logo/picture.h"

namespace lumetra::picture {

struct ConvertOptions {
  std::optional<Size> size{};       // DefaultLogoSize of the picture when not given
  std::optional<Fit> fit{};         // DefaultFit of the picture when not given
  std::optional<Bgr> background{};  // bars and transparency; chosen when not given
};

// A conversion with every choice made.
struct Conversion {
  Size logo;
  Fit fit = Fit::kContain;
  Placement place;
  Bgr background{};
  bool transparent = false;       // the picture has transparency
  bool chosenBackground = false;  // the background was chosen for it, not given
};

// The choices for this picture: what is not given is chosen. Black behind a picture without
// transparency, where the background shows only as bars.
Conversion Resolve(const SourceImage& source, const ConvertOptions& options);

// The logo picture; nothing when memory for the scaling runs out.
std::optional<Picture> Render(const SourceImage& source, const Conversion& conversion);
std::optional<Picture> ConvertPicture(const SourceImage& source, const ConvertOptions& options);

// The picture scaled to `size` in linear light, as a viewer would enlarge it, and when shrunk
// without rings beside its edges; nothing when memory runs out.
std::optional<Picture> ScalePicture(const Picture& picture, Size size);

}  // namespace lumetra::picture
