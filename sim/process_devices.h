#pragma once
// The emulated driver of a process that loads the simulator build of Ovl_u.dll: its entry
// routine calls AttachProcessDevices before the library's own attach and DetachProcessDevices
// after its detach.
namespace sim {

// Installs the process's driver and plugs into it what sits behind the device paths.
void AttachProcessDevices();
// Uninstalls the process's driver.
void DetachProcessDevices();

}  // namespace sim
