#include "picture/source_image.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/picture/picture_files.h"
#include "tests/logo/bmp_fixture.h"

namespace lumetra::picture {
namespace {

using lumetra::test::Bytes;
using Rgba = std::array<std::uint8_t, 4>;

Rgba PixelAt(const SourceImage& image, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = image.rgba() + (std::size_t{y} * image.width() + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

// Pictures 2 x 2 of each kind with known pixels, the top row first.
struct KnownPicture {
  const char* kind;
  Bytes file;
  std::array<Rgba, 4> pixels;
};

std::vector<KnownPicture> KnownPictures() {
  using namespace lumetra::test;
  std::vector<KnownPicture> cases;
  cases.push_back(
      {"grey 8-bit PNG",
       MakePng({2, 2, kGrey, 8, {0, 85, 170, 255}, {}, {}}),
       {{{0, 0, 0, 255}, {85, 85, 85, 255}, {170, 170, 170, 255}, {255, 255, 255, 255}}}});
  cases.push_back(
      {"grey and alpha PNG",
       MakePng({2, 2, kGreyAlpha, 8, {200, 0, 200, 128, 200, 255, 10, 255}, {}, {}}),
       {{{200, 200, 200, 0}, {200, 200, 200, 128}, {200, 200, 200, 255}, {10, 10, 10, 255}}}});
  // 16-bit samples keep their high byte.
  cases.push_back(
      {"16-bit RGB PNG",
       MakePng({2,
                2,
                kRgb,
                16,
                {0xAB, 0xCD, 0x12, 0x34, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80, 0x00,
                 0,    0,    0,    0,    0,    0,    0x7F, 0xFF, 0x7F, 0xFF, 0x7F, 0xFF},
                {},
                {}}),
       {{{0xAB, 0x12, 0x00, 255},
         {0xFF, 0x00, 0x80, 255},
         {0, 0, 0, 255},
         {0x7F, 0x7F, 0x7F, 255}}}});
  // 2-bit palette indices, packed; entry 1 half transparent through tRNS.
  cases.push_back({"palette PNG with transparency",
                   MakePng({2,
                            2,
                            kPalette,
                            2,
                            {0b00010000, 0b10110000},
                            {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9},
                            {255, 100, 255, 255}}),
                   {{{255, 0, 0, 255}, {0, 255, 0, 100}, {0, 0, 255, 255}, {9, 9, 9, 255}}}});
  cases.push_back(
      {"GIF, first of two frames",
       MakeGif(2, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9}, {{0, 1, 2, 3}, {3, 3, 3, 3}}),
       {{{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {9, 9, 9, 255}}}});
  cases.push_back({"TGA",
                   WriteTga(2, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}),
                   {{{1, 2, 3, 255}, {4, 5, 6, 255}, {7, 8, 9, 255}, {10, 11, 12, 255}}}});
  // A bitmap stored top-down (negative height), which the loader itself refuses.
  Bytes topDown = lumetra::test::MakeBmp(2, 2, [](std::uint32_t x, std::uint32_t y) {
    // MakeBmp stores row 1 first; the negative height makes that the top row.
    return y == 1 ? Bgr{3, 2, 1} : x == 0 ? Bgr{6, 5, 4} : Bgr{9, 8, 7};
  });
  lumetra::PutU32Le(topDown.data() + 22, static_cast<std::uint32_t>(-2));
  cases.push_back({"top-down 24-bit BMP",
                   topDown,
                   {{{1, 2, 3, 255}, {1, 2, 3, 255}, {4, 5, 6, 255}, {7, 8, 9, 255}}}});
  return cases;
}

TEST(SourceImage, ReadsEveryKindIntoRgbaTopRowFirst) {
  for (const KnownPicture& c : KnownPictures()) {
    SCOPED_TRACE(c.kind);
    const DecodedSource decoded = DecodeSourceImage(c.file);
    ASSERT_TRUE(decoded.image) << decoded.reason;
    EXPECT_EQ(decoded.reason, "");
    ASSERT_EQ(decoded.image.width(), 2u);
    ASSERT_EQ(decoded.image.height(), 2u);
    for (std::uint32_t i = 0; i < 4; ++i) {
      EXPECT_EQ(PixelAt(decoded.image, i % 2, i / 2), c.pixels[i]) << "pixel " << i;
    }
  }
}

TEST(SourceImage, ReadsJpegCloseToItsColours) {
  Bytes rgb;
  for (int i = 0; i < 16 * 16; ++i) rgb.insert(rgb.end(), {200, 100, 50});
  const DecodedSource decoded = DecodeSourceImage(lumetra::test::WriteJpeg(16, 16, rgb));
  ASSERT_TRUE(decoded.image) << decoded.reason;
  const Rgba p = PixelAt(decoded.image, 8, 8);
  EXPECT_NEAR(p[0], 200, 3);
  EXPECT_NEAR(p[1], 100, 3);
  EXPECT_NEAR(p[2], 50, 3);
  EXPECT_EQ(p[3], 255);
}

TEST(SourceImage, RefusesWhatItCannotReadWithAReason) {
  const Bytes png = lumetra::test::MakePng({2, 2, lumetra::test::kGrey, 8, {1, 2, 3, 4}, {}, {}});
  // A picture that claims 20000 x 20000 pixels: refused before anything is allocated.
  lumetra::test::PngLayout huge{20000, 20000, lumetra::test::kGrey, 8, Bytes(20000), {}, {}};
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"empty", {}},
      {"text", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
      {"PNG cut after its header", Bytes(png.begin(), png.begin() + 40)},
      {"PNG whose stored block's length check fails",
       [&] {
         Bytes damaged = png;
         damaged[46] ^= 0xFF;  // NLEN of the first deflate block
         return damaged;
       }()},
      {"huge", lumetra::test::MakePng(huge)},
  };
  for (const auto& [what, file] : cases) {
    const DecodedSource decoded = DecodeSourceImage(file);
    EXPECT_FALSE(decoded.image) << what;
    EXPECT_NE(decoded.reason, "") << what;
  }
  EXPECT_NE(DecodeSourceImage(lumetra::test::MakePng(huge)).reason.find("20000 x 20000"),
            std::string::npos);
}

// stb takes zeros for bytes past the end, and divides by a width or height of 0: a file that
// ends before its pixels do, or holds none, is no picture.
TEST(SourceImage, RefusesPicturesWithoutPixelsOrCutShort) {
  using lumetra::test::Bytes;
  const Bytes bmp = lumetra::test::MakeBmp(800, 600, lumetra::test::AllDifferent);
  Bytes noWidth = lumetra::test::MakeBmp(2, 2, lumetra::test::AllDifferent);
  lumetra::PutU32Le(noWidth.data() + 18, 0);
  const Bytes gif = lumetra::test::MakeGif(2, 2, Bytes(12, 7), {{0, 1, 2, 3}});
  Bytes noHeight = gif;
  noHeight[8] = 0;   // logical screen height
  noHeight[32] = 0;  // the frame's height
  const Bytes tga = lumetra::test::WriteTga(16, 16, Bytes(16 * 16 * 3, 40));
  Bytes jpegRgb;
  for (int i = 0; i < 64 * 64; ++i) jpegRgb.insert(jpegRgb.end(), {200, std::uint8_t(i), 50});
  const Bytes jpeg = lumetra::test::WriteJpeg(64, 64, jpegRgb);
  auto cut = [](const Bytes& file, std::size_t keep) {
    return Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(keep));
  };
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"BMP of width 0", noWidth},
      {"GIF of height 0", noHeight},
      {"800 x 600 BMP, headers only", cut(bmp, 54)},
      {"800 x 600 BMP, half", cut(bmp, bmp.size() / 2)},
      {"800 x 600 BMP, one byte short of its last pixel", cut(bmp, bmp.size() - 1)},
      {"TGA, half", cut(tga, tga.size() / 2)},
      {"JPEG, half", cut(jpeg, jpeg.size() / 2)},
  };
  for (const auto& [what, file] : cases) {
    const DecodedSource decoded = DecodeSourceImage(file);
    EXPECT_FALSE(decoded.image) << what;
    EXPECT_NE(decoded.reason, "") << what;
    EXPECT_FALSE(decoded.outOfMemory) << what;
  }
  // What is whole still reads: the same files uncut, and a bitmap that lacks only the fill
  // bytes after its last row, which the loader accepts too.
  Bytes noFill = lumetra::test::MakeBmp(3, 2, lumetra::test::AllDifferent);
  noFill.resize(noFill.size() - 3);
  for (const Bytes& whole : {bmp, gif, tga, jpeg, noFill}) {
    const DecodedSource decoded = DecodeSourceImage(whole);
    EXPECT_TRUE(decoded.image) << decoded.reason;
  }
}

