/*
 * Builds bitmap files in memory, spoils some of them in a chosen header field or by shortening
 * them, and checks which rule CheckImage names. The table also holds IsSupportedImage to the same
 * verdict. The remaining tests cover empty input, the wording of refusals and the looser
 * kAnySizeLimits.
 */
#include "logo/image_acceptance.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/logo/bmp_fixture.h"

namespace lumetra {
namespace {

using test::MakeBmp;
using File = std::vector<std::uint8_t>;

File Plain(std::uint32_t width, std::uint32_t height) {
  return MakeBmp(width, height, test::AllDifferent);
}

// The file comes by value, so the caller's copy keeps its bytes. Nothing checks the offset here:
// offset + 4 must not exceed the file's size. The tests write the pixel offset at 10, the width at
// 18, the height at 22 and the compression at 30.
File With32(File file, std::size_t offset, std::uint32_t value) {
  PutU32Le(file.data() + offset, value);
  return file;
}

File With16(File file, std::size_t offset, std::uint16_t value) {
  PutU16Le(file.data() + offset, value);
  return file;
}

File Cut(File file, std::size_t length) {
  file.resize(length);
  return file;
}

// 641 pixels a row take 1923 bytes and one fill byte; the top row is stored last.
constexpr std::size_t kEndOf641x480Pixels = 54 + 479 * 1924 + 1923;

TEST(ImageAcceptance, AppliesTheRuleInOrder) {
  struct Case {
    const char* name;
    std::function<File()> file;
    ImageRule rule;
  };
  // 66176 is 65536 + 640 and 66016 is 65536 + 480, so a check of the low 16 bits alone would
  // accept both. With pixel offset 0xFFFFFFF0, the 921600 bytes of rows would end at 921584 in
  // wrapping 32-bit arithmetic, inside the 921654-byte file, and the refusal would be lost.
  const std::vector<Case> cases = {
      {"640 x 480", [] { return Plain(640, 480); }, ImageRule::kAccepted},
      {"1280 x 800", [] { return Plain(1280, 800); }, ImageRule::kAccepted},
      {"width 639", [] { return Plain(639, 480); }, ImageRule::kWidth},
      {"width 1281", [] { return Plain(1281, 480); }, ImageRule::kWidth},
      {"height 479", [] { return Plain(640, 479); }, ImageRule::kHeight},
      {"height 801", [] { return Plain(640, 801); }, ImageRule::kHeight},
      {"width 66176, low half 640", [] { return With32(Plain(640, 480), 18, 66176); },
       ImageRule::kWidth},
      {"height 66016, low half 480", [] { return With32(Plain(640, 480), 22, 66016); },
       ImageRule::kHeight},
      {"width -640", [] { return With32(Plain(640, 480), 18, static_cast<std::uint32_t>(-640)); },
       ImageRule::kWidth},
      {"top-down 800 x -600",
       [] { return With32(Plain(800, 600), 22, static_cast<std::uint32_t>(-600)); },
       ImageRule::kHeight},
      {"8 bits per pixel", [] { return With16(Plain(800, 600), 28, 8); }, ImageRule::kBitCount},
      {"32 bits per pixel", [] { return With16(Plain(800, 600), 28, 32); }, ImageRule::kBitCount},
      {"bit fields compression", [] { return With32(Plain(800, 600), 30, 3); },
       ImageRule::kCompression},
      {"signature MB", [] { return With16(Plain(640, 480), 0, 0x424D); }, ImageRule::kSignature},
      {"PNG signature", [] { return With16(Plain(640, 480), 0, 0x5089); }, ImageRule::kSignature},
      {"empty", [] { return File{}; }, ImageRule::kTooShort},
      {"33 bytes", [] { return Cut(Plain(640, 480), 33); }, ImageRule::kTooShort},
      {"34 bytes of headers only", [] { return Cut(Plain(640, 480), 34); },
       ImageRule::kPixelsPastEnd},
      {"lacks only the last fill byte", [] { return Cut(Plain(641, 480), kEndOf641x480Pixels); },
       ImageRule::kAccepted},
      {"one byte short of the last pixel",
       [] { return Cut(Plain(641, 480), kEndOf641x480Pixels - 1); }, ImageRule::kPixelsPastEnd},
      {"124-byte information header",
       [] { return MakeBmp(800, 600, test::AllDifferent, {.infoHeaderSize = 124}); },
       ImageRule::kAccepted},
      {"pixel offset 0xFFFFFFF0", [] { return With32(Plain(640, 480), 10, 0xFFFFFFF0); },
       ImageRule::kPixelsPastEnd},
      {"pixel offset 0xFFFFFFFF", [] { return With32(Plain(640, 480), 10, 0xFFFFFFFF); },
       ImageRule::kPixelsPastEnd},
      // The width is judged before the bit count, whatever else is wrong.
      {"width 639 and 32 bits", [] { return With16(Plain(639, 480), 28, 32); }, ImageRule::kWidth},
  };
  for (const Case& c : cases) {
    const File file = c.file();
    const ImageVerdict verdict = CheckImage(file.data(), file.size());
    EXPECT_EQ(verdict.rule, c.rule) << c.name << ": " << verdict.reason;
    EXPECT_EQ(verdict.reason.empty(), c.rule == ImageRule::kAccepted) << c.name;
    EXPECT_EQ(IsSupportedImage(file.data(), file.size()), c.rule == ImageRule::kAccepted) << c.name;
  }
}

// The length has to be judged before the first header byte is read, since there is nothing behind
// the pointer.
TEST(ImageAcceptance, NoBytesAtAllAreRefusedWithoutReading) {
  EXPECT_FALSE(IsSupportedImage(nullptr, 0));
}

TEST(ImageAcceptance, ReasonsNameTheOffendingValue) {
  const File narrow = Plain(639, 480);
  EXPECT_EQ(CheckImage(narrow.data(), narrow.size()).reason, "width 639 is outside 640..1280");
  // The height field now holds 0xFFFFFDA8, which the reason must show as the signed -600 and not
  // as 4294966696.
  const File topDown = With32(Plain(800, 600), 22, static_cast<std::uint32_t>(-600));
  EXPECT_EQ(CheckImage(topDown.data(), topDown.size()).reason, "height -600 is outside 480..800");
  // The whole file has 54 + 480 * 1924 = 923574 bytes, the last of them fill. The pixels end at
  // 923573, so a cut to 923572 takes one byte of a pixel.
  const File shortFile = Cut(Plain(641, 480), kEndOf641x480Pixels - 1);
  EXPECT_EQ(CheckImage(shortFile.data(), shortFile.size()).reason,
            "pixel rows end at byte 923573, past the 923572 bytes of the file");
}

TEST(ImageAcceptance, AnySizeLimitsAdmitSmallPicturesButKeepTheOtherTests) {
  const File example = test::WorkedExampleBmp();
  EXPECT_EQ(CheckImage(example.data(), example.size()).rule, ImageRule::kWidth);
  EXPECT_EQ(CheckImage(example.data(), example.size(), kAnySizeLimits).rule, ImageRule::kAccepted);
  // The example has 78 bytes and ends in 3 fill bytes. Removing 4 leaves 74, one short of the last
  // pixel's end at 75.
  const File cut = Cut(example, example.size() - 4);
  EXPECT_EQ(CheckImage(cut.data(), cut.size(), kAnySizeLimits).rule, ImageRule::kPixelsPastEnd);
  // 65536 is the first width too large for the two-byte width field of a logo block, so even these
  // limits refuse it.
  const File wide = With32(example, 18, 0x10000);
  EXPECT_EQ(CheckImage(wide.data(), wide.size(), kAnySizeLimits).rule, ImageRule::kWidth);
}

}  // namespace
}  // namespace lumetra
