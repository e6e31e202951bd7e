#pragma once
#include "cli/command.h"

namespace cli {

// virtual-projector init DIR [--model TEXT] [--serial TEXT] [--address N] [--blocks A,B,...]
//                              [--end N]
// virtual-projector show DIR [--preview OUT.bmp]
int RunVirtualProjector(Args args, Io io);

}  // namespace cli
