#pragma once
// A USB device as the emulated driver sees it: what sits behind a device path. The virtual
// projector is one; tests script others. Everything here is virtual time: a device never
// sleeps, it says how long a transfer would take.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace sim {

struct Transfer {
  enum class State {
    kDone,     // completes after delayMs of virtual time
    kPending,  // never completes by itself; only an abort ends it
    kRefused,  // the request fails at once
  };
  State state = State::kDone;
  std::vector<std::uint8_t> data;  // a read's bytes (at most the length asked for)
  std::size_t count = 0;           // a write's bytes taken
  std::uint32_t delayMs = 0;

  static Transfer Read(std::vector<std::uint8_t> bytes, std::uint32_t delayMs = 0) {
    return {State::kDone, std::move(bytes), 0, delayMs};
  }
  static Transfer Wrote(std::size_t n, std::uint32_t delayMs = 0) {
    return {State::kDone, {}, n, delayMs};
  }
  static Transfer Pending() { return {State::kPending, {}, 0, 0}; }
  static Transfer Refused() { return {State::kRefused, {}, 0, 0}; }
};

// A control request's setup stage, as the driver rebuilds it from the library's request block.
struct ControlSetup {
  std::uint8_t requestType = 0;  // bit 7: device-to-host; bits 6-5: 1 class, 2 vendor
  std::uint8_t request = 0;
  std::uint16_t value = 0;
  std::uint16_t index = 0;
};

// A string descriptor: length byte, type 3, then the text's UTF-16LE code units.
inline std::vector<std::uint8_t> StringDescriptorOf(std::u16string_view text) {
  std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(2 + 2 * text.size()), 3};
  for (char16_t unit : text) {
    bytes.push_back(static_cast<std::uint8_t>(unit));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  return bytes;
}

class UsbDevice {
 public:
  virtual ~UsbDevice() = default;

  // Standard requests on the default pipe; nothing when the device refuses (stalls).
  virtual std::optional<std::vector<std::uint8_t>> DeviceDescriptor() = 0;
  virtual std::optional<std::vector<std::uint8_t>> StringDescriptor(std::uint8_t index,
                                                                    std::uint16_t langId) = 0;

  // Bulk transfers on the device's pipes.
  virtual Transfer Write(std::uint32_t pipe, std::span<const std::uint8_t> data) = 0;
  virtual Transfer Read(std::uint32_t pipe, std::size_t maxLength) = 0;

  // A class or vendor request on the default pipe; data is its data stage (the bytes to send,
  // or room for the answer). The count of bytes moved, or nothing when the device stalls, as
  // a device without such requests does.
  virtual std::optional<std::size_t> ControlRequest(const ControlSetup&, std::span<std::uint8_t>) {
    return std::nullopt;
  }
  // The driver reset the device.
  virtual void Reset() {}
  // The host closed the last handle it had open on the device.
  virtual void Closed() {}
};

}  // namespace sim
