#include "picture/gif_check.h"

#include <array>
#include <string_view>

#include "base/little_endian.h"
#include "picture/picture_limits.h"

namespace lumetra::picture {
namespace {

constexpr std::size_t kGifHeaderSize = 13;
constexpr std::uint8_t kExtension = 0x21, kImage = 0x2C, kTrailer = 0x3B;
constexpr std::uint32_t kMostCodes = 4096;
// A code of 12 bits gives at most 4096 pixels.
constexpr std::uint64_t kGifPixelsPerByte = 4096;

std::string GifSays(std::string_view what) {
  return "the GIF " + std::string(what);
}

std::size_t ColourTableSize(std::uint8_t flags) {
  return (flags & 0x80) ? 3 * (std::size_t{2} << (flags & 0x07)) : 0;
}

// The bytes of a chain of sub-blocks from `at`, which is moved past its end; false when the
// file ends first.
class SubBlocks {
 public:
  SubBlocks(std::span<const std::uint8_t> file, std::size_t at) : file_(file), at_(at) {}

  // Skips the chain; false when the file ends first.
  bool Skip() {
    while (at_ < file_.size()) {
      const std::size_t n = file_[at_];
      if (n == 0) {
        ++at_;
        return true;
      }
      if (file_.size() - at_ - 1 < n) return false;
      at_ += 1 + n;
    }
    return false;
  }
  // The next byte of the chain's data; -1 at its end.
  int Next() {
    while (left_ == 0) {
      if (done_ || at_ >= file_.size() || file_[at_] == 0) {
        done_ = true;
        return -1;
      }
      left_ = std::min<std::size_t>(file_[at_], file_.size() - at_ - 1);
      ++at_;
      if (left_ == 0) done_ = true;
    }
    --left_;
    return file_[at_++];
  }
  std::size_t At() const { return at_; }

