/*
 * Decodes a picture file held in memory into four-channel pixels with stb_image. The checks run
 * from cheap to costly: the file's length, then the dimensions it claims, then the full decoding;
 * the first that fails sets reason and leaves the image empty.
 */
#include "cli/convert/source_image.h"

#include <climits>
#include <cstdlib>

#include "stb_image.h"

namespace lumetra::convert {

void SourceImage::Free::operator()(std::uint8_t* p) const {
  stbi_image_free(p);
}

namespace {

std::string FailureReason() {
  const char* reason = stbi_failure_reason();
  // stbi_failure_reason may return null, from which no std::string may be built.
  return reason ? reason : "not a picture that can be read";
}

}  // namespace

struct SourceDecoding {
  static DecodedSource Decode(std::span<const std::uint8_t> file) {
    DecodedSource result;
    // stb takes the length as an int, so the cast below needs this bound.
    if (file.size() > static_cast<std::size_t>(INT_MAX)) {
      result.reason = "file larger than 2 GiB";
      return result;
    }
    const int length = static_cast<int>(file.size());
    int w = 0, h = 0, channels = 0;
    // The size first, so that a small file claiming a huge picture allocates nothing.
    if (stbi_info_from_memory(file.data(), length, &w, &h, &channels) == 0) {
      result.reason = FailureReason();
      return result;
    }
    // stb's info gives a top-down bitmap's height as it is stored: negative.
    const auto pixels = static_cast<std::uint64_t>(std::abs(std::int64_t{w})) *
                        static_cast<std::uint64_t>(std::abs(std::int64_t{h}));
    if (pixels > kMaxSourcePixels) {
      result.reason = std::to_string(w) + " x " + std::to_string(h) + " pixels is above the " +
                      std::to_string(kMaxSourcePixels) + " pixels a picture may have";
      return result;
    }
    SourceImage& image = result.image;
    // The 4 asks for four channels per pixel whatever the file has. The call sets w and h anew,
    // and the stored size comes from these values.
    image.pixels_.reset(stbi_load_from_memory(file.data(), length, &w, &h, &channels, 4));
    if (!image.pixels_) {
      result.reason = FailureReason();
      return result;
    }
    image.width_ = static_cast<std::uint32_t>(w);
    image.height_ = static_cast<std::uint32_t>(h);
    return result;
  }
};

DecodedSource DecodeSourceImage(std::span<const std::uint8_t> file) {
  return SourceDecoding::Decode(file);
}

}  // namespace lumetra::convert
