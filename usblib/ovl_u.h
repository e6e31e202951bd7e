#pragma once
// Ovl_u, the USB interface library: up to two projectors (devices 0 and 1), each opened with
// up to four pipes. Every call returns 0 or a count on success and a negative USB_ERR_ code on
// failure. Calls must not overlap: the library takes no locks.
#include <cstdint>

// The one calling convention of the exports.
#if defined(_WIN32)
#define OVLU_CALL __stdcall
#else
#define OVLU_CALL
#endif

inline constexpr std::int32_t USB_ERR_PIPE_INDEX = -1;
inline constexpr std::int32_t USB_ERR_PIPE_CLOSED = -2;
inline constexpr std::int32_t USB_ERR_IO = -3;
inline constexpr std::int32_t USB_ERR_ALREADY_OPEN = -4;
inline constexpr std::int32_t USB_ERR_TIMEOUT = -5;
inline constexpr std::int32_t USB_ERR_NO_DEVICE = -9;
inline constexpr std::int32_t USB_ERR_PARAM = -10;

namespace ovlu {

// What each USB_ERR_ code means; nullptr for any other value.
constexpr const char* ErrorMeaning(std::int32_t code) {
  switch (code) {
    case USB_ERR_PIPE_INDEX:
      return "no such pipe";
    case USB_ERR_PIPE_CLOSED:
      return "pipe not open";
    case USB_ERR_IO:
      return "driver request failed";
    case USB_ERR_ALREADY_OPEN:
      return "already open";
    case USB_ERR_TIMEOUT:
      return "timed out";
    case USB_ERR_NO_DEVICE:
      return "no device";
    case USB_ERR_PARAM:
      return "zero length or no buffer";
    default:
      return nullptr;
  }
}

}  // namespace ovlu

inline constexpr std::uint32_t USB_MAX_DEVICES = 2;
inline constexpr std::uint32_t USB_MAX_PIPES = 4;

extern "C" {

// Opens the device with as many pipes as the driver accepts (1 to 4; 0 when none). With info
// (at least 255 bytes), fills info[0] with the serial number's length in bytes and info[1...]
// with its UTF-16LE code units, no terminator.
std::int32_t OVLU_CALL OvlU_Open(std::uint32_t device, std::uint8_t* info);
std::int32_t OVLU_CALL OvlU_Close(std::uint32_t device);

// Moves length bytes over a pipe; timeout in seconds, 0 for none. Returns the byte count.
std::int32_t OVLU_CALL OvlU_Read(std::uint32_t device, std::uint32_t pipe, std::uint8_t* buffer,
                                 std::uint32_t length, std::uint32_t timeout);
std::int32_t OVLU_CALL OvlU_Write(std::uint32_t device, std::uint32_t pipe,
                                  const std::uint8_t* buffer, std::uint32_t length,
                                  std::uint32_t timeout);
std::int32_t OVLU_CALL OvlU_AbortPipe(std::uint32_t device, std::uint32_t pipe);
std::int32_t OVLU_CALL OvlU_ResetPipe(std::uint32_t device, std::uint32_t pipe);
std::int32_t OVLU_CALL OvlU_Reset(std::uint32_t device);

// Copies up to length bytes of the 18-byte device descriptor; returns 0.
std::int32_t OVLU_CALL OvlU_GetDevDesc(std::uint32_t device, std::uint8_t* buffer,
                                       std::int32_t length);
// String index in the low 8 bits. buffer[0] = the string's length in bytes, then its code
// units; at most length bytes are written. Returns 0.
std::int32_t OVLU_CALL OvlU_GetStrDesc(std::uint32_t device, std::uint32_t index,
                                       std::uint8_t* buffer, std::int32_t length);
// A class or vendor control request; returns the byte count of its data stage.
std::int32_t OVLU_CALL OvlU_DevRequest(std::uint32_t device, std::uint32_t requestType,
                                       std::uint32_t request, std::uint32_t value,
                                       std::uint32_t index, std::uint32_t length,
                                       std::uint8_t* buffer);
// The driver's status value; -1 when the request fails.
std::int32_t OVLU_CALL OvlU_GetUsbStatus(std::uint32_t device);

}  // extern "C"
