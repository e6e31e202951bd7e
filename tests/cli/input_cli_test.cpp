#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/inputs.h"
#include "engine/logo_header_writer.h"
#include "texts/text_table.h"
#include "tests/cli/run_tool.h"
#include "tests/engine/upload_owner.h"
#include "tests/fifo.h"
#include "tests/logo/bmp_fixture.h"
#include "tests/temp_dir.h"

namespace cli {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace test = lumetra::test;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

struct InputCase {
  const char* what;
  std::vector<std::string> args;
  int code;
};

std::vector<InputCase> WithCode(std::vector<InputCase> cases, int code) {
  for (InputCase& c : cases) c.code = code;
  return cases;
}

// Every command that reads a header, a bitmap, logo data or a picture, with one of its inputs
// replaced by the file under test.
class InputCli : public testing::Test {
 protected:
  void SetUp() override {
    header_ = Write("sample.oph", lumetra::MakeLogoHeaderFile(lumetra::test::SampleFields()));
    image_ = Write("logo.bmp", test::MakeBmp(640, 480, test::Uniform({1, 2, 3})));
    state_ = dir_.File("projector");
    ASSERT_EQ(RunTool({"virtual-projector", "init", state_}).code, kExitOk);
  }

  std::string Write(const std::string& name, const Bytes& bytes) const {
    const std::string path = dir_.File(name);
    EXPECT_TRUE(WriteFileBytes(path, bytes));
    return path;
  }
  // A file of that many bytes, sparse where the file system allows.
  std::string Sized(const std::string& name, std::uint64_t size) const {
    const std::string path = Write(name, {});
    std::filesystem::resize_file(path, size);
    return path;
  }
  // The bytes, padded with zeros to that length.
  std::string Padded(const std::string& name, Bytes bytes, std::uint64_t size) const {
    bytes.resize(static_cast<std::size_t>(size));
    return Write(name, bytes);
  }
  std::string Out(const std::string& name) const { return dir_.File(name); }

  // Where a header goes and where a bitmap goes, for a file standing in for either.
  std::vector<InputCase> AsHeader(const std::string& file) const {
    return {{"header", {"header", file}, 0},
            {"check's header", {"check", file, image_}, 0},
            {"upload's header", {"upload", file, image_, "--virtual", state_}, 0}};
  }
  std::vector<InputCase> AsBitmap(const std::string& file) const {
    return {{"check-image", {"check-image", file}, 0},
            {"encode", {"encode", file, Out("out.logo")}, 0},
            {"check's bitmap", {"check", header_, file}, 0},
            {"upload's bitmap", {"upload", header_, file, "--virtual", state_}, 0}};
  }

