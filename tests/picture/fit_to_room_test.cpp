#include "picture/fit_to_room.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "cli/file_io.h"
#include "engine/logo_header_writer.h"
#include "logo/bmp_writer.h"
#include "logo/logo_data.h"
#include "logo/logo_decoder.h"
#include "picture/picture_metrics.h"
#include "tests/cli/run_tool.h"
#include "tests/temp_dir.h"

namespace lumetra::picture {
namespace {

using PixelFn = std::function<Bgr(std::uint32_t x, std::uint32_t y)>;

// Calls pixel row by row from the left, so pixel (x, y) lands at index y * width + x. A generator
// captured by the function is therefore drawn from in a fixed order, which makes the random
// pictures repeatable.
Picture Draw(std::uint32_t width, std::uint32_t height, const PixelFn& pixel) {
  Picture p{width, height, {}};
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) p.pixels.push_back(pixel(x, y));
  }
  return p;
}

// Keeps the low 8 bits, so the gradients below wrap around: 256 becomes 0 and 260 becomes 4.
std::uint8_t U8(std::uint64_t v) {
  return static_cast<std::uint8_t>(v);
}

Picture Noise(std::uint32_t width, std::uint32_t height) {
  // The fixed seed gives the same picture on each call. The braces around the three draws fix
  // their order as blue, green, red.
  std::minstd_rand random(3);
  return Draw(width, height, [&](std::uint32_t, std::uint32_t) {
    return Bgr{U8(random()), U8(random()), U8(random())};
  });
}

// Smooth shading with a little noise, as a photograph gives.
Picture Photo(std::uint32_t width, std::uint32_t height) {
  std::minstd_rand random(5);
  return Draw(width, height, [&](std::uint32_t x, std::uint32_t y) {
    // One draw shared by the three channels, 0 to 8, so neighbouring pixels differ slightly and
    // seldom form a run.
    const std::uint32_t n = static_cast<std::uint32_t>(random() % 9);
    return Bgr{U8(x / 3 + n), U8(y * 2 + n), U8((x + y) / 5 + n)};
  });
}

// Flat shapes with one blended pixel on their edges, as a drawn logo has.
Picture Shapes(std::uint32_t width, std::uint32_t height) {
  return Draw(width, height, [](std::uint32_t x, std::uint32_t y) {
    // Distance from (300, 20) as steps across plus steps down, which makes the shape a diamond.
    // The larger coordinate comes first in each subtraction because the values are unsigned and
    // would wrap below zero.
    const std::uint32_t d = (x > 300 ? x - 300 : 300 - x) + (y > 20 ? y - 20 : 20 - y);
    if (d < 15) return Bgr{200, 40, 40};
    if (d == 15) return Bgr{120, 120, 120};
    return x / 100 % 2 ? Bgr{255, 255, 255} : Bgr{10, 200, 10};
  });
}

// Five runs of 130, 130, 130, 130 and 120 pixels: one colour a row needs merges whose runs
// are longer than 255 and that save no word by themselves.
Picture LongRuns(std::uint32_t, std::uint32_t height) {
  // The width is fixed at 640 whatever the caller passes, since the run lengths depend on it. Two
  // merged runs make 260 pixels, which still take two words; merging four gives 520 pixels in
  // three words and so saves one.
  return Draw(640, height, [](std::uint32_t x, std::uint32_t y) {
    return Bgr{U8(x / 130 * 50), U8(y * 30), U8(x / 130 * 20)};
  });
}

// Each row in its rounded mean colour: the least any fit that fits may do.
std::uint64_t RowMeanError(const Picture& p) {
  // Starts as a copy to get the same dimensions; the loop then overwrites each row.
  Picture means = p;
  for (std::uint32_t y = 0; y < p.height; ++y) {
    std::array<std::uint64_t, 3> sum{};
    for (std::uint32_t x = 0; x < p.width; ++x) {
      sum[0] += p.At(x, y).blue;
      sum[1] += p.At(x, y).green;
      sum[2] += p.At(x, y).red;
    }
    // Rounds half up in whole numbers: for two pixels of 0 and 1, (2 * 1 + 2) / (2 * 2) = 1.
    const auto mean = [&](std::size_t i) { return U8((2 * sum[i] + p.width) / (2 * p.width)); };
    std::fill_n(&means.pixels[std::size_t{y} * p.width], p.width, Bgr{mean(0), mean(1), mean(2)});
  }
  return SquaredError(means, p);
}

