#pragma once
// The files the commands read, each bounded by the most bytes that such a file can take, so
// that no input (a huge file, /dev/zero) is read until memory runs out.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "cli/command.h"
#include "picture/source_image.h"
#include "cli/file_io.h"
#include "engine/logo_header.h"
#include "logo/bitmap_layout.h"
#include "logo/image_acceptance.h"
#include "logo/logo_format.h"
#include "texts/text_table.h"

namespace cli {

struct InputKind {
  std::uint64_t maxBytes;
  std::string what;  // what takes maxBytes at most, for the refusal
  int tooLarge;      // the exit code for a larger file
  unsigned textId;   // the loader's text shown with that refusal, 0 for none
};

// Room beside a picture's pixels for its headers, a colour table, gaps and whatever follows
// the pixels (image editors put a colour profile there): what a real file holds, far more
// than the acceptance rule needs.
inline constexpr std::uint64_t kRoomBesidePixels = std::uint64_t{32} << 20;

// "1280 x 800": the largest logo the loader accepts.
inline std::string LargestLogoText() {
  return std::to_string(lumetra::kLogoSizeLimits.maxWidth) + " x " +
         std::to_string(lumetra::kLogoSizeLimits.maxHeight);
}

inline const InputKind kLogoBitmap{
    lumetra::RowStride(lumetra::kLogoSizeLimits.maxWidth) * lumetra::kLogoSizeLimits.maxHeight +
        kRoomBesidePixels,
    "a logo bitmap of " + LargestLogoText() + " with a colour profile", kExitUnsupportedImage,
    lumetra::kTextUnsupportedImage};
// encode --any-size's bitmaps and convert's pictures: as many bytes as the largest picture
// convert decodes takes as RGBA.
inline const InputKind kAnyPicture{lumetra::picture::kMaxSourcePixels * 4 + kRoomBesidePixels,
                                   "a picture this tool reads", kExitUnsupportedImage,
                                   lumetra::kTextUnsupportedImage};
// The encoder's block for the largest picture, whose total length is the longest there is.
inline const InputKind kLogoData{
    lumetra::LogoCapacity(lumetra::kLogoSizeLimits.maxWidth, lumetra::kLogoSizeLimits.maxHeight),
    "the logo data of a " + LargestLogoText() + " picture", kExitFormat, 0};
// 56 bytes and 4 a block: 8 KiB hold more blocks than any logo area has.
inline const InputKind kLogoHeaderFile{8192, "a logo header file", kExitFormat,
                                       lumetra::kTextBadFormat};

// "larger than N bytes, the most that WHAT takes": why a file of the kind is refused unread.
std::string TooLargeReason(const InputKind& kind);

// "0x00100000 to 0x00140000": the logo area, from blockStarts entry 0 up to endAddress.
std::string LogoAreaText(lumetra::LogoHeaderView header);

// Why header bytes cannot be used by an upload, in the words of LoadUsableHeader's refusal;
// empty when they are recognised and well-formed.
std::string UnusableHeaderReason(lumetra::LogoHeaderView header);

// Reads one of a command's inputs whole: 0, or the exit code after saying why not on io.err,
// kExitNoInput with text 136 when it cannot be opened (also a directory), kind.tooLarge when it
// holds more than kind.maxBytes.
int ReadInput(std::string_view command, const std::string& path, const InputKind& kind, Io io,
              lumetra::FileContents& bytes);

// A logo header file that an upload can use: read within its bound, descrambled, recognised
// and well-formed. Else the exit code after saying why on io.err, for a header that is not
// usable with what is wrong in it and text 137 (kExitFormat).
int LoadUsableHeader(std::string_view command, const std::string& path, Io io,
                     lumetra::LogoHeader& header);

// A bitmap that the loader accepts as a logo. Else the exit code after saying why on io.err,
// for a refused bitmap with the test of the rule it fails, the convert line of ConvertHint and
// text 142 (kExitUnsupportedImage).
// For a file the acceptance rule refuses: the line that says convert makes an accepted bitmap
// of it, when convert can read it; else nothing.
std::string ConvertHint(std::span<const std::uint8_t> file, const std::string& path);

int LoadAcceptedBitmap(std::string_view command, const std::string& path, Io io,
                       lumetra::FileContents& bitmap);

}  // namespace cli
