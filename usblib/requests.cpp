// Device-wide requests on pipe 0: descriptors, control requests, status and reset.

#include "usblib/core.h"

namespace ovlu {

namespace {

// A request's own manual-reset event, closed when the request is done with it.
class RequestEvent {
 public:
  RequestEvent() : handle_(kKernel.createEventA(nullptr, TRUE, FALSE, nullptr)) {}
  ~RequestEvent() {
    if (handle_ != nullptr) kKernel.closeHandle(handle_);
  }
  RequestEvent(const RequestEvent&) = delete;
  RequestEvent& operator=(const RequestEvent&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

}  // namespace

bool Finish(HANDLE handle, OVERLAPPED& overlapped, DWORD limitMs, DWORD* returned) {
  if (limitMs != INFINITE &&
      kKernel.waitForSingleObject(overlapped.hEvent, limitMs) != WAIT_OBJECT_0) {
    kKernel.cancelIoEx(handle, &overlapped);
  }
  // The record and the buffers stay in use until the driver has ended the request.
  return kKernel.getOverlappedResult(handle, &overlapped, returned, TRUE) != FALSE;
}

bool Control(HANDLE handle, DWORD code, void* input, DWORD inputLength, void* output,
             DWORD outputLength, DWORD* returned, DWORD limitMs) {
  // Without a record of its own, a request that the driver pends on an overlapped handle
  // ends at a time the caller cannot know.
  const RequestEvent event;
  if (event.get() == nullptr) return false;
  OVERLAPPED overlapped{};
  overlapped.hEvent = event.get();
  if (!kKernel.deviceIoControl(handle, code, input, inputLength, output, outputLength, returned,
                               &overlapped) &&
      kKernel.getLastError() != ERROR_IO_PENDING) {
    return false;
  }
  return Finish(handle, overlapped, limitMs, returned);
}

std::array<std::uint8_t, 4> LittleEndian32(std::uint32_t value) {
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

bool FetchDevDesc(HANDLE pipe0, DWORD* returned) {
  auto& buffer = g_state.devDescBuffer;
  return Control(pipe0, IOCTL_UDRV_GET_DEVICE_DESCRIPTOR, buffer.data(), buffer.size(),
                 buffer.data(), buffer.size(), returned);
}

bool FetchStrDesc(HANDLE pipe0, std::uint8_t index, std::uint16_t langId, DWORD* returned) {
  auto& request = g_state.strDescRequest;
  request[0] = index;
  request[2] = static_cast<std::uint8_t>(langId);
  request[3] = static_cast<std::uint8_t>(langId >> 8);
  return Control(pipe0, IOCTL_UDRV_GET_STRING_DESCRIPTOR, request.data(), request.size(),
                 g_state.strDescBuffer.data(), g_state.strDescBuffer.size(), returned);
}

std::uint8_t StringLengthByte(std::uint8_t descriptorLength) {
  const auto length = static_cast<std::uint8_t>(descriptorLength - 2);
  return length == 255 ? 254 : length;
}

}  // namespace ovlu

using namespace ovlu;

namespace {

// Checks shared by the requests that need pipe 0, in their fixed order; null with the fault.
DeviceSlot* SlotWithPipe0(std::uint32_t device, std::int32_t* fault) {
  DeviceSlot* slot = OpenSlot(device);
  *fault = slot == nullptr                               ? USB_ERR_NO_DEVICE
           : slot->pipeHandle[0] == INVALID_HANDLE_VALUE ? USB_ERR_PIPE_CLOSED
                                                         : 0;
  return *fault == 0 ? slot : nullptr;
}

// The descriptor calls also need a buffer of at least one byte. A negative length is refused
// too: it would turn into a huge copy.
DeviceSlot* SlotForDescriptor(std::uint32_t device, const std::uint8_t* buffer, std::int32_t length,
                              std::int32_t* fault) {
  DeviceSlot* slot = SlotWithPipe0(device, fault);
  if (slot != nullptr && (length <= 0 || buffer == nullptr)) *fault = USB_ERR_PARAM;
  return *fault == 0 ? slot : nullptr;
}

}  // namespace

std::int32_t OVLU_CALL OvlU_GetDevDesc(std::uint32_t device, std::uint8_t* buffer,
                                       std::int32_t length) {
  std::int32_t fault = 0;
  const DeviceSlot* slot = SlotForDescriptor(device, buffer, length, &fault);
  if (slot == nullptr) return fault;
  DWORD returned = 0;
  if (!FetchDevDesc(slot->pipeHandle[0], &returned)) return USB_ERR_IO;
  CopyFrom(g_state.devDescBuffer, 0, returned, buffer, static_cast<std::size_t>(length));
  return 0;
}

std::int32_t OVLU_CALL OvlU_GetStrDesc(std::uint32_t device, std::uint32_t index,
                                       std::uint8_t* buffer, std::int32_t length) {
  std::int32_t fault = 0;
  const DeviceSlot* slot = SlotForDescriptor(device, buffer, length, &fault);
  if (slot == nullptr) return fault;
  DWORD returned = 0;
  if (!FetchStrDesc(slot->pipeHandle[0], static_cast<std::uint8_t>(index), slot->langId,
                    &returned)) {
    return USB_ERR_IO;
  }
  buffer[0] = StringLengthByte(g_state.strDescBuffer[0]);
  CopyFrom(g_state.strDescBuffer, 2, returned, buffer + 1, static_cast<std::size_t>(length) - 1);
  return 0;
}

std::int32_t OVLU_CALL OvlU_DevRequest(std::uint32_t device, std::uint32_t requestType,
                                       std::uint32_t request, std::uint32_t value,
                                       std::uint32_t index, std::uint32_t length,
                                       std::uint8_t* buffer) {
  std::int32_t fault = 0;
  const DeviceSlot* slot = SlotWithPipe0(device, &fault);
  if (slot == nullptr) return fault;

  // Direction, type (1 class, 2 anything else), recipient, reserved, request, padding, value,
  // index; the reserved and padding bytes stay 0.
  constexpr std::uint32_t kClassType = 1;
  std::array<std::uint8_t, kDevRequestBlockLength> block{};
  block[0] = static_cast<std::uint8_t>((requestType >> 7) & 1);
  block[1] = ((requestType >> 5) & 3) == kClassType ? 1 : 2;
  block[2] = static_cast<std::uint8_t>(requestType & 0x1F);
  block[4] = static_cast<std::uint8_t>(request);
  block[6] = static_cast<std::uint8_t>(value);
  block[7] = static_cast<std::uint8_t>(value >> 8);
  block[8] = static_cast<std::uint8_t>(index);
  block[9] = static_cast<std::uint8_t>(index >> 8);

  DWORD returned = 0;
  if (!Control(slot->pipeHandle[0], IOCTL_UDRV_DEVICE_REQUEST, block.data(), block.size(),
               length == 0 ? nullptr : buffer, length, &returned)) {
    return USB_ERR_IO;
  }
  return static_cast<std::int32_t>(returned);
}

std::int32_t OVLU_CALL OvlU_GetUsbStatus(std::uint32_t device) {
  const DeviceSlot* slot = OpenSlot(device);
  if (slot == nullptr) return USB_ERR_NO_DEVICE;
  // In: the device index. Out: the status, in the same 4 bytes.
  auto status = LittleEndian32(device);
  DWORD returned = 0;
  if (!Control(slot->pipeHandle[0], IOCTL_UDRV_GET_USB_STATUS, status.data(), status.size(),
               status.data(), status.size(), &returned)) {
    return -1;
  }
  std::uint32_t value = 0;
  for (auto byte = status.rbegin(); byte != status.rend(); ++byte) value = value << 8 | *byte;
  return static_cast<std::int32_t>(value);
}

std::int32_t OVLU_CALL OvlU_Reset(std::uint32_t device) {
  // A closed slot's pipe 0 is INVALID_HANDLE_VALUE: the request reaches no device. Indices
  // above 1 have no slot to read.
  if (device < USB_MAX_DEVICES) {
    DWORD returned = 0;
    Control(g_state.slots[device].pipeHandle[0], IOCTL_UDRV_RESET_DEVICE, nullptr, 0, nullptr, 0,
            &returned);
  }
  return 0;
}
