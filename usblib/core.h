#pragma once
// The library's module state and the helpers its exports share. Internal to usblib.
#include <algorithm>
#include <array>
#include <cstring>
#include <cstdint>

#include "usblib/driver_interface.h"
#include "usblib/kernel_calls.h"
#include "usblib/ovl_u.h"
#include "usblib/usb_descriptors.h"

namespace ovlu {

struct DeviceSlot {
  std::int32_t pipeCount;  // 0: closed; pipes 0 to pipeCount - 1 are open
  std::array<HANDLE, USB_MAX_PIPES> pipeHandle;
  std::array<OVERLAPPED, USB_MAX_PIPES> pipeOverlapped;  // hEvent: the pipe's event
  std::uint16_t langId;                                  // survives close and reopen
};

// Everything the library keeps; static storage, nothing on the heap.
struct ModuleState {
  std::array<DeviceSlot, USB_MAX_DEVICES> slots;
  // Shared by both slots: the last descriptors fetched and the last string request.
  std::array<std::uint8_t, kDeviceDescriptorLength> devDescBuffer;
  std::array<std::uint8_t, kStringRequestLength> strDescRequest;
  std::array<std::uint8_t, kStringDescriptorLength> strDescBuffer;
};

extern ModuleState g_state;

// The open slot of a device index, or null when the index is not 0 or 1 or the slot is closed.
DeviceSlot* OpenSlot(std::uint32_t device);

// A driver request on a handle opened for overlapped I/O, with an event and a record of its
// own; it has ended when the call returns, cancelled first if it runs past limitMs. Whether
// the driver completed it successfully.
bool Control(HANDLE handle, DWORD code, void* input, DWORD inputLength, void* output,
             DWORD outputLength, DWORD* returned, DWORD limitMs = INFINITE);

// Waits for the request of a record to end, cancelling it first if it runs past limitMs
// (INFINITE: no limit). Whether it completed successfully; its byte count in returned.
bool Finish(HANDLE handle, OVERLAPPED& overlapped, DWORD limitMs, DWORD* returned);

std::array<std::uint8_t, 4> LittleEndian32(std::uint32_t value);

// Fill devDescBuffer and strDescBuffer from pipe 0's handle; false when the driver refuses.
bool FetchDevDesc(HANDLE pipe0, DWORD* returned);
bool FetchStrDesc(HANDLE pipe0, std::uint8_t index, std::uint16_t langId, DWORD* returned);

// A string descriptor's length byte as callers get it: its payload length (the 2-byte header
// taken off, in 8-bit arithmetic), with 255 stored as 254.
std::uint8_t StringLengthByte(std::uint8_t descriptorLength);

// Copies what the driver returned from offset on, at most capacity bytes and never beyond the
// source.
template <std::size_t N>
void CopyFrom(const std::array<std::uint8_t, N>& source, std::size_t offset, DWORD returned,
              std::uint8_t* destination, std::size_t capacity) {
  const std::size_t available = std::min<std::size_t>(returned, N);
  if (available <= offset) return;
  std::memcpy(destination, source.data() + offset, std::min(capacity, available - offset));
}

}  // namespace ovlu
