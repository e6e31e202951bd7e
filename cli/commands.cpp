#include <array>

#include "cli/command.h"
#include "cli/cmd_texts.h"

namespace cli {
namespace {

// One row per command, in the order --help lists them.
constexpr std::array kCommands = {
    Command{"texts", "[ID]", "prints the loader's texts: all of them, or the one under ID",
            RunTexts},
};

}  // namespace

std::span<const Command> Commands() { return kCommands; }

}  // namespace cli
