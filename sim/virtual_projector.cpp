// The device side of the virtual projector: its descriptors, its pipes, the faults it is told
// to make and the record of what it received; what each command does is device_commands.cpp's.
// Like that file it is written from the protocol alone and shares no code with the loader's
// command layer (engine/projector_commands.*), on purpose.
#include "sim/virtual_projector.h"

#include <algorithm>

namespace sim {

VirtualProjector::VirtualProjector(ProjectorState state) : state_(std::move(state)) {}

VirtualProjector::VirtualProjector(ProjectorModel model)
    : VirtualProjector(FreshState(std::move(model))) {}

std::optional<std::vector<std::uint8_t>> VirtualProjector::DeviceDescriptor() {
  if (refuseDeviceDescriptor_) return std::nullopt;
  return std::vector<std::uint8_t>{
      18,    // bLength
      0x01,  // DEVICE
      0x00,  // USB 2.0, low byte first
      0x02,
      0xFF,  // vendor-specific class, no subclass, no protocol
      0x00,
      0x00,
      64,    // endpoint 0 packet size
      0x4C,  // vendor 0x0E4C
      0x0E,
      0x10,  // product 0x8110
      0x81,
      0x00,  // device release 1.00
      0x01,
      kManufacturerIndex,
      kProductIndex,
      kSerialIndex,
      1,  // one configuration
  };
}

std::optional<std::vector<std::uint8_t>> VirtualProjector::StringDescriptor(std::uint8_t index,
                                                                            std::uint16_t) {
  if (std::find(refusedStrings_.begin(), refusedStrings_.end(), index) != refusedStrings_.end()) {
    return std::nullopt;
  }
  switch (index) {
    case 0:
      return std::vector<std::uint8_t>{4, 0x03, 0x09, 0x04};  // English (US)
    case kManufacturerIndex:
      return StringDescriptorOf(u"ORVEL COMPUTER");
    case kProductIndex:
      return StringDescriptorOf(state_.model.product);
    case kSerialIndex:
      return StringDescriptorOf(state_.model.serial);
    default:
      return std::nullopt;
  }
}

void VirtualProjector::Reset() {
  answers_.clear();
  address_.reset();
  announced_.reset();
  completed_.reset();
  receivedBytes_ = 0;
  sum_ = 0;
  failed_ = false;
}

void VirtualProjector::Closed() {
  if (keep_) keep_(state_);
}

std::vector<std::uint8_t> VirtualProjector::ReceivedCommands() const {
  std::vector<std::uint8_t> codes;
  for (const auto& frame : received_) codes.push_back(frame.size() > 6 ? frame[6] : 0xFF);
  return codes;
}

void VirtualProjector::Deviate(std::string what) {
  deviations_.push_back("request " + std::to_string(requests_) + ": " + std::move(what));
}

const Fault* VirtualProjector::FaultFor(std::uint8_t code) {
  std::uint32_t occurrence = ++seen_[code];
  auto it = std::find_if(faults_.begin(), faults_.end(), [&](const Fault& f) {
    return f.request != 0 ? f.request == requests_
                          : f.command == code && f.occurrence == occurrence;
  });
  return it == faults_.end() ? nullptr : &*it;
}

Transfer VirtualProjector::Write(std::uint32_t pipe, std::span<const std::uint8_t> data) {
  if (pipe != 1) {
    Deviate("write on pipe " + std::to_string(pipe) + "; requests go to pipe 1");
    return Transfer::Refused();
  }
  ++requests_;
  const Fault* fault = FaultFor(data.size() > 6 ? data[6] : 0xFF);
  if (fault && fault->kind == FaultKind::kRefused) return Transfer::Refused();
  received_.emplace_back(data.begin(), data.end());
  if (!answers_.empty()) Deviate("request written while an answer is still unread");
  Execute(data, fault);
  return Transfer::Wrote(data.size());
}

Transfer VirtualProjector::Read(std::uint32_t pipe, std::size_t maxLength) {
  if (pipe != 0) {
    Deviate("read on pipe " + std::to_string(pipe) + "; answers come on pipe 0");
    return Transfer::Refused();
  }
  if (answers_.empty()) return Transfer::Pending();
  std::vector<std::uint8_t> answer = std::move(answers_.front());
  answers_.pop_front();
  if (maxLength < answer.size()) {
    Deviate("read of " + std::to_string(maxLength) + " bytes for an answer of " +
            std::to_string(answer.size()));
    answer.resize(maxLength);
  }
  return Transfer::Read(std::move(answer));
}

}  // namespace sim
