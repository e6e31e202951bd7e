#pragma once
// The projector driver's device interface: its device paths and control codes (device type
// 0x22, any access; function number and transfer method in the comments).
#include "usblib/win_types.h"

// "\\.\OrvelU-0" and "\\.\OrvelU-1".
inline constexpr char kDevicePathFormat[] = "\\\\.\\OrvelU-%1d";

inline constexpr DWORD IOCTL_UDRV_GET_DEVICE_DESCRIPTOR = 0x222004;  // 0x801, buffered
inline constexpr DWORD IOCTL_UDRV_GET_STRING_DESCRIPTOR = 0x22200C;  // 0x803, buffered
inline constexpr DWORD IOCTL_UDRV_RESET_DEVICE = 0x222011;           // 0x804, in-direct
inline constexpr DWORD IOCTL_UDRV_RESET_PIPE = 0x222015;             // 0x805, in-direct
inline constexpr DWORD IOCTL_UDRV_ABORT_PIPE = 0x222019;             // 0x806, in-direct
inline constexpr DWORD IOCTL_UDRV_READ_PIPE = 0x22202A;              // 0x80A, out-direct
inline constexpr DWORD IOCTL_UDRV_WRITE_PIPE = 0x22202D;             // 0x80B, in-direct
inline constexpr DWORD IOCTL_UDRV_DEVICE_REQUEST = 0x222031;         // 0x80C, in-direct
inline constexpr DWORD IOCTL_UDRV_GET_USB_STATUS = 0x222034;         // 0x80D, buffered

inline constexpr DWORD kStringRequestLength = 4;
inline constexpr DWORD kDevRequestBlockLength = 10;
