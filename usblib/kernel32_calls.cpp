// The real driver: the kernel calls are kernel32's own.
#include "usblib/kernel_calls.h"

const ovlu::KernelCalls ovlu::kKernel = {
    &::CreateFileA,         &::CloseHandle,     &::CreateEventA,
    &::ResetEvent,          &::DeviceIoControl, &::WaitForSingleObject,
    &::GetOverlappedResult, &::GetLastError,    &::CancelIoEx,
};