// Measures by really encoding the picture as a bitmap, so the sizes FitToRoom reports are checked
// against the encoder and not against its own count.
std::uint32_t EncoderLength(const Picture& p) {
  return EncodeLogoData(WriteBmp24(p).data()).TotalLength();
}

// Length with one colour a row. A run covers at most 255 pixels, so a row takes its width divided
// by 255, rounded up, plus one more word: 640 pixels give 3 + 1 = 4 words.
std::uint32_t FewestLength(const Picture& p) {
  return static_cast<std::uint32_t>(LogoDataLength(p.height * ((p.width + 254) / 255 + 1)));
}

TEST(FitToRoom, FitsEveryRoomItCanAndKeepsWhatFitsUnchanged) {
  struct Case {
    const char* what;
    Picture (*make)(std::uint32_t, std::uint32_t);
    std::uint32_t width, height;
  } cases[] = {
      {"noise", Noise, 320, 40},
      {"photo", Photo, 640, 48},
      {"shapes", Shapes, 640, 48},
      {"long runs", LongRuns, 640, 8},
  };
  for (const Case& c : cases) {
    const Picture picture = c.make(c.width, c.height);
    const std::uint32_t unreduced = EncoderLength(picture);
    const std::uint32_t fewest = FewestLength(picture);
    // Guards the unsigned subtractions in the list of rooms and makes sure there is something to
    // reduce.
    ASSERT_LT(fewest, unreduced) << c.what;
    const std::uint64_t rowMeans = RowMeanError(picture);
    // From the tightest room that can be met to one with space to spare. The pair at 15 and 16
    // bytes above the least lies on both sides of the next 16 byte step in length.
    const std::uint32_t rooms[] = {fewest,
                                   fewest + 15,
                                   fewest + 16,
                                   fewest + (unreduced - fewest) / 4,
                                   fewest + (unreduced - fewest) / 2,
                                   unreduced - 1,
                                   unreduced,
                                   unreduced + 100};
    for (std::uint32_t room : rooms) {
      SCOPED_TRACE(std::string(c.what) + ", room " + std::to_string(room));
      std::optional<FitResult> fit = FitToRoom(picture, room);
      ASSERT_TRUE(fit.has_value());
      ASSERT_TRUE(fit->fits);
      EXPECT_EQ(fit->unreducedSize, unreduced);
      EXPECT_EQ(EncoderLength(fit->picture), fit->encodedSize);
      EXPECT_LE(fit->encodedSize, room);
      // The reported error has to match the returned pixels, so it is measured again against the
      // source picture.
      EXPECT_EQ(fit->squaredError, SquaredError(fit->picture, picture));
      // Only the last two rooms come here. The checks after this block expect a real loss and
      // would fail for an unchanged picture.
      if (room >= unreduced) {
        EXPECT_FALSE(fit->reduced);
        EXPECT_EQ(fit->picture, picture);
        EXPECT_EQ(fit->encodedSize, unreduced);
        continue;
      }
      EXPECT_TRUE(fit->reduced);
      // The room is used: all of it but the zero fill's alignment, or a few words where
      // neighbouring runs came out the same colour.
      EXPECT_GE(fit->encodedSize, room - room / 50 - 16);
      // One mean colour a row fits any room tested here, so a result further from the source than
      // that would be a poor choice of merges. The error cannot be zero, as the exact picture
      // needs more than the room.
      EXPECT_LE(fit->squaredError, rowMeans);
      EXPECT_GT(fit->squaredError, 0u);
      // What the bitmap shows is what the projector gets back out of the logo data.
      const DecodedLogo decoded =
          DecodeLogoData(EncodeLogoData(WriteBmp24(fit->picture).data()).bytes());
      EXPECT_EQ(decoded.picture, fit->picture) << decoded.reason;
    }
  }
}

// On one thread or several, as the bands fall to them: rows of grain are bands of one row
// each, hundreds of them.
TEST(FitToRoom, GivesTheSamePictureEveryTimeOnAnyNumberOfThreads) {
  const Picture picture = Photo(640, 480);
  const std::uint32_t room = EncoderLength(picture) / 3;
  const std::optional<FitResult> first = FitToRoom(picture, room, 1);
  ASSERT_TRUE(first && first->fits && first->reduced);
  for (const std::uint32_t threads : {0u, 1u, 3u, 8u}) {
    SCOPED_TRACE(threads);
    const std::optional<FitResult> again = FitToRoom(picture, room, threads);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->picture, first->picture);
    EXPECT_EQ(again->encodedSize, first->encodedSize);
    EXPECT_EQ(again->squaredError, first->squaredError);
  }
}

