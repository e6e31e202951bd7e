#pragma once
#include "cli/command.h"

namespace cli {

// check HEADER IMAGE: what an upload checks before it touches the projector, in one verdict.
int RunCheck(Args args, Io io);

}  // namespace cli
