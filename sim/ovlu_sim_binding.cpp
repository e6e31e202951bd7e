// The simulator's binding of Ovl_u: what a process that loads it gets beside the emulated
// kernel calls (emulated_kernel_calls.cpp).
#include "sim/emulated_driver.h"
#include "sim/environment_projector.h"
#include "usblib/binding.h"

namespace sim {
namespace {

EmulatedDriver& ProcessDriver() {
  static EmulatedDriver driver;
  return driver;
}

}  // namespace
}  // namespace sim

void ovlu::AttachBinding() {
  // The virtual projector is plugged in here. With nothing plugged, the process sees a machine
  // without the driver: OvlU_Open opens no pipe and returns 0.
  sim::InstallDriver(&sim::ProcessDriver());
  if (sim::UsbDevice* projector = sim::LoadEnvironmentProjector()) {
    sim::ProcessDriver().Plug(0, *projector);
  }
}

void ovlu::DetachBinding() {
  sim::InstallDriver(nullptr);
  sim::ProcessDriver().Unplug(0);
  sim::SaveEnvironmentProjector();
}
