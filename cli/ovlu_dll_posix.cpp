#include "cli/ovlu_dll.h"

namespace cli {

// Ovl_u.dll speaks to the Windows driver: elsewhere only virtual projectors can be reached.
std::unique_ptr<OvlUDll> OvlUDll::Load(std::string& error) {
  error = "Ovl_u.dll can only be loaded on Windows; use --virtual DIR for a virtual projector";
  return nullptr;
}

OvlUDll::~OvlUDll() = default;

}  // namespace cli
