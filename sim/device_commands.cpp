// The projector's side of its command protocol: which frames it takes and what each command
// does to its flash and its transfer, one handler a command.
//
// Written from the protocol alone, it shares no code with the loader's command layer
// (engine/projector_commands.*), on purpose: a frame that one side builds wrongly is
// then not taken as right by the other. Keep it so.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/numbers.h"
#include "sim/virtual_projector.h"

namespace sim {
namespace {

using lumetra::Hex32;

// The projector's command codes.
enum Code : std::uint8_t {
  kStatus = 0x00,
  kLogoAddress = 0x01,
  kChecksum = 0x03,
  kData = 0x25,
  kEndData = 0x26,
  kErase = 0x28,
  kSetAddress = 0x29,
  kSetLength = 0x2C,
  kFinalize = 0x30,
};

constexpr std::uint8_t kQueryKind = 0x04;
constexpr std::uint8_t kCommandKind = 0x02;
constexpr std::uint8_t kMarker = 0x14;
// Goes into byte 2 when the counted length is 256 or more.
constexpr std::uint8_t kLongFlag = 0x10;
constexpr std::uint8_t kLead = 0x34;
// Seven bytes stand before the payload and the check byte after it.
constexpr std::size_t kFrameOverhead = 8;
constexpr std::size_t kMaxPayload = 512;
constexpr std::uint8_t kErrorBit = 0x04;

// The commands that always travel as the same bytes.
constexpr std::array<std::uint8_t, 9> kStatusFrame{0x04, 0x14, 0x00, 0x03, 0x00,
                                                   0x34, 0x00, 0x01, 0x4C};
constexpr std::array<std::uint8_t, 10> kLogoAddressFrame{0x04, 0x14, 0x00, 0x04, 0x00,
                                                         0x34, 0x01, 0x04, 0x00, 0x53};
constexpr std::array<std::uint8_t, 12> kChecksumFrame{0x04, 0x14, 0x00, 0x06, 0x00, 0x34,
                                                      0x03, 0x0A, 0x00, 0x15, 0x00, 0x70};
constexpr std::array<std::uint8_t, 9> kEraseFrame{0x02, 0x14, 0x00, 0x03, 0x00,
                                                  0x34, 0x28, 0x01, 0x74};
constexpr std::array<std::uint8_t, 9> kEndDataFrame{0x02, 0x14, 0x00, 0x03, 0x00,
                                                    0x34, 0x26, 0x01, 0x72};
constexpr std::array<std::uint8_t, 9> kFinalizeFrame{0x02, 0x14, 0x00, 0x03, 0x00,
                                                     0x34, 0x30, 0x02, 0x7C};

// The sum modulo 256: bytes 1 to 7 of kStatusFrame add up to 0x4C, its last byte.
std::uint8_t SumBytes(std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint8_t>(std::accumulate(
      bytes.begin(), bytes.end(), 0u, [](unsigned s, std::uint8_t b) { return s + b; }));
}

// Low byte first: 01 02 03 reads as 0x030201. The caller must pass at least three bytes, which the
// command table ensures for both commands that use it.
std::uint32_t Le24(std::span<const std::uint8_t> b) {
  return static_cast<std::uint32_t>(b[0] | (b[1] << 8) | (b[2] << 16));
}

// Writes the low `bytes` bytes of the value, low byte first, over bytes that must already exist;
// higher bits are dropped.
void PutLe(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

// An answer of `length` bytes (9 or more) with the status byte; the check byte goes last.
std::vector<std::uint8_t> DataAnswer(std::uint8_t code, std::size_t length, bool failed) {
  std::vector<std::uint8_t> a(length);
  a[0] = 0x05;
  a[1] = kMarker;
  // The same count as in a frame, the whole length less 6, so a 9-byte answer says 3. Byte 2 stays
  // 0, which fits counts below 256.
  PutLe(a, 3, static_cast<std::uint32_t>(length - 6), 2);
  a[5] = kLead;
  a[6] = code;
  a[7] = failed ? kErrorBit : 0x00;
  return a;
}

void SealAnswer(std::vector<std::uint8_t>& a) {
  // Leaves out byte 0 and the old check byte, so an answer can be changed and sealed again.
  a.back() = SumBytes(std::span(a).subspan(1, a.size() - 2));
}

// An acknowledgement has neither a status byte nor a check byte, so it cannot tell the host of a
// failure; only the answers to queries can.
std::vector<std::uint8_t> Ack(std::uint8_t code) {
  return {0x03, kMarker, 0x00, 0x01, 0x00, code};
}

// What a command answers; nothing when it is not answered.
using Reply = std::optional<std::vector<std::uint8_t>>;
using Payload = std::span<const std::uint8_t>;

}  // namespace

// Nested in the projector, so that each handler reaches the flash and the transfer it changes.
struct VirtualProjector::Commands {
  // One row of the command table. When `fixed` is filled the frame is compared with it as a whole
  // and the payload limits are not looked at.
  struct Command {
    Code code;
    const char* name;                     // as deviations name it
    std::uint8_t kind;                    // byte 0: a query or a command
    std::span<const std::uint8_t> fixed;  // its whole frame, when it always travels the same
    std::size_t minPayload;               // otherwise the payload bytes it carries
    std::size_t maxPayload;
    Reply (*run)(VirtualProjector&, Payload, const Fault*);
  };

