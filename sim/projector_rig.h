#pragma once
// A device behind path 0 of an emulated driver that this process's Ovl_u reaches, with the
// library loaded afresh for the rig's lifetime: what tests, benchmarks and lumetra-cli's
// --virtual uploads run against.
#include "sim/emulated_driver.h"
#include "sim/usb_device.h"

namespace sim {

class ProjectorRig {
 public:
  // With no device the machine looks as if no projector were connected.
  explicit ProjectorRig(UsbDevice* device);
  ~ProjectorRig();
  ProjectorRig(const ProjectorRig&) = delete;
  ProjectorRig& operator=(const ProjectorRig&) = delete;

  EmulatedDriver& Driver() { return driver_; }

 private:
  EmulatedDriver driver_;
  DriverInstall install_{driver_};
};

}  // namespace sim
