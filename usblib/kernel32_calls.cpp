// The real driver: the kernel calls are kernel32's own, and a process that loads the library
// needs nothing more set up.
#include "usblib/binding.h"
#include "usblib/kernel_calls.h"

const ovlu::KernelCalls ovlu::kKernel = {
    &::CreateFileA,         &::CloseHandle,     &::CreateEventA,
    &::ResetEvent,          &::DeviceIoControl, &::WaitForSingleObject,
    &::GetOverlappedResult, &::GetLastError,    &::CancelIoEx,
};

void ovlu::AttachBinding() {}
void ovlu::DetachBinding() {}