// The check walk passes each restart marker wherever in a byte its interval ends: the pictures
// are read whole, and cut half-way through, just after a marker or just before it, they are
// refused as cut.
TEST(SourceImage, ReadsJpegsWithRestartMarkersWhole) {
  for (std::uint32_t interval = 1; interval <= 12; ++interval) {
    SCOPED_TRACE(interval);
    const Bytes jpeg = lumetra::test::RestartJpeg(200, 48, interval);
    const DecodedSource whole = DecodeSourceImage(jpeg);
    EXPECT_EQ(whole.reason, "");
    EXPECT_TRUE(whole.notes.empty());
    EXPECT_EQ(whole.image.width(), 200u);
    EXPECT_EQ(whole.image.height(), 48u);
    std::size_t marker = jpeg.size() / 2;
    while (!(jpeg[marker] == 0xFF && jpeg[marker + 1] >= 0xD0 && jpeg[marker + 1] <= 0xD7)) {
      ++marker;
    }
    // Cut after the marker, and before it, where the interval's data is whole but the walk
    // reads on into the file's end.
    for (const std::size_t end : {marker + 2, marker}) {
      const Bytes cut(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(end));
      EXPECT_EQ(DecodeSourceImage(cut).reason, "the JPEG data ends before the picture does")
          << "cut at " << end << " of " << jpeg.size();
    }
  }
}

