#include "picture/logo_geometry.h"

#include <gtest/gtest.h>

namespace lumetra::picture {
namespace {

TEST(LogoGeometry, DefaultSizeIsTheLeastScalingIntoTheRange) {
  struct Case {
    Size picture, logo;
  } cases[] = {
      {{640, 480}, {640, 480}},    {{1280, 800}, {1280, 800}},   // already accepted
      {{1000, 700}, {1000, 700}},  {{4000, 3000}, {1067, 800}},  // 4:3 down to the height
      {{1281, 800}, {1280, 799}},  {{320, 240}, {640, 480}},     // 4:3 up to the minimum
      {{100, 100}, {640, 640}},                                  // square stays square
      {{4000, 1000}, {1280, 480}}, {{100, 10}, {1280, 480}},     // wider than the range can be
      {{300, 1000}, {640, 800}},   {{10, 100}, {640, 800}},      // taller than it can be
      {{2000, 300}, {1280, 480}},
  };
  for (const Case& c : cases) {
    const Size logo = DefaultLogoSize(c.picture, Fit::kContain);
    EXPECT_EQ(logo, c.logo) << c.picture.width << 'x' << c.picture.height << " gave " << logo.width
                            << 'x' << logo.height;
    EXPECT_TRUE(IsLogoSize(logo));
  }
}

// A picture short of the range in a dimension and over it in none keeps its size, centred;
// one over it anywhere is scaled down as contain scales it.
TEST(LogoGeometry, SmallPicturesAreCentredAtTheirOwnSize) {
  struct Case {
    Size picture;
    Fit fit;
    Size logo;
    std::uint32_t x, y;
    Size shown;
  } cases[] = {
      {{300, 100}, Fit::kCenter, {640, 480}, 170, 190, {300, 100}},
      {{639, 480}, Fit::kCenter, {640, 480}, 0, 0, {639, 480}},       // the odd column right
      {{300, 700}, Fit::kCenter, {640, 700}, 170, 0, {300, 700}},     // only too narrow
      {{2000, 100}, Fit::kContain, {1280, 480}, 0, 208, {1280, 64}},  // too wide as well
      {{640, 480}, Fit::kContain, {640, 480}, 0, 0, {640, 480}},      // accepted as it is
      {{1600, 1200}, Fit::kContain, {1067, 800}, 0, 0, {1067, 800}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.picture.width << 'x' << c.picture.height);
    EXPECT_EQ(DefaultFit(c.picture), c.fit);
    EXPECT_EQ(DefaultLogoSize(c.picture, c.fit), c.logo);
    const Placement p = PlacePicture(c.picture, c.logo, c.fit);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
    EXPECT_EQ(p.size, c.shown);
  }
  // Asked to centre a picture larger than the logo, it is scaled down into it, never cropped.
  const Placement larger = PlacePicture({1600, 1200}, {640, 480}, Fit::kCenter);
  EXPECT_EQ(larger.size, (Size{640, 480}));
  EXPECT_DOUBLE_EQ(PictureScale(larger, {1600, 1200}), 0.4);
}

TEST(LogoGeometry, ContainCentresThePictureBetweenBars) {
  struct Case {
    Size picture, logo;
    std::uint32_t x, y;
    Size shown;
  } cases[] = {
      {{200, 100}, {640, 480}, 0, 80, {640, 320}},   // bars above and below
      {{100, 200}, {640, 480}, 200, 0, {240, 480}},  // bars left and right
      {{400, 300}, {800, 600}, 0, 0, {800, 600}},    // same aspect: no bars
      {{203, 100}, {640, 480}, 0, 82, {640, 315}},   // odd remainder: the extra row below
  };
  for (const Case& c : cases) {
    const Placement p = PlacePicture(c.picture, c.logo, Fit::kContain);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
    EXPECT_EQ(p.size, c.shown);
    EXPECT_EQ(p.left, 0);
    EXPECT_EQ(p.top, 0);
    EXPECT_EQ(p.right, 1);
    EXPECT_EQ(p.bottom, 1);
  }
}

TEST(LogoGeometry, CoverFillsTheLogoAndCropsEvenly) {
  const Placement wide = PlacePicture({200, 100}, {640, 480}, Fit::kCover);
  EXPECT_EQ(wide.x, 0u);
  EXPECT_EQ(wide.y, 0u);
  EXPECT_EQ(wide.size, (Size{640, 480}));
  // Scaled to 960 x 480, of which the middle 640 columns show.
  EXPECT_DOUBLE_EQ(wide.left, 1.0 / 6);
  EXPECT_DOUBLE_EQ(wide.right, 5.0 / 6);
  EXPECT_DOUBLE_EQ(wide.top, 0);
  EXPECT_DOUBLE_EQ(wide.bottom, 1);
  const Placement tall = PlacePicture({100, 400}, {640, 480}, Fit::kCover);
  EXPECT_DOUBLE_EQ(tall.left, 0);
  EXPECT_DOUBLE_EQ(tall.top, (1 - 480.0 / 2560) / 2);
  EXPECT_DOUBLE_EQ(tall.bottom, 1 - (1 - 480.0 / 2560) / 2);
}

}  // namespace
}  // namespace lumetra::picture
