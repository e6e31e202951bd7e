#include <algorithm>
#include <new>

#include "base/one_line.h"
#include "cli/command.h"

namespace cli {
namespace {

void PrintHelp(Out& out) {
  out << "lumetra-cli: checks, converts and uploads start-up logos for ORVEL projectors\n\n"
         "usage: lumetra-cli COMMAND [ARGS...]\n\ncommands:\n";
  for (const Command& c : Commands()) {
    out << "  " << c.name << ' ' << c.usage << "\n      " << c.summary << '\n';
  }
}

}  // namespace

const Command* FindCommand(std::string_view name) {
  auto commands = Commands();
  auto it = std::find_if(commands.begin(), commands.end(),
                         [name](const Command& c) { return c.name == name; });
  return it == commands.end() ? nullptr : &*it;
}

Out& ErrorLine(std::string_view name, Io io) {
  return io.err << "lumetra-cli " << name << ": ";
}

Out& FileLine(std::string_view name, Io io, std::string_view path) {
  return ErrorLine(name, io) << lumetra::OneLine(path) << ": ";
}

int UsageError(std::string_view name, Io io, std::string_view why) {
  const Command& command = *FindCommand(name);
  ErrorLine(command.name, io) << lumetra::OneLine(why) << '\n'
                              << "usage: lumetra-cli " << command.name << ' ' << command.usage
                              << '\n';
  return kExitUsage;
}

// For a command that can say what the memory was for; the exit code is the same as for the
// bad_alloc caught in RunCli.
int NoMemory(std::string_view name, Io io, std::string_view what) {
  ErrorLine(name, io) << "not enough memory to " << what << '\n';
  return kExitNoMemory;
}

int CannotWrite(std::string_view name, Io io, std::string_view error) {
  ErrorLine(name, io) << lumetra::OneLine(error) << '\n';
  return kExitCannotCreate;
}

namespace {

int RunCommand(Args args, Io io) {
  if (args.empty()) {
    io.err << "usage: lumetra-cli COMMAND [ARGS...]  (lumetra-cli --help lists the commands)\n";
    return kExitUsage;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    PrintHelp(io.out);
    return kExitOk;
  }
  const Command* command = FindCommand(args[0]);
  if (command == nullptr) {
    io.err << "lumetra-cli: unknown command '" << lumetra::OneLine(args[0]) << "'\n"
           << "usage: lumetra-cli COMMAND [ARGS...]  (lumetra-cli --help lists the commands)\n";
    return kExitUsage;
  }
  // Memory can run out in any allocation; that ends the command with a message, never an abort.
  try {
    return command->run(args.subspan(1), io);
  } catch (const std::bad_alloc&) {
    ErrorLine(command->name, io) << "not enough memory\n";
    return kExitNoMemory;
  }
}

}  // namespace

int RunCli(Args args, Io io) {
  const int code = RunCommand(args, io);
  io.out.Flush();
  io.err.Flush();
  if (!io.out.Failed() && !io.err.Failed()) return code;
  if (io.out.Failed()) {
    const Command* command = args.empty() ? nullptr : FindCommand(args[0]);
    io.err << "lumetra-cli" << (command ? " " + std::string(command->name) : std::string())
           << ": cannot write standard output\n";
    io.err.Flush();
  }
  return code == kExitOk ? kExitIoError : code;
}

}  // namespace cli
