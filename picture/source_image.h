#pragma once
// A picture file decoded by stb_image (PNG, JPEG, BMP of any depth and orientation, GIF's
// first frame, TGA) into 8-bit RGBA, the top row first. A file that ends before its picture
// does, or a picture of no pixels, is not read.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace lumetra::picture {

// Pictures above this many pixels are refused before decoding: 64 Mi pixels take 256 MiB.
inline constexpr std::uint64_t kMaxSourcePixels = std::uint64_t{1} << 26;

class SourceImage {
 public:
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  // width x height pixels of R, G, B, A.
  const std::uint8_t* rgba() const { return pixels_.get(); }
  explicit operator bool() const { return pixels_ != nullptr; }

 private:
  friend struct SourceDecoding;
  struct Free {
    void operator()(std::uint8_t* p) const;
  };
  std::unique_ptr<std::uint8_t, Free> pixels_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
};

struct DecodedSource {
  SourceImage image;         // empty when the file could not be read
  std::string reason;        // why not, e.g. "bad huffman code"; empty on success
  bool outOfMemory = false;  // the decoder ran out of memory, not the file is bad
};

DecodedSource DecodeSourceImage(std::span<const std::uint8_t> file);

}  // namespace lumetra::picture
