#pragma once
#include "cli/command.h"
#include "sim/projector_state.h"

namespace cli {

// virtual-projector init DIR [--model TEXT] [--serial TEXT] [--address N] [--blocks A,B,...]
//                              [--end N]
// virtual-projector show DIR [--preview OUT.bmp]
int RunVirtualProjector(Args args, Io io);

// The exit code for a state directory that could not be read or written: 75 when another
// upload holds it, 66 when it cannot be loaded, 73 when it cannot be saved.
int ExitForStateAccess(sim::StateAccess access);

}  // namespace cli
