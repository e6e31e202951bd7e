#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/run_tool.h"

namespace cli {
namespace {

TEST(Cli, UsageErrorsExit64WithAUsageLine) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {}, {"no-such-command"}, {"texts", "1", "2"}, {"texts", "x"}}) {
    ToolRun r = RunTool(args);
    EXPECT_EQ(r.code, kExitUsage);
    EXPECT_NE(r.err.find("usage: lumetra-cli"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST(Cli, HelpListsEveryCommand) {
  ToolRun r = RunTool({"--help"});
  EXPECT_EQ(r.code, kExitOk);
  for (const Command& c : Commands()) {
    EXPECT_NE(r.out.find(std::string("  ") + std::string(c.name) + ' '), std::string::npos)
        << c.name;
  }
}

TEST(Cli, TextsShowsLineFeedsAsEscapes) {
  ToolRun r = RunTool({"texts", "137"});
  EXPECT_EQ(r.code, kExitOk);
  EXPECT_EQ(r.out, "137\tThere is a problem with the file format.\\n\\nID-01\n");
  EXPECT_EQ(RunTool({"texts", "100"}).out, "100\t\n");
}

}  // namespace
}  // namespace cli
