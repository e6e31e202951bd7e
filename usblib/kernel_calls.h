#pragma once
// The library reaches the operating system only through this table, so that its core is free
// of any one kernel: kernel32 on Windows, the emulated driver of sim/ elsewhere and in the
// simulator build.
#include "usblib/win_types.h"

namespace ovlu {

struct KernelCalls {
  HANDLE(WINAPI* createFileA)
  (LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
   DWORD flags, HANDLE templateFile);
  BOOL(WINAPI* closeHandle)(HANDLE handle);
  HANDLE(WINAPI* createEventA)
  (LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState, LPCSTR name);
  BOOL(WINAPI* resetEvent)(HANDLE event);
  BOOL(WINAPI* deviceIoControl)
  (HANDLE device, DWORD code, LPVOID input, DWORD inputLength, LPVOID output, DWORD outputLength,
   LPDWORD returned, LPOVERLAPPED overlapped);
  DWORD(WINAPI* waitForSingleObject)(HANDLE handle, DWORD milliseconds);
  BOOL(WINAPI* getOverlappedResult)
  (HANDLE device, LPOVERLAPPED overlapped, LPDWORD transferred, BOOL wait);
  DWORD(WINAPI* getLastError)();
  BOOL(WINAPI* cancelIoEx)(HANDLE device, LPOVERLAPPED overlapped);
};

// The binding linked into this build defines it.
extern const KernelCalls kKernel;

}  // namespace ovlu
