#include "loader/image/logo_decoder.h"

#include <algorithm>
#include <utility>

#include "base/little_endian.h"
#include "loader/image/logo_format.h"
#include "loader/image/logo_rows.h"

namespace lumetra {
namespace {

DecodedLogo Refuse(LogoDefect defect, std::string reason) {
  DecodedLogo result;
  result.defect = defect;
  result.reason = std::move(reason);
  return result;
}

std::string InRow(std::uint32_t y) {
  return "row " + std::to_string(y) + ": ";
}

}  // namespace

DecodedLogo DecodeLogoData(std::span<const std::uint8_t> block, LogoLoops loops) {
  if (block.size() < kLogoHeaderSize) {
    return Refuse(LogoDefect::kShortBlock, "block of " + std::to_string(block.size()) +
                                               " bytes is shorter than its 32-byte header");
  }
  const std::uint8_t* const b = block.data();
  if (!std::equal(kLogoMagic.begin(), kLogoMagic.end(), b)) {
    return Refuse(LogoDefect::kMagic, "block does not begin with \"Splc\"");
  }
  const auto [expected, found] =
      std::mismatch(kLogoFixedBytes.begin(), kLogoFixedBytes.end(), b + kLogoFixedOffset);
  if (expected != kLogoFixedBytes.end()) {
    const auto offset =
        kLogoFixedOffset + static_cast<std::size_t>(expected - kLogoFixedBytes.begin());
    return Refuse(LogoDefect::kHeaderConstant, "header byte " + std::to_string(offset) + " is " +
                                                   std::to_string(*found) + " where " +
                                                   std::to_string(*expected) + " belongs");
  }
  const std::uint32_t width = ReadU16Le(b + kLogoWidthOffset);
  const std::uint32_t height = ReadU16Le(b + kLogoHeightOffset);
  if (width == 0 || height == 0) {
    return Refuse(LogoDefect::kEmptyPicture, "picture of " + std::to_string(width) + " x " +
                                                 std::to_string(height) + " pixels is empty");
  }
  const std::uint32_t total = ReadU32Le(b + kLogoTotalLengthOffset);
  if (total < kLogoHeaderSize || total % kLogoAlignment != 0 || total > block.size()) {
    return Refuse(LogoDefect::kTotalLength,
                  "total length " + std::to_string(total) +
                      " is not a multiple of 16 from 32 up to the block's " +
                      std::to_string(block.size()) + " bytes");
  }
  // Every row takes at least one word per 255 pixels and its end-of-row word; checking that
  // first bounds the picture's memory by the block's size.
  const std::uint64_t leastStream =
      std::uint64_t{kLogoWordSize} * ((width + kMaxRunLength - 1) / kMaxRunLength + 1) * height;
  if (leastStream > total - kLogoHeaderSize) {
    return Refuse(LogoDefect::kStreamPastEnd,
                  "a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                      " pixels does not fit in the total length " + std::to_string(total));
  }

  // Every pixel is written by a run before the picture is handed out.
  Picture picture{width, height, Pixels(std::size_t{width} * height)};
  const logo_rows::DecodeRunsFn decodeRuns = logo_rows::DecodeRunsFor(loops);
  Bgr* const end = picture.pixels.data() + picture.pixels.size();
  std::size_t pos = kLogoHeaderSize;
  for (std::uint32_t y = 0; y < height; ++y) {
    logo_rows::DecodeCursor cursor{pos, 0};
    decodeRuns(b, total, width, picture.pixels.data() + std::size_t{y} * width, end, cursor);
    const std::uint32_t x = cursor.x;
    pos = cursor.pos;
    // The word that ended the runs: the row's end, or a fault.
    if (total - pos < kLogoWordSize) {
      return Refuse(LogoDefect::kStreamPastEnd,
                    InRow(y) + "the rows run past the total length " + std::to_string(total));
    }
    const std::uint8_t* const word = b + pos;
    pos += kLogoWordSize;
    if (word[0] != 0) {
      return Refuse(LogoDefect::kRunsPastWidth, InRow(y) + "runs reach past the width " +
                                                    std::to_string(width) +
                                                    " (missing end-of-row word)");
    }
    if (word[1] > kEndOfImageMark || word[2] != 0 || word[3] != 0) {
      return Refuse(LogoDefect::kZeroRun,
                    InRow(y) + "run word of length 0 at offset " + std::to_string(pos - 4));
    }
    if (x != width) {
      return Refuse(LogoDefect::kRowShort, InRow(y) + "runs add up to " + std::to_string(x) +
                                               ", not the width " + std::to_string(width));
    }
    const bool marked = word[1] == kEndOfImageMark;
    const bool last = y + 1 == height;
    if (marked && !last) {
      return Refuse(LogoDefect::kEarlyEndOfImage,
                    InRow(y) + "end-of-image mark before the last row");
    }
    if (!marked && last) {
      return Refuse(LogoDefect::kNoEndOfImage,
                    InRow(y) + "the last row's end-of-row word lacks the end-of-image mark");
    }
  }

  const std::size_t fill = total - pos;
  if (fill >= kLogoAlignment) {
    return Refuse(LogoDefect::kFillTooLong, std::to_string(fill) +
                                                " bytes follow the last row where at most 12 "
                                                "bytes of fill belong");
  }
  const auto nonZero = std::find_if(b + pos, b + total, [](std::uint8_t v) { return v != 0; });
  if (nonZero != b + total) {
    return Refuse(LogoDefect::kFillNotZero,
                  "fill byte at offset " + std::to_string(nonZero - b) + " is not zero");
  }
  return {LogoDefect::kNone, {}, std::move(picture)};
}

}  // namespace lumetra
