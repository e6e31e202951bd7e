/*
 * Turns a logo block into pixels, or names the first defect found in it. DecodeLogoData and
 * CheckLogoData run the same two steps, a header check that fills a LogoLayout and then
 * CheckLogoRows, and differ in where the rows land. Within a row, the run loop from logo_rows
 * moves a cursor until it meets a word it will not take, and CheckLogoRows judges that word.
 * WriteLogoAsBmp24 judges nothing, so it must follow a CheckLogoData call that found no defect in
 * the same block.
 */
#include "logo/logo_decoder.h"

#include <algorithm>
#include <utility>

#include "base/little_endian.h"
#include "logo/bmp_writer.h"
#include "logo/logo_format.h"
#include "logo/logo_rows.h"

namespace lumetra {
namespace {

struct LogoFault {
  LogoDefect defect = LogoDefect::kNone;
  std::string reason;
};

LogoFault Refuse(LogoDefect defect, std::string reason) {
  return {defect, std::move(reason)};
}

std::string InRow(std::uint32_t y) {
  return "row " + std::to_string(y) + ": ";
}

// The header's fields, once they have passed its checks.
struct LogoLayout {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t total = 0;
};

// Fills layout only after every check has passed; on a fault it keeps its old values. The size
// test has to come first, as the others read header bytes.
LogoFault CheckLogoHeader(std::span<const std::uint8_t> block, LogoLayout& layout) {
  if (block.size() < kLogoHeaderSize) {
    return Refuse(LogoDefect::kShortBlock, "block of " + std::to_string(block.size()) +
                                               " bytes is shorter than its 32-byte header");
  }
  const std::uint8_t* const b = block.data();
  if (!std::equal(kLogoMagic.begin(), kLogoMagic.end(), b)) {
    return Refuse(LogoDefect::kMagic, "block does not begin with \"Splc\"");
  }
  // Both iterators advance together, so on a difference they point at the same header byte: index
  // 8 of the fixed bytes is reported as byte 20.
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
  // A width of 255 needs 8 bytes a row, one of 256 needs 12: two run words and the end-of-row
  // word. The subtraction cannot wrap, because total is at least 32 here.
  if (leastStream > total - kLogoHeaderSize) {
    return Refuse(LogoDefect::kStreamPastEnd,
                  "a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                      " pixels does not fit in the total length " + std::to_string(total));
  }
  layout = {width, height, total};
  return {};
}

// Where a row is decoded to: its first pixel, and the end of the room the loops may write in.
struct RowRoom {
  Bgr* row;
  const Bgr* end;
};

// Decodes every row, where roomFor(y, pos) says for row y whose words start at pos, and
// checks the rows' ends and the fill after them.
template <typename RoomFor>
LogoFault CheckLogoRows(const std::uint8_t* b, const LogoLayout& layout, LogoLoops loops,
                        RoomFor roomFor) {
  const auto [width, height, total] = layout;
  const logo_rows::DecodeRunsFn decodeRuns = logo_rows::DecodeRunsFor(loops);
  // pos never passes total: the run loop and the code below step over a word only when all 4 of
  // its bytes lie before total. This keeps total - pos from wrapping.
  std::size_t pos = kLogoHeaderSize;
  for (std::uint32_t y = 0; y < height; ++y) {
    const RowRoom room = roomFor(y, pos);
    logo_rows::DecodeCursor cursor{pos, 0};
    decodeRuns(b, total, width, room.row, room.end, cursor);
    const std::uint32_t x = cursor.x;
    pos = cursor.pos;
    // The word that ended the runs: the row's end, or a fault.
    if (total - pos < kLogoWordSize) {
      return Refuse(LogoDefect::kStreamPastEnd,
                    InRow(y) + "the rows run past the total length " + std::to_string(total));
    }
    const std::uint8_t* const word = b + pos;
    // Steps over the word before judging it, so the zero-run message subtracts 4 to name the
    // word's own offset.
    pos += kLogoWordSize;
    // A whole word with a non-zero length stops the run loop only when its run is longer than the
    // rest of the row, such as a run of 3 at x = 8 in a width of 10.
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

  // pos moves in steps of 4 from 32 and total is a multiple of 16, so a fill below 16 is 0, 4, 8
  // or 12. A 1 x 1 picture's rows end at 40, which leaves 8 bytes of fill in a total of 48.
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
  return {};
}

}  // namespace

DecodedLogo DecodeLogoData(std::span<const std::uint8_t> block, LogoLoops loops) {
  LogoLayout layout;
  LogoFault fault = CheckLogoHeader(block, layout);
  if (fault.defect == LogoDefect::kNone) {
    // Every pixel is written by a run before the picture is handed out.
    Picture picture{layout.width, layout.height, Pixels(std::size_t{layout.width} * layout.height)};
    Bgr* const pixels = picture.pixels.data();
    // The limit is the end of the picture, not of the row: a loop may spill past its row into
    // later ones, which are decoded afterwards and overwrite the spill.
    const Bgr* const end = pixels + picture.pixels.size();
    fault = CheckLogoRows(block.data(), layout, loops, [&](std::uint32_t y, std::size_t) {
      return RowRoom{pixels + std::size_t{y} * layout.width, end};
    });
    if (fault.defect == LogoDefect::kNone) return {LogoDefect::kNone, {}, std::move(picture)};
  }
  // A fault leaves the result's picture empty, even when some rows were already decoded.
  return {fault.defect, std::move(fault.reason), {}};
}

LogoCheck CheckLogoData(std::span<const std::uint8_t> block, LogoLoops loops) {
  LogoLayout layout;
  LogoFault fault = CheckLogoHeader(block, layout);
  LogoCheck check;
  if (fault.defect == LogoDefect::kNone) {
    // The slack gives the loops room to spill past the row, as the following rows do in a whole
    // picture.
    Pixels scratch(layout.width + logo_rows::kDecodeSlack);
    const RowRoom room{scratch.data(), scratch.data() + scratch.size()};
    check.rowStarts.reserve(layout.height);
    fault = CheckLogoRows(block.data(), layout, loops, [&](std::uint32_t, std::size_t pos) {
      // The cast loses nothing, as pos does not pass the total length, itself a 32-bit field.
      check.rowStarts.push_back(static_cast<std::uint32_t>(pos));
      return room;
    });
  }
  // Builds a new result instead of returning check, whose rowStarts may already hold the rows up
  // to the fault.
  if (fault.defect != LogoDefect::kNone) return {fault.defect, std::move(fault.reason), 0, 0, {}};
  check.width = layout.width;
  check.height = layout.height;
  return check;
}

std::int64_t WriteLogoAsBmp24(std::span<const std::uint8_t> block, const LogoCheck& check,
                              ByteSink& sink, LogoLoops loops) {
  const logo_rows::DecodeRunsFn decodeRuns = logo_rows::DecodeRunsFor(loops);
  const std::uint32_t total = ReadU32Le(block.data() + kLogoTotalLengthOffset);
  return WriteBmp24Rows(
      check.width, check.height, 3 * logo_rows::kDecodeSlack,
      [&](std::uint32_t y, std::uint8_t* out) {
        // The check found every run of the row inside the width and the total length.
        Bgr* const row = reinterpret_cast<Bgr*>(out);
        // The recorded start lets row y be decoded by itself, whatever order the rows are asked
        // for in. Where the cursor ends is ignored, as the check has already judged the end-of-row
        // word.
        logo_rows::DecodeCursor cursor{check.rowStarts[y], 0};
        decodeRuns(block.data(), total, check.width, row,
                   row + check.width + logo_rows::kDecodeSlack, cursor);
      },
      sink);
}

}  // namespace lumetra
