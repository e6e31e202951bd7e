#pragma once
// The virtual projector: a USB device that speaks the projector's command protocol over
// pipe 1 (requests) and pipe 0 (answers), keeps real flash with erase blocks, checks every
// frame it receives, and can be told to fail the ways a real projector fails.
//
// It knows the protocol from the device's side only and shares no code with the loader's
// command layer, so a mistake on one side is not mirrored on the other.
//
// Answers (the loader examines only the bytes it names; the rest is this device's own):
//   6 bytes   03 14 00 01 00 CODE                         commands
//   9 bytes   05 14 00 03 00 34 CODE ST C                 status
//   12 bytes  05 14 00 06 00 34 CODE ST A0 A1 A2 C        logo address
//   18 bytes  05 14 00 0C 00 34 CODE ST 0 0 0 0 0 S0..S3 C checksum of the data received
// ST is the status byte: bit 0x04 is set when a flash operation failed since the last status
// answer. C is the sum of bytes 1 to the one before it, modulo 256.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "loader/image/logo_decoder.h"
#include "sim/state_files.h"
#include "sim/usb_device.h"

namespace sim {

// Erase block i reaches from blockStarts[i] up to blockStarts[i + 1]; the last one up to end.
struct FlashLayout {
  std::vector<std::uint32_t> blockStarts;
  std::uint32_t end = 0;
  friend bool operator==(const FlashLayout&, const FlashLayout&) = default;
};

struct ProjectorModel {
  std::u16string product;         // USB product string (printable ASCII, at most 126 characters)
  std::u16string serial;          // USB serial-number string (the same)
  std::uint32_t logoAddress = 0;  // its answer to the logo address query (24 bits travel)
  FlashLayout layout;
  friend bool operator==(const ProjectorModel&, const ProjectorModel&) = default;
};

// The sample model: "ORVEL LX-8100 Projector", four 64 KiB blocks from 0x00100000.
ProjectorModel SampleModel();

// What a projector keeps between power cycles.
struct ProjectorState {
  ProjectorModel model;
  std::vector<std::uint8_t> flash;  // the bytes of [blockStarts[0], end)
  bool committed = false;           // a finalized logo lies at the logo address
  std::uint32_t logoLength = 0;     // the length of the data transfer that was finalized
  friend bool operator==(const ProjectorState&, const ProjectorState&) = default;
};

// A projector of the model whose flash has never been erased for a logo: every byte is 0,
// so programming without erasing first is caught.
ProjectorState FreshState(ProjectorModel model);

// Why a model cannot be a projector (empty when it can): strings too long or not printable
// ASCII, no blocks, blocks not ascending, end not above the last block start.
std::string CheckModel(const ProjectorModel& model);

// A state directory holds projector.ini (text, one "key = value" a line, # comments):
//   product = ORVEL LX-8100 Projector
//   serial = LX81A0012345
//   logo_address = 0x00100000
//   block_starts = 0x00100000 0x00110000 0x00120000 0x00130000
//   end = 0x00140000
//   committed = 0            (1 when a finalized logo is there)
//   logo_length = 0          (bytes of the finalized logo)
// and flash.bin, the end - blockStarts[0] bytes of the flash from the first block start.
// Numbers are decimal or 0x-prefixed hexadecimal. Both return false and say why in error.
// A save writes each file as NAME.new, flushed to the disk, then a marker, then renames them
// over the old ones: after a kill or a failure at any point the directory holds the whole
// old state or the whole new one (a load takes the .new files while the marker is there).
// Neither takes the directory's lock; the functions below do.
bool LoadProjectorState(const std::string& dir, ProjectorState& state, std::string& error);
bool SaveProjectorState(const ProjectorState& state, const std::string& dir, std::string& error,
                        StateDisk& disk = RealDisk());

// How long a writer or a reader waits for another writer to let the directory go.
inline constexpr std::chrono::milliseconds kStateLockWait{2000};

enum class StateAccess {
  kDone,
  kBusy,        // another writer held the directory for the whole wait
  kCannotLoad,  // the state or its lock cannot be opened or is not a state
  kCannotSave,
};

// Loads the state under the directory's shared lock.
StateAccess ReadProjectorState(const std::string& dir, ProjectorState& state, std::string& error,
                               std::chrono::milliseconds wait = kStateLockWait);
// Makes the directory if needed and saves state as its whole state, holding its lock alone.
StateAccess WriteProjectorState(const std::string& dir, const ProjectorState& state,
                                std::string& error,
                                std::chrono::milliseconds wait = kStateLockWait);
// Holds the directory's lock alone from the load to the save: change gets the state loaded
// and returns the state to save.
StateAccess UpdateProjectorState(const std::string& dir,
                                 const std::function<ProjectorState(ProjectorState)>& change,
                                 std::string& error,
                                 std::chrono::milliseconds wait = kStateLockWait);

// The finalized logo at the logo address, decoded; nothing when none is finalized there.
std::optional<lumetra::DecodedLogo> DecodeLogo(const ProjectorState& state);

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
  void Deviate(std::string what);
  std::optional<std::size_t> FlashOffset(std::uint32_t address) const;
  bool ValidFrame(std::span<const std::uint8_t> frame);
  void Execute(std::span<const std::uint8_t> frame, const Fault* fault);
  void Program(std::span<const std::uint8_t> payload);
  void Answer(std::vector<std::uint8_t> answer, const Fault* fault);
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
