// The kernel calls of Ovl_u bound to the emulated driver installed in this process; with none
// installed, the machine has no driver: no path opens and no handle is valid.
#include "sim/emulated_driver.h"
#include "usblib/kernel_calls.h"

namespace sim {
namespace {

// Not owned: the installed driver must stay alive until InstallDriver replaces the pointer or sets
// it to null.
EmulatedDriver* g_installed = nullptr;

// The fallback is an ordinary driver into which nothing here plugs a device, so the calls below
// need no null check. The choice is made anew on every call: a handle obtained from one driver is
// looked up in another once InstallDriver has changed the pointer.
EmulatedDriver& Installed() {
  static EmulatedDriver none;
  return g_installed != nullptr ? *g_installed : none;
}

HANDLE WINAPI CreateFileA(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES,
                          DWORD disposition, DWORD flags, HANDLE) {
  return Installed().CreateFileA(path, access, share, disposition, flags);
}
BOOL WINAPI CloseHandle(HANDLE handle) {
  return Installed().CloseHandle(handle);
}
// The security attributes and the name are dropped, so two calls with the same name do not share
// an event.
HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR) {
  return Installed().CreateEventA(manualReset, initialState);
}
BOOL WINAPI ResetEvent(HANDLE event) {
  return Installed().ResetEvent(event);
}
BOOL WINAPI DeviceIoControl(HANDLE device, DWORD code, LPVOID input, DWORD inputLength,
                            LPVOID output, DWORD outputLength, LPDWORD returned,
                            LPOVERLAPPED overlapped) {
  return Installed().DeviceIoControl(device, code, input, inputLength, output, outputLength,
                                     returned, overlapped);
}
DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return Installed().WaitForSingleObject(handle, milliseconds);
}
BOOL WINAPI GetOverlappedResult(HANDLE device, LPOVERLAPPED overlapped, LPDWORD transferred,
                                BOOL wait) {
  return Installed().GetOverlappedResult(device, overlapped, transferred, wait);
}
// Static in the driver, so it needs no installed instance and a last error can still be read after
// the driver is uninstalled.
DWORD WINAPI GetLastError() {
  return EmulatedDriver::GetLastError();
}
BOOL WINAPI CancelIoEx(HANDLE device, LPOVERLAPPED overlapped) {
  return Installed().CancelIoEx(device, overlapped);
}

}  // namespace

void InstallDriver(EmulatedDriver* driver) {
  g_installed = driver;
}

}  // namespace sim

// The entries are matched to the members of KernelCalls by position alone. CloseHandle and
// ResetEvent have the same signature, so swapping those two would still compile.
const ovlu::KernelCalls ovlu::kKernel = {
    &sim::CreateFileA,         &sim::CloseHandle,     &sim::CreateEventA,
    &sim::ResetEvent,          &sim::DeviceIoControl, &sim::WaitForSingleObject,
    &sim::GetOverlappedResult, &sim::GetLastError,    &sim::CancelIoEx,
};
