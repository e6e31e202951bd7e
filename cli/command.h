#pragma once
// The command-line tool's commands: each is a name, a usage line and a function.
#include <span>
#include <string>
#include <string_view>

#include "cli/out.h"
#include "engine/upload_outcome.h"

namespace cli {

// Exit codes: an upload's outcomes' (the loader's message numbers) and sysexits.h.
enum ExitCode : int {
  kExitOk = lumetra::exit_code::kOk,
  kExitFormat = lumetra::exit_code::kFormat,
  kExitConnection = lumetra::exit_code::kConnection,
  kExitDifferentModel = lumetra::exit_code::kDifferentModel,
  kExitTooLarge = lumetra::exit_code::kTooLarge,
  kExitUnsupportedImage = lumetra::exit_code::kUnsupportedImage,
  kExitUsage = 64,
  kExitNoInput = 66,
  kExitNoMemory = lumetra::exit_code::kNoMemory,
  kExitCannotCreate = 73,
  kExitIoError = 74,   // EX_IOERR: the text written to standard output or error did not arrive
  kExitTempFail = 75,  // EX_TEMPFAIL: another upload holds the virtual projector
};

using Args = std::span<const std::string>;

struct Io {
  Out& out;
  Out& err;
};

struct Command {
  std::string_view name;
  std::string_view usage;    // the arguments, after the command's name
  std::string_view summary;  // one line for --help
  int (*run)(Args args, Io io);
};

// Every command, in the order --help lists them.
std::span<const Command> Commands();

// The command with that name, or null.
const Command* FindCommand(std::string_view name);

// Starts a line on io.err with "lumetra-cli NAME: ", the prefix of everything a command says
// there; the caller writes the rest of the line.
Out& ErrorLine(std::string_view name, Io io);

// Starts a line about a file, "lumetra-cli NAME: PATH: ", the path fit for one line.
Out& FileLine(std::string_view name, Io io, std::string_view path);

// Prints why and "usage: lumetra-cli NAME USAGE" to err and returns kExitUsage; name is a
// command of the table.
int UsageError(std::string_view name, Io io, std::string_view why);

// Prints "lumetra-cli NAME: not enough memory to WHAT" to err and returns kExitNoMemory.
int NoMemory(std::string_view name, Io io, std::string_view what);

// Prints "lumetra-cli NAME: " and error (a failed write's "cannot write PATH: why") to err and
// returns kExitCannotCreate.
int CannotWrite(std::string_view name, Io io, std::string_view error);

// Runs the tool as main() would; the tests call it directly. A command that succeeded but
// whose text did not all reach io.out or io.err exits kExitIoError, saying so on io.err when
// that still works; a failed command keeps its own exit code.
int RunCli(Args args, Io io);

}  // namespace cli
