// The logo data decoder on any block: it never reads outside the block, and a block it
// accepts holds a picture that the encoder stores again.
//
// Re-encoding does not always give the block's bytes back: the decoder also accepts runs
// that the encoder would have joined (two runs of one colour in a row, the first shorter than
// 255). So the checks are: the picture survives encoding, the encoder's block is never
// longer, and for a block without such runs the bytes are the same.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "logo/bmp_writer.h"
#include "logo/image_acceptance.h"
#include "base/little_endian.h"
#include "logo/logo_data.h"
#include "logo/logo_decoder.h"
#include "logo/logo_format.h"

namespace {

using namespace lumetra;

// Whether every run of a sound block that continues its row's previous colour follows a full
// run of 255, as the encoder writes them.
bool RunsAreJoined(std::span<const std::uint8_t> stream) {
  bool inRow = false;
  const std::uint8_t* previous = nullptr;
  for (std::size_t pos = 0; pos + kLogoWordSize <= stream.size(); pos += kLogoWordSize) {
    const std::uint8_t* word = stream.data() + pos;
    if (word[0] == 0) {  // end of row; the decoder has checked the rest
      inRow = false;
      continue;
    }
    if (inRow && previous[0] != kMaxRunLength && std::equal(word + 1, word + 4, previous + 1)) {
      return false;
    }
    inRow = true;
    previous = word;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> block(data, size);
  const DecodedLogo decoded = DecodeLogoData(block);
  // The portable loops are the reference for the fast ones, refusals included.
  const DecodedLogo portable = DecodeLogoData(block, LogoLoops::kPortable);
  FUZZ_CHECK(portable.defect == decoded.defect && portable.reason == decoded.reason &&
             portable.picture == decoded.picture);
  // The check without a picture refuses alike.
  const LogoCheck check = CheckLogoData(block);
  FUZZ_CHECK(check.defect == decoded.defect && check.reason == decoded.reason);
  if (decoded.defect != LogoDefect::kNone) {
    FUZZ_CHECK(!decoded.reason.empty() && decoded.picture.pixels.empty());
    return 0;
  }
  const Picture& picture = decoded.picture;
  FUZZ_CHECK(decoded.reason.empty());
  FUZZ_CHECK(picture.width >= 1 && picture.height >= 1);
  FUZZ_CHECK(picture.pixels.size() == std::size_t{picture.width} * picture.height);

  const std::vector<std::uint8_t> bmp = WriteBmp24(picture);
  FUZZ_CHECK(CheckImage(bmp.data(), bmp.size(), kAnySizeLimits).rule == ImageRule::kAccepted);
  VectorSink streamed;
  FUZZ_CHECK(WriteLogoAsBmp24(block, check, streamed) == static_cast<std::int64_t>(bmp.size()) &&
             streamed.bytes() == bmp);
  const LogoData again = EncodeLogoData(bmp.data());
  FUZZ_CHECK(again);
  const DecodedLogo redecoded = DecodeLogoData(again.bytes());
  FUZZ_CHECK(redecoded.defect == LogoDefect::kNone);
  FUZZ_CHECK(redecoded.picture == picture);

  // The total length was checked against the block's size by the decoder.
  const std::span<const std::uint8_t> meaningful =
      block.first(ReadU32Le(data + kLogoTotalLengthOffset));
  FUZZ_CHECK(again.bytes().size() <= meaningful.size());
  if (RunsAreJoined(meaningful.subspan(kLogoHeaderSize))) {
    FUZZ_CHECK(std::ranges::equal(again.bytes(), meaningful));
  }
  return 0;
}
