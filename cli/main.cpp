#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#if defined(_WIN32)
#include "base/wide_text.h"
#endif
#include "cli/command.h"

namespace {

int Run(const std::vector<std::string>& args) {
  cli::FileOut out(stdout);
  cli::FileOut err(stderr);
  return cli::RunCli(args, {out, err});
}

}  // namespace

#if defined(_WIN32)
// The arguments as Windows holds them, in UTF-16: a narrow main would get them through the
// ANSI code page, which cannot spell most names.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(lumetra::Utf8(argv[i]));
  return Run(args);
}
#else
int main(int argc, char** argv) {
  // A reader of the output that goes away must not end an upload half way: the write fails
  // instead, and the command ends as a lost output does (exit 74).
  std::signal(SIGPIPE, SIG_IGN);
  return Run({argv + 1, argv + argc});
}
#endif
