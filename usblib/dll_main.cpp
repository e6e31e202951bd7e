// The library's entry routine.
#include "usblib/module.h"
#include "usblib/win_types.h"

#if defined(OVLU_EMULATED_DRIVER)
#include "sim/process_devices.h"
#endif

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
#if defined(OVLU_EMULATED_DRIVER)
      // The simulator build: the process decides what sits behind the device paths.
      sim::AttachProcessDevices();
#endif
      ovlu::ProcessAttach();
      break;
    case DLL_PROCESS_DETACH:
      ovlu::ProcessDetach();
#if defined(OVLU_EMULATED_DRIVER)
      sim::DetachProcessDevices();
#endif
      break;
    default:
      break;
  }
  return TRUE;
}
