/*
 * Runs the command-line tool through RunTool with one argument list at a time and checks the exit
 * code, the output and the error text separately. Argument mistakes must end in kExitUsage with a
 * usage line among the errors and nothing in the output. Well-formed arguments must get past the
 * parser, which shows either in a complaint about a missing file or in the command's own output.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/run_tool.h"

namespace cli {
namespace {

TEST(Cli, UsageErrorsExit64WithAUsageLine) {
  // In turn: no command, an unknown one, one argument too many, and a word where a number belongs.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {}, {"no-such-command"}, {"texts", "1", "2"}, {"texts", "x"}}) {
    ToolRun r = RunTool(args);
    EXPECT_EQ(r.code, kExitUsage);
    EXPECT_NE(r.err.find("usage: lumetra-cli"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

// One parser reads every command's arguments: the same mistake is refused in the same words,
// before any file is read or written.
TEST(Cli, EveryCommandRefusesTheSameArgumentMistakes) {
  // The arguments as typed, and the exact words of the refusal that they must bring.
  struct Case {
    std::vector<std::string> args;
    const char* why;
  };
  // The values are judged whole: "0x1G" is refused rather than read as 0x1, and "2,1" fails
  // because the list descends. Where a command takes files first, an option between them or before
  // a stray extra file brings the "first" message.
  const Case cases[] = {
      {{"make-header", "o", "--wait", "1", "--wait", "1"}, "--wait given twice"},
      {{"encode", "--any-size", "a", "b", "--any-size"}, "--any-size given twice"},
      {{"convert", "a", "b", "--header", "h", "--header", "h"}, "--header given twice"},
      {{"upload", "h", "i", "--virtual", "d", "--virtual", "e"}, "--virtual given twice"},
      {{"virtual-projector", "init", "d", "--model", "A", "--model", "B"}, "--model given twice"},
      {{"virtual-projector", "show", "d", "--preview", "p", "--preview", "q"},
       "--preview given twice"},
      {{"header", "--verbose"}, "unknown option --verbose"},
      {{"check", "h", "i", "--virtual", "d"}, "unknown option --virtual"},
      {{"upload", "h", "i", "--virtual"}, "--virtual needs a value"},
      {{"virtual-projector", "init", "d", "--end"}, "--end needs a value"},
      {{"virtual-projector", "init", "d", "--address", "0x1G"},
       "--address must be a 32-bit number"},
      {{"virtual-projector", "init", "d", "--end", "-1"}, "--end must be a 32-bit number"},
      {{"virtual-projector", "init", "d", "--blocks", "2,1"},
       "--blocks must be ascending 32-bit numbers A,B,..."},
      {{"upload", "h", "--virtual", "d"}, "expects HEADER and IMAGE"},
      {{"convert", "a", "b", "--fit", "cover", "c"}, "expects IN and OUT first"},
      {{"convert", "a", "--fit", "cover", "b"}, "expects IN and OUT first"},
      {{"virtual-projector", "show", "d", "--preview", "p", "e"},
       "show expects a DIR and optionally --preview OUT.bmp"},
      {{"decode", "a", "b", "c"}, "expects IN and OUT"},
  };
  for (const Case& c : cases) {
    ToolRun r = RunTool(c.args);
    EXPECT_EQ(r.code, kExitUsage) << c.why << '\n' << r.err;
    // The colon before and the line feed after pin the message down to its end, so a longer
    // message that merely begins with these words does not pass.
    EXPECT_NE(r.err.find(": " + std::string(c.why) + '\n'), std::string::npos) << r.err;
    // The usage line must be that of the command typed; the space after the name keeps "header"
    // from matching a longer command name. For virtual-projector only the first word is compared,
    // not init or show.
    EXPECT_NE(r.err.find("usage: lumetra-cli " + c.args[0] + ' '), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << c.why;
  }
}

// Scripts have placed options before, between and after the files: all three parse, and the
// run goes on to the files (missing here, so exit 66).
TEST(Cli, OptionsMayStandAmongTheFiles) {
  const std::vector<std::string> cases[] = {
      {"upload", "--virtual", "d", "missing.oph", "missing.bmp"},
      {"upload", "missing.oph", "--virtual", "d", "missing.bmp"},
      {"upload", "missing.oph", "missing.bmp", "--virtual", "d"},
  };
  for (const auto& args : cases) {
    ToolRun r = RunTool(args);
    EXPECT_EQ(r.code, kExitNoInput) << r.err;
    // Both files are missing, yet the header must be the one named. Had "--virtual" or its value
    // "d" been taken for a file, the positions would shift or the run would end in a usage error.
    EXPECT_NE(r.err.find("missing.oph"), std::string::npos) << r.err;
  }
}

TEST(Cli, HelpListsEveryCommand) {
  ToolRun r = RunTool({"--help"});
  EXPECT_EQ(r.code, kExitOk);
  for (const Command& c : Commands()) {
    // Two spaces before the name and one after make it a whole entry: "check" is not satisfied by
    // the line for "check-image".
    EXPECT_NE(r.out.find(std::string("  ") + std::string(c.name) + ' '), std::string::npos)
        << c.name;
  }
}

TEST(Cli, TextsShowsLineFeedsAsEscapes) {
  ToolRun r = RunTool({"texts", "137"});
  EXPECT_EQ(r.code, kExitOk);
  // The doubled backslashes stand for a literal backslash and n in the output, so a text of
  // several lines stays on one row; only the last \n is a real line feed.
  EXPECT_EQ(r.out, "137\tThere is a problem with the file format.\\n\\nID-01\n");
  EXPECT_EQ(RunTool({"texts", "100"}).out, "100\t\n");
}

}  // namespace
}  // namespace cli
