#pragma once
// The Ovl_u.dll that real uploads go through: the copy beside lumetra-cli, bound at run time,
// so that the tool keeps its own emulated Ovl_u for --virtual beside it.
#include <memory>
#include <string>

#include "usblib/ovl_u_table.h"

namespace cli {

class OvlUDll {
 public:
  // The DLL with all of the upload's functions, or null with why in error.
  static std::unique_ptr<OvlUDll> Load(std::string& error);
  ~OvlUDll();
  OvlUDll(const OvlUDll&) = delete;
  OvlUDll& operator=(const OvlUDll&) = delete;

  const ovlu::Table& Functions() const { return functions_; }

 private:
  explicit OvlUDll(void* module) : module_(module) {}

  void* module_;
  ovlu::Table functions_{};
};

}  // namespace cli
