// The files the commands write: replaced whole or not at all, never anything but a regular
// file, and the text on standard output and error checked as every other write is.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/resource.h>

#include <csignal>
#endif

#include "engine/logo_header_writer.h"
#include "tests/cli/run_tool.h"
#include "tests/engine/upload_owner.h"
#include "tests/fifo.h"
#include "tests/logo/bmp_fixture.h"
#include "tests/temp_dir.h"

namespace cli {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace test = lumetra::test;

#if !defined(_WIN32)
// Files of the test process longer than `bytes` cannot be written: the write fails (EFBIG)
// instead of raising SIGXFSZ, as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : handler_(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &old_);
    const rlimit limit{bytes, old_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  void (*handler_)(int);
  rlimit old_{};
};
#endif

struct Writer {
  std::string name;  // the command, as its lines name it
  std::vector<std::string> args;
};

// Every command that writes a file, in a folder of inputs of their own; outputs go to `out`,
// the folder's other files are the inputs.
class OutputCli : public testing::Test {
 protected:
  void SetUp() override {
    // Large enough that each output takes many writes.
    bitmap_ = cli::Write(inputs_, "worst.bmp", test::MakeBmp(1280, 800, test::AllDifferent));
    logo_ = inputs_.File("worst.logo");
    ASSERT_EQ(RunTool({"encode", bitmap_, logo_}).code, kExitOk);
    state_ = inputs_.File("projector");
    ASSERT_EQ(RunTool({"virtual-projector", "init", state_}).code, kExitOk);
    const std::string header = cli::Write(
        inputs_, "sample.oph", lumetra::MakeLogoHeaderFile(lumetra::test::SampleFields()));
    const std::string small =
        cli::Write(inputs_, "logo.bmp", test::MakeBmp(640, 480, test::Uniform({1, 2, 3})));
    lumetra::LogoHeaderFields tiny = lumetra::test::SampleFields();
    tiny.endAddress = tiny.blockStarts.front() + 0x2000;
    tiny.blockStarts.resize(1);
    cli::Write(inputs_, "tiny.oph", lumetra::MakeLogoHeaderFile(tiny));
    cli::Write(inputs_, "noise.bmp", test::MakeBmp(640, 480, [](std::uint32_t x, std::uint32_t y) {
                 const std::uint32_t h = (x * 2654435761u) ^ (y * 40503u + 0x9E3779B9u);
                 return lumetra::Bgr{static_cast<std::uint8_t>(h),
                                     static_cast<std::uint8_t>(h >> 8),
                                     static_cast<std::uint8_t>(h >> 16)};
               }));
    ASSERT_EQ(RunTool({"upload", header, small, "--virtual", state_}).code, kExitOk);
  }

  std::vector<Writer> Writers(const std::string& out) const {
    return {
        {"encode", {"encode", bitmap_, out}},
        {"decode", {"decode", logo_, out}},
        {"convert", {"convert", bitmap_, out}},
        {"make-header",
         {"make-header", out, "--model", "M", "--mask", "1", "--address", "ask", "--wait", "0",
          "--end", "0x20000", "--blocks", "0x10000"}},
        {"virtual-projector", {"virtual-projector", "show", state_, "--preview", out}},
    };
  }

  // What each writer writes, from a run into a fresh file.
  Bytes Fresh(const Writer& writer, const std::string& out) const {
    ToolRun r = RunTool(writer.args);
    EXPECT_EQ(r.code, kExitOk) << writer.name << '\n' << r.err;
    Bytes bytes = ReadBack(out);
    std::filesystem::remove(out);
    return bytes;
  }

