#pragma once
// Our own reader of TGA files, which have no signature and no decoder on Windows: colour-mapped,
// true-colour and grey pictures, stored or run-length coded, of the depths TGA writers use.
#include <cstdint>
#include <span>

#include "picture/source_image.h"

namespace lumetra::picture {

DecodedSource ReadTga(std::span<const std::uint8_t> file);

}  // namespace lumetra::picture
