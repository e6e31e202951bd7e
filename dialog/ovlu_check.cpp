#include "dialog/ovlu_check.h"

#include <windows.h>

#include <iterator>

#include "texts/text_table.h"
#include "dialog/load_text.h"
#include "usblib/ovl_u_table.h"

namespace {

// The exports the upload calls, bound by name at their first call.
constexpr const char* kCalledExports[] = {"OvlU_Open",  "OvlU_Close",      "OvlU_Read",
                                          "OvlU_Write", "OvlU_GetDevDesc", "OvlU_GetStrDesc"};
static_assert(std::size(kCalledExports) * sizeof(void*) == sizeof(ovlu::Table),
              "one name for each function of the table the program links");

bool CanBindOvlU() {
  // The name alone, as the delay-load helper loads it: the same search finds the same file.
  // The reference is kept, so the helper binds to this very module later.
  HMODULE library = ::LoadLibraryW(L"Ovl_u.dll");
  if (library == nullptr) return false;
  for (const char* name : kCalledExports) {
    if (::GetProcAddress(library, name) == nullptr) return false;
  }
  return true;
}

}  // namespace

void BindOvlUOrExplain() {
  if (CanBindOvlU()) return;
  // No window exists yet to own or centre the box: Windows centres it on the screen.
  ::MessageBoxW(nullptr, LoadText(lumetra::kTextLibraryMissing).c_str(),
                LoadText(lumetra::kTextAppName).c_str(), MB_ICONERROR);
  ::ExitProcess(ERROR_MOD_NOT_FOUND);
}