  lumetra::test::TempDir dir_;
  std::string header_, image_, state_;
};

TEST_F(InputCli, AFolderCannotBeOpened) {
  const std::string folder = Out("folder");
  std::filesystem::create_directory(folder);
  std::vector<InputCase> cases = WithCode(AsHeader(folder), kExitNoInput);
  for (const InputCase& c : WithCode(AsBitmap(folder), kExitNoInput)) cases.push_back(c);
  cases.push_back({"decode", {"decode", folder, Out("out.bmp")}, kExitNoInput});
  cases.push_back({"convert", {"convert", folder, Out("out.bmp")}, kExitNoInput});
  for (const InputCase& c : cases) {
    ToolRun r = RunTool(c.args);
    EXPECT_EQ(r.code, c.code) << c.what << '\n' << r.err;
    EXPECT_TRUE(Has(r.err, folder + ": cannot be opened: a directory, not a regular file\n" +
                               lumetra::TableTextAscii(lumetra::kTextCannotOpen)))
        << c.what << '\n'
        << r.err;
  }
}

// Each kind of input is refused by its size alone, before it is read, with the exit code of
// what it should have been; one of exactly the largest size is still read.
TEST_F(InputCli, AnInputLargerThanAnyAcceptedIsRefusedUnread) {
  const std::uint64_t headerMost = kLogoHeaderFile.maxBytes;
  const std::uint64_t bitmapMost = kLogoBitmap.maxBytes;
  std::vector<InputCase> cases = WithCode(AsHeader(Sized("big.oph", headerMost + 1)), kExitFormat);
  for (const InputCase& c :
       WithCode(AsBitmap(Sized("big.bmp", bitmapMost + 1)), kExitUnsupportedImage)) {
    cases.push_back(c);
  }
  const std::string bigPicture = Sized("big.png", kAnyPicture.maxBytes + 1);
  cases.push_back(
      {"decode", {"decode", Sized("big.logo", kLogoData.maxBytes + 1), Out("o.bmp")}, kExitFormat});
  cases.push_back({"convert", {"convert", bigPicture, Out("o.bmp")}, kExitUnsupportedImage});
  cases.push_back({"encode --any-size",
                   {"encode", "--any-size", bigPicture, Out("o.logo")},
                   kExitUnsupportedImage});
  for (const InputCase& c : cases) {
    ToolRun r = RunTool(c.args);
    EXPECT_EQ(r.code, c.code) << c.what << '\n' << r.err;
    EXPECT_TRUE(Has(r.err, ": larger than ")) << c.what << '\n' << r.err;
  }

  const Bytes header = lumetra::MakeLogoHeaderFile(lumetra::test::SampleFields());
  const Bytes bitmap = test::MakeBmp(1280, 800, test::AllDifferent);
  const std::string logo = Out("logo.logo");
  ASSERT_EQ(RunTool({"encode", image_, logo}).code, kExitOk);
  const InputCase largest[] = {
      {"header", {"header", Padded("most.oph", header, headerMost)}, kExitOk},
      {"check-image", {"check-image", Padded("most.bmp", bitmap, bitmapMost)}, kExitOk},
      {"decode",
       {"decode", Padded("most.logo", ReadBack(logo), kLogoData.maxBytes), Out("o.bmp")},
       kExitOk},
  };
  for (const InputCase& c : largest) {
    ToolRun r = RunTool(c.args);
    EXPECT_EQ(r.code, c.code) << c.what << " of the largest size\n" << r.err;
  }
}

// Image editors put a colour profile after the pixels: the rule takes such a bitmap, and so does
// every command.
TEST_F(InputCli, DataAfterTheBitmapsPixelsIsNoReasonToRefuseIt) {
  Bytes bitmap = test::MakeBmp(1280, 800, test::Uniform({1, 2, 3}));
  bitmap.resize(bitmap.size() + 100 * 1024, 0x5A);
  for (const InputCase& c : WithCode(AsBitmap(Write("profiled.bmp", bitmap)), kExitOk)) {
    ToolRun r = RunTool(c.args);
    EXPECT_EQ(r.code, c.code) << c.what << '\n' << r.err;
  }
}

// What is not a regular file is refused at once, unread: an input that is a FIFO (with or
// without a writer) or a device, as a folder is, exits 66 saying what it is.
TEST_F(InputCli, AnInputThatIsNotAFileIsRefusedAtOnce) {
  const std::vector<test::NotAFile> kinds = {
#if defined(_WIN32)
    {"the null device", "NUL", false, false, "a device"},
#else
    {"a FIFO without a writer", Out("lonely"), true, false, "a FIFO"},
    {"a FIFO whose writer never writes", Out("silent"), true, true, "a FIFO"},
    {"an endless device", "/dev/zero", false, false, "a device"},
    {"an empty device", "/dev/null", false, false, "a device"},
#endif
  };
  for (const test::NotAFile& kind : kinds) {
    std::vector<InputCase> cases = AsHeader(kind.path);
    for (const InputCase& c : AsBitmap(kind.path)) cases.push_back(c);
    cases.push_back({"decode", {"decode", kind.path, Out("o.bmp")}, 0});
    cases.push_back({"convert", {"convert", kind.path, Out("o.bmp")}, 0});
    for (const InputCase& c : WithCode(cases, kExitNoInput)) {
      SCOPED_TRACE(std::string(kind.name) + " as " + c.what);
      test::StandIn standIn(kind);
      bool atOnce = false;
      const ToolRun r = test::EndsAtOnce([&c] { return RunTool(c.args); },
                                         [&standIn] { standIn.Unblock(); }, atOnce);
      EXPECT_TRUE(atOnce);
      EXPECT_EQ(r.code, c.code) << r.err;
      EXPECT_TRUE(Has(r.err, kind.path + ": cannot be opened: " + kind.what +
                                 ", not a regular file\n" +
                                 lumetra::TableTextAscii(lumetra::kTextCannotOpen)))
          << r.err;
    }
  }
}

}  // namespace
}  // namespace cli
