#pragma once
// The library reaches the operating system only through this table, so that its core is free
// of any one kernel: kernel32 on Windows, the emulated driver of sim/ elsewhere and in the
// simulator build.
#include "usblib/win_types.h"

namespace ovlu {

// Each member means what the kernel32 function of its name means, and a failure sets the
// calling thread's last error; what the core relies on is said beside each.
struct KernelCalls {
  // Opens the path for overlapped requests: a handle, or INVALID_HANDLE_VALUE.
  HANDLE(WINAPI* createFileA)
  (LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
   DWORD flags, HANDLE templateFile);
  // Closes a handle or an event of this table: TRUE, or FALSE when it is not open.
  BOOL(WINAPI* closeHandle)(HANDLE handle);
  // A new unnamed event, manual-reset and signalled as asked: its handle, or nullptr.
  HANDLE(WINAPI* createEventA)
  (LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState, LPCSTR name);
  // Makes the event non-signalled: TRUE, or FALSE when it is no event.
  BOOL(WINAPI* resetEvent)(HANDLE event);
  // TRUE: done at once; FALSE + ERROR_IO_PENDING: runs on, signals overlapped's event at its end.
  BOOL(WINAPI* deviceIoControl)
  (HANDLE device, DWORD code, LPVOID input, DWORD inputLength, LPVOID output, DWORD outputLength,
   LPDWORD returned, LPOVERLAPPED overlapped);
  // Waits at most milliseconds (INFINITE: for good): WAIT_OBJECT_0 once signalled, else not.
  DWORD(WINAPI* waitForSingleObject)(HANDLE handle, DWORD milliseconds);
  // An ended request's byte count in transferred, TRUE if it succeeded; wait: awaits its end.
  BOOL(WINAPI* getOverlappedResult)
  (HANDLE device, LPOVERLAPPED overlapped, LPDWORD transferred, BOOL wait);
  // The error code that the calling thread's last failed call of this table set.
  DWORD(WINAPI* getLastError)();
  // Makes overlapped's running request end now, failed: TRUE, or FALSE when none runs.
  BOOL(WINAPI* cancelIoEx)(HANDLE device, LPOVERLAPPED overlapped);
};

// The binding linked into this build defines it.
extern const KernelCalls kKernel;

}  // namespace ovlu
