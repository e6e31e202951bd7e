#include "picture/source_image.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "picture/bmp_reader.h"
#include "picture/jpeg_check.h"
#include "picture/picture_format.h"
#include "picture/png_check.h"
#include "picture/stb_reasons.h"
#include "stb_image.h"

namespace lumetra::picture {
namespace {

// What the kinds that stb reads are checked with before decoding.
struct Format {
  std::string_view name;
  std::string (*check)(std::span<const std::uint8_t>);  // before decoding; may be null
  // The most pixels one byte of the file can give, for formats not checked more closely.
  std::uint64_t pixelsPerByte;
};

// GIF's codes of 12 bits give up to 4096 pixels each; TGA's runs 128 pixels in two bytes.
constexpr Format kPng{"PNG", &CheckPng, 0};
constexpr Format kJpeg{"JPEG", &CheckJpegSize, 0};
constexpr Format kGif{"GIF", nullptr, 4096};
constexpr Format kTga{"TGA", nullptr, 64};

const Format& StbFormatOf(std::span<const std::uint8_t> file) {
  switch (FormatOf(file)) {
    case PictureFormat::kPng:
      return kPng;
    case PictureFormat::kJpeg:
      return kJpeg;
    case PictureFormat::kGif:
      return kGif;
    case PictureFormat::kBmp:
    case PictureFormat::kTga:
      break;
  }
  return kTga;
}

std::string FailureReason(const Format& format) {
  const char* code = stbi_failure_reason();
  return StbReasonInWords(format.name, code ? code : "");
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
  static void Skip(void* user, int n) {
    FileReader& r = Of(user);
    r.at_ += std::min(static_cast<std::size_t>(std::max(n, 0)), r.file_.size() - r.at_);
  }
  static int AtEnd(void* user) { return Of(user).at_ == Of(user).file_.size() ? 1 : 0; }

  std::span<const std::uint8_t> file_;
  std::size_t at_ = 0;
  bool wantedPastEnd_ = false;
};

DecodedSource DecodeWithStb(std::span<const std::uint8_t> file) {
  const int length = static_cast<int>(file.size());
  int w = 0, h = 0, channels = 0;
  // The size first, so that a small file claiming a huge picture allocates nothing.
  if (stbi_info_from_memory(file.data(), length, &w, &h, &channels) == 0) {
    return DecodedSource::Refused("not a picture that can be read (PNG, JPEG, BMP, GIF or TGA)");
  }
  const Format& format = StbFormatOf(file);
  const std::string ends = DataEndsEarly("the " + std::string(format.name));
  if (w <= 0 || h <= 0) return DecodedSource::Refused(PixelsText(w, h) + ", no picture");
  const std::uint64_t pixels = static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
  if (pixels > kMaxSourcePixels) return DecodedSource::Refused(TooManyPixels(w, h));
  if (format.check) {
    if (std::string why = format.check(file); !why.empty()) return DecodedSource::Refused(why);
  } else if (pixels > format.pixelsPerByte * file.size()) {
    return DecodedSource::Refused(ends + ": " + std::to_string(file.size()) +
                                  " bytes cannot hold " + PixelsText(w, h));
  }
  FileReader reader(file);
  const stbi_io_callbacks callbacks = reader.Callbacks();
  PictureMemory rgba(stbi_load_from_callbacks(&callbacks, &reader, &w, &h, &channels, 4));
  DecodedSource result;
  if (!rgba) {
    const char* code = stbi_failure_reason();
    result.outOfMemory = code && std::string_view(code) == "outofmem";
    result.reason =
        result.outOfMemory ? "no memory for " + PixelsText(w, h) : FailureReason(format);
    return result;
  }
  if (reader.WantedPastEnd()) return DecodedSource::Refused(ends);
  result.image =
      SourceImage(std::move(rgba), static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
  return result;
}

}  // namespace

DecodedSource DecodeSourceImage(std::span<const std::uint8_t> file) {
  if (file.size() > static_cast<std::size_t>(INT_MAX))
    return DecodedSource::Refused("file larger than 2 GiB");
  if (FormatOf(file) == PictureFormat::kBmp) return ReadBmp(file);
  return DecodeWithStb(file);
}

}  // namespace lumetra::picture
