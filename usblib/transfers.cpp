// Pipe transfers with time-outs, and the pipe's abort and reset requests.
#include "usblib/core.h"

using namespace ovlu;

namespace {

// How long a transfer may take to end after its abort before it is cancelled: a driver that
// ignores the abort must not keep the caller waiting for good.
constexpr DWORD kAbortGraceMs = 3000;

// The argument checks shared by every pipe operation, in their fixed order.
std::int32_t CheckPipe(std::uint32_t device, std::uint32_t pipe) {
  const DeviceSlot* slot = OpenSlot(device);
  if (slot == nullptr) return USB_ERR_NO_DEVICE;
  if (pipe >= static_cast<std::uint32_t>(slot->pipeCount)) return USB_ERR_PIPE_INDEX;
  if (slot->pipeHandle[pipe] == INVALID_HANDLE_VALUE) return USB_ERR_PIPE_CLOSED;
  return 0;
}

// Abort or reset, on the pipe's own handle. The driver's answer is not looked at.
void SendPipeRequest(std::uint32_t device, std::uint32_t pipe, DWORD code,
                     DWORD limitMs = INFINITE) {
  auto index = LittleEndian32(pipe);
  DWORD returned = 0;
  Control(g_state.slots[device].pipeHandle[pipe], code, index.data(), index.size(), nullptr, 0,
          &returned, limitMs);
}

std::int32_t PipeRequest(std::uint32_t device, std::uint32_t pipe, DWORD code) {
  if (const std::int32_t fault = CheckPipe(device, pipe); fault != 0) return fault;
  SendPipeRequest(device, pipe, code);
  return 0;
}

std::int32_t Transfer(std::uint32_t device, std::uint32_t pipe, DWORD code, void* buffer,
                      std::uint32_t length, std::uint32_t timeoutSeconds) {
  if (const std::int32_t fault = CheckPipe(device, pipe); fault != 0) return fault;
  if (length == 0) return 0;

  DeviceSlot& slot = g_state.slots[device];
  HANDLE handle = slot.pipeHandle[pipe];
  OVERLAPPED& overlapped = slot.pipeOverlapped[pipe];
  kKernel.resetEvent(overlapped.hEvent);
  auto index = LittleEndian32(pipe);
  DWORD returned = 0;
  if (!kKernel.deviceIoControl(handle, code, index.data(), index.size(), buffer, length, &returned,
                               &overlapped) &&
      kKernel.getLastError() != ERROR_IO_PENDING) {
    return USB_ERR_IO;
  }

  // The time-out is decided here, whatever the binding. The request must have ended before
  // the caller's buffer and the pipe's record are free again: after the abort it gets a grace
  // period, then it is cancelled.
  bool timedOut = false;
  if (timeoutSeconds != 0 &&
      kKernel.waitForSingleObject(overlapped.hEvent, timeoutSeconds * 1000U) != WAIT_OBJECT_0) {
    SendPipeRequest(device, pipe, IOCTL_UDRV_ABORT_PIPE, kAbortGraceMs);
    timedOut = true;
  }
  const bool done = Finish(handle, overlapped, timedOut ? kAbortGraceMs : INFINITE, &returned);
  if (timedOut) return USB_ERR_TIMEOUT;
  if (!done) return USB_ERR_IO;
  return static_cast<std::int32_t>(returned);
}

}  // namespace

std::int32_t OVLU_CALL OvlU_Read(std::uint32_t device, std::uint32_t pipe, std::uint8_t* buffer,
                                 std::uint32_t length, std::uint32_t timeout) {
  return Transfer(device, pipe, IOCTL_UDRV_READ_PIPE, buffer, length, timeout);
}

std::int32_t OVLU_CALL OvlU_Write(std::uint32_t device, std::uint32_t pipe,
                                  const std::uint8_t* buffer, std::uint32_t length,
                                  std::uint32_t timeout) {
  // The driver only reads a write's buffer; the request's buffer argument is not const.
  return Transfer(device, pipe, IOCTL_UDRV_WRITE_PIPE, const_cast<std::uint8_t*>(buffer), length,
                  timeout);
}

std::int32_t OVLU_CALL OvlU_AbortPipe(std::uint32_t device, std::uint32_t pipe) {
  return PipeRequest(device, pipe, IOCTL_UDRV_ABORT_PIPE);
}

std::int32_t OVLU_CALL OvlU_ResetPipe(std::uint32_t device, std::uint32_t pipe) {
  return PipeRequest(device, pipe, IOCTL_UDRV_RESET_PIPE);
}
