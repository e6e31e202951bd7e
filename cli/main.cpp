#include <cstdio>
#include <string>
#include <vector>

#include "cli/command.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  cli::FileOut out(stdout);
  cli::FileOut err(stderr);
  return cli::RunCli(args, {out, err});
}
