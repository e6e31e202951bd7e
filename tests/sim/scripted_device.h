#pragma once
// A USB device that tests script: the descriptors and strings it answers, the transfers it
// gives and the control requests it takes; it keeps what it received.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "sim/usb_device.h"

namespace sim {

// A device descriptor naming the serial-number string by index (byte 16).
inline std::vector<std::uint8_t> DeviceDescriptorWith(std::uint8_t serialIndex) {
  return {18, 1, 0x00, 0x02, 0, 0, 0, 64, 0x34, 0x12, 0x78, 0x56, 0x00, 0x01, 1, 2, serialIndex, 1};
}

class ScriptedDevice : public UsbDevice {
 public:
  struct Control {
    ControlSetup setup;
    std::vector<std::uint8_t> data;  // what a host-to-device request sent
  };

  std::optional<std::vector<std::uint8_t>> deviceDescriptor = DeviceDescriptorWith(3);
  std::map<std::uint8_t, std::vector<std::uint8_t>> strings;  // by index; others stall
  std::deque<Transfer> reads;   // the next answers in order; none left: refused
  std::deque<Transfer> writes;  // likewise
  std::optional<std::vector<std::uint8_t>> controlAnswer;  // a device-to-host answer; none: stall

  std::vector<std::vector<std::uint8_t>> written;  // every write's bytes, in order
  std::vector<Control> controls;
  int resets = 0;

  std::optional<std::vector<std::uint8_t>> DeviceDescriptor() override { return deviceDescriptor; }
  std::optional<std::vector<std::uint8_t>> StringDescriptor(std::uint8_t index,
                                                            std::uint16_t) override {
    const auto found = strings.find(index);
    if (found == strings.end()) return std::nullopt;
    return found->second;
  }
  Transfer Write(std::uint32_t, std::span<const std::uint8_t> data) override {
    written.emplace_back(data.begin(), data.end());
    return Next(writes);
  }
  Transfer Read(std::uint32_t, std::size_t) override { return Next(reads); }
  std::optional<std::size_t> ControlRequest(const ControlSetup& setup,
                                            std::span<std::uint8_t> data) override {
    const bool toHost = (setup.requestType & 0x80) != 0;
    controls.push_back({setup, toHost ? std::vector<std::uint8_t>{}
                                      : std::vector<std::uint8_t>(data.begin(), data.end())});
    if (!toHost) return data.size();
    if (!controlAnswer) return std::nullopt;
    const std::size_t count = std::min(controlAnswer->size(), data.size());
    std::copy_n(controlAnswer->begin(), count, data.begin());
    return count;
  }
  void Reset() override { ++resets; }

 private:
  static Transfer Next(std::deque<Transfer>& answers) {
    if (answers.empty()) return Transfer::Refused();
    Transfer next = std::move(answers.front());
    answers.pop_front();
    return next;
  }
};

}  // namespace sim
