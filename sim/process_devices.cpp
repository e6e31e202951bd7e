#include "sim/process_devices.h"

#include "sim/emulated_driver.h"

namespace sim {

namespace {

EmulatedDriver& ProcessDriver() {
  static EmulatedDriver driver;
  return driver;
}

}  // namespace

void AttachProcessDevices() {
  // The virtual projector is plugged in here. With nothing plugged, the process sees a machine
  // without the driver: OvlU_Open opens no pipe and returns 0.
  InstallDriver(&ProcessDriver());
}

void DetachProcessDevices() {
  InstallDriver(nullptr);
}

}  // namespace sim
