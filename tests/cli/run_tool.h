#pragma once
// Runs lumetra-cli in process and keeps what it printed.
#include <cstdint>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/file_io.h"

namespace cli {

struct ToolRun {
  int code;
  std::string out;
  std::string err;
};

inline ToolRun RunTool(std::vector<std::string> args) {
  StringOut out, err;
  int code = RunCli(args, {out, err});
  return {code, out.str(), err.str()};
}

// A file's bytes, whatever its length; empty when it cannot be read.
inline std::vector<std::uint8_t> ReadBack(const std::string& path) {
  return ReadFileBytes(path, UINT64_MAX).bytes;
}

}  // namespace cli