  // The names in the outputs' folder.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(outputs_.path())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  test::TempDir inputs_;
  test::TempDir outputs_;
  std::string bitmap_, logo_, state_;
};

// A write that fails part way (the disk full) exits 73 saying why; the file that was there
// keeps its bytes and nothing else is left beside it.
TEST_F(OutputCli, AFailedWriteLeavesTheOldFileAndNothingElse) {
#if defined(_WIN32)
  GTEST_SKIP() << "no file size limit to make a write fail";
#else
  const std::string out = outputs_.File("out");
  const Bytes old = {'o', 'l', 'd'};
  for (const Writer& w : Writers(out)) {
    SCOPED_TRACE(w.name);
    cli::Write(outputs_, "out", old);
    ToolRun r;
    {
      const FileSizeLimit limit(16);
      r = RunTool(w.args);
    }
    EXPECT_EQ(r.code, kExitCannotCreate) << r.err;
    EXPECT_TRUE(
        r.err.ends_with("lumetra-cli " + w.name + ": cannot write " + out + ": File too large\n"))
        << r.err;
    EXPECT_EQ(ReadBack(out), old);
    EXPECT_EQ(Names(), std::set<std::string>{"out"});
  }
#endif
}

// A whole output takes the old one's place in one step; a link is followed, so that the file
// it leads to is replaced and the link stays.
TEST_F(OutputCli, AWholeOutputReplacesTheOldFileAndALinkStays) {
  const std::string out = outputs_.File("out");
  const std::string link = outputs_.File("link");
  const std::vector<Writer> writers = Writers(out);
  const std::vector<Writer> viaLink = Writers(link);
  for (std::size_t i = 0; i < writers.size(); ++i) {
    const Writer& w = writers[i];
    SCOPED_TRACE(w.name);
    const Bytes fresh = Fresh(w, out);
    ASSERT_FALSE(fresh.empty());
    cli::Write(outputs_, "out", {'o', 'l', 'd'});
    ToolRun r = RunTool(w.args);
    EXPECT_EQ(r.code, kExitOk) << r.err;
    EXPECT_EQ(ReadBack(out), fresh);
    EXPECT_EQ(Names(), std::set<std::string>{"out"});
#if !defined(_WIN32)
    std::filesystem::create_symlink(out, link);
    std::filesystem::resize_file(out, 0);
    ASSERT_EQ(RunTool(viaLink[i].args).code, kExitOk);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadBack(out), fresh);
    EXPECT_EQ(Names(), (std::set<std::string>{"link", "out"}));
    std::filesystem::remove(link);
#endif
    std::filesystem::remove(out);
  }
}

// An output that is not a regular file is refused before anything is written, at once: a
// FIFO with no reader (its open would wait), one whose reader never reads (its writes would
// fill it and wait), a device and a folder. Nothing is made beside it.
TEST_F(OutputCli, AnOutputThatIsNotAFileIsRefusedAtOnce) {
  const std::vector<test::NotAFile> kinds = {
#if defined(_WIN32)
    {"the null device", "NUL", false, false, "a device"},
#else
    {"a FIFO without a reader", outputs_.File("lonely"), true, false, "a FIFO"},
    {"a FIFO whose reader never reads", outputs_.File("silent"), true, true, "a FIFO"},
    {"a device", "/dev/full", false, false, "a device"},
#endif
    {"a folder", outputs_.File("folder"), false, false, "a directory"},
  };
  std::filesystem::create_directory(outputs_.File("folder"));
  for (const test::NotAFile& kind : kinds) {
    for (const Writer& w : Writers(kind.path)) {
      SCOPED_TRACE(std::string(kind.name) + " as " + w.name + "'s output");
      test::StandIn standIn(kind);
      const std::set<std::string> before = Names();
      bool atOnce = false;
      const ToolRun r = test::EndsAtOnce([&w] { return RunTool(w.args); },
                                         [&standIn] { standIn.Unblock(); }, atOnce);
      EXPECT_TRUE(atOnce);
      EXPECT_EQ(r.code, kExitCannotCreate) << r.err;
      EXPECT_TRUE(r.err.ends_with("lumetra-cli " + w.name + ": cannot write " + kind.path + ": " +
                                  kind.what + ", not a regular file\n"))
          << r.err;
      EXPECT_EQ(Names(), before);
    }
  }
}

#if !defined(_WIN32)
// Runs the tool with its standard output, or error, on a stream of its own.
struct StreamRun {
  int code;
  std::string err;  // what reached standard error, when it is not the stream
};
StreamRun RunOnStream(const std::vector<std::string>& args, std::FILE* stream, bool asError) {
  FileOut file(stream);
  StringOut kept;
  const int code = asError ? RunCli(args, {kept, file}) : RunCli(args, {file, kept});
  return {code, asError ? std::string() : kept.str()};
}
#endif

