#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/file_io.h"
#include "tests/cli/run_tool.h"
#include "tests/logo/bmp_fixture.h"
#include "tests/temp_dir.h"

namespace cli {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace test = lumetra::test;

// 640 x 480 with a band of colour A across a black picture.
Bytes Logo() {
  // The band covers columns 101 to 639 of rows 201 to 279, so the picture has both rows of one
  // colour and rows where the colour changes.
  return test::MakeBmp(640, 480, [](std::uint32_t x, std::uint32_t y) {
    return y > 200 && y < 280 && x > 100 ? test::kColourA : lumetra::Bgr{};
  });
}

TEST(ImageCli, CheckImageSaysOkOrWhichTestFails) {
  lumetra::test::TempDir dir;
  ToolRun ok = RunTool({"check-image", Write(dir, "logo.bmp", Logo())});
  EXPECT_EQ(ok.code, kExitOk) << ok.err;
  EXPECT_EQ(ok.out, "OK\n");

  // A refusal names the test; when convert can read the file, one more line says so.
  const std::string narrow = Write(dir, "narrow.bmp", test::MakeBmp(639, 480, test::AllDifferent));
  Bytes bits32 = test::MakeBmp(1280, 800, test::AllDifferent);
  lumetra::PutU16Le(bits32.data() + 28, 32);
  // The new depth takes 4 bytes a pixel, so the file grows to 54 + 1280 * 800 * 4 = 4096054 bytes.
  // It then holds all its pixels, convert can read it, and the refusal gets its second line.
  bits32.resize(54 + std::size_t{1280} * 800 * 4);
  const std::string deep = Write(dir, "deep.bmp", bits32);
  Bytes notBitmap = Logo();
  // Without the BM mark convert cannot read the file either, so this refusal has one line only.
  notBitmap[0] = 'M';
  notBitmap[1] = 'B';
  const std::string other = Write(dir, "other.bmp", notBitmap);
  const std::string convertLine = " OUT.bmp makes a bitmap of it that the loader accepts\n";
  const std::pair<std::string, std::string> refusals[] = {
      {narrow,
       "Illegal: width 639 is outside 640..1280\nlumetra-cli convert " + narrow + convertLine},
      {deep, "Illegal: 32 bits per pixel where 24 are required\nlumetra-cli convert " + deep +
                 convertLine},
      {other, "Illegal: file does not begin with \"BM\"\n"},
  };
  for (const auto& [file, says] : refusals) {
    ToolRun refused = RunTool({"check-image", file});
    EXPECT_EQ(refused.code, kExitUnsupportedImage);
    EXPECT_EQ(refused.out, says);
  }

  ToolRun missing = RunTool({"check-image", dir.File("missing.bmp")});
  EXPECT_EQ(missing.code, kExitNoInput);
  EXPECT_NE(missing.err.find("cannot be opened"), std::string::npos) << missing.err;
}

TEST(ImageCli, EncodeReproducesTheWorkedExample) {
  lumetra::test::TempDir dir;
  const std::string in = Write(dir, "example.bmp", test::WorkedExampleBmp());
  const std::string out = dir.File("example.logo");

  ToolRun refused = RunTool({"encode", in, out});
  EXPECT_EQ(refused.code, kExitUnsupportedImage);
  // The same two lines as from check-image, but on err and with the command's name before the
  // first. The example is 3 pixels wide, so encoding it needs --any-size.
  EXPECT_EQ(refused.err,
            "lumetra-cli encode: Illegal: width 3 is outside 640..1280\n"
            "lumetra-cli convert " +
                in +
                " OUT.bmp makes a bitmap of it that the "
                "loader accepts\n");

  // A flag may stand before, between or after the positional arguments.
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"encode", "--any-size", in, out},
                                             {"encode", in, "--any-size", out},
                                             {"encode", in, out, "--any-size"}}) {
    // Each order of arguments must write the file anew; a file left by the run before would hide
    // one that wrote nothing.
    std::filesystem::remove(out);
    ToolRun encoded = RunTool(args);
    ASSERT_EQ(encoded.code, kExitOk) << encoded.err;
    EXPECT_EQ(encoded.out, "64\n");
    EXPECT_EQ(ReadBack(out),
              Bytes(test::kWorkedExampleLogo.begin(), test::kWorkedExampleLogo.end()));
  }
}

