/*
 * Walks a PNG chunk by chunk and refuses it at the first fault, before a decoder sees it. Each
 * chunk's bounds and checksum are proved before its data is used, and the header must come first
 * because the later checks rest on it. The loop gathers the header, the orientation and the total
 * of compressed bytes; after it, that total is weighed against the size the header declares. A
 * file that stops at a chunk's end without IEND still passes, with a note and a mended copy for
 * the decoder.
 */
#include "base/one_line.h"
#include "picture/png_check.h"

#include <array>
#include <string_view>

#include "picture/big_endian.h"
#include "picture/orientation.h"
#include "picture/picture_limits.h"

namespace lumetra::picture {
namespace {

// The signature is skipped here, not compared; the caller has already chosen PNG as the format.
constexpr std::size_t kSignatureSize = 8;
// Deflate codes a copy of 258 bytes in two bits at best.
constexpr std::uint64_t kMostInflatedPerByte = 1032;
// 2^31 - 1, the bound for a chunk's length as well as for the width and height.
constexpr std::uint32_t kLargestLength = 0x7FFFFFFF;
constexpr std::array<std::uint8_t, 12> kIend = {0,   0,   0,    0,    'I',  'E',
                                                'N', 'D', 0xAE, 0x42, 0x60, 0x82};

// Built on the first call and shared afterwards; the language makes the initialisation of a local
// static safe between threads. Each entry is the effect of one byte's eight shifts, so Crc32 needs
// one lookup a byte.
const std::array<std::uint32_t, 256>& CrcTable() {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < t.size(); ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

// The CRC-32 that PNG uses: it starts from all ones and is inverted at the end, so no bytes at all
// give 0.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
  const auto& table = CrcTable();
  std::uint32_t c = 0xFFFFFFFF;
  for (std::uint8_t b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return ~c;
}

// Compared by ranges rather than with isalpha, which depends on the locale and is undefined for a
// negative char; bytes above 0x7F are simply no letters.
bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// PNG marks a chunk as critical by a capital first letter. `type` must not be empty.
bool IsCritical(std::string_view type) {
  return type[0] >= 'A' && type[0] <= 'Z';
}

std::string PngSays(std::string_view what) {
  return "the PNG " + std::string(what);
}

struct Header {
  std::uint32_t width = 0, height = 0;
  std::uint8_t depth = 0, colour = 0;
};

// The bit depths each colour type allows, one bit per depth.
bool DepthAllowed(std::uint8_t colour, std::uint8_t depth) {
  switch (colour) {
    case 0:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6:
      return depth == 8 || depth == 16;
    default:
      return false;
  }
}

// Gives the reason for a refusal, or an empty string when the header passes. `header` is filled
// before its values are checked, so it counts only after an empty answer.
std::string ReadHeader(std::span<const std::uint8_t> data, Header& header) {
  if (data.size() != 13) return PngSays("header chunk (IHDR) has the wrong length");
  header = {ReadU32Be(data.data()), ReadU32Be(data.data() + 4), data[8], data[9]};
  if (header.width > kLargestLength || header.height > kLargestLength) {
    return PngSays("header gives a size that PNG does not allow");
  }
  if (header.colour == 1 || header.colour == 5 || header.colour > 6) {
    return PngSays("header gives colour type " + std::to_string(header.colour) +
                   ", which PNG does not have");
  }
  if (!DepthAllowed(header.colour, header.depth)) {
    return PngSays("header gives " + std::to_string(header.depth) +
                   " bits a sample for colour type " + std::to_string(header.colour) +
                   ", which PNG does not have");
  }
  if (data[10] != 0) return PngSays("header gives a compression method that PNG does not have");
  if (data[11] != 0) return PngSays("header gives a filter method that PNG does not have");
  if (data[12] > 1) return PngSays("header gives an interlace method that PNG does not have");
  return SizeRefusal(header.width, header.height);
}

// Bytes of filtered rows the header's picture inflates to, interlacing left out (it only adds).
std::uint64_t RawSize(const Header& h) {
  const std::uint64_t samples = h.colour == 2 ? 3 : h.colour == 4 ? 2 : h.colour == 6 ? 4 : 1;
  // Each row has a filter byte before its samples, which are rounded up to whole bytes: 10 pixels
  // of 1-bit grey take 1 + (10 + 7) / 8 = 3 bytes.
  return std::uint64_t{h.height} * (1 + (std::uint64_t{h.width} * samples * h.depth + 7) / 8);
}

}  // namespace

CheckedPicture CheckPng(std::span<const std::uint8_t> file) {
  const std::string cut = DataEndsEarly("the PNG");
  std::size_t at = kSignatureSize;
  std::uint64_t compressed = 0;
  Header header;
  bool headed = false, paletted = false, ended = false;
  std::uint16_t orientation = 1;
  while (at < file.size()) {
    // A chunk takes at least 12 bytes: four each for length, type and checksum. The loop's
    // condition keeps this subtraction from wrapping.
    if (file.size() - at < 12) return CheckedPicture::Refused(cut);
    const std::uint32_t length = ReadU32Be(file.data() + at);
    const std::string_view type(reinterpret_cast<const char*>(file.data() + at + 4), 4);
    // Tested before the type goes into any other message: past this point it is four plain
    // letters, while here it has to be escaped.
    if (!IsLetter(type[0]) || !IsLetter(type[1]) || !IsLetter(type[2]) || !IsLetter(type[3])) {
      return CheckedPicture::Refused(PngSays("file holds a chunk whose type \"" +
                                             OneLine(type, HighBytes::kEscaped) +
                                             "\" is not four letters"));
    }
    if (length > kLargestLength) {
      return CheckedPicture::Refused(
          PngSays("chunk " + std::string(type) + " gives a length that PNG does not allow"));
    }
    // Compared by subtraction, which the test for 12 bytes keeps from wrapping; adding `length` to
    // `at` could overflow where size_t has 32 bits.
    if (file.size() - at - 12 < length) {
      return CheckedPicture::Refused(cut + " (chunk " + std::string(type) + " is cut)");
    }
    // The checksum covers the type and the data but not the length. Its four bytes follow directly
    // after `typed`, and the test above has shown that they lie inside the file.
    const std::span<const std::uint8_t> typed = file.subspan(at + 4, 4 + std::size_t{length});
    const std::span<const std::uint8_t> data = typed.subspan(4);
    if (Crc32(typed) != ReadU32Be(typed.data() + typed.size())) {
      return CheckedPicture::Refused("PNG chunk " + std::string(type) + " fails its checksum");
    }
    if (!headed && type != "IHDR") {
      return CheckedPicture::Refused(PngSays("file does not begin with its header chunk (IHDR)"));
    }
    std::string why;
    if (type == "IHDR") {
      why =
          headed ? PngSays("file has more than one header chunk (IHDR)") : ReadHeader(data, header);
      headed = true;
    } else if (type == "PLTE") {
      if (length == 0 || length % 3 != 0 || length > 3 * 256) {
        why = PngSays("palette chunk (PLTE) is malformed");
      }
      paletted = true;
    } else if (type == "IDAT") {
      // The palette has to come before the pixel data, so one that follows the first IDAT does not
      // help.
      if (header.colour == 3 && !paletted) {
        why = PngSays("picture uses a palette but has no palette chunk (PLTE)");
      }
      // The compressed stream may be split over several IDAT chunks, so their lengths are added
      // up.
      compressed += length;
    } else if (type == "eXIf") {
      orientation = ExifOrientation(data);
    } else if (type == "IEND") {
      ended = true;
    } else if (IsCritical(type)) {
      // Other chunks whose type starts with a small letter are passed over without a word: PNG
      // lets a reader ignore them.
      why = "the PNG file holds a chunk " + std::string(type) +
            " that must be understood to read it, and it is not";
    }
    if (!why.empty()) return CheckedPicture::Refused(why);
    at += 12 + std::size_t{length};
    // Bytes after the end chunk are not looked at.
    if (ended) break;
  }
  if (!headed) return CheckedPicture::Refused(cut);
  // IDAT chunks of length 0 count as none. With an end chunk the data was left out; without one
  // the file was cut.
  if (compressed == 0) {
    return CheckedPicture::Refused(ended ? PngSays("file has no pixel data (IDAT)") : cut);
  }
  // At four copies of 258 bytes a byte, 1032 is the bound. An RGBA picture of 1000 x 1000 at 8
  // bits needs 1000 x 4001 = 4001000 bytes, so 3876 compressed bytes are refused and 3877 pass.
  if (RawSize(header) > kMostInflatedPerByte * compressed) {
    return CheckedPicture::Refused(cut + ": " + std::to_string(compressed) +
                                   " bytes of compressed data cannot hold " +
                                   PixelsText(header.width, header.height));
  }
  CheckedPicture checked = CheckedPicture::Sized(header.width, header.height);
  checked.orientation = orientation;
  // Ends at a chunk's end without its end chunk: what is there is read, or found short.
  if (!ended) {
    checked.notes.push_back(PngSays("file has no end chunk (IEND); it may have been cut short"));
    checked.endMissing = true;
    // The caller's bytes cannot be added to, so the end chunk goes onto a copy; CheckAndDecode
    // decodes `mended` in place of the file whenever it is not empty.
    checked.mended.assign(file.begin(), file.end());
    checked.mended.insert(checked.mended.end(), kIend.begin(), kIend.end());
  }
  return checked;
}

}  // namespace lumetra::picture
