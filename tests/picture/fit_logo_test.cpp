#include "picture/fit_logo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "picture/logo_bitmap.h"
#include "picture/picture_metrics.h"
#include "logo/image_acceptance.h"
#include "logo/logo_data.h"
#include "tests/case_table.h"
#include "tests/picture/picture_files.h"
#include "tests/picture/test_pictures.h"

namespace lumetra::picture::fit_logo_test {
namespace {

enum class Content : std::uint8_t { kFlat, kNoise, kDisc };

// An 800 x 600 picture: flat bands; noise along the rows, which needs a word for nearly every
// pixel; or a disc whose edge is blended over one pixel.
SourceImage Source(Content content) {
  std::minstd_rand random(7);
  DecodedSource decoded =
      DecodeSourceImage(lumetra::test::MakeRgbaPng(800, 600, [&](std::uint32_t x, std::uint32_t y) {
        if (content == Content::kDisc) {
          const double dx = x - 400.0, dy = y - 300.0;
          const double edge = std::clamp(std::sqrt(dx * dx + dy * dy) - 200.0, 0.0, 1.0);
          return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(220 - 200 * edge), 60,
                                             static_cast<std::uint8_t>(40 + 200 * edge), 255};
        }
        const auto v =
            static_cast<std::uint8_t>(content == Content::kFlat ? x / 200 * 60 : random());
        return std::array<std::uint8_t, 4>{v, static_cast<std::uint8_t>(255 - v), 40, 255};
      }));
  EXPECT_TRUE(decoded.image) << decoded.reason;
  return std::move(decoded.image);
}

struct FitCase {
  const char* name;
  Content content;
  std::uint32_t room;
  std::optional<Size> size;  // asked for
  bool fits;
  Size taken;
  bool smallerTaken;
};

// One colour a row needs 5 words a row at 800 x 600 (12,032 bytes of logo data) and 4 at
// 640 x 480 (7,712 bytes).
const FitCase kFitCases[] = {
    {"FlatPictureKeptAtItsOwnSize", Content::kFlat, 65536, std::nullopt, true, {800, 600}, false},
    {"OnlyTheSmallerSizeFits", Content::kNoise, 10000, std::nullopt, true, {640, 480}, true},
    {"AskedSizeIsNeverGivenUp", Content::kNoise, 10000, Size{800, 600}, false, {800, 600}, false},
    {"NeitherSizeFits", Content::kNoise, 7000, std::nullopt, false, {800, 600}, false},
};

class FitLogoCases : public testing::Test, public lumetra::test::WithCase<FitCase> {};

CASE_TEST(Sizes, FitLogoCases, TakesTheSizeThatFits, kFitCases) {
  const FitCase& c = GetParam();
  const SourceImage source = Source(c.content);
  const LogoFit logo = FitLogo(source, {.size = c.size}, c.room);
  ASSERT_EQ(logo.outOfMemory, FitStep::kNone);
  EXPECT_EQ(logo.room, c.room);
  EXPECT_EQ(logo.fit.fits, c.fits);
  EXPECT_EQ((Size{logo.unreduced.width, logo.unreduced.height}), c.taken);
  EXPECT_EQ((Size{logo.fit.picture.width, logo.fit.picture.height}), c.taken);
  ASSERT_EQ(logo.smaller.has_value(), c.smallerTaken);
  if (c.fits) {
    EXPECT_LE(logo.fit.encodedSize, c.room);
  }
  if (logo.smaller) {
    EXPECT_EQ(logo.smaller->own, (Size{800, 600}));
    EXPECT_FALSE(logo.smaller->ownFits);
  }
}

TEST(FitLogo, KeepsThePictureAsItIsWhenItFits) {
  const LogoFit logo = FitLogo(Source(Content::kFlat), {}, 65536);
  EXPECT_FALSE(logo.fit.reduced);
  EXPECT_EQ(logo.fit.picture, logo.unreduced);
  EXPECT_FALSE(logo.Psnr().has_value());
}

struct DetailCase {
  const char* name;
  Content content;
  std::uint32_t room;
  bool smallerWins;
};

// Both sizes fit, reduced. Noise along the rows loses more by scaling than by merging; a
// disc's blended edge costs the larger size words that the smaller one spends on rows.
const DetailCase kDetailCases[] = {
    {"NoiseKeepsItsOwnSize", Content::kNoise, 16384, false},
    {"DiscIsCloserSmaller", Content::kDisc, 12496, true},
    {"DiscWithMoreRoomKeepsItsOwnSize", Content::kDisc, 16384, false},
};

class FitLogoDetail : public testing::Test, public lumetra::test::WithCase<DetailCase> {};

// The one taken is the one closer by SSIM to the unreduced logo at the logo's own size, the
// smaller scaled from the unreduced logo and each fitted as an independent fit gives it.
CASE_TEST(Detail, FitLogoDetail, TakesTheSizeThatShowsThePictureMoreClosely, kDetailCases) {
  const DetailCase& c = GetParam();
  const SourceImage source = Source(c.content);
  const LogoFit logo = FitLogo(source, {}, c.room);
  const std::optional<Picture> own = ConvertPicture(source, {});
  const std::optional<FitResult> ownFit = FitToRoom(*own, c.room);
  const std::optional<Picture> small = ScalePicture(*own, {640, 480});
  const std::optional<FitResult> smallFit = FitToRoom(*small, c.room);
  ASSERT_TRUE(ownFit && ownFit->fits && ownFit->reduced && smallFit && smallFit->fits);
  const std::optional<Picture> enlarged = ScalePicture(smallFit->picture, {800, 600});
  ASSERT_EQ(Ssim(*enlarged, *own) > Ssim(ownFit->picture, *own), c.smallerWins);
  ASSERT_EQ(logo.smaller.has_value(), c.smallerWins);
  // Its rows may then be fitted as single rows, at the same size.
  const Picture& taken = c.smallerWins ? *small : *own;
  EXPECT_EQ(logo.unreduced, taken);
  const std::optional<FitResult> single = FitToRoom(taken, c.room, 0, RowSharing::kSingleRows);
  ASSERT_TRUE(single);
  EXPECT_TRUE(logo.fit.picture == (c.smallerWins ? smallFit->picture : ownFit->picture) ||
              logo.fit.picture == single->picture);
  if (logo.smaller) {
    EXPECT_TRUE(logo.smaller->ownFits);
    EXPECT_GT(logo.smaller->taken.ssim, logo.smaller->ownSize.ssim);
  }
}

// Where the own size does not fit even with one colour a row, the sizes from the smallest up
// are tried while they fit and come closer: the one taken is closer than the size below it
// and at least as close as the size above, each fitted on its own and compared at the logo's
// size. The screenshot and the photo climb; the text on a flat ground is closest at the
// smallest size already (704 x 528 shows it less closely, SSIM 0.574 against 0.596).
struct WalkCase {
  const char* name;
  lumetra::test::TestPicture picture;
  bool climbs;  // a size above the smallest is taken
};

const WalkCase kWalkCases[] = {
    {"ScreenshotClimbs", lumetra::test::TestPicture::kScreenshot, true},
    {"PhotoClimbs", lumetra::test::TestPicture::kPhoto, true},
    {"TextStaysSmallest", lumetra::test::TestPicture::kTextOnFlat, false},
};

class FitLogoWalk : public testing::Test, public lumetra::test::WithCase<WalkCase> {};

CASE_TEST(Walk, FitLogoWalk, TakesTheClosestSizeFromTheSmallestUp, kWalkCases) {
  const WalkCase& c = GetParam();
  constexpr std::uint32_t kRoom = 16384;
  const SourceImage source = lumetra::test::MakeTestPicture(c.picture);
  const std::optional<Picture> own = ConvertPicture(source, {});
  ASSERT_TRUE(own);
  const Size ownSize{own->width, own->height};
  ASSERT_FALSE(FitToRoom(*own, kRoom)->fits);
  const LogoFit logo = FitLogo(source, {}, kRoom);
  ASSERT_TRUE(logo.smaller && logo.fit.fits);
  EXPECT_FALSE(logo.smaller->ownFits);
  const Size taken{logo.unreduced.width, logo.unreduced.height};
  // SSIM at the own size, nothing for a size that does not fit.
  auto closeness = [&](Size size) -> std::optional<double> {
    const std::optional<FitResult> fit = FitToRoom(*ScalePicture(*own, size), kRoom);
    if (!fit->fits) return std::nullopt;
    return Ssim(*ScalePicture(fit->picture, ownSize), *own);
  };
  const std::vector<Size> sizes = SmallerLogoSizes(ownSize);
  const auto at = std::find(sizes.begin(), sizes.end(), taken);
  ASSERT_NE(at, sizes.end());
  EXPECT_EQ(at != sizes.begin(), c.climbs);
  const std::optional<double> ssim = closeness(taken);
  ASSERT_TRUE(ssim);
  EXPECT_DOUBLE_EQ(logo.smaller->taken.ssim, *ssim);
  if (at != sizes.begin()) {
    EXPECT_GT(*ssim, closeness(*(at - 1)).value());
  }
  if (at + 1 != sizes.end()) {
    EXPECT_LE(closeness(*(at + 1)).value_or(0), *ssim);
  }
}

// The glow's rows are alike. Into 16 KiB runs shared by a band keep it free of streaks and
// closer; into 256 KiB there is detail to spare, and runs of single rows follow its round
// contours more closely. Either way the one taken is the closer at the size taken.
struct SharingCase {
  const char* name;
  std::uint32_t room;
  bool single;  // runs of single rows taken
};

const SharingCase kSharingCases[] = {
    {"TightRoomShares", 16384, false},
    {"RoomyRoomTakesSingleRows", 262144, true},
};

class FitLogoSharing : public testing::Test, public lumetra::test::WithCase<SharingCase> {};

CASE_TEST(Sharing, FitLogoSharing, TakesTheCloserOfSharedAndSingleRows, kSharingCases) {
  const SharingCase& c = GetParam();
  const LogoFit logo =
      FitLogo(lumetra::test::MakeTestPicture(lumetra::test::TestPicture::kGradient), {}, c.room);
  ASSERT_TRUE(logo.fit.fits && logo.fit.reduced);
  EXPECT_EQ(logo.fit.sharedRows, !c.single);
  const std::optional<FitResult> shared = FitToRoom(logo.unreduced, c.room);
  const std::optional<FitResult> single =
      FitToRoom(logo.unreduced, c.room, 0, RowSharing::kSingleRows);
  ASSERT_TRUE(shared && single && shared->sharedRows);
  const double sharedSsim = Ssim(shared->picture, logo.unreduced);
  const double singleSsim = Ssim(single->picture, logo.unreduced);
  EXPECT_EQ(singleSsim > sharedSsim, c.single);
  EXPECT_EQ(logo.fit.picture, c.single ? single->picture : shared->picture);
  EXPECT_DOUBLE_EQ(logo.closeness.ssim, std::max(sharedSsim, singleSsim));
}

// What the dialog holds: a bitmap the loader accepts whose logo data fits the room it was
// fitted to, or the picture converted to size only when no room is known.
TEST(MakeLogoBitmap, IsAnAcceptedBitmapThatFitsItsRoom) {
  const SourceImage source = Source(Content::kNoise);
  const LogoBitmap fitted = MakeLogoBitmap(source, 10000);
  ASSERT_FALSE(fitted.outOfMemory);
  ASSERT_TRUE(IsSupportedImage(fitted.bmp.data(), fitted.bmp.size()));
  EXPECT_LE(EncodeLogoData(fitted.bmp.data()).TotalLength(), 10000u);
  EXPECT_EQ((Size{fitted.width, fitted.height}), (Size{640, 480}));
  EXPECT_EQ(fitted.room, 10000u);
  EXPECT_TRUE(fitted.psnr.has_value());

  const LogoBitmap converted = MakeLogoBitmap(source, std::nullopt);
  ASSERT_TRUE(IsSupportedImage(converted.bmp.data(), converted.bmp.size()));
  EXPECT_EQ((Size{converted.width, converted.height}), (Size{800, 600}));
  EXPECT_FALSE(converted.room.has_value());
  EXPECT_FALSE(converted.psnr.has_value());
}

}  // namespace
}  // namespace lumetra::picture::fit_logo_test
