#include <array>

#include "cli/command.h"
#include "cli/cmd_header.h"
#include "cli/cmd_texts.h"

namespace cli {
namespace {

// One row per command, in the order --help lists them.
constexpr std::array kCommands = {
    Command{"texts", "[ID]", "prints the loader's texts: all of them, or the one under ID",
            RunTexts},
    Command{"header", "FILE", "prints a logo header file's fields", RunHeader},
    Command{"make-header",
            "OUT --model TEXT --mask N --address N|ask --wait N --end N --blocks A,B,...",
            "writes a scrambled logo header file (numbers in decimal or 0x hex)", RunMakeHeader},
};

}  // namespace

std::span<const Command> Commands() { return kCommands; }

}  // namespace cli
