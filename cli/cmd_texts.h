#pragma once
#include "cli/command.h"

namespace cli {

int RunTexts(Args args, Io io);

}  // namespace cli
