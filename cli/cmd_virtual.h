#pragma once
#include "cli/command.h"
#include "sim/projector_state.h"

namespace cli {

// virtual-projector init DIR [--model TEXT] [--serial TEXT] [--address N] [--blocks A,B,...]
//                              [--end N]
// virtual-projector show DIR [--preview OUT.bmp]
int RunVirtualProjector(Args args, Io io);

// Tells on io.err why a state directory could not be read or written, and after a save what
// it now holds; returns the exit code: 75 when another upload holds it, 66 when it cannot be
// loaded, 73 when it cannot be saved, 0 (a warning) when the new state is whole and in effect
// and only putting its files in place failed.
int ReportStateAccess(std::string_view command, sim::StateAccess access, const std::string& error,
                      Io io);

}  // namespace cli
