/*
 * Tests the upload and virtual-projector commands by running them in process and comparing exit
 * codes, printed text and the files they leave. Most tests first create a projector's state folder
 * with init, then upload to it, then look at it with show or by loading the state, so init has to
 * come first. What an upload did is carried from one command to the next only by that folder.
 * Where a fault, a failed allocation or a huge step count is needed, the tests skip the command
 * line and drive a ConsoleOwner directly, then pass it to ReportUpload or read its output.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/file_io.h"
#include "cli/upload_console.h"
#include "engine/logo_header.h"
#include "engine/logo_header_writer.h"
#include "engine/projector_commands.h"
#include "tests/upload_scenario.h"
#include "sim/projector_state.h"
#include "sim/virtual_projector.h"
#include "tests/cli/run_tool.h"
#include "tests/engine/command_codes.h"
#include "tests/engine/upload_owner.h"
#include "tests/logo/bmp_fixture.h"
#include "tests/temp_dir.h"
#include "usblib/ovl_u.h"

namespace cli {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace test = lumetra::test;

// Paints rows 201 to 279 from column 101 rightwards in one colour and leaves the rest at the
// default pixel. Both row comparisons are strict, so rows 200 and 280 stay default. Nothing
// depends on the picture's size, so the same function serves bitmaps 639, 640 and 800 pixels wide.
test::PixelFn Band() {
  return [](std::uint32_t x, std::uint32_t y) {
    return y > 200 && y < 280 && x > 100 ? test::kColourA : lumetra::Bgr{};
  };
}

// The sample model's header file.
Bytes SampleHeader() {
  return lumetra::MakeLogoHeaderFile(lumetra::test::SampleFields());
}

// Three virtual projectors: the sample model; one whose flash ends 256 bytes into its one
// block, so that the data runs past it and its status after the data carries the error; and
// another model.
struct Projectors {
  // The tests unpack these by position with a structured binding. As the three have the same type,
  // changing their order here would still compile and would silently hand a test the wrong
  // projector.
  std::string sample, small, other;
};

// The checks are EXPECT rather than ASSERT because a fatal assertion can only be used in a
// function returning void. A failed init is therefore reported, but the paths are still returned
// and the calling test goes on.
Projectors InitProjectors(const lumetra::test::TempDir& dir) {
  Projectors p{dir.File("sample"), dir.File("small"), dir.File("other")};
  EXPECT_EQ(RunTool({"virtual-projector", "init", p.sample}).code, 0);
  // Only the flash layout is changed, so an upload with the sample header passes the model check
  // and gets as far as erasing. The logo of 8032 bytes then meets a flash of 0x100100 - 0x100000 =
  // 256 bytes.
  EXPECT_EQ(
      RunTool({"virtual-projector", "init", p.small, "--blocks", "0x100000", "--end", "0x100100"})
          .code,
      0);
  // Only the model name differs from the default, so a refusal of this projector comes from the
  // name and not from its flash layout.
  EXPECT_EQ(
      RunTool({"virtual-projector", "init", p.other, "--model", "ORVEL LX-9100 Projector"}).code,
      0);
  return p;
}

// The three closing lines an upload can end with. The tests compare them with ends_with, so the
// final newline is part of the text and nothing may be printed after them.
const std::string kNotChanged = "The projector's logo area was not changed.\n";
const std::string kErased =
    "The projector's logo area was erased; it shows no custom logo until an upload succeeds.\n";
// Unlike the two lines above, this one lacks the words "logo area". A test that looks for those
// words to see whether a closing line was printed would miss it.
const std::string kWritten = "The new logo was written but not finalized; upload again.\n";

TEST(UploadCli, UploadsToAVirtualProjectorThatKeepsTheLogo) {
  lumetra::test::TempDir dir;
  const std::string state = dir.File("projector");
  ASSERT_EQ(RunTool({"virtual-projector", "init", state}).code, 0);
  // Showing a projector before its first upload is a success, not an error: the model is printed
  // and the logo is given as none finalized.
  ToolRun empty = RunTool({"virtual-projector", "show", state});
  EXPECT_EQ(empty.code, 0);
  EXPECT_NE(empty.out.find("ORVEL LX-8100 Projector"), std::string::npos) << empty.out;
  EXPECT_NE(empty.out.find("none finalized"), std::string::npos) << empty.out;

  const std::string header = Write(dir, "sample.oph", SampleHeader());
  const std::string image = Write(dir, "logo.bmp", test::MakeBmp(640, 480, Band()));
  ToolRun upload = RunTool({"upload", header, image, "--virtual", state});
  EXPECT_EQ(upload.code, 0) << upload.err;
  EXPECT_EQ(upload.err, "") << "no protocol deviations";
  // Not a terminal: each stage and each new percentage on a line of its own.
  for (const char* line :
       {"Status : Checking the projector connection\n", "Status : Erasing...\n",
        "Status : Finalizing...\n", "\n100%\n", "Status : Complete!\n", "Uploading is complete."}) {
    // Each text is searched for by itself, so their order is not checked. The newline in front of
    // 100% makes the match a whole line rather than the tail of a longer one.
    EXPECT_NE(upload.out.find(line), std::string::npos) << line << " in\n" << upload.out;
  }

  const std::string preview = dir.File("preview.bmp");
  ToolRun shown = RunTool({"virtual-projector", "show", state, "--preview", preview});
  EXPECT_EQ(shown.code, 0) << shown.err;
  EXPECT_NE(shown.out.find("finalized, 8032 bytes, 640 x 480"), std::string::npos) << shown.out;
  // The preview holds the bitmap's pixels (both files keep them from offset 54 on).
  const Bytes written = ReadBack(preview);
  // The sizes must be asserted equal before the comparison, because std::equal with three
  // iterators reads as many bytes from the second range as the first one has. The 54 bytes skipped
  // are a BMP's 14-byte file header and 40-byte info header, so differences there do not fail the
  // test.
  const Bytes original = ReadBack(image);
  ASSERT_EQ(written.size(), original.size());
  EXPECT_TRUE(std::equal(written.begin() + 54, written.end(), original.begin() + 54));
}

// One hex format everywhere: show and projector.ini print addresses as header does.
TEST(UploadCli, ShowsAddressesAsTheHeaderCommandDoes) {
  lumetra::test::TempDir dir;
  const std::string state = dir.File("projector");
  // The address is given in capitals and without padding, so finding 0x0010f000 below shows that
  // the output has a format of its own and does not echo the argument.
  ASSERT_EQ(RunTool({"virtual-projector", "init", state, "--address", "0x10F000"}).code, 0);
  const ToolRun shown = RunTool({"virtual-projector", "show", state});
  EXPECT_EQ(shown.code, 0) << shown.err;
  // The last block has no following start to end at, so its size comes from the end of the flash:
  // 0x140000 - 0x130000 = 65536 bytes.
  for (const char* line : {"logo address  0x0010f000\n", "4 blocks, 0x00100000 to 0x00140000\n",
                           "block 3     0x00130000, 65536 bytes\n"}) {
    EXPECT_NE(shown.out.find(line), std::string::npos) << line << " in\n" << shown.out;
  }
  const Bytes ini = ReadBack(dir.File("projector/projector.ini"));
  EXPECT_NE(std::string(ini.begin(), ini.end()).find("logo_address = 0x0010f000\n"),
            std::string::npos);
}

// projector.ini may be edited by hand: show says when the finalized logo it describes cannot
// be in the flash, rather than repeating the figure.
TEST(UploadCli, ShowNotesALogoTheFlashCannotHold) {
  lumetra::test::TempDir dir;
  const std::string state = dir.File("projector");
  ASSERT_EQ(RunTool({"virtual-projector", "init", state}).code, 0);
  const std::string header = Write(dir, "sample.oph", SampleHeader());
  const std::string image = Write(dir, "logo.bmp", test::MakeBmp(640, 480, Band()));
  ASSERT_EQ(RunTool({"upload", header, image, "--virtual", state}).code, 0);
  const Bytes ini = ReadBack(dir.File("projector/projector.ini"));
  // Each case edits a copy of this text, taken right after the upload, so one case's change does
  // not carry over into the next.
  const std::string uploaded(ini.begin(), ini.end());
  // The flash holds 0x140000 - 0x100000 = 262144 bytes from the logo address on, so that length
  // passes and 262145 is noted. With 4294967295, address plus length in 32 bits would wrap round
  // to 0x000fffff, which lies below the end, so a check that added them that way would miss it.
  struct Case {
    const char* name;
    std::string line, edited;  // a line of projector.ini and what it becomes
    std::string note;          // empty for none
  } cases[] = {
      {"as uploaded", "committed = 1\n", "committed = 1\n", ""},
      {"a length past the flash", "logo_length = 8032\n", "logo_length = 4294967295\n",
       "note          the logo length 4294967295 goes past the flash: 262144 bytes from the "
       "logo address to its end 0x00140000\n"},
      {"a length one past the flash", "logo_length = 8032\n", "logo_length = 262145\n",
       "note          the logo length 262145 goes past the flash: 262144 bytes from the logo "
       "address to its end 0x00140000\n"},
      {"a length that ends with the flash", "logo_length = 8032\n", "logo_length = 262144\n", ""},
      {"an address outside", "logo_address = 0x00100000\n", "logo_address = 0x00ffffff\n",
       "note          the logo address 0x00ffffff lies outside the flash\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = uploaded;
    const std::size_t at = text.find(c.line);
    // This must stop the test: replace throws when given npos as its position. It also catches a
    // change in how projector.ini is written, which would otherwise leave a case without its edit.
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, c.line.size(), c.edited);
    Write(dir, "projector/projector.ini", Bytes(text.begin(), text.end()));
    const ToolRun shown = RunTool({"virtual-projector", "show", state});
    EXPECT_EQ(shown.code, 0) << shown.err;
    if (c.note.empty()) {
      EXPECT_EQ(shown.out.find("note"), std::string::npos) << shown.out;
    } else {
      EXPECT_TRUE(shown.out.ends_with(c.note)) << shown.out;
    }
  }
}

// An upload that ends in a numbered message exits with that number: without a projector it prints
// ID-02 and exits 2. Input that cannot be found gives 66 and wrong arguments give 64. Several rows
// share the sample projector, and each of them has to stop before programming, which is checked
// after the loop.
TEST(UploadCli, ExitsWithTheOutcomesIdNumber) {
  lumetra::test::TempDir dir;
  const std::string header = Write(dir, "sample.oph", SampleHeader());
  const std::string image = Write(dir, "logo.bmp", test::MakeBmp(640, 480, Band()));
  const std::string huge = Write(dir, "huge.bmp", test::MakeBmp(1280, 800, test::AllDifferent));
  const std::string narrow = Write(dir, "narrow.bmp", test::MakeBmp(639, 480, Band()));
  const std::string notHeader = Write(dir, "plain.oph", Bytes{'K', 'Q', '7', 'M'});
  const auto [sample, small, other] = InitProjectors(dir);
  lumetra::LogoHeaderFields askFields = lumetra::test::SampleFields();
  askFields.logoAddress = lumetra::kAskLogoAddress;
  const std::string ask = Write(dir, "ask.oph", lumetra::MakeLogoHeaderFile(askFields));
  // This projector will answer 0xffffff when asked for its logo address, far past the header's
  // area, which ends at 0x140000. The header made just above asks for the address, so the upload
  // meets that answer.
  const std::string pastArea = dir.File("past-area");
  ASSERT_EQ(RunTool({"virtual-projector", "init", pastArea, "--address", "0xFFFFFF"}).code, 0);
  // After an upload that failed, a last line says what the projector's logo area holds.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int code;
    // Stays null for a row where no closing line is expected, which here is the one with wrong
    // arguments.
    const std::string* area = nullptr;
  } cases[] = {
      {"different model", {"upload", header, image, "--virtual", other}, 4, &kNotChanged},
      {"logo too large", {"upload", header, huge, "--virtual", sample}, 5, &kNotChanged},
      {"no projector", {"upload", header, image}, 2, &kNotChanged},
      {"fails while programming", {"upload", header, image, "--virtual", small}, 2, &kErased},
      {"answers an address past the area",
       {"upload", ask, image, "--virtual", pastArea},
       2,
       &kNotChanged},
      // Refused before the upload began, which says so too.
      {"header missing",
       {"upload", dir.File("none.oph"), image, "--virtual", sample},
       66,
       &kNotChanged},
      {"header not recognised", {"upload", image, image, "--virtual", sample}, 1, &kNotChanged},
      {"header not well-formed",
       {"upload", notHeader, image, "--virtual", sample},
       1,
       &kNotChanged},
      {"image missing",
       {"upload", header, dir.File("none.bmp"), "--virtual", sample},
       66,
       &kNotChanged},
      {"image refused", {"upload", header, narrow, "--virtual", sample}, 6, &kNotChanged},
      {"no state", {"upload", header, image, "--virtual", dir.File("none")}, 66, &kNotChanged},
      {"one file", {"upload", header}, 64},
  };
  for (const Case& c : cases) {
    ToolRun run = RunTool(c.args);
    EXPECT_EQ(run.code, c.code) << c.name << '\n' << run.out << run.err;
    if (c.area) {
      EXPECT_TRUE(run.err.ends_with(*c.area)) << c.name << '\n' << run.err;
    }
    // Checks both directions: a row with a closing line must mention the logo area and a row
    // without one must not. This works because the table uses only the two closing lines that
    // contain those words.
    EXPECT_EQ(c.area != nullptr, run.err.find("logo area") != std::string::npos) << c.name;
  }
  // The state is loaded from its folder rather than read from the output of show, so the check
  // does not depend on how show words it.
  sim::ProjectorState held;
  std::string error;
  ASSERT_TRUE(sim::LoadProjectorState(sample, held, error)) << error;
  EXPECT_FALSE(held.committed) << "no upload to the sample got as far as programming";
  // The earlier run in the table was refused without changing the projector, so the same upload
  // can be repeated here to look at its text.
  const std::string past = RunTool({"upload", ask, image, "--virtual", pastArea}).err;
  EXPECT_NE(past.find("lumetra-cli upload: the projector answered the logo address "
                      "0x00ffffff, outside the header's logo area 0x00100000 to 0x00140000\n"),
            std::string::npos);
  // Not the cable's advice: retrying cannot help.
  EXPECT_NE(past.find(lumetra::TableTextAscii(lumetra::kTextAddressOutsideArea)), std::string::npos)
      << past;

  // No Ovl_u.dll beside the tests' program (nor any on Linux): the tool says which library
  // it could not reach before the connection message.
  ToolRun real = RunTool({"upload", header, image});
  EXPECT_NE(real.err.find("Ovl_u.dll"), std::string::npos) << real.err;
  EXPECT_NE(real.err.find("ID-02"), std::string::npos) << real.err;
}

// The header and the bitmap are only read: uploads that succeed (also one whose header asks
// the projector for the address), fail while programming or are refused leave their bytes
// and modification times as they were.
TEST(UploadCli, UploadNeverWritesTheChosenFiles) {
  lumetra::test::TempDir dir;
  const std::string header = Write(dir, "sample.oph", SampleHeader());
  // The header that asks for the address is made from the finished file: read back, given the new
  // address and scrambled again. It therefore differs from the first header in the address it was
  // given, and both fit the sample projector.
  lumetra::LogoHeader held = lumetra::ReadLogoHeaderFile(header).header;
  ASSERT_TRUE(lumetra::SetLogoAddress(held, lumetra::kAskLogoAddress));
  const std::string asks = Write(dir, "asks.oph", lumetra::ScrambleHeader(held));
  const std::string image = Write(dir, "logo.bmp", test::MakeBmp(640, 480, Band()));
  const auto [sample, small, other] = InitProjectors(dir);
  // An hour back, so that any write shows whatever the file system's clock resolution.
  for (const std::string& file : {header, asks, image}) {
    std::filesystem::last_write_time(
        file, std::filesystem::last_write_time(file) - std::chrono::hours(1));
  }
  struct Snapshot {
    Bytes bytes;
    std::filesystem::file_time_type modified;
    bool operator==(const Snapshot&) const = default;
  };
  auto snapshot = [](const std::string& file) {
    return Snapshot{ReadBack(file), std::filesystem::last_write_time(file)};
  };
  // Must be taken after the times were set back, or the comparison in the loop would fail although
  // no upload had written anything.
  const Snapshot before[] = {snapshot(header), snapshot(asks), snapshot(image)};

  struct Case {
    const char* name;
    const std::string& header;
    const std::string& state;
    int code;
  } cases[] = {
      {"success", header, sample, 0},
      {"success with the address asked", asks, sample, 0},
      {"fails while programming", asks, small, 2},
      {"different model", header, other, 4},
  };
  // All three files are compared after each run, including the header that run was not given.
  for (const Case& c : cases) {
    ToolRun run = RunTool({"upload", c.header, image, "--virtual", c.state});
    EXPECT_EQ(run.code, c.code) << c.name << '\n' << run.out << run.err;
    EXPECT_TRUE(snapshot(header) == before[0]) << c.name;
    EXPECT_TRUE(snapshot(asks) == before[1]) << c.name;
    EXPECT_TRUE(snapshot(image) == before[2]) << c.name;
  }
}

// The most final waits a header may have (an hour of them): the label still ends at 100.
TEST(UploadCli, ThePercentageEndsAt100WhateverTheWaitCount) {
  lumetra::test::TempDir dir;
  lumetra::LogoHeaderFields fields = lumetra::test::SampleFields();
  fields.waitCount = lumetra::kMaxWaitCount;
  const std::string header = Write(dir, "waits.oph", lumetra::MakeLogoHeaderFile(fields));
  const std::string image = Write(dir, "logo.bmp", test::MakeBmp(640, 480, Band()));
  const std::string state = dir.File("projector");
  ASSERT_EQ(RunTool({"virtual-projector", "init", state}).code, 0);
  ToolRun upload = RunTool({"upload", header, image, "--virtual", state});
  EXPECT_EQ(upload.code, 0) << upload.err;
  std::vector<int> percents;
  std::istringstream lines(upload.out);
  for (std::string line; std::getline(lines, line);) {
    // The test for an empty line comes first because back() on an empty string is undefined.
    // std::stoi stops at the percent sign, so "42%" gives 42; a line that ended in % but did not
    // begin with a number would throw.
    if (!line.empty() && line.back() == '%') percents.push_back(std::stoi(line));
  }
  ASSERT_FALSE(percents.empty()) << upload.out;
  // Repeated values still count as sorted. Together with a first value of at least 0 and a last
  // value of 100, this proves that every percentage lies between 0 and 100.
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end())) << upload.out;
  EXPECT_GE(percents.front(), 0) << upload.out;
  EXPECT_EQ(percents.back(), 100) << upload.out;
}

// Far more steps than any header gives: steps times 100 no longer fits in 32 bits.
TEST(UploadCli, ThePercentageStaysInRangePast21MillionSteps) {
  // 30,000,000 steps times 100 is 3,000,000,000, above the signed 32-bit limit of 2,147,483,647.
  // The product stops fitting after step 21,474,836, so an overflow would show as a negative or
  // falling percentage.
  constexpr std::int32_t kSteps = 30'000'000;
  lumetra::LogoHeader header;
  const std::vector<std::uint8_t> image;
  StringOut out;
  // No upload runs here. An empty header and image are enough, as the test only sets the range and
  // counts the steps.
  ConsoleOwner owner(header, image, out, false);
  owner.SetProgressRange(kSteps);
  for (std::int32_t i = 0; i < kSteps; ++i) owner.StepProgress();
  std::vector<int> percents;
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '%') percents.push_back(std::stoi(line));
  }
  ASSERT_FALSE(percents.empty());
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  EXPECT_GE(percents.front(), 0);
  EXPECT_EQ(percents.back(), 100);
}

// After a failed upload the code is named with the layer that gave it and its meaning there,
// and one more line says what the projector's logo area now holds, from how far the upload
// had got when it stopped.
TEST(UploadCli, AFailedUploadSaysWhatTheLogoAreaHolds) {
  using sim::Fault;
  using sim::FaultKind;
  using namespace lumetra::test::codes;
  const std::string timedOut = "USB library -5: timed out\n";
  const std::string refused = "USB library -3: driver request failed\n";
  struct Case {
    const char* what;
    Fault fault;
    // Some rows give a literal here, which makes a temporary string. Brace initialisation of the
    // aggregate keeps that temporary alive as long as the array; giving Case a constructor, or
    // copying rows into a container, would leave the reference dangling.
    const std::string& code;
    const std::string& says;
  } cases[] = {
      {"first status unanswered", Fault::AtCommand(kStatus, FaultKind::kNoAnswer), timedOut,
       kNotChanged},
      {"erase unanswered", Fault::AtCommand(kErase, FaultKind::kNoAnswer), timedOut, kErased},
      {"status after an erase in error", Fault::AtCommand(kStatus, FaultKind::kStatusError, 2),
       "projector -9: status not ready\n", kErased},
      {"a data frame refused", Fault::AtCommand(kData, FaultKind::kRefused, 5), refused, kErased},
      {"projector's sum differs", Fault::AtCommand(kChecksum, FaultKind::kWrongChecksum),
       "projector -13: checksum differs\n", kErased},
      {"finalize refused", Fault::AtCommand(kFinalize, FaultKind::kRefused), refused, kWritten},
      {"finalize unanswered", Fault::AtCommand(kFinalize, FaultKind::kNoAnswer), timedOut,
       kWritten},
  };
  const Bytes image = test::MakeBmp(640, 480, Band());
  for (const Case& c : cases) {
    // A new projector for each case keeps its fault and its flash contents out of the next one. It
    // is declared before the scenario that holds its address, so it is destroyed after it.
    sim::VirtualProjector projector;
    projector.AddFault(c.fault);
    lumetra::test::UploadScenario scenario(&projector);
    lumetra::LogoHeader header = lumetra::MakeLogoHeader(lumetra::test::SampleFields());
    StringOut out, err;
    ConsoleOwner owner(header, image, out, false);
    scenario.Upload(owner);
    // The exit code is the same in each of these cases, so only the closing line tells the user
    // how far the upload got.
    EXPECT_EQ(ReportUpload(owner, {out, err}), kExitConnection) << c.what;
    // Fixes the last three lines and their order. A refused finalize ends with ID-02, then "USB
    // library -3: driver request failed", then the line saying that the logo was written but not
    // finalized.
    EXPECT_TRUE(err.str().ends_with("ID-02\n" + c.code + c.says)) << c.what << '\n' << err.str();
  }

  // Memory for the logo data runs out before anything is erased.
  lumetra::LogoHeader header = lumetra::MakeLogoHeader(lumetra::test::SampleFields());
  sim::VirtualProjector projector;
  lumetra::test::UploadScenario scenario(&projector);
  StringOut out, err;
  ConsoleOwner owner(header, image, out, false);
  // The function passed in takes the place of the allocation and returns empty logo data, which
  // the upload treats as memory having run out.
  scenario.Upload(owner, [](std::size_t) { return lumetra::LogoData(); });
  EXPECT_EQ(ReportUpload(owner, {out, err}), kExitNoMemory);
  EXPECT_EQ(err.str(), "lumetra-cli upload: not enough memory for the logo data\n" + kNotChanged);

  // An id the upload never posts is told as its own text.
  ConsoleOwner other(header, image, out, false);
  // The outcome is posted by hand, without an upload, since no upload would give this id. The
  // report goes to a fresh error buffer because the earlier one already holds text.
  other.PostUploadComplete(lumetra::kTextCannotOpen, 0);
  StringOut otherErr;
  EXPECT_EQ(ReportUpload(other, {out, otherErr}), kExitConnection);
  EXPECT_TRUE(otherErr.str().starts_with(lumetra::TableTextAscii(lumetra::kTextCannotOpen) + '\n'))
      << otherErr.str();
}

// The two layers share -9; a value that is none of a layer's codes is said to be none.
TEST(UploadCli, ACodeLineNamesItsLayerAndMeaning) {
  using lumetra::CodeLayer;
  // The layer matters as much as the number. USB_ERR_IO, -3, reads "no projector could be opened"
  // from the open layer, while the faults in the test above give "driver request failed" for the
  // same number.
  struct Case {
    CodeLayer layer;
    std::int32_t code;
    const char* line;
  } cases[] = {
      {CodeLayer::kLibrary, USB_ERR_NO_DEVICE, "USB library -9: no device"},
      {CodeLayer::kOpen, USB_ERR_IO, "USB library -3: no projector could be opened"},
      {CodeLayer::kProjector, lumetra::CMD_ERR_STATUS, "projector -9: status not ready"},
      {CodeLayer::kLibrary, USB_ERR_PIPE_INDEX, "USB library -1: no such pipe"},
      {CodeLayer::kLibrary, USB_ERR_PARAM, "USB library -10: zero length or no buffer"},
      {CodeLayer::kLibrary, lumetra::CMD_ERR_CHECKSUM, "USB library -13: not one of its codes"},
      {CodeLayer::kProjector, USB_ERR_TIMEOUT, "projector -5: not one of its codes"},
  };
  for (const Case& c : cases) EXPECT_EQ(CodeLine(c.layer, c.code), c.line);
}

TEST(UploadCli, VirtualProjectorInitTakesAModelAndRefusesABadOne) {
  lumetra::test::TempDir dir;
  const std::string state = dir.File("big");
  ToolRun made =
      RunTool({"virtual-projector", "init", state, "--model", "Big", "--serial", "S1", "--address",
               "0x200000", "--blocks", "0x200000,0x300000", "--end", "0x600000"});
  ASSERT_EQ(made.code, 0) << made.err;
  sim::ProjectorState held;
  std::string error;
  ASSERT_TRUE(sim::LoadProjectorState(state, held, error)) << error;
  EXPECT_EQ(held.model.product, u"Big");
  EXPECT_EQ(held.model.serial, u"S1");
  EXPECT_EQ(held.model.logoAddress, 0x200000u);
  EXPECT_EQ(held.model.layout, (sim::FlashLayout{{0x200000, 0x300000}, 0x600000}));
  // The flash image begins at the first block, not at address 0: 0x600000 - 0x200000 = 0x400000
  // bytes.
  EXPECT_EQ(held.flash.size(), 0x400000u);

  // The end of 0x100000 is refused because no blocks are given with it, so it is held against the
  // default layout, whose last block starts at 0x130000.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {"blocks descending", {"virtual-projector", "init", dir.File("x"), "--blocks", "2,1"}, 64},
      {"end below the last block",
       {"virtual-projector", "init", dir.File("x"), "--end", "0x100000"},
       64},
      {"unknown option", {"virtual-projector", "init", dir.File("x"), "--colour", "red"}, 64},
      {"no subcommand", {"virtual-projector"}, 64},
      {"show a missing state", {"virtual-projector", "show", dir.File("none")}, 66},
      {"preview without a logo",
       {"virtual-projector", "show", state, "--preview", dir.File("p.bmp")},
       1},
      // An empty name would be the current folder.
      {"init an empty DIR", {"virtual-projector", "init", ""}, 64},
      {"show an empty DIR", {"virtual-projector", "show", ""}, 64},
      {"upload to an empty DIR",
       {"upload", Write(dir, "sample.oph", SampleHeader()),
        Write(dir, "logo.bmp", test::MakeBmp(800, 600, Band())), "--virtual", ""},
       64},
  };
  for (const Case& c : cases) {
    ToolRun run = RunTool(c.args);
    EXPECT_EQ(run.code, c.code) << c.name << '\n' << run.err;
    // Picks out the rows whose last argument is the empty folder name. Other rows also exit with
    // 64 but for other reasons, so their text is not checked.
    if (c.code == 64 && c.args.back().empty()) {
      EXPECT_NE(run.err.find("must name a folder, not be empty"), std::string::npos) << run.err;
    }
  }
}

}  // namespace
}  // namespace cli
