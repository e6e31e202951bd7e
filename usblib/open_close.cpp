// Device slots: the entry routine's work, OvlU_Open and OvlU_Close.
#include "usblib/core.h"
#include "usblib/module.h"

namespace ovlu {

ModuleState g_state{};

namespace {

constexpr std::uint16_t kFallbackLangId = 0x0409;  // English (United States)

// kDevicePathFormat with its one-digit field "%1d" filled in. The C library's formatter would
// bring its whole printf machinery into the DLL for this one digit.
static_assert(USB_MAX_DEVICES <= 10);
void FormatDevicePath(char (&path)[16], std::uint32_t device) {
  std::size_t out = 0;
  for (const char* in = kDevicePathFormat; *in != '\0' && out + 1 < sizeof path; ++in) {
    if (in[0] == '%' && in[1] == '1' && in[2] == 'd') {
      path[out++] = static_cast<char>('0' + device);
      in += 2;
    } else {
      path[out++] = *in;
    }
  }
  path[out] = '\0';
}

std::int32_t CloseSlot(std::uint32_t device) {
  DeviceSlot& slot = g_state.slots[device];
  if (slot.pipeCount == 0) return USB_ERR_NO_DEVICE;
  for (std::size_t i = 0; i < static_cast<std::size_t>(slot.pipeCount); ++i) {
    if (slot.pipeHandle[i] == INVALID_HANDLE_VALUE) continue;
    kKernel.closeHandle(slot.pipeOverlapped[i].hEvent);
    slot.pipeOverlapped[i].hEvent = nullptr;
    kKernel.closeHandle(slot.pipeHandle[i]);
    slot.pipeHandle[i] = INVALID_HANDLE_VALUE;
  }
  slot.pipeCount = 0;
  return 0;
}

// The serial-number string into info, as the loader reads it.
void CopySerialNumber(std::uint8_t* info, DWORD returned) {
  info[0] = StringLengthByte(g_state.strDescBuffer[0]);
  constexpr std::size_t kInfoCapacity = 254;
  if (info[0] != 0) CopyFrom(g_state.strDescBuffer, 2, returned, info + 1, kInfoCapacity);
}

}  // namespace

DeviceSlot* OpenSlot(std::uint32_t device) {
  if (device >= USB_MAX_DEVICES || g_state.slots[device].pipeCount == 0) return nullptr;
  return &g_state.slots[device];
}

void ProcessAttach() {
  g_state = ModuleState{};
  for (DeviceSlot& slot : g_state.slots) slot.pipeHandle.fill(INVALID_HANDLE_VALUE);
}

void ProcessDetach() {
  for (std::uint32_t device = 0; device < USB_MAX_DEVICES; ++device) {
    if (g_state.slots[device].pipeCount != 0) CloseSlot(device);
  }
}

}  // namespace ovlu

using namespace ovlu;

std::int32_t OVLU_CALL OvlU_Open(std::uint32_t device, std::uint8_t* info) {
  if (device >= USB_MAX_DEVICES) return USB_ERR_NO_DEVICE;
  DeviceSlot& slot = g_state.slots[device];
  if (slot.pipeCount != 0) return USB_ERR_ALREADY_OPEN;

  char path[16];
  FormatDevicePath(path, device);
  slot.pipeCount = 0;
  for (std::size_t i = 0; i < USB_MAX_PIPES; ++i) {
    HANDLE handle =
        kKernel.createFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE) break;
    // A pipe without its event would time out at once on every transfer: not opened.
    HANDLE event = kKernel.createEventA(nullptr, TRUE, FALSE, nullptr);
    if (event == nullptr) {
      kKernel.closeHandle(handle);
      break;
    }
    slot.pipeHandle[i] = handle;
    slot.pipeOverlapped[i].hEvent = event;
    ++slot.pipeCount;
  }
  if (slot.pipeCount == 0 || info == nullptr) return slot.pipeCount;

  HANDLE pipe0 = slot.pipeHandle[0];
  DWORD returned = 0;
  if (!FetchDevDesc(pipe0, &returned)) return slot.pipeCount;
  // The language table's first entry is the device's language.
  slot.langId =
      FetchStrDesc(pipe0, 0, 0, &returned)
          ? static_cast<std::uint16_t>(g_state.strDescBuffer[2] | g_state.strDescBuffer[3] << 8)
          : kFallbackLangId;
  constexpr std::size_t kSerialNumberIndex = 16;
  if (!FetchStrDesc(pipe0, g_state.devDescBuffer[kSerialNumberIndex], slot.langId, &returned)) {
    return slot.pipeCount;
  }
  CopySerialNumber(info, returned);
  return slot.pipeCount;
}

std::int32_t OVLU_CALL OvlU_Close(std::uint32_t device) {
  if (device >= USB_MAX_DEVICES) return USB_ERR_NO_DEVICE;
  return CloseSlot(device);
}
