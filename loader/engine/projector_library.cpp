/*
 * Hands every caller the same table of the linked Ovl_u functions.
 */
#include "loader/engine/projector_library.h"

namespace lumetra {

const ProjectorLibrary& LinkedProjectorLibrary() {
  // The entries must follow ProjectorLibrary's member order.
  static const ProjectorLibrary kLinked{&OvlU_Open,  &OvlU_Close,      &OvlU_Read,
                                        &OvlU_Write, &OvlU_GetDevDesc, &OvlU_GetStrDesc};
  return kLinked;
}

}  // namespace lumetra
