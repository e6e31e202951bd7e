#include "sim/process_devices.h"

#include "sim/emulated_driver.h"
#include "sim/environment_projector.h"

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
  if (UsbDevice* projector = LoadEnvironmentProjector()) ProcessDriver().Plug(0, *projector);
}

void DetachProcessDevices() {
  InstallDriver(nullptr);
  ProcessDriver().Unplug(0);
  SaveEnvironmentProjector();
}

}  // namespace sim
