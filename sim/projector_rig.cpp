#include "sim/projector_rig.h"

#include "usblib/module.h"

namespace sim {

ProjectorRig::ProjectorRig(UsbDevice* device) {
  if (device) driver_.Plug(0, *device);
  ovlu::ProcessAttach();
}

ProjectorRig::~ProjectorRig() {
  ovlu::ProcessDetach();
}

}  // namespace sim
