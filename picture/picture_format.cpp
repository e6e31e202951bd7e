/*
 * Tells a file's format from its leading bytes and words that format for messages. FormatOf tries
 * the signatures one by one through StartsWith, HasText and HasBrand, then searches for SVG text,
 * and what matches nothing is called TGA. KindOf builds its phrase on FormatName.
 */
#include "picture/picture_format.h"

#include <algorithm>
#include <initializer_list>

namespace lumetra::picture {
namespace {

bool StartsWith(std::span<const std::uint8_t> file, std::initializer_list<std::uint8_t> bytes,
                std::size_t at = 0) {
  // The length is tested first, so a file shorter than the signature is a plain mismatch and is
  // not read past its end.
  return file.size() >= at + bytes.size() &&
         std::equal(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
}

bool HasText(std::span<const std::uint8_t> file, std::size_t at, std::string_view text) {
  return file.size() >= at + text.size() &&
         std::equal(text.begin(), text.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
}

// ISO base media files name their kind by the brand of their first box, "ftyp".
bool HasBrand(std::span<const std::uint8_t> file, std::initializer_list<std::string_view> brands) {
  // The box's 4-byte size comes before "ftyp" and the major brand follows at 8. The compatible
  // brands further on are not looked at.
  if (!HasText(file, 4, "ftyp")) return false;
  return std::any_of(brands.begin(), brands.end(),
                     [&](std::string_view brand) { return HasText(file, 8, brand); });
}

// An SVG may begin with a byte-order mark, white space, an XML declaration or comments.
bool IsSvg(std::span<const std::uint8_t> file) {
  std::size_t at = StartsWith(file, {0xEF, 0xBB, 0xBF}) ? 3 : 0;
  while (at < file.size() &&
         (file[at] == ' ' || file[at] == '\t' || file[at] == '\r' || file[at] == '\n')) {
    ++at;
  }
  // The end is tested before the byte is read, as a file of nothing but white space leaves no byte
  // at this place.
  if (at == file.size() || file[at] != '<') return false;
  // The root element may follow a declaration and comments, so it is searched for, but only within
  // 4096 bytes; one that starts later goes unnoticed.
  const std::string_view head(reinterpret_cast<const char*>(file.data()) + at,
                              std::min<std::size_t>(file.size() - at, 4096));
  return head.find("<svg") != std::string_view::npos;
}

}  // namespace

// Never reports failure: even an empty file comes out as kTga, so that answer means only that
// nothing else matched.
PictureFormat FormatOf(std::span<const std::uint8_t> file) {
  if (StartsWith(file, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})) return PictureFormat::kPng;
  if (StartsWith(file, {0xFF, 0xD8})) return PictureFormat::kJpeg;
  if (StartsWith(file, {'B', 'M'})) return PictureFormat::kBmp;
  // The four bytes that GIF87a and GIF89a share.
  if (StartsWith(file, {'G', 'I', 'F', '8'})) return PictureFormat::kGif;
  // The number 42 in little-endian and big-endian order, after the matching byte-order mark.
  if (StartsWith(file, {'I', 'I', 42, 0}) || StartsWith(file, {'M', 'M', 0, 42})) {
    return PictureFormat::kTiff;
  }
  // A TGA's header cannot begin so: colour-mapped pixels without a colour map.
  if (StartsWith(file, {0, 0, 1, 0}) && file.size() >= 6 && (file[4] | file[5]) != 0) {
    // Bytes 4 and 5 hold the number of images; with a count of zero the file falls through to the
    // later tests.
    return PictureFormat::kIco;
  }
  // RIFF also holds other kinds, such as WAV, so the form type after the 4-byte length must match
  // too.
  if (HasText(file, 0, "RIFF") && HasText(file, 8, "WEBP")) return PictureFormat::kWebp;
  if (HasBrand(file, {"avif", "avis"})) return PictureFormat::kAvif;
  // "mif1" and "msf1" are general brands, so an AVIF file that leads with one is reported as HEIF.
  if (HasBrand(file, {"heic", "heix", "hevc", "hevx", "heim", "heis", "mif1", "msf1"})) {
    return PictureFormat::kHeif;
  }
  if (HasText(file, 0, "8BPS")) return PictureFormat::kPsd;
  if (IsSvg(file)) return PictureFormat::kSvg;
  return PictureFormat::kTga;
}

std::string_view FormatName(PictureFormat format) {
  switch (format) {
    case PictureFormat::kPng:
      return "PNG";
    case PictureFormat::kJpeg:
      return "JPEG";
    case PictureFormat::kBmp:
      return "BMP";
    case PictureFormat::kGif:
      return "GIF";
    case PictureFormat::kTga:
      return "TGA";
    case PictureFormat::kTiff:
      return "TIFF";
    case PictureFormat::kIco:
      return "ICO";
    case PictureFormat::kWebp:
      return "WebP";
    case PictureFormat::kHeif:
      return "HEIF";
    case PictureFormat::kAvif:
      return "AVIF";
    case PictureFormat::kSvg:
      return "SVG";
    // Leaves the switch for the return below, which gives every path a value without a default
    // case.
    case PictureFormat::kPsd:
      break;
  }
  return "PSD";
}

std::string KindOf(PictureFormat format) {
  const std::string_view name = FormatName(format);
  // Goes by how the present names are spoken: "an SVG" because S is said as a letter. A new name
  // starting with one of these letters needs checking here.
  const bool vowel = name.front() == 'A' || name.front() == 'I' || name.front() == 'S';
  return (vowel ? "an " : "a ") + std::string(name) +
         (format == PictureFormat::kSvg ? " drawing" : " picture");
}

}  // namespace lumetra::picture
