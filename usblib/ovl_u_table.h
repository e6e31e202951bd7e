#pragma once
// The Ovl_u functions an upload calls, as a table, so that every caller names which Ovl_u it
// reaches: the one its program links, the emulated core of the virtual projector, or an
// Ovl_u.dll bound at run time.
#include "usblib/ovl_u.h"
#include "usblib/usb_descriptors.h"

namespace ovlu {

struct Table {
  decltype(&OvlU_Open) open;
  decltype(&OvlU_Close) close;
  decltype(&OvlU_Read) read;
  decltype(&OvlU_Write) write;
  decltype(&OvlU_GetDevDesc) getDevDesc;
  decltype(&OvlU_GetStrDesc) getStrDesc;
};

// The OvlU_* functions that the calling program links: Ovl_u's import library in the Windows
// program, the emulated core where the virtual projector's side offers it.
inline const Table& LinkedTable() {
  static const Table kLinked{&OvlU_Open,  &OvlU_Close,      &OvlU_Read,
                             &OvlU_Write, &OvlU_GetDevDesc, &OvlU_GetStrDesc};
  return kLinked;
}

}  // namespace ovlu
