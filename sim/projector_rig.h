#pragma once
// A device behind path 0 of an emulated driver that this process's Ovl_u reaches, with the
// library loaded afresh for the rig's lifetime: what tests, benchmarks and lumetra-cli's
// --virtual uploads run against.
#include "sim/emulated_driver.h"
#include "sim/usb_device.h"
#include "usblib/module.h"
#include "usblib/ovl_u_table.h"

namespace sim {

// The emulated core's OvlU_* functions: the Ovl_u that an upload to a virtual projector in
// this process names. Defined in the rig's library, which links that core, so no program can
// name it without the emulated core.
const ovlu::Table& EmulatedOvlU();

class ProjectorRig {
 public:
  // With no device the machine looks as if no projector were connected.
  explicit ProjectorRig(UsbDevice* device) {
    if (device) driver_.Plug(0, *device);
  }
  ProjectorRig(const ProjectorRig&) = delete;
  ProjectorRig& operator=(const ProjectorRig&) = delete;

  EmulatedDriver& Driver() { return driver_; }

 private:
  EmulatedDriver driver_;
  DriverInstall install_{driver_};
  ovlu::ScopedLoad load_;  // unloaded first, while the driver is still installed
};

}  // namespace sim