  static std::span<const Command> Table();
  // The frame's command when the frame is one the projector takes; a deviation otherwise.
  static const Command* Valid(VirtualProjector& p, std::span<const std::uint8_t> frame);
  static void Answer(VirtualProjector& p, std::vector<std::uint8_t> answer, const Fault* fault);
  static std::optional<std::size_t> FlashOffset(const VirtualProjector& p, std::uint32_t address);
  static void Program(VirtualProjector& p, Payload payload);

  static Reply Status(VirtualProjector& p, Payload, const Fault*) {
    auto a = DataAnswer(kStatus, 9, p.failed_);
    // Reading the status clears the failure, after it has gone into the answer. The other two
    // queries show it but leave it set.
    p.failed_ = false;
    SealAnswer(a);
    return a;
  }

  static Reply LogoAddress(VirtualProjector& p, Payload, const Fault*) {
    auto a = DataAnswer(kLogoAddress, 12, p.failed_);
    PutLe(a, 8, p.state_.model.logoAddress & (kAddressSpace - 1), 3);
    SealAnswer(a);
    return a;
  }

  static Reply Checksum(VirtualProjector& p, Payload, const Fault* fault) {
    auto a = DataAnswer(kChecksum, 18, p.failed_);
    bool wrong = fault && fault->kind == FaultKind::kWrongChecksum;
    // The sum takes bytes 13 to 16, just before the check byte. The fault falsifies only the
    // answer; sum_ keeps the true value.
    PutLe(a, 13, p.sum_ + (wrong ? 1u : 0u), 4);
    SealAnswer(a);
    return a;
  }

  static Reply SetAddress(VirtualProjector& p, Payload payload, const Fault*) {
    p.address_ = Le24(payload);
    return Ack(kSetAddress);
  }

