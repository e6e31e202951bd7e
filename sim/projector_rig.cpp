#include "sim/projector_rig.h"

namespace sim {

const ovlu::Table& EmulatedOvlU() {
  // This library links ovlu_emulated: the OvlU_* functions bound here are the emulated core's.
  return ovlu::LinkedTable();
}

}  // namespace sim
