#pragma once
// The Ovl_u functions an upload calls, as a table: by default the exports this program links,
// or those of an Ovl_u.dll bound at run time, so that one program can reach a real projector
// and a virtual one.
#include "usblib/ovl_u.h"

namespace lumetra {

struct ProjectorLibrary {
  decltype(&OvlU_Open) open;
  decltype(&OvlU_Close) close;
  decltype(&OvlU_Read) read;
  decltype(&OvlU_Write) write;
  decltype(&OvlU_GetDevDesc) getDevDesc;
  decltype(&OvlU_GetStrDesc) getStrDesc;
};

// The Ovl_u exports linked into this program.
const ProjectorLibrary& LinkedProjectorLibrary();

}  // namespace lumetra
