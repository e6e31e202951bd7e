#pragma once
// Reads the picture back out of a logo block, refusing any block the projector could
// misread. Never reads outside the block.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "logo/byte_sink.h"
#include "logo/logo_format.h"
#include "logo/picture.h"

namespace lumetra {

enum class LogoDefect {
  kNone,
  kShortBlock,       // fewer bytes than the 32-byte header
  kMagic,            // does not begin with "Splc"
  kHeaderConstant,   // bytes 12..31 differ from their fixed values
  kEmptyPicture,     // width or height 0
  kTotalLength,      // below 32, not a multiple of 16, or beyond the block
  kStreamPastEnd,    // the rows do not end within the total length
  kZeroRun,          // a run word of length 0 (a word of length 0 that is no end-of-row word)
  kRunsPastWidth,    // a row's runs reach past the width: its end-of-row word is missing
  kRowShort,         // a row ends before its runs reach the width
  kEarlyEndOfImage,  // the end-of-image mark on a row other than the last
  kNoEndOfImage,     // the last row's end-of-row word lacks the end-of-image mark
  kFillTooLong,      // 16 or more bytes between the last row and the total length
  kFillNotZero,      // a non-zero byte in the fill
};

struct DecodedLogo {
  LogoDefect defect = LogoDefect::kNone;
  std::string reason;  // empty when the block is sound
  Picture picture;     // empty unless the block is sound
};

// Bytes past the header's total length are ignored, so a whole LogoData may be passed.
DecodedLogo DecodeLogoData(std::span<const std::uint8_t> block,
                           LogoLoops loops = LogoLoops::kFastest);

// What the decoder's checks found without keeping the picture: for a sound block its size and
// where each row's words start, so that the rows can be decoded again one at a time.
struct LogoCheck {
  LogoDefect defect = LogoDefect::kNone;
  std::string reason;  // empty when the block is sound
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint32_t> rowStarts;  // offsets in the block, one a row; empty unless sound
};

// Refuses exactly what DecodeLogoData refuses, with the same defect and reason, decoding every
// row into one reused row instead of a picture.
LogoCheck CheckLogoData(std::span<const std::uint8_t> block, LogoLoops loops = LogoLoops::kFastest);

// The picture of a block that CheckLogoData found sound, given with that check, stored as
// WriteBmp24 stores it: each row is decoded straight into the output. Returns the file's
// length, or kSinkFailed when the sink refused bytes.
std::int64_t WriteLogoAsBmp24(std::span<const std::uint8_t> block, const LogoCheck& check,
                              ByteSink& sink, LogoLoops loops = LogoLoops::kFastest);

}  // namespace lumetra
