#pragma once
// The virtual projector of a process that loads the simulator build of Ovl_u.dll: the
// directory named by LUMETRA_VIRTUAL_PROJECTOR holds its state (see LoadProjectorState),
// loaded when the library is attached and saved there again, atomically and under the
// directory's lock, whenever the projector finalizes a logo or is closed and when the library
// is detached.
#include "sim/usb_device.h"

namespace sim {

inline constexpr char kVirtualProjectorVariable[] = "LUMETRA_VIRTUAL_PROJECTOR";

// The projector that the variable's directory holds; null when the variable is not set or
// the state cannot be loaded (said on stderr), so the process sees no projector.
UsbDevice* LoadEnvironmentProjector();
// Saves the loaded projector's state back into its directory (a failure is said on stderr)
// and lets it go.
void SaveEnvironmentProjector();

}  // namespace sim
