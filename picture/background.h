#pragma once
// The background that keeps a picture with transparency visible on the projector's screen.
#include <optional>

#include "logo/picture.h"
#include "picture/source_image.h"

namespace lumetra::picture {

// White behind a dark opaque edge (the pixels mostly opaque beside mostly transparent ones),
// black behind a light one: whichever contrasts more. Nothing when the picture is opaque.
std::optional<Bgr> ChooseBackground(const SourceImage& source);

}  // namespace lumetra::picture
