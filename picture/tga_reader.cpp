/*
 * Decodes a TGA file into rows of R, G, B, A bytes, top row first. The header is checked and
 * turned into a layout of offsets and sizes, and pictures too large or too short of data are
 * refused before any memory is allocated. PixelSource then hands out pixels in stored order,
 * undoing run-length packets and colour-map lookups, while ReadTga places each one by the header's
 * row and column direction. PixelSource keeps its file position and open packet between calls, so
 * it must be asked exactly once for each pixel, in order.
 */
#include "picture/tga_reader.h"

#include <algorithm>
#include <cstring>

#include "base/little_endian.h"

namespace lumetra::picture {
namespace {

constexpr std::size_t kTgaHeaderSize = 18;
// A run-length packet repeats a pixel up to 128 times; its pixel takes at least one byte.
constexpr std::uint64_t kTgaPixelsPerByte = 64;

struct TgaLayout {
  std::uint8_t type = 0;  // 1 mapped, 2 true colour, 3 grey; +8 run-length coded
  std::uint32_t width = 0, height = 0;
  std::uint32_t pixelBytes = 0;
  bool alpha = false;
  bool topFirst = false, rightFirst = false;
  std::uint32_t mapFirst = 0, mapLength = 0, mapEntryBytes = 0;
  std::size_t mapAt = 0, dataAt = 0;
};

bool ValidDepth(std::uint8_t kind, std::uint8_t bits) {
  if (kind == 1) return bits == 8;
  if (kind == 3) return bits == 8;
  return bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

// False when the header is not one of a TGA this reader reads: the file is then taken for no
// picture at all, as TGA has no signature to say otherwise.
bool ReadLayout(std::span<const std::uint8_t> file, TgaLayout& t) {
  if (file.size() < kTgaHeaderSize) return false;
  const std::uint8_t mapType = file[1];
  t.type = file[2];
  const std::uint8_t kind = t.type & 0x07;
  // The mask lets through only types 0 to 3 and 8 to 11; the range check on kind then drops 0 and
  // 8.
  if (mapType > 1 || (t.type & ~0x0B) != 0 || kind < 1 || kind > 3) return false;
  // A colour map must be there exactly when the pixels are indices, so a true-colour file that
  // carries a map is refused.
  if ((kind == 1) != (mapType == 1)) return false;
  t.mapFirst = lumetra::ReadU16Le(&file[3]);
  t.mapLength = lumetra::ReadU16Le(&file[5]);
  const std::uint8_t mapBits = file[7];
  if (mapType == 1 && (mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32)) {
    return false;
  }
  // Rounds up to whole bytes: a 15-bit entry takes (15 + 7) / 8 = 2.
  t.mapEntryBytes = mapType == 1 ? (mapBits + 7u) / 8u : 0;
  t.width = lumetra::ReadU16Le(&file[12]);
  t.height = lumetra::ReadU16Le(&file[14]);
  const std::uint8_t bits = file[16], descriptor = file[17];
  if (!ValidDepth(kind, bits) || (descriptor & 0xC0) != 0) return false;
  t.pixelBytes = (bits + 7u) / 8u;
  const std::uint8_t attributeBits = descriptor & 0x0F;
  const std::uint8_t entryBits = kind == 1 ? mapBits : bits;
  // Alpha counts only when the header declares attribute bits and the colour has room for them;
  // 15- and 24-bit colours are always opaque.
  t.alpha = attributeBits > 0 && (entryBits == 32 || entryBits == 16);
  t.rightFirst = (descriptor & 0x10) != 0;
  t.topFirst = (descriptor & 0x20) != 0;
  // Byte 0 is the length of the identification text that lies between the header and the colour
  // map.
  t.mapAt = kTgaHeaderSize + file[0];
  // Without a colour map the entry size is 0, so the pixels start at mapAt.
  t.dataAt = t.mapAt + std::size_t{t.mapLength} * t.mapEntryBytes;
  return true;
}

// One stored pixel (or colour-map entry) of `bytes` bytes as R, G, B, A.
void Colour(const std::uint8_t* p, std::uint32_t bytes, bool alpha, std::uint8_t* out) {
  if (bytes == 1) {
    out[0] = out[1] = out[2] = p[0];
    out[3] = 255;
  } else if (bytes == 2) {
    const std::uint32_t v = lumetra::ReadU16Le(p);
    auto widen = [](std::uint32_t five) {
      // Repeating the top bits in the low ones spreads 0 .. 31 over the full range: 31 becomes 248
      // | 7 = 255, and 16 becomes 128 | 4 = 132.
      return static_cast<std::uint8_t>(five << 3 | five >> 2);
    };
    out[0] = widen(v >> 10 & 0x1F);
    out[1] = widen(v >> 5 & 0x1F);
    out[2] = widen(v & 0x1F);
    out[3] = !alpha || (v & 0x8000) ? 255 : 0;
  } else {
    out[0] = p[2];
    out[1] = p[1];
    out[2] = p[0];
    out[3] = bytes == 4 && alpha ? p[3] : 255;
  }
}

class PixelSource {
 public:
  PixelSource(std::span<const std::uint8_t> file, const TgaLayout& t)
      : file_(file), t_(t), at_(t.dataAt) {}

  // The next pixel in stored order; false when the data ends first, or names an entry past
  // the colour map.
  bool Next(std::uint8_t* out, std::string& why) {
    // A packet header is read only when the last packet is used up. Files without run-length
    // coding keep both counts at 0 and go straight to Read.
    if ((t_.type & 0x08) && repeat_ == 0 && literal_ == 0) {
      if (at_ >= file_.size()) return false;
      // The top bit chooses a run, the low seven bits hold the count less one: 0x83 repeats the
      // next pixel 4 times, 0x03 is followed by 4 separate pixels.
      const std::uint8_t packet = file_[at_++];
      (packet & 0x80 ? repeat_ : literal_) = (packet & 0x7F) + 1u;
      if (repeat_ > 0) {
        if (!Read(held_, why)) return false;
      }
    }
    if (repeat_ > 0) {
      --repeat_;
      std::memcpy(out, held_, 4);
      return true;
    }
    if (literal_ > 0) --literal_;
    return Read(out, why);
  }

 private:
  bool Read(std::uint8_t* out, std::string& why) {
    if (file_.size() - std::min(at_, file_.size()) < t_.pixelBytes) return false;
    const std::uint8_t* p = file_.data() + at_;
    at_ += t_.pixelBytes;
    if ((t_.type & 0x07) != 1) {
      Colour(p, t_.pixelBytes, t_.alpha, out);
      return true;
    }
    // The first test keeps the unsigned subtraction from wrapping. With mapFirst 16 and mapLength
    // 4, indices 16 to 19 pass and 20 is refused.
    if (p[0] < t_.mapFirst || p[0] - t_.mapFirst >= t_.mapLength) {
      why = "the TGA picture names colour " + std::to_string(p[0]) +
            ", which its colour map does not have";
      return false;
    }
    // This stays inside the file because ReadTga has already refused a colour map that runs past
    // its end.
    Colour(file_.data() + t_.mapAt + std::size_t{p[0] - t_.mapFirst} * t_.mapEntryBytes,
           t_.mapEntryBytes, t_.alpha, out);
    return true;
  }

  std::span<const std::uint8_t> file_;
  // Held by reference, so the layout must outlive the source.
  const TgaLayout& t_;
  std::size_t at_;
  std::uint32_t repeat_ = 0, literal_ = 0;
  std::uint8_t held_[4] = {};
};

}  // namespace

DecodedSource ReadTga(std::span<const std::uint8_t> file) {
  TgaLayout t;
  if (!ReadLayout(file, t)) {
    return DecodedSource::Refused("not a picture that can be read (PNG, JPEG, BMP, GIF or TGA)");
  }
  if (std::string why = SizeRefusal(t.width, t.height); !why.empty()) {
    return DecodedSource::Refused(why);
  }
  const std::string cut = DataEndsEarly("the TGA");
  // Must come before the subtraction below, which would wrap.
  if (t.dataAt > file.size()) return DecodedSource::Refused(cut);
  const std::uint64_t pixels = std::uint64_t{t.width} * t.height;
  const std::uint64_t data = file.size() - t.dataAt;
  // A lower bound that spares a hopeless allocation: 10000 run-length coded pixels need at least
  // 157 bytes. Coded data that passes can still end early, which Next finds out.
  if ((t.type & 0x08) ? pixels > kTgaPixelsPerByte * data : pixels * t.pixelBytes > data) {
    return DecodedSource::Refused(cut + ": " + std::to_string(data) + " bytes cannot hold " +
                                  PixelsText(t.width, t.height));
  }
  PictureMemory rgba = AllocatePicture(pixels * 4);
  if (!rgba) return DecodedSource::OutOfMemory(t.width, t.height);
  PixelSource source(file, t);
  std::string why;
  for (std::uint32_t row = 0; row < t.height; ++row) {
    // Rows are stored bottom up unless the header says otherwise. The source is not reset between
    // rows, so a packet may run on into the next one.
    const std::uint32_t y = t.topFirst ? row : t.height - 1 - row;
    for (std::uint32_t column = 0; column < t.width; ++column) {
      const std::uint32_t x = t.rightFirst ? t.width - 1 - column : column;
      if (!source.Next(rgba.get() + (std::size_t{y} * t.width + x) * 4, why)) {
        // An empty reason means that the data ran out.
        return DecodedSource::Refused(why.empty() ? cut : why);
      }
    }
  }
  DecodedSource result;
  result.image = SourceImage(std::move(rgba), t.width, t.height);
  return result;
}

}  // namespace lumetra::picture
