#pragma once
// A picture file decoded into 8-bit RGBA, the top row first, turned as its EXIF orientation
// says: Windows bitmaps of every kind and TGA by our own readers; PNG, JPEG and GIF's first
// frame by the platform's decoder (platform_decoder.h) once our checks have passed the file.
// What the picture holds depends on the file's bytes alone. A file that ends before its
// picture does, a PNG chunk whose checksum fails, a picture larger than its data can hold, or
// one of no pixels, is not read; every refusal is one line of printable ASCII.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "picture/picture_limits.h"
#include "picture/picture_memory.h"

namespace lumetra::picture {

class SourceImage {
 public:
  SourceImage() = default;
  SourceImage(PictureMemory rgba, std::uint32_t width, std::uint32_t height)
      : pixels_(std::move(rgba)), width_(width), height_(height) {}

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  // width x height pixels of R, G, B, A.
  const std::uint8_t* rgba() const { return pixels_.get(); }
  explicit operator bool() const { return pixels_ != nullptr; }

 private:
  PictureMemory pixels_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
};

struct DecodedSource {
  SourceImage image;  // empty when the file could not be read
  // Why not, in one line, e.g. "RLE8 data ends before the picture does"; empty on success.
  std::string reason;
  bool outOfMemory = false;  // the decoder ran out of memory, not the file is bad
  // What the picture shows that the file did not say, one line each, e.g. the black of pixels
  // whose colour lies past a short palette.
  std::vector<std::string> notes;

  static DecodedSource Refused(std::string why) {
    DecodedSource result;
    result.reason = std::move(why);
    return result;
  }
  static DecodedSource OutOfMemory(std::int64_t width, std::int64_t height) {
    DecodedSource result = Refused("no memory for " + PixelsText(width, height));
    result.outOfMemory = true;
    return result;
  }
};

DecodedSource DecodeSourceImage(std::span<const std::uint8_t> file);

}  // namespace lumetra::picture