// A glow: each row a little different from the one above, so all rows are alike. Shared,
// rows keep their runs' starts from row to row; as single rows they move with the curve.
TEST(FitToRoom, AlikeRowsShareTheirRunsUnlessAskedNotTo) {
  const Picture picture = Draw(320, 64, [](std::uint32_t x, std::uint32_t y) {
    const double d = std::hypot(x - 200.0, y - 20.0);
    auto level = [](double v) { return static_cast<std::uint8_t>(v); };
    return Bgr{level(90 + d / 4), level(40 + d / 8), level(200 - d / 3)};
  });
  const std::uint32_t room = EncoderLength(picture) / 4;
  auto starts = [](const Picture& fitted, std::uint32_t y) {
    std::vector<std::uint32_t> at;
    const Bgr* row = &fitted.pixels[std::size_t{y} * fitted.width];
    for (std::uint32_t x = 1; x < fitted.width; ++x) {
      if (!(row[x] == row[x - 1])) at.push_back(x);
    }
    return at;
  };
  for (const RowSharing rows : {RowSharing::kAlikeRows, RowSharing::kSingleRows}) {
    const bool shared = rows == RowSharing::kAlikeRows;
    SCOPED_TRACE(shared ? "shared" : "single rows");
    const std::optional<FitResult> fit = FitToRoom(picture, room, 0, rows);
    ASSERT_TRUE(fit && fit->fits && fit->reduced);
    EXPECT_LE(fit->encodedSize, room);
    EXPECT_EQ(fit->squaredError, SquaredError(fit->picture, picture));
    EXPECT_EQ(fit->sharedRows, shared);
    std::uint32_t same = 0;
    for (std::uint32_t y = 1; y < picture.height; ++y) {
      same += starts(fit->picture, y) == starts(fit->picture, y - 1) ? 1u : 0u;
    }
    // Shared, a row's runs start where the row above's do but where a leftover word split
    // one (50 of 63 here); as single rows, few do (4).
    if (shared) {
      EXPECT_GE(same, (picture.height - 1) * 3 / 4);
    } else {
      EXPECT_LT(same, (picture.height - 1) / 4);
    }
  }
}

// A room that is too small is still a result and not an empty optional: fits is false, the size is
// the least that would be needed, and the picture comes back untouched. At 640 x 48 that least is
// 4 words in each of 48 rows, and the last room misses it by one byte.
TEST(FitToRoom, ARoomBelowOneColourARowDoesNotFit) {
  const Picture picture = Photo(640, 48);
  const std::uint32_t fewest = FewestLength(picture);
  for (std::uint32_t room : {0u, 31u, 48u, fewest - 1}) {
    std::optional<FitResult> fit = FitToRoom(picture, room);
    ASSERT_TRUE(fit.has_value());
    EXPECT_FALSE(fit->fits) << room;
    EXPECT_EQ(fit->encodedSize, fewest) << room;
    EXPECT_EQ(fit->picture, picture);
  }
}

TEST(FitToRoom, MergedRunsTakeTheRoundedMeanAndCountItsError) {
  // Rows of two pixels, 0 and 1 in every channel, merged: the mean 0.5 rounds to 1, and the
  // error is that of 1, one a channel, not of the exact mean. Four rows of two words fit
  // 64 bytes exactly, so the zero fill hides no word.
  const Picture rows = Draw(2, 4, [](std::uint32_t x, std::uint32_t) {
    return Bgr{U8(x), U8(x), U8(x)};
  });
  // Unmerged, a row takes three words, two runs and one more. Leaving even one row that way would
  // make nine words, which is over the room, so all four rows must merge.
  std::optional<FitResult> fit = FitToRoom(rows, 64);
  ASSERT_TRUE(fit && fit->fits);
  EXPECT_EQ(fit->picture.pixels, std::vector<Bgr>(8, Bgr{1, 1, 1}));
  // In each row the pixel of 0 moves to 1 in three channels, giving 3, and four rows give 12.
  // Measured from the exact mean of 0.5 it would be only 6.
  EXPECT_EQ(fit->squaredError, 4u * 3u);
}

