#pragma once
// Files for the window tests, made in code: logo headers of the sample projector model and
// logo bitmaps of a given size.
#include <cstdint>
#include <vector>

#include "engine/logo_header_writer.h"
#include "logo/bmp_writer.h"
#include "logo/picture.h"
#include "sim/sample_projector.h"

namespace lumetra::test {

// A header file for the sample projector; waitCount sets how long an upload ends in waits.
inline std::vector<std::uint8_t> SampleHeaderFile(std::uint32_t waitCount) {
  lumetra::LogoHeaderFields fields;
  fields.model = std::u16string(sim::sample::kProduct);
  fields.modelMask = sim::sample::kModelMask;
  fields.logoAddress = sim::sample::kLogoAddress;
  fields.waitCount = waitCount;
  fields.endAddress = sim::sample::kEndAddress;
  fields.blockStarts.assign(sim::sample::kBlockStarts.begin(), sim::sample::kBlockStarts.end());
  return lumetra::MakeLogoHeaderFile(fields);
}

// Four bands of colour, so that the logo data has a few runs per row.
inline lumetra::Picture BandedPicture(std::uint32_t width, std::uint32_t height) {
  const lumetra::Bgr bands[] = {{200, 40, 10}, {0, 0, 0}, {255, 255, 255}, {30, 120, 240}};
  lumetra::Picture picture{width, height, {}};
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      picture.pixels.push_back(bands[(x * 4 / width + y * 2 / height) % 4]);
    }
  }
  return picture;
}

inline std::vector<std::uint8_t> BitmapFile(std::uint32_t width, std::uint32_t height) {
  return lumetra::WriteBmp24(BandedPicture(width, height));
}

}  // namespace lumetra::test
