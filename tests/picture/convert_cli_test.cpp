/*
 * Runs the command-line tool's convert, check and check-image commands on files built in code and
 * checks the exit code, the printed text and the files left behind. The fixture writes each input
 * into a temporary folder and returns its path, the test hands the paths to RunTool, and the
 * output bitmap is then looked for or read back. Logo headers are built the same way, so a test
 * chooses the room a logo gets by choosing two addresses. The last test goes further and compares
 * what the logo encoder and decoder make of the input with what they make of convert's output.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/file_io.h"
#include "engine/logo_header_writer.h"
#include "logo/image_acceptance.h"
#include "logo/logo_data.h"
#include "logo/logo_decoder.h"
#include "base/little_endian.h"
#include "texts/text_table.h"
#include "tests/cli/run_tool.h"
#include "tests/picture/bmp_files.h"
#include "tests/picture/picture_files.h"
#include "tests/logo/bmp_fixture.h"
#include "tests/temp_dir.h"

namespace cli {
namespace {

using lumetra::test::Bytes;

// Plain substring search: runs of spaces and line ends in the expected text count, so a change in
// the tool's column widths fails these tests.
bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The test framework builds a new fixture for each test, so files written by one test are not
// found by the next and short names such as in.png can be used again.
class ConvertCli : public testing::Test {
 protected:
  // A failed write is recorded but does not stop the test; the path comes back either way, so that
  // calls can stand inside argument lists and tables of cases.
  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string path = dir_.File(name);
    EXPECT_TRUE(WriteFileBytes(path, bytes));
    return path;
  }
  // A header whose logo area is the one block [address, end).
  std::string Header(const std::string& name, std::uint32_t address, std::uint32_t end,
                     std::vector<std::uint32_t> blocks = {}) {
    // The room for a logo comes from these addresses: with 0x1000 and 0x1000 + 100 it is 100
    // bytes. The model fields are the same in each header.
    lumetra::LogoHeaderFields fields;
    fields.model = u"X";
    fields.modelMask = 1;
    fields.logoAddress = address;
    fields.endAddress = end;
    // With no blocks given, the logo address is itself the only block start and so lies inside its
    // area. Tests pass blocks when the address must fall in a later block, outside the area, or be
    // left open as 0xFFFFFFFF.
    fields.blockStarts = blocks.empty() ? std::vector<std::uint32_t>{address} : blocks;
    return Write(name, lumetra::MakeLogoHeaderFile(fields));
  }
  // Opaque, so the background colour plays no part in its pixels. The first component steps by 7
  // modulo 256, so no two neighbours in a row are equal and there are no runs of one colour to
  // shorten the logo data.
  std::string Png(const std::string& name, std::uint32_t width, std::uint32_t height) {
    return Write(name,
                 lumetra::test::MakeRgbaPng(width, height, [](std::uint32_t x, std::uint32_t y) {
                   return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(x * 7),
                                                      static_cast<std::uint8_t>(y * 3),
                                                      static_cast<std::uint8_t>(x ^ y), 255};
                 }));
  }
  // Gives a path and creates nothing, so it serves for outputs, for files a test has already
  // written, and for inputs that must be missing.
  std::string Out(const std::string& name) const { return dir_.File(name); }

  lumetra::test::TempDir dir_;
};

// The inputs are far smaller than an accepted logo, and the PNG has pixels of alpha 0, 128 and 255
// to be laid over the background. The result is judged twice: by IsSupportedImage on the bytes,
// and by the tool's own check-image.
TEST_F(ConvertCli, WritesABitmapTheLoaderAccepts) {
  const std::vector<std::pair<std::string, Bytes>> inputs = {
      {"small.png",
       lumetra::test::MakePng(
           {2, 2, lumetra::test::kGreyAlpha, 8, {200, 0, 200, 128, 200, 255, 10, 255}, {}, {}})},
      {"photo.jpg", lumetra::test::WriteJpeg(64, 48, Bytes(64 * 48 * 3, 90))},
      {"one.gif", lumetra::test::MakeGif(1, 1, Bytes(12, 50), {{2}})},
  };
  for (const auto& [name, bytes] : inputs) {
    const std::string out = Out(name + ".bmp");
    ToolRun r = RunTool({"convert", Write(name, bytes), out, "--background", "102030"});
    ASSERT_EQ(r.code, kExitOk) << name << r.err;
    EXPECT_TRUE(Has(r.out, "wrote")) << r.out;
    const Bytes written = ReadBack(out);
    EXPECT_TRUE(lumetra::IsSupportedImage(written.data(), written.size())) << name;
    EXPECT_EQ(RunTool({"check-image", out}).code, kExitOk) << name;
  }
}

TEST_F(ConvertCli, SizeAndFitChooseTheBitmapsShape) {
  const std::string in = Png("in.png", 200, 100);
  // Covering 1280 x 800 from 200 x 100 takes the larger of the scales 6.4 and 8. At 8 the picture
  // is 1600 x 800, so 320 columns have to go, hence "cropped".
  ToolRun r = RunTool({"convert", in, Out("a.bmp"), "--size", "1280x800", "--fit", "cover"});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_TRUE(Has(r.out, "1280 x 800, cropped")) << r.out;
  // With no size given, contain keeps the 2:1 shape: 480 rows are the fewest accepted, and twice
  // that is 960 columns.
  r = RunTool({"convert", in, Out("b.bmp"), "--fit", "contain"});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_TRUE(Has(r.out, "960 x 480, contained")) << r.out;
  // Smaller than any accepted logo: at its own size in the middle, not blown up.
  r = RunTool({"convert", in, Out("c.bmp")});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_TRUE(Has(r.out, "640 x 480, centred")) << r.out;
  // The offsets are half of what is left over: (640 - 200) / 2 = 220 and (480 - 100) / 2 = 190.
  EXPECT_TRUE(Has(r.out, "placement     the picture at 200 x 100 from 220, 190, scale 1.000"))
      << r.out;
}

// Each case breaks one rule and is otherwise usable, so the refusal can come from that rule alone.
// The sizes 639x480 and 1280x801 are one pixel outside the limits; 640 x 480 and 1280 x 800
// themselves are accepted.
TEST_F(ConvertCli, ArgumentErrorsAreUsageErrors) {
  const std::string in = Png("in.png", 4, 4);
  const std::vector<std::vector<std::string>> cases = {
      {"convert"},
      {"convert", in},
      {"convert", in, "--size", "640x480"},
      {"convert", in, Out("o.bmp"), "--size", "639x480"},
      {"convert", in, Out("o.bmp"), "--size", "1280x801"},
      {"convert", in, Out("o.bmp"), "--size", "640*480"},
      {"convert", in, Out("o.bmp"), "--fit", "stretch"},
      {"convert", in, Out("o.bmp"), "--background", "12345"},
      {"convert", in, Out("o.bmp"), "--background", "12345G"},
      {"convert", in, Out("o.bmp"), "--fit", "cover", "--fit", "cover"},
      {"convert", in, Out("o.bmp"), "--header"},
      {"convert", in, Out("o.bmp"), "--colour", "1"},
      {"check", in},
  };
  for (const auto& args : cases) {
    ToolRun r = RunTool(args);
    EXPECT_EQ(r.code, kExitUsage) << args.back();
    // The first argument names the command whose usage must be shown, so the case for check
    // expects check's line and not convert's.
    EXPECT_TRUE(Has(r.err, "usage: lumetra-cli " + args[0])) << r.err;
  }
  // One look at the end is enough, because every case that names an output names this one.
  EXPECT_FALSE(std::filesystem::exists(Out("o.bmp")));
}

TEST_F(ConvertCli, InputsThatCannotBeUsedStopBeforeWriting) {
  const std::string in = Png("in.png", 4, 4);
  const std::string corrupt = Write("corrupt.png", Bytes{0x89, 'P', 'N', 'G', 1, 2, 3});
  const std::string badHeader = Write("bad.oph", Bytes(80, 0x11));
  const std::string out = Out("o.bmp");
  // A picture of no pixels, and 800 x 600 bitmaps cut short: nothing to convert.
  Bytes noWidth = lumetra::test::MakeBmp(8, 8, lumetra::test::AllDifferent);
  // Byte 18 is the width field: 14 bytes of file header, then 4 bytes into the next header.
  lumetra::PutU32Le(noWidth.data() + 18, 0);
  const Bytes bmp = lumetra::test::MakeBmp(800, 600, lumetra::test::AllDifferent);
  // 54 bytes are the two headers, 14 + 40, with no pixel byte after them.
  const std::string headersOnly = Write("headers.bmp", Bytes(bmp.begin(), bmp.begin() + 54));
  const std::string half = Write(
      "half.bmp", Bytes(bmp.begin(), bmp.begin() + static_cast<std::ptrdiff_t>(bmp.size() / 2)));
  const std::string folder = Out("folder");
  std::filesystem::create_directory(folder);
  // The table's entries write their files as the table is built, before the first run. tiny.oph,
  // written here, is used again by path after the loop.
  struct Case {
    std::vector<std::string> args;
    int code;
    unsigned text;
  } cases[] = {
      {{"convert", Out("missing.png"), out}, kExitNoInput, lumetra::kTextCannotOpen},
      {{"convert", folder, out}, kExitNoInput, lumetra::kTextCannotOpen},
      {{"convert", corrupt, out}, kExitUnsupportedImage, lumetra::kTextUnsupportedImage},
      {{"convert", Write("nowidth.bmp", noWidth), out},
       kExitUnsupportedImage,
       lumetra::kTextUnsupportedImage},
      {{"convert", headersOnly, out}, kExitUnsupportedImage, lumetra::kTextUnsupportedImage},
      {{"convert", half, out}, kExitUnsupportedImage, lumetra::kTextUnsupportedImage},
      {{"convert", in, out, "--header", folder}, kExitNoInput, lumetra::kTextCannotOpen},
      {{"convert", in, out, "--header", Out("missing.oph")},
       kExitNoInput,
       lumetra::kTextCannotOpen},
      {{"convert", in, out, "--header", badHeader}, kExitFormat, lumetra::kTextBadFormat},
      // Room for 100 bytes: not even one colour a row of the 640 x 480 logo fits.
      {{"convert", in, out, "--header", Header("tiny.oph", 0x1000, 0x1000 + 100)},
       kExitTooLarge,
       lumetra::kTextTooLarge},
  };
  for (const Case& c : cases) {
    ToolRun r = RunTool(c.args);
    EXPECT_EQ(r.code, c.code) << c.args[1] << ' ' << c.args.back() << r.err;
    EXPECT_TRUE(Has(r.err, lumetra::TableTextAscii(c.text))) << r.err;
    // All cases share this output path, so a file left by one case would also fail those after it.
    EXPECT_FALSE(std::filesystem::exists(out));
  }
  ToolRun r = RunTool({"convert", corrupt, out});
  EXPECT_TRUE(Has(r.err, "cannot be read as a picture: ")) << r.err;
  r = RunTool({"convert", in, out, "--header", Out("tiny.oph")});
  // 7712 is 32 + 480 x 16: even at its smallest, the 640 x 480 logo takes 16 bytes a row.
  EXPECT_TRUE(Has(r.err, "encoded size 7712 bytes, room 100 bytes")) << r.err;
  r = RunTool({"convert", in, out, "--header", Out("tiny.oph"), "--fit", "contain"});
  // Contain keeps the square shape of the 4 x 4 input, which makes the logo 640 x 640: 32 + 640 x
  // 16 = 10272.
  EXPECT_TRUE(Has(r.err, "encoded size 10272 bytes, room 100 bytes")) << r.err;
}

TEST_F(ConvertCli, HeaderFitsTheLogoIntoItsAreaAndCheckAgrees) {
  // Its 307200 pixels form as many runs, far too many for 20000 bytes, while one colour a row
  // would need only 7712. The tool therefore has to reduce the picture, and is able to.
  const std::string in = Png("in.png", 640, 480);
  const std::string out = Out("fit.bmp");
  // 20000 bytes from 0x18000, inside the second of two blocks.
  const std::string header = Header("area.oph", 0x18000, 0x18000 + 20000, {0x0, 0x10000});
  ToolRun r = RunTool({"convert", in, out, "--header", header});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_TRUE(Has(r.out, "room          20000 bytes from 0x00018000 (block 1 at 0x00010000)"))
      << r.out;
  EXPECT_TRUE(Has(r.out, "reduced to")) << r.out;
  EXPECT_TRUE(Has(r.out, ", room 20000 bytes")) << r.out;
  r = RunTool({"check", header, out});
  EXPECT_EQ(r.code, kExitOk) << r.err;
  EXPECT_TRUE(Has(r.out, "fits")) << r.out;
}

TEST_F(ConvertCli, CheckGivesTheUploadsVerdict) {
  // One colour, 640 x 480: 7712 bytes of logo data.
  const std::string bmp =
      Write("logo.bmp", lumetra::test::MakeBmp(640, 480, lumetra::test::Uniform({1, 2, 3})));
  const std::string png = Png("logo.png", 640, 480);
  // Each block is 0x10000 bytes and the area ends at 0x140000. The data takes 7712 bytes, 0x1e20,
  // so the highest address that still fits is 0x140000 - 0x1e20 = 0x13e1e0.
  const std::vector<std::uint32_t> kFourBlocks = {0x100000, 0x110000, 0x120000, 0x130000};
  // In the second asked case the last block holds only 0x1000 bytes, too few for the data, so the
  // highest fitting address, 0x21000 - 0x1e20 = 0x1f1e0, falls in the first block. That still
  // counts as fitting. Only when the first start, which has the most room, is too near the end is
  // the verdict too large.
  struct Case {
    const char* what;
    std::string header, image;
    int code;
    const char* says;
  } cases[] = {
      {"room equal to the data", Header("eq.oph", 0x1000, 0x1000 + 7712), bmp, kExitOk,
       "verdict       fits, 0 bytes to spare"},
      {"one byte short", Header("short.oph", 0x1000, 0x1000 + 7711), bmp, kExitTooLarge,
       "room          7711 bytes"},
      {"address below the area", Header("below.oph", 0x0, 0x100000, {0x1000}), bmp, kExitFormat,
       "logoAddress 0x00000000 lies outside its logo area 0x00001000 to 0x00100000"},
      // The projector's answer is not known before the upload: the verdict is the highest answer
      // with which the data fits, and the data must fit from the first block start.
      {"asked, four 64 KiB blocks", Header("ask.oph", 0xFFFFFFFF, 0x140000, kFourBlocks), bmp,
       kExitOk, "fits when the projector's logo address is at most 0x0013e1e0"},
      {"asked, fits only from the first block",
       Header("ask2.oph", 0xFFFFFFFF, 0x21000, {0x10000, 0x20000}), bmp, kExitOk,
       "at most 0x0001f1e0"},
      {"asked, room from the first block equal to the data",
       Header("ask3.oph", 0xFFFFFFFF, 0x10000 + 7712, {0x10000}), bmp, kExitOk,
       "at most 0x00010000"},
      {"asked, one byte short from the first block",
       Header("ask4.oph", 0xFFFFFFFF, 0x10000 + 7711, {0x10000, 0x10100}), bmp, kExitTooLarge,
       "room          7711 bytes from the first block start 0x00010000"},
      {"not a bitmap", Header("ok.oph", 0x1000, 0x100000), png, kExitUnsupportedImage,
       "This type of image file is not supported."},
      {"bad header", Write("bad.oph", Bytes(4, 0)), bmp, kExitFormat,
       "There is a problem with the file format."},
      {"missing header", Out("none.oph"), bmp, kExitNoInput, "cannot be opened"},
      {"missing image", Header("ok2.oph", 0x1000, 0x100000), Out("none.bmp"), kExitNoInput,
       "cannot be opened"},
  };
  for (const Case& c : cases) {
    ToolRun r = RunTool({"check", c.header, c.image});
    EXPECT_EQ(r.code, c.code) << c.what << '\n' << r.out << r.err;
    // The expected text may be in either stream, since verdicts and errors are searched together;
    // the checks below name the stream they need.
    EXPECT_TRUE(Has(r.out + r.err, c.says)) << c.what << '\n' << r.out << r.err;
    if (c.code == kExitTooLarge) {
      EXPECT_TRUE(Has(r.err, lumetra::TableTextAscii(lumetra::kTextTooLarge))) << c.what;
    }
    // Cases are picked by header path, so a new case with an open address needs "ask" in its file
    // name to get this check, and other cases must avoid it.
    if (c.header.find("ask") != std::string::npos) {
      EXPECT_TRUE(Has(r.out, "not known before the upload")) << c.what << '\n' << r.out;
    }
  }
}

// What the picture shows that the file did not say is said, and the bitmap still written.
TEST_F(ConvertCli, SaysWhatThePictureShowsThatTheFileDidNotSay) {
  // The height stays at its default of 2, which makes the 8 pixels of the first note. The declared
  // palette size stays 0, so the 1 colour in the second note is the single entry stored before the
  // pixels.
  lumetra::test::BmpFields fields;
  fields.width = 4;
  fields.bits = 8;
  fields.compression = 1;                                // RLE8
  fields.palette = {1, 2, 3, 0};                         // one colour
  // Read in pairs: four pixels of index 0, end of row, three pixels of index 3, a jump one pixel
  // to the right, end of bitmap. That sets 7 of 8 pixels. Rows are stored bottom-up, so the second
  // one is the top row and pixel (0, 0) has index 3.
  fields.pixels = {4, 0, 0, 0, 3, 3, 0, 2, 1, 0, 0, 1};  // index 0, then past the palette
  const std::string out = Out("noted.bmp");
  ToolRun r = RunTool({"convert", Write("noted.bmp", lumetra::test::MakeBmpFile(fields)), out});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_TRUE(Has(r.out,
                  "note          the RLE8 data leaves 1 of the 8 pixels unset; they are "
                  "transparent\n"))
      << r.out;
  EXPECT_TRUE(Has(r.out,
                  "note          the palette has 1 colour but pixel (0, 0) uses colour 3; "
                  "colours past the palette are black\n"))
      << r.out;
  EXPECT_TRUE(std::filesystem::exists(out));
}

// The picture the loader uploads from an accepted bitmap.
lumetra::Picture UploadedPicture(const Bytes& bitmap) {
  // The encoder gets a pointer and no length, so the bitmap must already be known to be acceptable
  // and complete.
  const lumetra::LogoData block = lumetra::EncodeLogoData(bitmap.data());
  EXPECT_TRUE(block);
  return lumetra::DecodeLogoData(block.bytes()).picture;
}

// Whatever 24-bit bitmap the loader accepts, convert reads as the same picture, wherever its
// pixels lie.
TEST_F(ConvertCli, ReadsEveryBitmapTheLoaderAcceptsAsTheSamePicture) {
  constexpr std::int32_t kWidth = 641, kHeight = 480;  // rows with one fill byte
  Bytes rows;
  // 641 pixels take 1923 bytes, rounded up to 1924.
  const std::size_t stride = (3 * kWidth + 3) / 4 * 4;
  for (std::uint32_t row = 0; row < kHeight; ++row) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      // The first row stored is the picture's bottom one, so row 0 takes its colours from y = 479.
      const lumetra::Bgr p = lumetra::test::AllDifferent(x, kHeight - 1 - row);
      rows.insert(rows.end(), {p.blue, p.green, p.red});
    }
    rows.resize(stride * (row + 1), 0);
  }
  // The change is applied last, so a case can override any field set here, while all cases share
  // the same pixel rows.
  auto bitmap = [&](std::uint32_t headerSize, auto change) {
    lumetra::test::BmpFields fields;
    fields.headerSize = headerSize;
    fields.width = kWidth;
    fields.height = kHeight;
    fields.pixels = rows;
    change(fields);
    return lumetra::test::MakeBmpFile(fields);
  };
  auto keep = [](lumetra::test::BmpFields&) {};
  Bytes noFill = bitmap(40, keep);
  // The last row now ends right after its 1923 pixel bytes. The size field in the file header was
  // filled in earlier and still counts the missing byte; likewise it leaves out the 100 KB added
  // to the next file.
  noFill.resize(noFill.size() - 1);
  Bytes profiled = bitmap(124, keep);
  profiled.resize(profiled.size() + 100 * 1024, 0x77);
  // The gap of 7 puts the pixels at the odd offset 61. With the offset 0, the 54 header bytes are
  // themselves read as the first pixels, and both readers must agree on that too.
  const std::vector<std::pair<std::string, Bytes>> inputs = {
      {"plain", bitmap(40, keep)},
      {"colour table before the pixels", bitmap(40,
                                                [](lumetra::test::BmpFields& s) {
                                                  s.colours = 256;
                                                  s.palette = Bytes(1024, 0x42);
                                                })},
      {"gap after the headers",
       bitmap(40, [](lumetra::test::BmpFields& s) { s.gap = Bytes(7, 1); })},
      {"version 5 header", bitmap(124, keep)},
      {"OS/2 2.x header", bitmap(64, keep)},
      {"pixels from the file's start",
       bitmap(40, [](lumetra::test::BmpFields& s) { s.offset = 0; })},
      {"last row without its fill byte", noFill},
      {"100 KB after the pixels", profiled},
  };
  for (const auto& [what, file] : inputs) {
    const std::string in = Write("in.bmp", file);
    // Stops the test if an input is not one the loader accepts: the comparison below would then
    // mean nothing, and the encoder relies on it.
    ASSERT_EQ(RunTool({"check-image", in}).out, "OK\n") << what;
    const std::string out = Out("out.bmp");
    ToolRun r = RunTool({"convert", in, out});
    ASSERT_EQ(r.code, kExitOk) << what << '\n' << r.err;
    // Pictures are compared, not files, because convert writes its own headers and need not keep
    // the input's gaps, palette or trailing bytes.
    EXPECT_TRUE(UploadedPicture(ReadBack(out)) == UploadedPicture(file)) << what;
  }
}

}  // namespace
}  // namespace cli
