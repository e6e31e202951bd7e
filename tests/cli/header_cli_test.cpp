#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/logo_header.h"
#include "engine/logo_header_writer.h"
#include "texts/text_table.h"
#include "tests/cli/run_tool.h"
#include "tests/engine/area_fields.h"
#include "tests/logo/bmp_fixture.h"
#include "tests/temp_dir.h"

namespace cli {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Tests replace arguments by position, so the order is fixed: OUT is at 1, the wait count at 9,
// the end address at 11 and the block list at 13, the last. A new option in between means changing
// those indices too. 1179648 is 0x120000, the third block start.
std::vector<std::string> MakeHeaderArgs(const std::string& out, const std::string& address) {
  return {"make-header", out,
          "--model",     "ORVEL LX-8100 Projector",
          "--mask",      "0x3",
          "--address",   address,
          "--wait",      "2",
          "--end",       "0x140000",
          "--blocks",    "0x100000,0x110000,1179648"};
}

// A file that cannot be opened gives an empty vector and no error, so a caller that compares two
// files must first know that both were written.
Bytes FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes descrambled header bytes as a scrambled file.
void WriteHeader(const std::string& path, const Bytes& bytes) {
  // The tool descrambles what it reads, so the bytes are scrambled here for its messages to speak
  // of the values that a test chose.
  const Bytes file = lumetra::ScrambleHeader(bytes);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

TEST(HeaderCli, MadeHeaderPrintsBackItsFields) {
  lumetra::test::TempDir dir;
  const std::string file = dir.File("made.oph");
  ToolRun made = RunTool(MakeHeaderArgs(file, "1048576"));
  ASSERT_EQ(made.code, kExitOk) << made.err;
  EXPECT_EQ(made.out + made.err, "");

  ToolRun shown = RunTool({"header", file});
  EXPECT_EQ(shown.code, kExitOk) << shown.err;
  // The model name comes back cut to 12 characters. A block's size is the distance to the next
  // start, 0x110000 - 0x100000 = 65536, so the last block has none; the end address is not used
  // for it.
  EXPECT_EQ(shown.out,
            "magic         \"KQ7M\", recognised\n"
            "model name    \"ORVEL LX-810\"\n"
            "model mask    0x00000003\n"
            "logo address  0x00100000\n"
            "wait count    2\n"
            "blocks        3\n"
            "  0x00100000  65536 bytes\n"
            "  0x00110000  65536 bytes\n"
            "  0x00120000  size not in the table\n"
            "end address   0x00140000\n");
  EXPECT_EQ(shown.err, "");
}

TEST(HeaderCli, AddressAskIsShownAsAskedOfTheProjector) {
  lumetra::test::TempDir dir;
  const std::string ask = dir.File("ask.oph");
  const std::string ones = dir.File("ones.oph");
  ASSERT_EQ(RunTool(MakeHeaderArgs(ask, "ask")).code, kExitOk);
  ASSERT_EQ(RunTool(MakeHeaderArgs(ones, "0xFFFFFFFF")).code, kExitOk);
  // The word ask is stored as 0xFFFFFFFF, so both spellings must give the same bytes, and header
  // cannot tell them apart.
  EXPECT_EQ(FileBytes(ask), FileBytes(ones));
  EXPECT_NE(RunTool({"header", ask}).out.find("logo address  asked of the projector\n"),
            std::string::npos);
}

// Descrambled header bytes: the magic, the wait count and the block table, end 0x110000, the
// address asked.
Bytes HeaderWith(std::uint32_t waitCount, std::vector<std::uint32_t> blockStarts) {
  // Nothing is checked here: starts out of order or a wait count of 0xFFFFFFFF go in as given,
  // which the refusal tests rely on.
  lumetra::LogoHeaderFields fields;
  fields.waitCount = waitCount;
  fields.endAddress = 0x110000;
  fields.blockStarts = std::move(blockStarts);
  return lumetra::MakeLogoHeader(fields);
}

// One block from 0x100000 to 0x110000, the logo at address.
Bytes AddressedHeader(std::uint32_t address) {
  Bytes bytes = HeaderWith(0, {0x100000});
  // The address is patched into the finished bytes, so it can lie outside the area that the block
  // and the end address span.
  lumetra::SetLogoAddress(bytes, address);
  return bytes;
}

TEST(HeaderCli, UnusableHeadersExit1WithTheFormatText) {
  struct Case {
    const char* name;
    Bytes bytes;
    const char* reason;
  };
  // The fields before the block table take 56 bytes and each start takes 4 more. Zeros leave
  // blockCount at 0; setting byte 48 to 2 makes the header need 56 + 2 * 4 = 64 bytes, where
  // shortTable has 60.
  Bytes noBlocks(56, 0), shortTable(60, 0);
  for (Bytes* b : {&noBlocks, &shortTable}) std::copy_n("KQ7M", 4, b->begin());
  shortTable[48] = 2;
  // Limits are tried one step beyond: a wait of 3601, the address 0x110000, which is the area's
  // exclusive end, and 0xFFFFF, one below its start. The six-byte file shows that the magic is
  // judged before the length of the fields.
  const Case cases[] = {
      {"empty", {}, "0 bytes, too short for the magic"},
      {"three bytes", {'K', 'Q', '7'}, "3 bytes, too short for the magic"},
      {"wrong magic", {'K', 'Q', '7', 0x01, 0, 0}, "magic \"KQ7\\x01\" is not \"KQ7M\""},
      {"no blocks", noBlocks, "blockCount is 0"},
      {"short table", shortTable, "60 bytes, too short for its fields (64 needed)"},
      {"blocks out of order", HeaderWith(0, {0x100000, 0x10C000, 0x104000, 0x108000}),
       "blockStarts entry 2 (0x00104000) is below entry 1 (0x0010c000)"},
      {"only the first entry high", HeaderWith(0, {0x200000, 0, 0x100000}),
       "blockStarts entry 1 (0x00000000) is below entry 0 (0x00200000)"},
      {"waits an hour and a second", HeaderWith(3601, {0x100000}), "waitCount 3601 is above 3600"},
      {"waits for ever", HeaderWith(0xFFFFFFFF, {0x100000}), "waitCount 4294967295 is above 3600"},
      {"address at the area's end", AddressedHeader(0x110000),
       "logoAddress 0x00110000 lies outside its logo area 0x00100000 to 0x00110000"},
      {"address below the area", AddressedHeader(0xFFFFF),
       "logoAddress 0x000fffff lies outside its logo area 0x00100000 to 0x00110000"},
  };
  lumetra::test::TempDir dir;
  const std::string file = dir.File("bad.oph");
  const std::string text137 = lumetra::TableTextAscii(lumetra::kTextBadFormat);
  for (const Case& c : cases) {
    WriteHeader(file, c.bytes);
    ToolRun r = RunTool({"header", file});
    EXPECT_EQ(r.code, kExitFormat) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(text137), std::string::npos) << c.name << ": " << r.err;
  }
}

// check and upload read the header first and refuse it in the same words, before they look
// at the image or any projector.
TEST(HeaderCli, CheckAndUploadRefuseAHeaderOutOfOrderFirst) {
  lumetra::test::TempDir dir;
  const std::string file = dir.File("down.oph");
  WriteHeader(file, HeaderWith(2, {0x100000, 0x10C000, 0x104000, 0x108000}));
  // Neither this bitmap nor the projector state below is created, so a command that went to them
  // first would fail on them instead of naming the block table's entry 2.
  const std::string image = dir.File("none.bmp");
  const std::vector<std::string> commands[] = {
      {"check", file, image},
      {"upload", file, image},
      {"upload", file, image, "--virtual", dir.File("no-projector")},
  };
  for (const auto& args : commands) {
    ToolRun r = RunTool(args);
    EXPECT_EQ(r.code, kExitFormat) << args.size() << " " << r.err;
    EXPECT_NE(r.err.find("blockStarts entry 2 (0x00104000) is below entry 1"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(lumetra::TableTextAscii(lumetra::kTextBadFormat)), std::string::npos);
  }
}

TEST(HeaderCli, AnHourOfWaitsAndEqualNeighboursAreShown) {
  lumetra::test::TempDir dir;
  const std::string file = dir.File("flat.oph");
  // Both values lie just inside the reader's rules: 3600 is the longest wait, and equal starts do
  // not descend, so the first block gets 0x100000 - 0x100000 = 0 bytes. make-header is stricter
  // and refuses equal starts.
  WriteHeader(file, HeaderWith(3600, {0x100000, 0x100000, 0x104000}));
  ToolRun r = RunTool({"header", file});
  EXPECT_EQ(r.code, kExitOk) << r.err;
  EXPECT_NE(r.out.find("wait count    3600\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  0x00100000  0 bytes\n"), std::string::npos) << r.out;
}

// make-header refuses, in the reader's words and as a usage error, the headers that header and
// upload refuse, and writes the largest that they take.
TEST(HeaderCli, MakeHeaderWritesOnlyWhatTheReaderTakes) {
  // Ascending block starts, 16 bytes apart.
  const auto blocks = [](std::size_t count) {
    std::string list;
    for (std::size_t i = 0; i < count; ++i) {
      list += (i ? "," : "") + std::to_string(0x100000 + 16 * i);
    }
    return list;
  };
  struct Case {
    const char* name;
    const char* wait;
    std::size_t blockCount;
    const char* reason;  // null: written, and header reads it
  };
  // A header takes 56 + 4 bytes per block, so 2034 blocks give exactly 8192 bytes and 2035 give
  // 8196.
  const Case cases[] = {
      {"an hour of waits", "3600", 3, nullptr},
      {"waits an hour and a second", "3601", 3, "waitCount 3601 is above 3600"},
      {"waits for ever", "4294967295", 3, "waitCount 4294967295 is above 3600"},
      {"8192 bytes", "0", 2034, nullptr},
      {"one block more", "0", 2035,
       "the header would be 8196 bytes, larger than 8192 bytes, the most that a logo header "
       "file takes"},
  };
  lumetra::test::TempDir dir;
  const std::string out = dir.File("out.oph");
  for (const Case& c : cases) {
    // Without this, a file left by an earlier case would fail the check that a refusal writes
    // nothing.
    std::filesystem::remove(out);
    std::vector<std::string> args = MakeHeaderArgs(out, "ask");
    args[9] = c.wait;
    // The end lies 16 bytes past the last start, so it stays above the blocks whatever their
    // count: for 3 blocks, 0x100030 against 0x100020.
    args[11] = std::to_string(0x100000 + 16 * c.blockCount);
    args[13] = blocks(c.blockCount);
    ToolRun made = RunTool(args);
    if (!c.reason) {
      EXPECT_EQ(made.code, kExitOk) << c.name << ": " << made.err;
      EXPECT_EQ(RunTool({"header", out}).code, kExitOk) << c.name;
      continue;
    }
    EXPECT_EQ(made.code, kExitUsage) << c.name;
    EXPECT_NE(made.err.find(c.reason), std::string::npos) << c.name << ": " << made.err;
    EXPECT_FALSE(std::filesystem::exists(out)) << c.name;
  }
  // The reader's own words for a file of one block more.
  lumetra::LogoHeaderFields fields;
  fields.endAddress = 0x200000;
  // make-header refuses this size, so the file is built directly. Its starts are all equal, which
  // the reader's order rule allows, leaving the size as the reason for the refusal.
  fields.blockStarts.assign(2035, 0x100000);
  WriteHeader(out, lumetra::MakeLogoHeader(fields));
  EXPECT_NE(RunTool({"header", out})
                .err.find("larger than 8192 bytes, the most that a logo "
                          "header file takes"),
            std::string::npos);
}

// Frames carry 24-bit addresses: each field at the edge of what they reach. header and check
// refuse a header past it as any unusable header, and make-header will not write one.
TEST(HeaderCli, AFieldPastTheFramesAddressesIsRefusedByEveryCommand) {
  struct Case {
    const char* name;
    lumetra::test::AreaFields area;
    std::string reason;  // empty: a usable header
  };
  const std::string beyond = " lies at or above 0x01000000, past the 24-bit addresses";
  const std::string endBeyond = " lies above 0x01000000, past the 24-bit addresses";
  const std::vector<std::uint32_t> blocks{0x100000, 0x110000, 0x120000};
  constexpr std::uint32_t kAsk = lumetra::kAskLogoAddress;
  const Case cases[] = {
      {"end at the last address", {kAsk, 0xFFFFFF, blocks}, ""},
      {"end just past the last address", {kAsk, 0x1000000, blocks}, ""},
      {"end one further", {kAsk, 0x1000001, blocks}, "endAddress 0x01000001" + endBeyond},
      {"end at the top", {kAsk, 0xFFFFFFFF, blocks}, "endAddress 0xffffffff" + endBeyond},
      {"only block at the last address", {kAsk, 0x1000000, {0xFFFFFF}}, ""},
      {"only block past it",
       {kAsk, 0x1000000, {0x1000000}},
       "blockStarts entry 0 (0x01000000)" + beyond},
      {"last block at the last address", {kAsk, 0x1000000, {0x100000, 0xFFFFFF}}, ""},
      {"last block one further",
       {kAsk, 0x1000000, {0x100000, 0x1000001}},
       "blockStarts entry 1 (0x01000001)" + beyond},
      {"last block at the top",
       {kAsk, 0x1000000, {0x100000, 0xFFFFFFFF}},
       "blockStarts entry 1 (0xffffffff)" + beyond},
      {"address at the last address", {0xFFFFFF, 0x1000000, blocks}, ""},
      {"address past it", {0x1000000, 0x1000000, blocks}, "logoAddress 0x01000000" + beyond},
      {"address one further", {0x1000001, 0x1000000, blocks}, "logoAddress 0x01000001" + beyond},
      {"address all ones: asked", {0xFFFFFFFF, 0x1000000, blocks}, ""},
  };
  lumetra::test::TempDir dir;
  const std::string image = dir.File("logo.bmp");
  {
    const Bytes bmp =
        lumetra::test::MakeBmp(640, 480, lumetra::test::Uniform(lumetra::test::kColourA));
    std::ofstream(image, std::ios::binary)
        .write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
  }
  const std::string made = dir.File("made.oph");
  const std::string file = dir.File("edge.oph");
  const std::string text137 = lumetra::TableTextAscii(lumetra::kTextBadFormat);
  for (const Case& c : cases) {
    std::filesystem::remove(made);
    std::vector<std::string> args = MakeHeaderArgs(made, std::to_string(c.area.logoAddress));
    args[11] = std::to_string(c.area.endAddress);
    args[13].clear();
    for (std::uint32_t block : c.area.blockStarts) {
      args[13] += (args[13].empty() ? "" : ",") + std::to_string(block);
    }
    const ToolRun make = RunTool(args);
    // The same fields in a file from elsewhere.
    WriteHeader(file, lumetra::MakeLogoHeader(lumetra::test::WithArea({}, c.area)));
    const ToolRun header = RunTool({"header", file});
    const ToolRun check = RunTool({"check", file, image});
    if (c.reason.empty()) {
      EXPECT_EQ(make.code, kExitOk) << c.name << ": " << make.err;
      EXPECT_EQ(header.code, kExitOk) << c.name << ": " << header.err;
      EXPECT_NE(check.code, kExitFormat) << c.name << ": " << check.err;
      continue;
    }
    EXPECT_EQ(make.code, kExitUsage) << c.name;
    EXPECT_NE(make.err.find(c.reason), std::string::npos) << c.name << ": " << make.err;
    EXPECT_FALSE(std::filesystem::exists(made)) << c.name;
    for (const ToolRun* r : {&header, &check}) {
      EXPECT_EQ(r->code, kExitFormat) << c.name;
      EXPECT_EQ(r->out, "") << c.name;
      EXPECT_NE(r->err.find(c.reason), std::string::npos) << c.name << ": " << r->err;
      EXPECT_NE(r->err.find(text137), std::string::npos) << c.name << ": " << r->err;
    }
  }
}

TEST(HeaderCli, FilesThatCannotBeOpenedOrWrittenExit66And73) {
  lumetra::test::TempDir dir;
  ToolRun missing = RunTool({"header", dir.File("missing.oph")});
  EXPECT_EQ(missing.code, kExitNoInput);
  EXPECT_NE(missing.err.find(lumetra::TableTextAscii(lumetra::kTextCannotOpen)), std::string::npos);

  ToolRun unwritable = RunTool(MakeHeaderArgs(dir.File("no-such-folder/out.oph"), "ask"));
  EXPECT_EQ(unwritable.code, kExitCannotCreate);
  EXPECT_NE(unwritable.err.find(": cannot write " + dir.File("no-such-folder/out.oph")),
            std::string::npos)
      << unwritable.err;
}

TEST(HeaderCli, MakeHeaderUsageErrorsExit64AndWriteNothing) {
  lumetra::test::TempDir dir;
  const std::string out = dir.File("out.oph");
  // Each case changes one argument of a valid command line (or drops it).
  struct Case {
    std::size_t index;  // into MakeHeaderArgs; past its end appends
    std::vector<std::string> replacement;
    const char* why;
  };
  // 4294967296 and 0x100000000 are both 2^32, one more than 32 bits hold, and 0x has no digits.
  // The options appended at index 14 have no value after them and must still be reported as given
  // twice, so that check comes before the one for a missing value.
  const Case cases[] = {
      {1, {"--model"}, "expects OUT first"},
      {2, {"--colour"}, "unknown option --colour"},
      {3, {"caf\xC3\xA9"}, "--model must be printable ASCII"},
      {5, {"0x"}, "--mask must be a 32-bit number"},
      {5, {"-1"}, "--mask must be a 32-bit number"},
      {5, {"4294967296"}, "--mask must be a 32-bit number"},
      {5, {"0x1G"}, "--mask must be a 32-bit number"},
      {7, {"later"}, "--address must be a 32-bit number or ask"},
      {9, {""}, "--wait must be a 32-bit number"},
      {11, {"0x100000000"}, "--end must be a 32-bit number"},
      {13, {""}, "--blocks must be ascending"},
      {13, {"0x100000,"}, "--blocks must be ascending"},
      {13, {"0x110000,0x100000"}, "--blocks must be ascending"},
      {13, {"0x100000,0x100000"}, "--blocks must be ascending"},
      {12, {"--wait", "3"}, "--wait given twice"},
      {14, {"--end"}, "--end given twice"},
      {14, {"--mask"}, "--mask given twice"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = MakeHeaderArgs(out, "ask");
    // An index inside the list swaps one argument for the replacement, which may be longer: index
    // 12 turns --blocks into --wait 3. Index 14 equals the list's size, so it appends.
    if (c.index < args.size()) {
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(c.index));
      args.insert(args.begin() + static_cast<std::ptrdiff_t>(c.index), c.replacement.begin(),
                  c.replacement.end());
    } else {
      args.insert(args.end(), c.replacement.begin(), c.replacement.end());
    }
    ToolRun r = RunTool(args);
    EXPECT_EQ(r.code, kExitUsage) << c.why;
    EXPECT_NE(r.err.find(c.why), std::string::npos) << c.why << ": " << r.err;
    EXPECT_NE(r.err.find("usage: lumetra-cli make-header OUT --model"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(out)) << c.why;
  }

  std::vector<std::string> missing = MakeHeaderArgs(out, "ask");
  // Thirteen arguments end in a bare --blocks; cutting to twelve below drops the option itself,
  // which has a message of its own.
  missing.resize(13);
  ToolRun r = RunTool(missing);
  EXPECT_EQ(r.code, kExitUsage);
  EXPECT_NE(r.err.find("--blocks needs a value"), std::string::npos) << r.err;
  missing.resize(12);
  EXPECT_NE(RunTool(missing).err.find("--blocks is missing"), std::string::npos);
  EXPECT_NE(RunTool({"make-header"}).err.find("expects OUT first"), std::string::npos);
  // header takes exactly one file, so none and two are both usage errors.
  EXPECT_EQ(RunTool({"header"}).code, kExitUsage);
  EXPECT_EQ(RunTool({"header", "a", "b"}).code, kExitUsage);
}

}  // namespace
}  // namespace cli