// A file that says what it is not, or that its decoder cannot read, is refused in words: the
// decoder's own codes never reach the user.
TEST(SourceImage, RefusesPicturesThatLieInWords) {
  using lumetra::test::Bytes;
  const Bytes png = lumetra::test::MakePng({2, 2, lumetra::test::kGrey, 8, {1, 2, 3, 4}, {}, {}});
  // Where the first chunk after IHDR, the IDAT, keeps its data and its checksum.
  constexpr std::size_t kIdat = 8 + 25;
  const std::size_t idatLength = std::size_t{png[kIdat + 2]} << 8 | png[kIdat + 3];
  auto resealed = [&](Bytes file) {
    Bytes sealed(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(kIdat));
    lumetra::test::PutChunk(
        sealed, "IDAT",
        Bytes(file.begin() + static_cast<std::ptrdiff_t>(kIdat + 8),
              file.begin() + static_cast<std::ptrdiff_t>(kIdat + 8 + idatLength)));
    sealed.insert(sealed.end(), file.begin() + static_cast<std::ptrdiff_t>(kIdat + 12 + idatLength),
                  file.end());
    return sealed;
  };
  Bytes badChecksum = png;
  badChecksum[kIdat + 8 + 3] ^= 0x01;  // LEN of the stored block, checksum unchanged
  Bytes badLengthCheck = badChecksum;
  badLengthCheck[kIdat + 8 + 3] ^= 0x01;
  badLengthCheck[kIdat + 8 + 5] ^= 0xFF;  // NLEN of the stored block
  badLengthCheck = resealed(badLengthCheck);
  lumetra::test::PngLayout bigGrey{8000, 8000, lumetra::test::kGrey, 8, Bytes(8000, 0), {}, {}};
  // A JPEG of 16 x 16 whose frame header claims 8192 x 8192: 3 Mi blocks in a few hundred bytes.
  Bytes lyingJpeg = lumetra::test::WriteJpeg(16, 16, Bytes(16 * 16 * 3, 77));
  for (std::size_t i = 0; i + 8 < lyingJpeg.size(); ++i) {
    if (lyingJpeg[i] == 0xFF && lyingJpeg[i + 1] == 0xC0) {
      lumetra::PutU16Le(&lyingJpeg[i + 5], 0x0020);  // 8192, big-endian
      lumetra::PutU16Le(&lyingJpeg[i + 7], 0x0020);
      break;
    }
  }
  Bytes bigGif = lumetra::test::MakeGif(2, 2, Bytes(12, 5), {{0, 1, 2, 3}});
  lumetra::PutU16Le(&bigGif[6], 60000);  // the screen, not the frame
  lumetra::PutU16Le(&bigGif[8], 1000);
  const std::vector<std::pair<Bytes, std::string>> cases = {
      {Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'},
       "not a picture that can be read (PNG, JPEG, BMP, GIF or TGA)"},
      {badChecksum, "PNG chunk IDAT fails its checksum"},
      {Bytes(png.begin(), png.end() - 6), "the PNG data ends before the picture does"},
      {badLengthCheck, "the PNG pixel data is damaged"},
      {lumetra::test::MakePng(bigGrey),
       "the PNG data ends before the picture does: 16011 bytes of compressed data cannot hold 8000 "
       "x 8000 pixels"},
      {lyingJpeg,
       "the JPEG data ends before the picture does: " + std::to_string(lyingJpeg.size()) +
           " bytes cannot hold the 3145728 blocks of 8192 x 8192 pixels"},
      {bigGif, "the GIF data ends before the picture does"},
  };
  for (const auto& [file, says] : cases) {
    const DecodedSource decoded = DecodeSourceImage(file);
    EXPECT_FALSE(decoded.image) << says;
    EXPECT_EQ(decoded.reason.substr(0, says.size()), says) << decoded.reason;
  }
}

}  // namespace
}  // namespace lumetra::picture
