#pragma once
// Runs lumetra-cli in process and keeps what it printed.
#include <sstream>
#include <string>
#include <vector>

#include "cli/command.h"

namespace cli {

struct ToolRun {
  int code;
  std::string out;
  std::string err;
};

inline ToolRun RunTool(std::vector<std::string> args) {
  std::ostringstream out, err;
  int code = RunCli(args, {out, err});
  return {code, out.str(), err.str()};
}

}  // namespace cli
