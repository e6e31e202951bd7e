#pragma once
#include "cli/command.h"

namespace cli {

// upload HEADER IMAGE [--virtual DIR]: uploads the bitmap as the projector's start-up logo,
// to the connected projector or to the virtual projector whose state DIR holds.
int RunUpload(Args args, Io io);

}  // namespace cli
