#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "picture/fit_logo.h"
#include "picture/picture_metrics.h"
#include "tests/case_table.h"
#include "tests/picture/test_pictures.h"

namespace lumetra::picture::fit_quality_test {
namespace {

using lumetra::test::TestPicture;

struct QualityCase {
  const char* name;
  TestPicture picture;
  std::uint32_t room;
  // The fit before rows shared their runs, measured the same way: its SSIM and its streak
  // measure.
  double ssimBefore;
  double streakBefore;
  bool better;  // where the old fit was visibly poor: SSIM higher, streaks at most half
};

// The logo as the projector shows it, enlarged to the logo's own size when the smaller size
// was taken, against the picture converted unreduced at that size.
struct Shown {
  Picture logo, picture;
};

Shown AtOneSize(const SourceImage& source, const LogoFit& fit) {
  if (!fit.smaller) return {fit.fit.picture, fit.unreduced};
  const std::optional<Picture> enlarged = ScalePicture(fit.fit.picture, fit.smaller->own);
  const std::optional<Picture> picture = ConvertPicture(source, {.size = fit.smaller->own});
  EXPECT_TRUE(enlarged && picture);
  return {enlarged.value_or(Picture{}), picture.value_or(Picture{})};
}

constexpr std::uint32_t k16 = 16384, k64 = 65536, k256 = 262144;

const QualityCase kQualityCases[] = {
    {"SmallLogo16K", TestPicture::kSmallLogo, k16, 0.889581, 0.7330, true},
    {"SmallLogo64K", TestPicture::kSmallLogo, k64, 0.994213, 0.0251, true},
    {"SmallLogo256K", TestPicture::kSmallLogo, k256, 1.0, 0.0056, false},
    {"TextOnFlat16K", TestPicture::kTextOnFlat, k16, 0.587535, 5.2778, false},
    {"TextOnFlat64K", TestPicture::kTextOnFlat, k64, 0.781471, 1.6499, false},
    {"TextOnFlat256K", TestPicture::kTextOnFlat, k256, 1.0, 0, false},
    {"Gradient16K", TestPicture::kGradient, k16, 0.988815, 1.4599, true},
    {"Gradient64K", TestPicture::kGradient, k64, 0.998292, 0.4259, true},
    {"Gradient256K", TestPicture::kGradient, k256, 0.999548, 0.0863, false},
    {"Photo16K", TestPicture::kPhoto, k16, 0.924361, 0.1033, false},
    {"Photo64K", TestPicture::kPhoto, k64, 0.932168, 0.4410, false},
    {"Photo256K", TestPicture::kPhoto, k256, 0.952088, 1.0515, false},
    {"Screenshot16K", TestPicture::kScreenshot, k16, 0.645788, 3.5928, false},
    {"Screenshot64K", TestPicture::kScreenshot, k64, 0.858109, 3.2165, false},
    {"Screenshot256K", TestPicture::kScreenshot, k256, 1.0, 0, false},
};

// The old fit's SSIM is rounded to six places.
constexpr double kRounding = 0.000001;
// Where the old fit was poor, the new one is closer by more than this.
constexpr double kVisiblyCloser = 0.0005;
// Streaks within a thousandth of a level are the same streaks.
constexpr double kSameStreak = 0.001;

class FitQuality : public testing::Test, public lumetra::test::WithCase<QualityCase> {};

CASE_TEST(Pictures, FitQuality, FitsAndIsAtLeastAsCloseWithFewerStreaks, kQualityCases) {
  const QualityCase& c = GetParam();
  const SourceImage source = lumetra::test::MakeTestPicture(c.picture);
  const LogoFit fit = FitLogo(source, {}, c.room);
  ASSERT_EQ(fit.outOfMemory, FitStep::kNone);
  ASSERT_TRUE(fit.fit.fits);
  EXPECT_LE(fit.fit.encodedSize, c.room);
  EXPECT_EQ(EncodedLength(fit.fit.picture), fit.fit.encodedSize);
  const Shown shown = AtOneSize(source, fit);
  const double ssim = Ssim(shown.logo, shown.picture);
  const double streak = lumetra::test::StreakMeasure(shown.picture, shown.logo);
  EXPECT_GE(ssim, c.ssimBefore - kRounding);
  EXPECT_LE(streak, c.streakBefore + kSameStreak);
  if (c.better) {
    EXPECT_GT(ssim, c.ssimBefore + kVisiblyCloser);
    EXPECT_LE(streak, c.streakBefore / 2);
  }
}

TEST(Ssim, IsOneForTheSamePictureAndFallsWithStructureLost) {
  const SourceImage source = lumetra::test::MakeTestPicture(TestPicture::kScreenshot);
  const std::optional<Picture> picture = ConvertPicture(source, {});
  ASSERT_TRUE(picture);
  EXPECT_DOUBLE_EQ(Ssim(*picture, *picture), 1.0);
  Picture lighter = *picture, flat = *picture;
  for (Bgr& p : lighter.pixels)
    p.green = static_cast<std::uint8_t>(p.green < 255 ? p.green + 1 : p.green);
  for (std::uint32_t y = 0; y < flat.height; ++y) {
    Bgr* row = &flat.pixels[std::size_t{y} * flat.width];
    std::fill(row, row + flat.width, row[flat.width / 2]);
  }
  // A level of green is invisible; rows of one colour lose all the text.
  EXPECT_GT(Ssim(lighter, *picture), 0.99);
  EXPECT_LT(Ssim(flat, *picture), 0.7);
}

}  // namespace
}  // namespace lumetra::picture::fit_quality_test