TEST(ImageCli, DecodeGivesBackTheEncodedBitmap) {
  lumetra::test::TempDir dir;
  const Bytes logo = Logo();
  const std::string data = dir.File("logo.data");
  ToolRun encoded = RunTool({"encode", Write(dir, "logo.bmp", logo), data});
  ASSERT_EQ(encoded.code, kExitOk) << encoded.err;
  EXPECT_EQ(encoded.out, std::to_string(ReadBack(data).size()) + "\n");

  const std::string back = dir.File("back.bmp");
  ToolRun decoded = RunTool({"decode", data, back});
  ASSERT_EQ(decoded.code, kExitOk) << decoded.err;
  EXPECT_EQ(decoded.out, "640 x 480\n");
  // Whole files are compared, so decode must rebuild the bitmap's headers as well as its pixels.
  EXPECT_EQ(ReadBack(back), logo);
}

TEST(ImageCli, DecodeRefusesMalformedData) {
  lumetra::test::TempDir dir;
  Bytes block(test::kWorkedExampleLogo.begin(), test::kWorkedExampleLogo.end());
  block[49] = 0;  // no end-of-image mark
  const std::string out = dir.File("out.bmp");
  ToolRun r = RunTool({"decode", Write(dir, "bad.logo", block), out});
  EXPECT_EQ(r.code, kExitFormat);
  EXPECT_EQ(r.err,
            "lumetra-cli decode: row 1: the last row's end-of-row word lacks the end-of-image "
            "mark\n");
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_EQ(RunTool({"decode", dir.File("missing.logo"), out}).code, kExitNoInput);
}

TEST(ImageCli, UnwritableOutputExits73) {
  lumetra::test::TempDir dir;
  const std::string nowhere = dir.File("no-such-folder/out");
  EXPECT_EQ(RunTool({"encode", Write(dir, "logo.bmp", Logo()), nowhere}).code, kExitCannotCreate);
  const Bytes block(test::kWorkedExampleLogo.begin(), test::kWorkedExampleLogo.end());
  EXPECT_EQ(RunTool({"decode", Write(dir, "ok.logo", block), nowhere}).code, kExitCannotCreate);
}

// The input is read whole before the output, the same file, is emptied and written.
TEST(ImageCli, AnOutputThatIsTheInputIsWrittenOverIt) {
  lumetra::test::TempDir dir;
  const Bytes logo = Logo();
  const std::string file = Write(dir, "logo", logo);
  ToolRun encoded = RunTool({"encode", file, file});
  ASSERT_EQ(encoded.code, kExitOk) << encoded.err;
  const Bytes data = ReadBack(file);
  EXPECT_EQ(encoded.out, std::to_string(data.size()) + "\n");
  ToolRun decoded = RunTool({"decode", file, file});
  ASSERT_EQ(decoded.code, kExitOk) << decoded.err;
  EXPECT_EQ(ReadBack(file), logo);
}

TEST(ImageCli, UsageErrorsExit64WithAUsageLine) {
  // A flag does not count as a file, so encode with --any-size and one name still lacks its
  // output. The files named here need not exist, as the count is judged before they are opened.
  for (const auto& args : std::vector<std::vector<std::string>>{{"check-image"},
                                                                {"check-image", "a", "b"},
                                                                {"encode", "a"},
                                                                {"encode", "--any-size", "a"},
                                                                {"encode", "a", "b", "c"},
                                                                {"decode"},
                                                                {"decode", "a", "b", "c"}}) {
    ToolRun r = RunTool(args);
    EXPECT_EQ(r.code, kExitUsage) << args[0];
    EXPECT_NE(r.err.find("usage: lumetra-cli " + args[0] + ' '), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
}  // namespace cli
