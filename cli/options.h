#pragma once
// A command's arguments as its table declares them, read by one parser so that every command
// refuses the same mistakes in the same words. Options may stand among the positional arguments
// unless the syntax wants those first (a flag may stand anywhere).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/command.h"

namespace cli {

enum class ValueKind {
  kFlag,     // takes no value
  kText,     // any text; the command judges it
  kNumber,   // one 32-bit number, decimal or 0x hex
  kNumbers,  // 32-bit numbers, comma-separated and strictly ascending
  kFolder,   // a folder's name; an empty one would be the current folder, and is refused
};

struct OptionRule {
  std::string_view name;  // with its leading --
  ValueKind kind;
  bool required = false;
};

struct Syntax {
  std::size_t minPositionals;
  std::size_t maxPositionals;
  // The usage error for positional arguments too few, too many or out of place.
  std::string_view wrongPositionals;
  std::span<const OptionRule> options;
  // The positional arguments come before any option that takes a value.
  bool positionalsFirst = false;
  // The positional arguments name folders (as kFolder).
  bool positionalFolders = false;
};

struct OptionValue {
  std::string text;                    // as given (empty for a flag)
  std::uint32_t number = 0;            // kNumber
  std::vector<std::uint32_t> numbers;  // kNumbers
};

struct ParsedArgs {
  std::vector<std::string> positionals;
  std::vector<std::pair<std::string_view, OptionValue>> options;  // those given, in order

  // The option's value, or null when it was not given.
  const OptionValue* Option(std::string_view name) const;
};

// Reads args by the syntax: 0, or kExitUsage after UsageError(command, ...) says which argument
// is wrong: an unknown option, one given twice, one without its value or with a bad number
// or an empty folder, a required one missing, or positional arguments not as the syntax says.
int ParseArgs(std::string_view command, const Syntax& syntax, Args args, Io io, ParsedArgs& parsed);

}  // namespace cli