 private:
  std::span<const std::uint8_t> file_;
  std::size_t at_;
  std::size_t left_ = 0;
  bool done_ = false;
};

// How many pixels the frame's codes give, up to `wanted`; -1 when a code is one its table
// cannot hold.
std::int64_t PixelsOfCodes(SubBlocks& data, std::uint32_t codeSize, std::uint64_t wanted) {
  const std::uint32_t clear = 1u << codeSize, end = clear + 1;
  std::array<std::uint16_t, kMostCodes> lengths{};
  std::uint32_t bits = 0, held = 0, width = codeSize + 1, next = clear + 2;
  std::int64_t previous = -1;
  std::uint64_t pixels = 0;
  auto lengthOf = [&](std::uint32_t code) -> std::uint32_t {
    return code < clear ? 1 : lengths[code];
  };
  while (pixels < wanted) {
    while (held < width) {
      const int byte = data.Next();
      if (byte < 0) return static_cast<std::int64_t>(pixels);
      bits |= static_cast<std::uint32_t>(byte) << held;
      held += 8;
    }
    const std::uint32_t code = bits & ((1u << width) - 1);
    bits >>= width;
    held -= width;
    if (code == clear) {
      width = codeSize + 1;
      next = clear + 2;
      previous = -1;
      continue;
    }
    if (code == end) break;
    const bool known = code < clear || (previous >= 0 && code < next);
    if (!known && !(previous >= 0 && code == next)) return -1;
    const auto before = static_cast<std::uint32_t>(previous);
    pixels += known ? lengthOf(code) : lengthOf(before) + 1;
    if (previous >= 0 && next < kMostCodes) {
      lengths[next] = static_cast<std::uint16_t>(lengthOf(before) + 1);
      ++next;
      if (next == (1u << width) && width < 12) ++width;
    }
    previous = code;
  }
  return static_cast<std::int64_t>(pixels);
}

// Decoders get the first frame and the trailer alone: some read every frame, and refuse a file
// whose trailer, or whose first frame's last sub-block or terminator, is missing though every
// pixel of the frame is there. `at` is where the frame's sub-blocks begin.
void MendAfterFirstFrame(std::span<const std::uint8_t> file, std::size_t at,
                         CheckedPicture& checked) {
  std::size_t missing = 0;
  bool terminated = false;
  while (at < file.size()) {
    const std::size_t n = file[at];
    if (n == 0) {
      ++at;
      terminated = true;
      break;
    }
    if (file.size() - at - 1 < n) {
      missing = n - (file.size() - at - 1);
      at = file.size();
      break;
    }
    at += 1 + n;
  }
  if (terminated && at < file.size() && file[at] == kTrailer && at + 1 == file.size()) return;
  if (!terminated || at == file.size()) {
    checked.notes.push_back(GifSays("file has no end (trailer); it may have been cut short"));
    checked.endMissing = true;
  }
  checked.mended.assign(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(at));
  checked.mended.insert(checked.mended.end(), missing, 0);
  if (!terminated) checked.mended.push_back(0);
  checked.mended.push_back(kTrailer);
}

}  // namespace

CheckedPicture CheckGif(std::span<const std::uint8_t> file) {
  const std::string cut = DataEndsEarly("the GIF");
  if (file.size() < kGifHeaderSize) return CheckedPicture::Refused(cut);
  if (file[4] != '7' && file[4] != '9') {
    return CheckedPicture::Refused(GifSays("file gives a version that GIF does not have"));
  }
  const std::uint32_t width = lumetra::ReadU16Le(file.data() + 6),
                      height = lumetra::ReadU16Le(file.data() + 8);
  if (std::string why = SizeRefusal(width, height); !why.empty()) {
    return CheckedPicture::Refused(why);
  }
  if (std::uint64_t{width} * height > kGifPixelsPerByte * file.size()) {
    return CheckedPicture::Refused(cut + ": " + std::to_string(file.size()) +
                                   " bytes cannot hold " + PixelsText(width, height));
  }
  std::size_t at = kGifHeaderSize + ColourTableSize(file[10]);
  while (at < file.size()) {
    const std::uint8_t block = file[at];
    if (block == kTrailer) break;
    if (block == kExtension) {
      if (file.size() - at < 2) return CheckedPicture::Refused(cut);
      SubBlocks chain(file, at + 2);
      if (!chain.Skip()) return CheckedPicture::Refused(cut);
      at = chain.At();
      continue;
    }
    if (block != kImage) {
      return CheckedPicture::Refused(GifSays("file holds a block that GIF does not have"));
    }
    if (file.size() - at < 10) return CheckedPicture::Refused(cut);
    const std::uint8_t* d = file.data() + at + 1;
    FrameRect frame{lumetra::ReadU16Le(d), lumetra::ReadU16Le(d + 2), lumetra::ReadU16Le(d + 4),
                    lumetra::ReadU16Le(d + 6)};
    if (std::string why = SizeRefusal(frame.width, frame.height); !why.empty()) {
      return CheckedPicture::Refused("the GIF frame is " + why);
    }
    if (ColourTableSize(file[10]) == 0 && ColourTableSize(d[8]) == 0) {
      return CheckedPicture::Refused(GifSays("frame has no colour table"));
    }
    at += 10 + ColourTableSize(d[8]);
    if (at >= file.size()) return CheckedPicture::Refused(cut);
    const std::uint32_t codeSize = file[at];
    if (codeSize < 1 || codeSize > 8) {
      return CheckedPicture::Refused(GifSays("frame gives a code size of " +
                                             std::to_string(codeSize) +
                                             " bits, which GIF does not have"));
    }
    const std::uint64_t wanted = std::uint64_t{frame.width} * frame.height;
    SubBlocks data(file, at + 1);
    const std::int64_t pixels = PixelsOfCodes(data, codeSize, wanted);
    if (pixels < 0) {
      return CheckedPicture::Refused(
          GifSays("compressed data is damaged (a code its table does not hold)"));
    }
    if (static_cast<std::uint64_t>(pixels) < wanted) {
      return CheckedPicture::Refused(cut + ": its first frame gives " + std::to_string(pixels) +
                                     " of its " + std::to_string(wanted) + " pixels");
    }
    CheckedPicture checked = CheckedPicture::Sized(width, height);
    checked.frame = frame;
    MendAfterFirstFrame(file, at + 1, checked);
    return checked;
  }
  return CheckedPicture::Refused(GifSays("file holds no picture"));
}

}  // namespace lumetra::picture
