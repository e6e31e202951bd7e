// The library's entry routine.
#include "usblib/binding.h"
#include "usblib/module.h"
#include "usblib/win_types.h"

// Nests the library's attach and detach inside the binding's, because closing slots at detach
// still calls through the binding's kernel table.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      ovlu::AttachBinding();
      ovlu::ProcessAttach();
      break;
    case DLL_PROCESS_DETACH:
      ovlu::ProcessDetach();
      ovlu::DetachBinding();
      break;
    default:
      break;
  }
  return TRUE;
}
