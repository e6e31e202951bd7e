#include "picture/convert_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "picture/picture_memory.h"
#include "picture/source_image.h"
#include "tests/case_table.h"
#include "tests/picture/picture_files.h"
#include "tests/picture/test_pictures.h"

namespace lumetra::picture {
namespace {

using Rgba = std::array<std::uint8_t, 4>;

constexpr Bgr kRed{0, 0, 255};
constexpr Bgr kGreen{0, 255, 0};
constexpr Bgr kBlue{255, 0, 0};
constexpr Bgr kBackground{0x33, 0x22, 0x11};

Rgba Opaque(Bgr c) {
  return {c.red, c.green, c.blue, 255};
}

Picture Convert(std::uint32_t width, std::uint32_t height,
                const std::function<Rgba(std::uint32_t, std::uint32_t)>& pixel,
                const ConvertOptions& options) {
  const DecodedSource source = DecodeSourceImage(lumetra::test::MakeRgbaPng(width, height, pixel));
  EXPECT_TRUE(source.image) << source.reason;
  std::optional<Picture> picture = ConvertPicture(source.image, options);
  EXPECT_TRUE(picture.has_value());
  return picture.value_or(Picture{});
}

bool Near(Bgr a, Bgr b, int tolerance) {
  return std::abs(a.blue - b.blue) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
         std::abs(a.red - b.red) <= tolerance;
}

TEST(ConvertPicture, ContainPutsBarsExactlyWhereTheAspectsDiffer) {
  struct Case {
    std::uint32_t width, height;
    // Inside the picture for logo pixel (x, y) of 640 x 480.
    std::function<bool(std::uint32_t, std::uint32_t)> inside;
  } cases[] = {
      {200, 100, [](std::uint32_t, std::uint32_t y) { return y >= 80 && y < 400; }},
      {100, 200, [](std::uint32_t x, std::uint32_t) { return x >= 200 && x < 440; }},
  };
  for (const Case& c : cases) {
    const Picture logo =
        Convert(c.width, c.height, [](std::uint32_t, std::uint32_t) { return Opaque(kRed); },
                {Size{640, 480}, Fit::kContain, kBackground});
    ASSERT_EQ(logo.width, 640u);
    ASSERT_EQ(logo.height, 480u);
    for (std::uint32_t y = 0; y < logo.height; ++y) {
      for (std::uint32_t x = 0; x < logo.width; ++x) {
        const Bgr expected = c.inside(x, y) ? kRed : kBackground;
        ASSERT_TRUE(Near(logo.At(x, y), expected, 1))
            << c.width << 'x' << c.height << " at " << x << ',' << y;
      }
    }
  }
}

TEST(ConvertPicture, CoverCropsTheLongSideEvenly) {
  // 200 x 100: blue up to column 50, red up to 150, green after. Scaled by 4.8 and cropped to
  // source columns 33.3 .. 166.7, blue shows in 80 columns at the left and green at the right.
  const Picture logo = Convert(200, 100,
                               [](std::uint32_t x, std::uint32_t) {
                                 return Opaque(x < 50 ? kBlue : x < 150 ? kRed : kGreen);
                               },
                               {Size{640, 480}, Fit::kCover, kBackground});
  // Columns more than the filter's reach (two source columns) from a colour's edge.
  for (std::uint32_t y : {0u, 240u, 479u}) {
    for (std::uint32_t x : {0u, 60u}) EXPECT_TRUE(Near(logo.At(x, y), kBlue, 1)) << x;
    for (std::uint32_t x : {100u, 320u, 540u}) EXPECT_TRUE(Near(logo.At(x, y), kRed, 1)) << x;
    for (std::uint32_t x : {580u, 639u}) EXPECT_TRUE(Near(logo.At(x, y), kGreen, 1)) << x;
  }
  // The edges lie where the crop puts them: between blue and red at column 80.
  EXPECT_FALSE(Near(logo.At(79, 240), kRed, 40));
  EXPECT_FALSE(Near(logo.At(80, 240), kBlue, 40));
}

TEST(ConvertPicture, TransparencyIsComposedOverTheBackgroundInLinearLight) {
  // Columns: transparent, opaque, white at half coverage over black. Same size: no scaling.
  const Picture logo = Convert(640, 480,
                               [](std::uint32_t x, std::uint32_t) -> Rgba {
                                 if (x < 200) return {10, 20, 30, 0};
                                 if (x < 400) return {10, 20, 30, 255};
                                 return {255, 255, 255, 128};
                               },
                               {std::nullopt, Fit::kContain, Bgr{}});
  EXPECT_EQ(logo.At(0, 0), Bgr{});
  EXPECT_EQ(logo.At(300, 0), (Bgr{30, 20, 10}));
  // Half the light of white is sRGB 188, not the 128 of mixing the stored values.
  EXPECT_EQ(logo.At(500, 0), (Bgr{188, 188, 188}));
}

// The background of transparent parts is chosen to set off the opaque edge: white behind a
// dark one, black behind a light one; an opaque picture keeps black bars; a given colour
// always wins.
TEST(ConvertPicture, TransparencyGoesOnTheBackgroundThatSetsOffTheEdge) {
  const Bgr white{255, 255, 255}, black{};
  struct Case {
    const char* what;
    Rgba inside;  // a disc of it on transparent ground, or everywhere when opaque
    bool opaque;
    std::optional<Bgr> given;
    Bgr background;
    bool transparent, chosen;
  } cases[] = {
      {"dark logo", {20, 40, 120, 255}, false, std::nullopt, white, true, true},
      {"light logo", {250, 240, 200, 255}, false, std::nullopt, black, true, true},
      {"given colour", {20, 40, 120, 255}, false, kBackground, kBackground, true, false},
      {"opaque picture", {20, 40, 120, 255}, true, std::nullopt, black, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const lumetra::test::Bytes png =
        lumetra::test::MakeRgbaPng(300, 100, [&](std::uint32_t x, std::uint32_t y) {
          const bool in = (x - 150.0) * (x - 150.0) + (y - 50.0) * (y - 50.0) < 40 * 40;
          return c.opaque || in ? c.inside : Rgba{0, 0, 0, 0};
        });
    const DecodedSource source = DecodeSourceImage(png);
    ASSERT_TRUE(source.image) << source.reason;
    const Conversion conversion = Resolve(source.image, {.background = c.given});
    EXPECT_EQ(conversion.background, c.background);
    EXPECT_EQ(conversion.transparent, c.transparent);
    EXPECT_EQ(conversion.chosenBackground, c.chosen);
    const std::optional<Picture> logo = Render(source.image, conversion);
    ASSERT_TRUE(logo);
    // The corner of the picture (at 170, 190 of the logo) and the logo's own corner.
    EXPECT_EQ(logo->At(0, 0), c.background);
    EXPECT_EQ(logo->At(170, 190), c.opaque ? (Bgr{120, 40, 20}) : c.background);
  }
}

// One pixel short of opaque anywhere makes the picture transparent: the check reads the
// pixels in blocks of 1024, so the cases sit at a word's two halves, a block's last pixel and
// the pixels past the last whole block.
struct AlphaCase {
  const char* name;
  std::uint32_t width, height;
  std::optional<std::uint32_t> faint;  // the pixel of alpha 254, none when opaque
};
class OneFaintPixel : public testing::Test, public lumetra::test::WithCase<AlphaCase> {};
const AlphaCase kAlphaCases[] = {
    {"Opaque", 1030, 2, std::nullopt},   {"OpaqueSmall", 3, 3, std::nullopt},
    {"FirstPixel", 1030, 2, 0},          {"SecondOfAWord", 1030, 2, 1},
    {"LastOfABlock", 1030, 2, 1023},     {"SecondBlock", 1030, 2, 1500},
    {"PastTheLastBlock", 1030, 2, 2048}, {"LastPixel", 1030, 2, 2059},
    {"NoWholeBlock", 3, 3, 8},
};
CASE_TEST(Alpha, OneFaintPixel, MakesThePictureTransparent, kAlphaCases) {
  const AlphaCase& c = GetParam();
  const std::size_t pixels = std::size_t{c.width} * c.height;
  PictureMemory rgba = AllocatePicture(pixels * 4);
  ASSERT_TRUE(rgba);
  std::fill_n(rgba.get(), pixels * 4, std::uint8_t{255});
  if (c.faint) rgba.get()[std::size_t{*c.faint} * 4 + 3] = 254;
  const SourceImage source(std::move(rgba), c.width, c.height);
  EXPECT_EQ(Resolve(source, {}).transparent, c.faint.has_value());
}

TEST(ConvertPicture, ScalesInLinearLight) {
  // Black and white columns halved: each logo pixel carries half the light, sRGB about 188.
  const Picture logo = Convert(1280, 960,
                               [](std::uint32_t x, std::uint32_t) {
                                 return Opaque(x % 2 ? Bgr{255, 255, 255} : Bgr{});
                               },
                               {Size{640, 480}, Fit::kContain, Bgr{}});
  EXPECT_TRUE(Near(logo.At(320, 240), Bgr{188, 188, 188}, 3)) << int{logo.At(320, 240).red};
}

// Pictures four and more times the logo's size are first averaged by blocks, which must mix
// light as the filter does and weigh colour by coverage: a transparent pixel's colour never
// shows.
TEST(ConvertPicture, LargePicturesShrinkInLinearLightWeightedByCoverage) {
  struct Case {
    std::uint32_t factor;
    Rgba odd;  // every other column; the others opaque white
  } cases[] = {
      {4, Rgba{0, 0, 0, 255}},  // half the light: sRGB about 188
      {4, Rgba{255, 0, 0, 0}},  // white at half coverage over black: 188 too, and no red
      {5, Rgba{255, 0, 0, 0}},  // blocks of two, the filter left two and a half to go
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "factor " << c.factor << " alpha " << int{c.odd[3]});
    // Painted straight into memory: a PNG of this size takes long to make and read.
    const SourceImage source = lumetra::test::PaintSource(
        640 * c.factor, 480 * c.factor, [&](std::uint32_t x, std::uint32_t) {
          const Rgba p = x % 2 ? c.odd : Opaque(Bgr{255, 255, 255});
          return lumetra::test::Rgba{static_cast<double>(p[0]), static_cast<double>(p[1]),
                                     static_cast<double>(p[2]), static_cast<double>(p[3])};
        });
    const std::optional<Picture> converted =
        ConvertPicture(source, {Size{640, 480}, Fit::kContain, Bgr{}});
    ASSERT_TRUE(converted);
    const Picture& logo = *converted;
    EXPECT_TRUE(Near(logo.At(320, 240), Bgr{188, 188, 188}, 3)) << int{logo.At(320, 240).red};
    EXPECT_TRUE(Near(logo.At(639, 479), Bgr{188, 188, 188}, 3)) << int{logo.At(639, 479).red};
  }
}

// A picture thousands of times longer than it is wide, shown as a strip one pixel across:
// each axis is shrunk by its own block, and the strip still shows the whole picture in its
// place, each half in its colour, the rows across it mixed in linear light.
struct StripCase {
  const char* name;
  std::uint32_t width, height;
};

const StripCase kStripCases[] = {
    {"Across", 16395, 4},  // 16395 is no multiple of the block edge, 12
    {"Down", 4, 16395},
};

class ExtremeAspect : public testing::Test, public lumetra::test::WithCase<StripCase> {};

CASE_TEST(Strips, ExtremeAspect, ShowsEachHalfInItsPlace, kStripCases) {
  const StripCase& c = GetParam();
  const bool across = c.width > c.height;
  const std::uint32_t length = across ? c.width : c.height;
  // Every other pixel across the strip black, the others red in the first half, blue after.
  const SourceImage source =
      lumetra::test::PaintSource(c.width, c.height, [&](std::uint32_t x, std::uint32_t y) {
        const std::uint32_t along = across ? x : y, side = across ? y : x;
        if (side % 2) return lumetra::test::Rgba{0, 0, 0, 255};
        return along < length / 2 ? lumetra::test::Rgba{255, 0, 0, 255}
                                  : lumetra::test::Rgba{0, 0, 255, 255};
      });
  const ConvertOptions options{Size{640, 480}, Fit::kContain, kBackground};
  const Conversion conversion = Resolve(source, options);
  const Placement& place = conversion.place;
  ASSERT_EQ(across ? place.size.height : place.size.width, 1u);
  const std::optional<Picture> converted = Render(source, conversion);
  ASSERT_TRUE(converted);
  const std::uint32_t shown = across ? place.size.width : place.size.height;
  auto at = [&](std::uint32_t along) {
    return across ? converted->At(place.x + along, place.y)
                  : converted->At(place.x, place.y + along);
  };
  const Bgr halfRed{0, 0, 188}, halfBlue{188, 0, 0};
  for (const std::uint32_t along : {0u, shown / 4, shown / 2 - 3}) {
    EXPECT_TRUE(Near(at(along), halfRed, 3)) << along << ": " << int{at(along).red};
  }
  for (const std::uint32_t along : {shown / 2 + 3, shown * 3 / 4, shown - 1}) {
    EXPECT_TRUE(Near(at(along), halfBlue, 3)) << along << ": " << int{at(along).blue};
  }
  const Bgr beside =
      across ? converted->At(place.x, place.y + 1) : converted->At(place.x + 1, place.y);
  EXPECT_EQ(beside, kBackground);
}

// Covered, a picture of one row 2^21 pixels long shows less than three of them: it must show
// them as a picture of just its middle eight does, to the pixel. A place given in fractions
// of the whole length, in floats, is pixels off at that length.
class ExtremeCover : public testing::Test, public lumetra::test::WithCase<StripCase> {};

const StripCase kCoverCases[] = {
    {"Across", 1u << 21, 1},
    {"Down", 1, 1u << 21},
};

CASE_TEST(Covered, ExtremeCover, ShowsTheMiddleAsASmallPictureDoes, kCoverCases) {
  const StripCase& c = GetParam();
  const bool across = c.width > c.height;
  const std::uint32_t middle = (across ? c.width : c.height) / 2 - 4;
  const Rgba colours[] = {
      Opaque(kRed), Opaque(kGreen), Opaque(kBlue),       Opaque({255, 255, 255}),
      Opaque({}),   Opaque(kGreen), Opaque(kBackground), Opaque(kRed)};
  auto paint = [&](std::uint32_t offset) {
    return [&colours, offset, across](std::uint32_t x, std::uint32_t y) {
      const std::uint32_t along = (across ? x : y) - offset;
      const Rgba p = along < 8 ? colours[along] : Opaque(kBlue);
      return lumetra::test::Rgba{static_cast<double>(p[0]), static_cast<double>(p[1]),
                                 static_cast<double>(p[2]), static_cast<double>(p[3])};
    };
  };
  const ConvertOptions options{Size{640, 480}, Fit::kCover, kBackground};
  const std::optional<Picture> whole =
      ConvertPicture(lumetra::test::PaintSource(c.width, c.height, paint(middle)), options);
  const std::optional<Picture> small =
      ConvertPicture(lumetra::test::PaintSource(across ? 8 : 1, across ? 1 : 8, paint(0)), options);
  ASSERT_TRUE(whole && small);
  ASSERT_EQ(whole->pixels.size(), small->pixels.size());
  for (std::size_t i = 0; i < whole->pixels.size(); ++i) {
    ASSERT_TRUE(Near(whole->pixels[i], small->pixels[i], 1)) << "pixel " << i;
  }
}

TEST(ConvertPicture, KeepsAPictureOfAnAcceptedSizeAsItIs) {
  auto pixel = [](std::uint32_t x, std::uint32_t y) -> Rgba {
    return {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
            static_cast<std::uint8_t>(x ^ y), 255};
  };
  const Picture logo = Convert(700, 500, pixel, {});
  ASSERT_EQ(logo.width, 700u);
  ASSERT_EQ(logo.height, 500u);
  for (std::uint32_t y = 0; y < 500; y += 7) {
    for (std::uint32_t x = 0; x < 700; x += 3) {
      const Rgba p = pixel(x, y);
      ASSERT_EQ(logo.At(x, y), (Bgr{p[2], p[1], p[0]})) << x << ',' << y;
    }
  }
}

// A bright bar on a dark ground, shrunk as a smaller logo size is: the ground beside the bar
// keeps its colour (the filter's lobes once made it 0,0,36 in the rows next to the bar, a
// line the fit spread across the logo), and the bar's edge still blends the two.
TEST(ScalePicture, ShrinksWithoutRingsBesideEdges) {
  const Bgr ground{36, 20, 14}, bar{22, 165, 242};
  Picture picture{800, 600, {}};
  picture.pixels.assign(800 * 600, ground);
  for (std::uint32_t y = 168; y < 188; ++y) {
    std::fill_n(&picture.pixels[y * 800 + 150], 500, bar);
  }
  const std::optional<Picture> small = ScalePicture(picture, {640, 480});
  ASSERT_TRUE(small);
  bool blended = false;
  for (const Bgr& p : small->pixels) {
    EXPECT_GE(p.red, ground.red);
    EXPECT_GE(p.green, ground.green);
    EXPECT_LE(p.red, bar.red);
    if (p.red > ground.red && p.red < bar.red) blended = true;
  }
  EXPECT_TRUE(blended);
  // Rows away from the bar are the ground exactly, and the bar's middle is the bar.
  EXPECT_EQ(small->pixels[100 * 640 + 300], ground);
  EXPECT_EQ(small->pixels[140 * 640 + 300], bar);
}

}  // namespace
}  // namespace lumetra::picture
