#include "picture/source_image.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cstdlib>

#include "stb_image.h"

namespace lumetra::picture {

void SourceImage::Free::operator()(std::uint8_t* p) const {
  stbi_image_free(p);
}

namespace {

std::string FailureReason() {
  const char* reason = stbi_failure_reason();
  return reason ? reason : "not a picture that can be read";
}

// Hands the file to stb and notes whether the decoder wanted bytes after the last one: stb
// takes zeros for them, which would turn a truncated file into a picture.
class FileReader {
 public:
  explicit FileReader(std::span<const std::uint8_t> file) : file_(file) {}

  stbi_io_callbacks Callbacks() const { return {&Read, &Skip, &AtEnd}; }
  bool WantedPastEnd() const { return wantedPastEnd_; }

 private:
  static FileReader& Of(void* user) { return *static_cast<FileReader*>(user); }
  static int Read(void* user, char* data, int size) {
    FileReader& r = Of(user);
    if (r.at_ == r.file_.size()) {
      r.wantedPastEnd_ = true;
      return 0;
    }
    const std::size_t n = std::min(static_cast<std::size_t>(size), r.file_.size() - r.at_);
    std::memcpy(data, r.file_.data() + r.at_, n);
    r.at_ += n;
    return static_cast<int>(n);
  }
  // Skipping past the end reads nothing: a bitmap's last row may lack its fill bytes.
  static void Skip(void* user, int n) {
    FileReader& r = Of(user);
    r.at_ += std::min(static_cast<std::size_t>(std::max(n, 0)), r.file_.size() - r.at_);
  }
  static int AtEnd(void* user) { return Of(user).at_ == Of(user).file_.size() ? 1 : 0; }

  std::span<const std::uint8_t> file_;
  std::size_t at_ = 0;
  bool wantedPastEnd_ = false;
};

}  // namespace

struct SourceDecoding {
  static DecodedSource Decode(std::span<const std::uint8_t> file) {
    DecodedSource result;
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
    if (w == 0 || h == 0) {
      result.reason = std::to_string(w) + " x " + std::to_string(h) + " pixels, no picture";
      return result;
    }
    SourceImage& image = result.image;
    FileReader reader(file);
    const stbi_io_callbacks callbacks = reader.Callbacks();
    image.pixels_.reset(stbi_load_from_callbacks(&callbacks, &reader, &w, &h, &channels, 4));
    if (!image.pixels_) {
      result.reason = FailureReason();
      result.outOfMemory = result.reason == "outofmem";
      return result;
    }
    if (reader.WantedPastEnd()) {
      image.pixels_.reset();
      result.reason = "the file ends before the picture's data does";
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

}  // namespace lumetra::picture