  // Erases the whole block that holds the current address, wherever in the block that address
  // lies. It is acknowledged even when nothing could be erased.
  static Reply Erase(VirtualProjector& p, Payload, const Fault*) {
    if (!p.address_) {
      p.Deviate("EraseBlock before any SetAddress");
      return Ack(kErase);
    }
    const auto& starts = p.state_.model.layout.blockStarts;
    // Must come before the block search: an offset proves that there are blocks and that the
    // address is not below the first, so upper_bound cannot return begin() and next - 1 is valid.
    auto offset = FlashOffset(p, *p.address_);
    if (!offset) {
      p.Deviate("erase at " + Hex32(*p.address_) + ", outside the flash");
      p.failed_ = true;
      return Ack(kErase);
    }
    // Finds the first block that starts after the address; the one before it is erased. With
    // starts 0, 0x4000 and 0x6000, address 0x5000 clears 0x4000 up to 0x6000. The last block ends
    // with the flash. The starts must be in ascending order.
    auto next = std::upper_bound(starts.begin(), starts.end(), *p.address_);
    std::size_t from = *(next - 1) - starts.front();
    std::size_t to = next == starts.end() ? p.state_.flash.size() : *next - starts.front();
    std::fill(p.state_.flash.begin() + static_cast<std::ptrdiff_t>(from),
              p.state_.flash.begin() + static_cast<std::ptrdiff_t>(to), std::uint8_t{0xFF});
    // Changed flash no longer counts as a finished logo until the next successful FinalizeFlash.
    p.state_.committed = false;
    return Ack(kErase);
  }

  static Reply SetLength(VirtualProjector& p, Payload payload, const Fault*) {
    // Only reported: the transfer is still announced, but Data drops its frames until an address
    // is set.
    if (!p.address_) p.Deviate("SetDataLength before any SetAddress");
    p.announced_ = Le24(payload);
    p.receivedBytes_ = 0;
    p.sum_ = 0;
    // Forgets the previous transfer, so that FinalizeFlash cannot commit on the strength of it
    // while this one is unfinished.
    p.completed_.reset();
    return Ack(kSetLength);
  }

  // Data frames are not answered.
  static Reply Data(VirtualProjector& p, Payload payload, const Fault*) {
    if (!p.announced_ || !p.address_) {
      p.Deviate("data frame without SetDataLength");
      return std::nullopt;
    }
    // Once more has arrived than was announced, 0 bytes are due; a plain subtraction would wrap to
    // a huge number.
    const std::uint32_t left =
        *p.announced_ > p.receivedBytes_ ? *p.announced_ - p.receivedBytes_ : 0;
    // Every frame but the last must be full: 1200 announced bytes are due as 512, 512 and 176.
    const std::size_t expected = std::min<std::size_t>(left, kMaxPayload);
    // A frame of the wrong size is reported but still programmed and counted, so the sum and the
    // check in EndData reflect what really arrived.
    if (payload.size() != expected) {
      p.Deviate("data frame of " + std::to_string(payload.size()) + " bytes where " +
                std::to_string(expected) + " were due");
    }
    // Must run before receivedBytes_ grows, since it places the payload at address_ plus the bytes
    // received so far.
    Program(p, payload);
    // Adds up the bytes as received, not as the flash holds them: programming over unerased cells
    // shows in the failure status, not in this sum.
    for (std::uint8_t b : payload) p.sum_ += b;
    p.receivedBytes_ += static_cast<std::uint32_t>(payload.size());
    return std::nullopt;
  }

  static Reply EndData(VirtualProjector& p, Payload, const Fault*) {
    if (!p.announced_) {
      p.Deviate("EndData without SetDataLength");
    } else if (p.receivedBytes_ != *p.announced_) {
      p.Deviate("EndData after " + std::to_string(p.receivedBytes_) + " of " +
                std::to_string(*p.announced_) + " bytes");
    } else {
      // Set only when the count matches exactly. An announced length of 0 also completes, as the
      // optional then holds 0.
      p.completed_ = *p.announced_;
    }
    // Ends the transfer whether or not it was complete; further data frames are dropped until the
    // next SetDataLength.
    p.announced_.reset();
    return Ack(kEndData);
  }