// Text that does not arrive (a full disk behind standard output or error) is no success:
// exit 74, said on standard error while that works; a command that failed keeps its code.
TEST_F(OutputCli, LostTextIsNoSuccess) {
#if defined(_WIN32)
  GTEST_SKIP() << "no /dev/full";
#else
  const std::string header = inputs_.File("sample.oph");
  const std::string out = outputs_.File("out.bmp");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool onError;  // standard error is full, else standard output
    int code;
  } cases[] = {
      {"header", {"header", header}, false, kExitIoError},
      {"help", {"--help"}, false, kExitIoError},
      {"show", {"virtual-projector", "show", state_}, false, kExitIoError},
      {"convert", {"convert", bitmap_, out}, false, kExitIoError},
      {"upload",
       {"upload", header, inputs_.File("logo.bmp"), "--virtual", state_},
       false,
       kExitIoError},
      {"a refusal on out", {"check-image", logo_}, false, kExitUnsupportedImage},
      // convert warns on standard error when it has to reduce a logo this far.
      {"a warning",
       {"convert", inputs_.File("noise.bmp"), out, "--header", inputs_.File("tiny.oph")},
       true,
       kExitIoError},
      {"a refusal on err", {"header", outputs_.File("none.oph")}, true, kExitNoInput},
      {"nothing on err", {"header", header}, true, kExitOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    const StreamRun r = RunOnStream(c.args, full, c.onError);
    std::fclose(full);
    EXPECT_EQ(r.code, c.code) << r.err;
    if (!c.onError && c.code == kExitIoError) {
      EXPECT_TRUE(r.err.ends_with(": cannot write standard output\n")) << r.err;
    }
  }
#endif
}

// A name from outside (a file's, a folder's, an argument) never splits a line of the tool's
// output nor sends a terminal its control sequences: such characters are written as \xHH.
TEST_F(OutputCli, OutsideTextStaysOnOneLine) {
  const std::string missing = outputs_.File("a\nb.bmp");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string raw;      // as given
    std::string escaped;  // as said
  };
  std::vector<Case> cases = {
      {"an input's name", {"check-image", missing}, missing, outputs_.File("a\\x0ab.bmp")},
      {"a projector's folder",
       {"upload", inputs_.File("sample.oph"), inputs_.File("logo.bmp"), "--virtual", missing},
       missing,
       outputs_.File("a\\x0ab.bmp")},
      {"a command", {"no\rsuch"}, "no\rsuch", "no\\x0dsuch"},
  };
#if !defined(_WIN32)
  // Windows names hold no control characters.
  const std::string folder = outputs_.File("d\x1b[2Je");
  std::filesystem::create_directory(folder);
  const std::string written = outputs_.File("n\new.bmp");
  cases.push_back(
      {"an output's name", {"encode", bitmap_, folder}, folder, outputs_.File("d\\x1b[2Je")});
  cases.push_back(
      {"the name written", {"convert", bitmap_, written}, written, outputs_.File("n\\x0aew.bmp")});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun r = RunTool(c.args);
    const std::string said = r.out + r.err;
    EXPECT_EQ(said.find(c.raw), std::string::npos) << said;
    EXPECT_NE(said.find(c.escaped), std::string::npos) << said;
  }
}

// The low-PSNR warning gives its threshold as a figure (a double once reached the output as a
// control character).
TEST_F(OutputCli, TheLowPsnrWarningNamesItsThreshold) {
  const std::string out = outputs_.File("out.bmp");
  const ToolRun r =
      RunTool({"convert", inputs_.File("noise.bmp"), out, "--header", inputs_.File("tiny.oph")});
  EXPECT_EQ(r.code, kExitOk) << r.err;
  EXPECT_TRUE(r.err.starts_with("lumetra-cli convert: " + out + ": warning: PSNR "));
  EXPECT_TRUE(r.err.ends_with(" dB is below 15.0 dB: the fitted logo may be unrecognisable\n"))
      << r.err;
}

}  // namespace
}  // namespace cli
