#pragma once
// Runs lumetra-cli in process and keeps what it printed.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/command.h"
#include "cli/file_io.h"
#include "tests/temp_dir.h"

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
  const lumetra::FileRead read = lumetra::ReadFileBytes(path, UINT64_MAX);
  return {read.bytes.data(), read.bytes.data() + read.bytes.size()};
}

// Writes a file of the test's folder and gives its path.
inline std::string Write(const lumetra::test::TempDir& dir, const std::string& name,
                         const std::vector<std::uint8_t>& bytes) {
  const std::string path = dir.File(name);
  EXPECT_TRUE(WriteFileBytes(path, bytes));
  return path;
}

}  // namespace cli