  static Reply Finalize(VirtualProjector& p, Payload, const Fault*) {
    if (!p.completed_) {
      p.Deviate("FinalizeFlash without a completed data transfer");
      return Ack(kFinalize);
    }
    p.state_.committed = true;
    p.state_.logoLength = *p.completed_;
    // Called last, so that the callback sees the committed flag and the new length; it may be left
    // unset.
    if (p.keep_) p.keep_(p.state_);
    return Ack(kFinalize);
  }
};

std::span<const VirtualProjector::Commands::Command> VirtualProjector::Commands::Table() {
  // Static, because Valid returns pointers into this table. Rows are found by their code, so their
  // order does not matter. A data frame needs at least one payload byte, and the two commands with
  // a 24-bit value take exactly three.
  static constexpr std::array<Command, 9> kTable{{
      {kStatus, "QueryStatus", kQueryKind, kStatusFrame, 0, 0, &Status},
      {kLogoAddress, "QueryLogoAddress", kQueryKind, kLogoAddressFrame, 0, 0, &LogoAddress},
      {kChecksum, "VerifyChecksum", kQueryKind, kChecksumFrame, 0, 0, &Checksum},
      {kData, "data frame", kCommandKind, {}, 1, kMaxPayload, &Data},
      {kEndData, "EndData", kCommandKind, kEndDataFrame, 0, 0, &EndData},
      {kErase, "EraseBlock", kCommandKind, kEraseFrame, 0, 0, &Erase},
      {kSetAddress, "SetAddress", kCommandKind, {}, 3, 3, &SetAddress},
      {kSetLength, "SetDataLength", kCommandKind, {}, 3, 3, &SetLength},
      {kFinalize, "FinalizeFlash", kCommandKind, kFinalizeFrame, 0, 0, &Finalize},
  }};
  return kTable;
}

const VirtualProjector::Commands::Command* VirtualProjector::Commands::Valid(
    VirtualProjector& p, std::span<const std::uint8_t> frame) {
  // Guards the reads of the header bytes below and the subtraction of the overhead, which would
  // wrap on a shorter frame.
  if (frame.size() < kFrameOverhead) {
    p.Deviate("frame of " + std::to_string(frame.size()) + " bytes");
    return nullptr;
  }
  const std::uint8_t code = frame[6];
  const auto table = Table();
  const auto command = std::find_if(table.begin(), table.end(),
                                    [code](const Command& known) { return known.code == code; });
  if (command == table.end()) {
    p.Deviate("unknown command " + Hex32(code));
    return nullptr;
  }
  const std::string what = std::string(command->name) + ": ";
  if (!command->fixed.empty()) {
    // Compares lengths as well as bytes, so a frame that is cut short or has extra bytes fails
    // too.
    if (!std::equal(frame.begin(), frame.end(), command->fixed.begin(), command->fixed.end())) {
      p.Deviate(what + "frame differs from its fixed bytes");
      return nullptr;
    }
    return &*command;
  }
  const auto counted = static_cast<std::size_t>(frame[3] | (frame[4] << 8));
  const std::size_t payload = frame.size() - kFrameOverhead;
  std::string fault;
  // The checks stop at the first mismatch, so a frame yields one deviation. A full data frame
  // passes with 520 bytes in all, 512 of payload, a counted length of 514 and therefore 0x10 in
  // byte 2.
  if (frame[0] != command->kind) {
    fault = "frame kind " + Hex32(frame[0]);
  } else if (frame[1] != kMarker || frame[5] != kLead) {
    fault = "bytes 1 and 5 must be 0x14 and 0x34";
  } else if (counted != payload + 2) {
    fault = "counted length " + std::to_string(counted) + " for " + std::to_string(payload) +
            " payload bytes";
  } else if (frame[2] != (counted >= 256 ? kLongFlag : 0x00)) {
    fault = "byte 2 is " + Hex32(frame[2]) + " for the counted length " + std::to_string(counted);
  } else if (payload < command->minPayload || payload > command->maxPayload) {
    fault = std::to_string(payload) + " payload bytes";
  } else if (frame.back() != SumBytes(frame.subspan(1, frame.size() - 2))) {
    fault = "check byte " + Hex32(frame.back()) + ", expected " +
            Hex32(SumBytes(frame.subspan(1, frame.size() - 2)));
  }
  if (!fault.empty()) {
    p.Deviate(what + fault);
    return nullptr;
  }
  return &*command;
}

// Takes one frame from the host: Valid checks it, its handler changes the state, and Answer queues
// the reply, bent by the fault if there is one. A frame that Valid rejects changes neither flash
// nor transfer and gets no answer.
void VirtualProjector::Execute(std::span<const std::uint8_t> frame, const Fault* fault) {
  const Commands::Command* command = Commands::Valid(*this, frame);
  if (command == nullptr) return;
  // Only reported; the command still runs, so a SetDataLength here starts the transfer afresh.
  if (announced_ && command->code != kData && command->code != kEndData) {
    Deviate(std::string(command->name) + " during a data transfer");
  }
  // The payload begins after the code in byte 6; the length leaves out the check byte.
  Reply reply = command->run(*this, frame.subspan(7, frame.size() - kFrameOverhead), fault);
  if (reply) Commands::Answer(*this, std::move(*reply), fault);
}

void VirtualProjector::Commands::Answer(VirtualProjector& p, std::vector<std::uint8_t> answer,
                                        const Fault* fault) {
  // The handler has already run, so the command took effect and only its answer is lost.
  if (fault && fault->kind == FaultKind::kNoAnswer) return;
  // Acknowledgements are six bytes long and have no status byte to mark, so this fault leaves them
  // as they are.
  if (fault && fault->kind == FaultKind::kStatusError && answer.size() > 7) {
    answer[7] |= kErrorBit;
    // Without a new check byte the host would see a damaged answer instead of a reported error.
    SealAnswer(answer);
  }
  if (fault && fault->kind == FaultKind::kShortAnswer) {
    // Cuts only: a `keep` beyond the answer's length leaves it whole, and 0 queues an empty
    // answer.
    answer.resize(std::min(answer.size(), fault->keep));
  }
  p.answers_.push_back(std::move(answer));
}

// Turns a projector address into an index into the flash, which begins at the first block's start.
// With a first block at 0x10000 and 0x8000 bytes of flash, 0x17FFF gives 0x7FFF and 0x18000 gives
// nothing.
std::optional<std::size_t> VirtualProjector::Commands::FlashOffset(const VirtualProjector& p,
                                                                   std::uint32_t address) {
  if (p.state_.model.layout.blockStarts.empty()) return std::nullopt;
  std::uint32_t first = p.state_.model.layout.blockStarts.front();
  // Testing for a lower address first keeps the unsigned subtraction from wrapping.
  if (address < first || address - first >= p.state_.flash.size()) return std::nullopt;
  return address - first;
}

// Programs one payload cell by cell. Bytes outside the flash are skipped while the rest still go
// in, and each kind of trouble is reported once a frame, at the first address where it occurs.
void VirtualProjector::Commands::Program(VirtualProjector& p, Payload payload) {
  // The caller must have made sure that an address is set.
  const std::uint32_t base = *p.address_ + p.receivedBytes_;
  bool outside = false;
  bool unerased = false;
  for (std::size_t i = 0; i < payload.size(); ++i) {
    auto offset = FlashOffset(p, base + static_cast<std::uint32_t>(i));
    if (!offset) {
      if (!outside)
        p.Deviate("programming at " + Hex32(base + static_cast<std::uint32_t>(i)) +
                  ", outside the flash");
      outside = true;
      continue;
    }
    std::uint8_t& cell = p.state_.flash[*offset];
    if (cell != 0xFF && !unerased) {
      p.Deviate("programming over unerased flash at " +
                Hex32(base + static_cast<std::uint32_t>(i)));
      unerased = true;
    }
    // An unerased cell keeps the bits common to both values: 0xF0 programmed with 0x3C becomes
    // 0x30.
    cell &= payload[i];  // flash cells only lose bits when programmed
  }
  // Failures add up over the frames and stay until a status query reads them.
  p.failed_ = p.failed_ || outside || unerased;
  p.state_.committed = false;
}

}  // namespace sim