TEST(FitToRoom, PsnrAndTheSmallerSizes) {
  EXPECT_FALSE(Psnr(0, 100).has_value());
  // A mean squared error of 255^2 / 100 a channel is 20 dB.
  EXPECT_NEAR(Psnr(3 * 65025, 100).value(), 20.0, 1e-9);
  struct Case {
    Size logo;
    std::optional<Size> smallest;
  } cases[] = {
      {{800, 600}, Size{640, 480}}, {{1280, 800}, Size{768, 480}}, {{700, 800}, Size{640, 731}},
      {{640, 640}, std::nullopt},   {{640, 480}, std::nullopt},    {{1280, 480}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SmallestLogoSize(c.logo), c.smallest) << c.logo.width << " x " << c.logo.height;
    // The sizes tried in its place: the smallest first, then rising, each accepted, of the
    // logo's aspect within a pixel, and below the logo's own.
    const std::vector<Size> sizes = SmallerLogoSizes(c.logo);
    ASSERT_EQ(sizes.empty(), !c.smallest);
    if (sizes.empty()) continue;
    EXPECT_EQ(sizes.front(), *c.smallest);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      const Size size = sizes[i];
      EXPECT_TRUE(IsLogoSize(size));
      EXPECT_TRUE(size.width < c.logo.width || size.height < c.logo.height);
      EXPECT_NEAR(static_cast<double>(size.width) * c.logo.height / c.logo.width, size.height, 1);
      if (i > 0) {
        EXPECT_GT(size.width + size.height, sizes[i - 1].width + sizes[i - 1].height);
      }
    }
  }
  EXPECT_EQ(
      SmallerLogoSizes({800, 600}),
      (std::vector<Size>{{640, 480}, {667, 500}, {693, 520}, {720, 540}, {747, 560}, {773, 580}}));
}

// Supplies the files the convert command reads and a way to look at what it wrote. Header builds a
// header file whose logo area runs from the address, or from the block starts, up to the end
// address.
class ConvertHeader : public testing::Test {
 protected:
  std::string Header(const std::string& name, std::uint32_t address, std::uint32_t end,
                     std::vector<std::uint32_t> blocks) {
    LogoHeaderFields fields;
    fields.model = u"X";
    fields.modelMask = 1;
    fields.logoAddress = address;
    fields.endAddress = end;
    fields.blockStarts = std::move(blocks);
    return Write(name, MakeLogoHeaderFile(fields));
  }
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = dir_.File(name);
    EXPECT_TRUE(cli::WriteFileBytes(path, bytes));
    return path;
  }
  // Passes the written bitmap through the encoder and decoder, so the tests judge the shown
  // picture and not just the file.
  Picture ReadBack(const std::string& path) {
    const std::vector<std::uint8_t> bmp = cli::ReadBack(path);
    EXPECT_FALSE(bmp.empty());
    // Encoding reads through the bare pointer, so an empty file must stop here. The caller then
    // sees a picture of width 0.
    if (bmp.empty()) return {};
    return DecodeLogoData(EncodeLogoData(bmp.data()).bytes()).picture;
  }
  static bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }

  // Each test has its own fixture object and so its own directory; the short file names need to be
  // distinct only within one test.
  lumetra::test::TempDir dir_;
};

// A disc with softened edges on a plain ground: a logo that a smaller size keeps well.
Picture Disc(std::uint32_t width, std::uint32_t height) {
  return Draw(width, height, [&](std::uint32_t x, std::uint32_t y) {
    // Dividing by 2.0 makes the differences floating point, so they can go negative left of and
    // above the centre. At 800 x 600 the radius is 200, and a pixel 200.5 from the centre gets
    // edge 0.5: blue 140 and red 120.
    const double dx = x - width / 2.0, dy = y - height / 2.0;
    const double edge = std::clamp(std::sqrt(dx * dx + dy * dy) - height / 3.0, 0.0, 1.0);
    return Bgr{U8(static_cast<std::uint32_t>(40 + 200 * edge)), 60,
               U8(static_cast<std::uint32_t>(220 - 200 * edge))};
  });
}

// Black and white stripes 4 pixels wide: one colour a row leaves grey.
Picture Stripes(std::uint32_t width, std::uint32_t height) {
  return Draw(width, height, [](std::uint32_t x, std::uint32_t) {
    // Over 800 pixels half are black and half white, so a row's mean of 127.5 rounds to 128.
    return x / 4 % 2 ? Bgr{255, 255, 255} : Bgr{0, 0, 0};
  });
}

