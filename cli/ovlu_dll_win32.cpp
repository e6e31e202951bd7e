#include <windows.h>

#include <string>
#include <string_view>

#include "base/program_dir.h"
#include "base/wide_text.h"
#include "cli/ovlu_dll.h"

namespace cli {
namespace {

// Binds function to the export called name; the first missing name is kept in missing.
template <typename Function>
void Bind(HMODULE module, const char* name, Function& function, const char*& missing) {
  const FARPROC found = ::GetProcAddress(module, name);
  // Through void (*)(), which converts to any function pointer without a warning.
  function = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
  if (found == nullptr && missing == nullptr) missing = name;
}

}  // namespace

std::unique_ptr<OvlUDll> OvlUDll::Load(std::string& error) {
  // By full path: a DLL of that name in the working directory or on PATH is never loaded.
  const std::wstring path = lumetra::ProgramDir() + L"\\Ovl_u.dll";
  const HMODULE module = ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) {
    error = "cannot load " + lumetra::Utf8(path) + " (Windows error " +
            std::to_string(::GetLastError()) + ")";
    return nullptr;
  }
  std::unique_ptr<OvlUDll> dll(new OvlUDll(module));
  ovlu::Table& f = dll->functions_;
  const char* missing = nullptr;
  Bind(module, "OvlU_Open", f.open, missing);
  Bind(module, "OvlU_Close", f.close, missing);
  Bind(module, "OvlU_Read", f.read, missing);
  Bind(module, "OvlU_Write", f.write, missing);
  Bind(module, "OvlU_GetDevDesc", f.getDevDesc, missing);
  Bind(module, "OvlU_GetStrDesc", f.getStrDesc, missing);
  if (missing != nullptr) {
    error = lumetra::Utf8(path) + " has no " + missing;
    return nullptr;
  }
  return dll;
}

OvlUDll::~OvlUDll() {
  ::FreeLibrary(static_cast<HMODULE>(module_));
}

}  // namespace cli
