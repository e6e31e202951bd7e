#pragma once
// The virtual projector: a USB device that speaks the projector's command protocol over
// pipe 1 (requests) and pipe 0 (answers), keeps real flash with erase blocks, checks every
// frame it receives, and can be told to fail the ways a real projector fails.
//
// It knows the protocol from the device's side only (device_commands.cpp) and shares no code
// with the loader's command layer, on purpose: a mistake on one side is not mirrored on the
// other.
//
// Answers (the loader examines only the bytes it names; the rest is this device's own):
//   6 bytes   03 14 00 01 00 CODE                         commands
//   9 bytes   05 14 00 03 00 34 CODE ST C                 status
//   12 bytes  05 14 00 06 00 34 CODE ST A0 A1 A2 C        logo address
//   18 bytes  05 14 00 0C 00 34 CODE ST 0 0 0 0 0 S0..S3 C checksum of the data received
// ST is the status byte: bit 0x04 is set when a flash operation failed since the last status
// answer. C is the sum of bytes 1 to the one before it, modulo 256.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/projector_model.h"
#include "sim/usb_device.h"

namespace sim {

enum class FaultKind {
  kNoAnswer,       // the request is taken but never answered: the host's read times out
  kRefused,        // the request's write fails at once; the projector never sees it
  kShortAnswer,    // only the first `keep` bytes of the answer arrive
  kStatusError,    // the answer's status byte carries the error bit 0x04
  kWrongChecksum,  // the checksum answer is one more than the sum received
};

// One fault, at the request-th frame written to the projector (counted from 1, data frames
// included) or, with request 0, at the occurrence-th frame with the command code.
struct Fault {
  FaultKind kind = FaultKind::kNoAnswer;
  std::uint32_t request = 0;
  std::uint8_t command = 0;
  std::uint32_t occurrence = 1;
  std::size_t keep = 0;  // kShortAnswer: the bytes that arrive

  static Fault AtRequest(std::uint32_t request, FaultKind kind, std::size_t keep = 0) {
    return {kind, request, 0, 1, keep};
  }
  static Fault AtCommand(std::uint8_t command, FaultKind kind, std::uint32_t occurrence = 1,
                         std::size_t keep = 0) {
    return {kind, 0, command, occurrence, keep};
  }
};

// Strings of the device descriptor.
inline constexpr std::uint8_t kManufacturerIndex = 1;
inline constexpr std::uint8_t kProductIndex = 2;
inline constexpr std::uint8_t kSerialIndex = 3;

class VirtualProjector : public UsbDevice {
 public:
  explicit VirtualProjector(ProjectorState state);
  explicit VirtualProjector(ProjectorModel model = SampleModel());

  // Faults take effect from the next request on; each happens once.
  void AddFault(const Fault& fault) { faults_.push_back(fault); }
  void RefuseDeviceDescriptor() { refuseDeviceDescriptor_ = true; }
  void RefuseString(std::uint8_t index) { refusedStrings_.push_back(index); }

  std::optional<std::vector<std::uint8_t>> DeviceDescriptor() override;
  std::optional<std::vector<std::uint8_t>> StringDescriptor(std::uint8_t index,
                                                            std::uint16_t langId) override;
  Transfer Write(std::uint32_t pipe, std::span<const std::uint8_t> data) override;
  Transfer Read(std::uint32_t pipe, std::size_t maxLength) override;
  // Forgets unread answers and the transfer under way; the flash keeps what it holds.
  void Reset() override;
  void Closed() override;

  // Called with the state whenever the projector finalizes a logo and whenever the host
  // closes it: the moments a real projector's flash holds what it keeps.
  void KeepStateWith(std::function<void(const ProjectorState&)> keep) { keep_ = std::move(keep); }

  const ProjectorState& State() const { return state_; }
  // Every departure from the protocol and every flash fault, in order; empty when the host
  // behaved.
  const std::vector<std::string>& Deviations() const { return deviations_; }
  // Every frame the projector received on pipe 1, as received.
  const std::vector<std::vector<std::uint8_t>>& Received() const { return received_; }
  // The command code of each frame received (byte 6).
  std::vector<std::uint8_t> ReceivedCommands() const;

 private:
  // Checks a frame that arrived and carries its command out; the frames it takes and one
  // handler a command are device_commands.cpp's.
  void Execute(std::span<const std::uint8_t> frame, const Fault* fault);
  struct Commands;

  void Deviate(std::string what);
  const Fault* FaultFor(std::uint8_t code);

  ProjectorState state_;
  std::vector<Fault> faults_;
  bool refuseDeviceDescriptor_ = false;
  std::vector<std::uint8_t> refusedStrings_;  // string descriptor indices it stalls on
  std::vector<std::string> deviations_;
  std::vector<std::vector<std::uint8_t>> received_;
  std::deque<std::vector<std::uint8_t>> answers_;
  std::uint32_t requests_ = 0;
  std::vector<std::uint32_t> seen_ = std::vector<std::uint32_t>(256);  // frames per code

  std::optional<std::uint32_t> address_;    // set by SetAddress
  std::optional<std::uint32_t> announced_;  // set by SetDataLength, until EndData
  std::uint32_t receivedBytes_ = 0;         // of the announced length
  std::uint32_t sum_ = 0;                   // of the data bytes of the last transfer
  std::optional<std::uint32_t> completed_;  // length of the last transfer closed by EndData
  bool failed_ = false;                     // a flash operation failed since the last status
  std::function<void(const ProjectorState&)> keep_;
};

}  // namespace sim