TEST_F(ConvertHeader, SaysWhatItDidAndWritesWhatTheProjectorShows) {
  struct Case {
    const char* what;
    Picture (*make)(std::uint32_t, std::uint32_t);
    std::vector<std::string> extra;
    std::uint32_t room;
    std::vector<std::string> says;
    bool warns;
  } cases[] = {
      {"a smaller size keeps more detail",
       Disc,
       {},
       12496,
       {"size          640 x 480 rather than 800 x 600: ", "logo          640 x 480",
        "fit           runs merged along each row to fit, colours reduced to their means"},
       false},
      {"the size is fixed",
       Disc,
       {"--size", "800x600"},
       12496,
       {"logo          800 x 600", "encoded size  12496 bytes, room 12496 bytes", "PSNR          ",
        "SSIM          0.", "placement     the picture at 800 x 600 from 0, 0, scale 1.000",
        "background    000000, the picture has no transparency"},
       false},
      {"nearly one colour a row",
       Stripes,
       {"--size", "800x600"},
       12048,
       {"encoded size  12048 bytes, room 12048 bytes"},
       true},
      {"room for all of it",
       Photo,
       {},
       4000000,
       {"kept, no reduction needed", "PSNR          identical", "SSIM          1.0000"},
       false},
      // One colour a row takes 12032 bytes at 800 x 600 and 7712 at 640 x 480.
      {"only the smaller size fits",
       Stripes,
       {},
       10000,
       {"640 x 480 rather than 800 x 600, which does not fit even with one colour a row",
        "fit           runs merged along rows to fit, alike rows sharing theirs"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string in = Write("in.bmp", WriteBmp24(c.make(800, 600)));
    const std::string out = dir_.File(std::string(c.what) + ".bmp");
    std::vector<std::string> args = {"convert", in, out, "--header",
                                     Header("h.oph", 0x10000, 0x10000 + c.room, {0x10000})};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const cli::ToolRun r = cli::RunTool(args);
    ASSERT_EQ(r.code, cli::kExitOk) << r.err;
    for (const std::string& line : c.says) EXPECT_TRUE(Has(r.out, line)) << r.out;
    EXPECT_EQ(Has(r.err, "warning: PSNR"), c.warns) << r.err;
    if (c.warns) {
      EXPECT_TRUE(Has(r.err, " dB is below 15.0 dB: the fitted")) << r.err;
    }
    const Picture shown = ReadBack(out);
    ASSERT_GT(shown.width, 0u);
    EXPECT_LE(EncoderLength(shown), c.room);
  }
}

// The room of 7700 bytes is just under the 7712 that one colour a row takes at 640 x 480, so
// neither size can fit. The tool must then leave no output file behind.
TEST_F(ConvertHeader, TooSmallEvenForOneColourARowAtTheSmallestSize) {
  const std::string in = Write("in.bmp", WriteBmp24(Stripes(800, 600)));
  const std::string out = dir_.File("o.bmp");
  const cli::ToolRun r = cli::RunTool(
      {"convert", in, out, "--header", Header("h.oph", 0x10000, 0x10000 + 7700, {0x10000})});
  EXPECT_EQ(r.code, cli::kExitTooLarge) << r.err;
  EXPECT_TRUE(Has(r.err, "too large even with one colour a row")) << r.err;
  EXPECT_FALSE(std::filesystem::exists(out));
}

// The address 0xFFFFFFFF stands for one the projector chooses, so the room is counted from the
// first block start: 0x30000 - 0x10000 = 131072 bytes.
TEST_F(ConvertHeader, AnAddressAskedOfTheProjectorFitsFromTheFirstBlock) {
  const std::string in = Write("photo.bmp", WriteBmp24(Photo(640, 480)));
  const std::string out = dir_.File("o.bmp");
  // Two 64 KiB blocks: 128 KiB from the first block start.
  const cli::ToolRun r = cli::RunTool(
      {"convert", in, out, "--header", Header("ask.oph", 0xFFFFFFFF, 0x30000, {0x10000, 0x20000})});
  ASSERT_EQ(r.code, cli::kExitOk) << r.err;
  EXPECT_TRUE(Has(r.out, "room          131072 bytes from the area's first block start 0x00010000"))
      << r.out;
  EXPECT_TRUE(Has(r.out, "its answer is not known before the upload")) << r.out;
  const std::uint32_t size = EncoderLength(ReadBack(out));
  // More than one block's worth shows that the second block was counted in the room.
  EXPECT_GT(size, 65536u);
  EXPECT_LE(size, 131072u);
  char highest[16];
  // The logo must end by 0x30000, so the highest start that works is that end less the encoded
  // size. A logo of the full 131072 bytes would give 0x00010000.
  std::snprintf(highest, sizeof highest, "0x%08x", 0x30000 - size);
  EXPECT_TRUE(
      Has(r.out, std::string("fits when the projector's logo address is at most ") + highest))
      << r.out;
}

}  // namespace
}  // namespace lumetra::picture
