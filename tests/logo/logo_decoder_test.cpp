/*
 * Checks the decoder in two ways: against a hand-written block and damaged copies of it, and by
 * sending pictures through the bitmap writer, the encoder and back. The damaged copies pin the
 * defect reported for each change, and CheckLogoData must report the same as DecodeLogoData. The
 * round trips compare the decoded picture with the one first drawn, so an error in the writer, the
 * encoder or the decoder shows up as a difference unless another cancels it.
 */
#include "logo/logo_decoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "logo/bmp_writer.h"
#include "logo/image_acceptance.h"
#include "logo/logo_data.h"
#include "tests/logo/bmp_fixture.h"

namespace lumetra {
namespace {

using Block = std::vector<std::uint8_t>;

Block WorkedExample() {
  return {test::kWorkedExampleLogo.begin(), test::kWorkedExampleLogo.end()};
}

Picture WorkedExamplePicture() {
  return {3, 2, {test::kColourA, test::kColourA, test::kColourB, {}, {}, {}}};
}

TEST(LogoDecoder, ReadsTheWorkedExample) {
  const DecodedLogo decoded = DecodeLogoData(WorkedExample());
  EXPECT_EQ(decoded.defect, LogoDefect::kNone) << decoded.reason;
  EXPECT_EQ(decoded.picture, WorkedExamplePicture());
}

// The changes index into the 64-byte example: width at 4, height at 6, total length at 8,
// constants from 12 to 31. The top row's words stand at 32, 36 and 40, the bottom row's at 44 and
// 48, and fill runs from 52 to 63.
TEST(LogoDecoder, RefusesMalformedBlocks) {
  struct Case {
    const char* name;
    std::function<void(Block&)> change;
    LogoDefect defect;
  };
  // One changed byte may fit several defects, and the table fixes which is reported. With width
  // 65535 the top row ends after three pixels, yet kStreamPastEnd is expected, not kRowShort: such
  // a row needs at least 257 run words, far more than 64 bytes hold. Setting byte 40 to 1 turns
  // the end-of-row word into a fourth pixel in a row of three, hence kRunsPastWidth.
  const std::vector<Case> cases = {
      {"shorter than the header", [](Block& b) { b.resize(31); }, LogoDefect::kShortBlock},
      {"empty", [](Block& b) { b.clear(); }, LogoDefect::kShortBlock},
      {"magic SPLC", [](Block& b) { b[1] = 'P'; }, LogoDefect::kMagic},
      {"all-ones word with a zero bit", [](Block& b) { b[15] = 0x7F; },
       LogoDefect::kHeaderConstant},
      {"zero word not zero", [](Block& b) { b[20] = 1; }, LogoDefect::kHeaderConstant},
      {"third one missing", [](Block& b) { b[26] = 0; }, LogoDefect::kHeaderConstant},
      {"last header byte set", [](Block& b) { b[31] = 1; }, LogoDefect::kHeaderConstant},
      {"width 0", [](Block& b) { b[4] = 0; }, LogoDefect::kEmptyPicture},
      {"height 0", [](Block& b) { b[6] = 0; }, LogoDefect::kEmptyPicture},
      {"total length not a multiple of 16", [](Block& b) { b[8] = 60; }, LogoDefect::kTotalLength},
      {"total length beyond the block", [](Block& b) { b[8] = 80; }, LogoDefect::kTotalLength},
      {"total length below the header", [](Block& b) { b[8] = 16; }, LogoDefect::kTotalLength},
      {"total length near 2^32", [](Block& b) { PutU32Le(b.data() + 8, 0xFFFFFFF0); },
       LogoDefect::kTotalLength},
      {"stream past the total length", [](Block& b) { b[8] = 48; }, LogoDefect::kStreamPastEnd},
      {"picture far larger than the stream", [](Block& b) { PutU16Le(b.data() + 4, 0xFFFF); },
       LogoDefect::kStreamPastEnd},
      {"run word of length 0", [](Block& b) { b[32] = 0; }, LogoDefect::kZeroRun},
      {"end-of-row word with a stray byte", [](Block& b) { b[43] = 1; }, LogoDefect::kZeroRun},
      {"end-of-row mark byte 2", [](Block& b) { b[49] = 2; }, LogoDefect::kZeroRun},
      {"runs short of the width", [](Block& b) { b[32] = 1; }, LogoDefect::kRowShort},
      {"runs past the width", [](Block& b) { b[36] = 2; }, LogoDefect::kRunsPastWidth},
      {"missing end-of-row word", [](Block& b) { b[40] = 1; }, LogoDefect::kRunsPastWidth},
      {"end-of-image mark on the top row", [](Block& b) { b[41] = 1; },
       LogoDefect::kEarlyEndOfImage},
      {"no end-of-image mark", [](Block& b) { b[49] = 0; }, LogoDefect::kNoEndOfImage},
      {"non-zero fill", [](Block& b) { b[63] = 1; }, LogoDefect::kFillNotZero},
      {"16 bytes of fill too many",
       [](Block& b) {
         // The block and its stated length grow together; raising the length alone would give
         // kTotalLength. The added bytes are zero, so the amount of fill, now 28 bytes instead of
         // 12, is the one thing wrong.
         b.resize(80);
         b[8] = 80;
       },
       LogoDefect::kFillTooLong},
  };
  for (const Case& c : cases) {
    Block block = WorkedExample();
    c.change(block);
    const DecodedLogo decoded = DecodeLogoData(block);
    EXPECT_EQ(decoded.defect, c.defect) << c.name << ": " << decoded.reason;
    EXPECT_FALSE(decoded.reason.empty()) << c.name;
    EXPECT_TRUE(decoded.picture.pixels.empty()) << c.name;
    // The check without a picture must give the same defect and the same words as the full decode,
    // and hand out no row starts for a refused block.
    const LogoCheck check = CheckLogoData(block);
    EXPECT_EQ(check.defect, c.defect) << c.name << ": " << check.reason;
    EXPECT_EQ(check.reason, decoded.reason) << c.name;
    EXPECT_TRUE(check.rowStarts.empty()) << c.name;
  }
}

TEST(LogoDecoder, ReasonsSayWhereTheBlockIsWrong) {
  Block block = WorkedExample();
  block[36] = 2;
  EXPECT_EQ(DecodeLogoData(block).reason,
            "row 0: runs reach past the width 3 (missing end-of-row word)");
  block = WorkedExample();
  // 48 is a multiple of 16 and lies within the block, so the length itself passes. The bottom
  // row's run ends exactly at 48 and its closing word at 52, which is why the reason names row 1.
  block[8] = 48;
  EXPECT_EQ(DecodeLogoData(block).reason, "row 1: the rows run past the total length 48");
}

TEST(LogoDecoder, IgnoresBytesPastTheTotalLength) {
  Block block = WorkedExample();
  // The stated length stays 64, so the 136 added bytes are outside the logo. They are not zero, so
  // treating them as fill would fail.
  block.resize(200, 0xEE);
  EXPECT_EQ(DecodeLogoData(block).picture, WorkedExamplePicture());
}

// picture -> bitmap file -> LogoData -> picture
void ExpectRoundTrip(const Picture& picture, const char* name) {
  const auto file = WriteBmp24(picture);
  // EncodeLogoData gets a pointer without a length and cannot tell where the file ends, so the
  // file has to be accepted first. Small pictures pass only through the second test.
  ASSERT_TRUE(IsSupportedImage(file.data(), file.size()) ||
              CheckImage(file.data(), file.size(), kAnySizeLimits).rule == ImageRule::kAccepted)
      << name;
  const LogoData block = EncodeLogoData(file.data());
  ASSERT_TRUE(block) << name;
  // The whole capacity is passed, not the total length. For the worked example that is 72 bytes
  // against 64, so the decoder must stop at the stated length by itself.
  const DecodedLogo decoded = DecodeLogoData({block.data(), block.capacity()});
  EXPECT_EQ(decoded.defect, LogoDefect::kNone) << name << ": " << decoded.reason;
  EXPECT_TRUE(decoded.picture == picture) << name;
}

TEST(LogoRoundTrip, StructuredPicturesComeBackUnchanged) {
  // Adding y swaps the two colours from row to row. In a row of 1021 pixels, a period of 255 gives
  // four full runs and a single pixel, while a period of 256 makes the encoder split each full
  // stripe into 255 + 1.
  const auto stripes = [](std::uint32_t period) {
    return [period](std::uint32_t x, std::uint32_t y) {
      return (x / period + y) % 2 ? test::kColourA : test::kColourB;
    };
  };
  EXPECT_EQ(WriteBmp24(WorkedExamplePicture()), test::WorkedExampleBmp());
  ExpectRoundTrip(WorkedExamplePicture(), "worked example");
  ExpectRoundTrip(test::DrawPicture(1, 1, test::Uniform(test::kColourA)), "1 x 1");
  ExpectRoundTrip(test::DrawPicture(1, 7, test::AllDifferent), "one column");
  ExpectRoundTrip(test::DrawPicture(255, 3, test::Uniform(test::kColourB)), "rows of 255");
  ExpectRoundTrip(test::DrawPicture(256, 3, test::Uniform(test::kColourB)), "rows of 256");
  ExpectRoundTrip(test::DrawPicture(1021, 5, stripes(255)), "stripes of 255");
  ExpectRoundTrip(test::DrawPicture(1021, 5, stripes(256)), "stripes of 256");
  ExpectRoundTrip(test::DrawPicture(640, 480, test::Uniform(test::kColourA)),
                  "640 x 480 one colour");
  ExpectRoundTrip(test::DrawPicture(1280, 800, test::AllDifferent), "1280 x 800 all different");
  ExpectRoundTrip(
      test::DrawPicture(
          800, 600,
          [](std::uint32_t x, std::uint32_t y) {
            return Bgr{static_cast<std::uint8_t>(x / 4), static_cast<std::uint8_t>(y / 3), 0x80};
          }),
      "800 x 600 gradient");
}

TEST(LogoRoundTrip, RandomPicturesComeBackUnchanged) {
  // The fixed seed repeats the same pictures on each run with one standard library; another
  // library's distributions may draw different ones.
  std::mt19937 random(20240611);
  for (int i = 0; i < 40; ++i) {
    const auto width = std::uniform_int_distribution<std::uint32_t>(1, 700)(random);
    const auto height = std::uniform_int_distribution<std::uint32_t>(1, 12)(random);
    // Few colours and long stretches give runs of every length; many colours give noise.
    const auto colours = std::uniform_int_distribution<std::uint32_t>(1, i % 2 ? 3 : 200)(random);
    const auto stretch = std::uniform_int_distribution<std::uint32_t>(1, 400)(random);
    std::vector<Bgr> palette;
    for (std::uint32_t c = 0; c < colours; ++c) {
      const auto v = static_cast<std::uint32_t>(random());
      palette.push_back({static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                         static_cast<std::uint8_t>(v >> 16)});
    }
    Bgr current = palette[0];
    const Picture picture = test::DrawPicture(width, height, [&](std::uint32_t, std::uint32_t) {
      // A new colour is drawn on average once in stretch pixels, and at each pixel when stretch is
      // 1. DrawPicture goes row by row and current outlives a row, so a stretch may cross a row's
      // end, where the encoder still has to close its run.
      if (random() % stretch == 0) current = palette[random() % palette.size()];
      return current;
    });
    ExpectRoundTrip(picture, ("random " + std::to_string(i)).c_str());
  }
}

}  // namespace
}  // namespace lumetra
