#include "engine/projector_commands.h"

#include <algorithm>
#include <numeric>

namespace lumetra {
namespace {

enum Code : std::uint8_t {
  kSetAddressCode = 0x29,
  kSetDataLengthCode = 0x2C,
  kDataCode = 0x25,
};

// Frames that never change, sent exactly as they are (two of them carry a check byte that
// the projector expects as it is, not the sum).
constexpr std::array<std::uint8_t, 9> kQueryStatusFrame{0x04, 0x14, 0x00, 0x03, 0x00,
                                                        0x34, 0x00, 0x01, 0x4C};
constexpr std::array<std::uint8_t, 10> kQueryLogoAddressFrame{0x04, 0x14, 0x00, 0x04, 0x00,
                                                              0x34, 0x01, 0x04, 0x00, 0x53};
constexpr std::array<std::uint8_t, 9> kEraseBlockFrame{0x02, 0x14, 0x00, 0x03, 0x00,
                                                       0x34, 0x28, 0x01, 0x74};
constexpr std::array<std::uint8_t, 9> kEndDataFrame{0x02, 0x14, 0x00, 0x03, 0x00,
                                                    0x34, 0x26, 0x01, 0x72};
constexpr std::array<std::uint8_t, 12> kVerifyChecksumFrame{0x04, 0x14, 0x00, 0x06, 0x00, 0x34,
                                                            0x03, 0x0A, 0x00, 0x15, 0x00, 0x70};
constexpr std::array<std::uint8_t, 9> kFinalizeFlashFrame{0x02, 0x14, 0x00, 0x03, 0x00,
                                                          0x34, 0x30, 0x02, 0x7C};

// Answer lengths, and where the examined bytes lie in them.
constexpr std::size_t kCommandAnswer = 6;
constexpr std::size_t kStatusAnswer = 9;
constexpr std::size_t kLogoAddressAnswer = 12;
constexpr std::size_t kChecksumAnswer = 18;
constexpr std::size_t kStatusByte = 7;
constexpr std::uint8_t kStatusErrorBit = 0x04;
constexpr std::size_t kLogoAddressAt = 8;
constexpr std::size_t kChecksumAt = 13;

constexpr std::size_t kLongFrameCount = 256;
constexpr std::uint8_t kLongFlag = 0x10;

// A library result, passed on; a failure is the library's.
std::int32_t FromLibrary(ProjectorLink& link, std::int32_t result) {
  if (result < 0) link.failedIn = CodeLayer::kLibrary;
  return result;
}

// One of this layer's own codes.
std::int32_t Fails(ProjectorLink& link, std::int32_t code) {
  link.failedIn = CodeLayer::kProjector;
  return code;
}

std::int32_t Write(ProjectorLink& link, std::span<const std::uint8_t> frame) {
  return FromLibrary(
      link, link.library->write(static_cast<std::uint32_t>(link.device), kRequestPipe, frame.data(),
                                static_cast<std::uint32_t>(frame.size()), kTransferTimeoutSeconds));
}

// Writes the frame and reads the answer into a zero-filled buffer; bytes that do not arrive
// read as zero. The result is the read's byte count.
template <std::size_t N>
std::int32_t Exchange(ProjectorLink& link, std::span<const std::uint8_t> frame,
                      std::array<std::uint8_t, N>& answer) {
  std::int32_t result = Write(link, frame);
  if (result < 0) return result;
  answer.fill(0);
  return FromLibrary(
      link, link.library->read(static_cast<std::uint32_t>(link.device), kAnswerPipe, answer.data(),
                               static_cast<std::uint32_t>(N), kTransferTimeoutSeconds));
}

std::int32_t Command(ProjectorLink& link, std::span<const std::uint8_t> frame) {
  std::array<std::uint8_t, kCommandAnswer> answer;
  return Exchange(link, frame, answer);
}

std::uint32_t LittleEndian(std::span<const std::uint8_t> bytes) {
  std::uint32_t value = 0;
  for (std::size_t i = bytes.size(); i-- > 0;) value = (value << 8) | bytes[i];
  return value;
}

// SetAddress and SetDataLength: the low 24 bits of the value, low byte first.
std::int32_t Command24(ProjectorLink& link, std::uint8_t code, std::uint32_t value) {
  const std::array<std::uint8_t, 3> payload{static_cast<std::uint8_t>(value),
                                            static_cast<std::uint8_t>(value >> 8),
                                            static_cast<std::uint8_t>(value >> 16)};
  return Command(link, CommandFrame(CommandFrame::kCommand, code, payload).Bytes());
}

}  // namespace

CommandFrame::CommandFrame(std::uint8_t kind, std::uint8_t code,
                           std::span<const std::uint8_t> payload) {
  const std::size_t n = std::min(payload.size(), kMaxDataPayload);
  const std::size_t counted = n + 2;
  bytes_[0] = kind;
  bytes_[1] = 0x14;
  bytes_[2] = counted >= kLongFrameCount ? kLongFlag : 0x00;
  bytes_[3] = static_cast<std::uint8_t>(counted);
  bytes_[4] = static_cast<std::uint8_t>(counted >> 8);
  bytes_[5] = 0x34;
  bytes_[6] = code;
  // The payload is summed as it is copied: one pass over data frames.
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    bytes_[7 + i] = payload[i];
    sum += payload[i];
  }
  payloadSum_ = sum;
  size_ = n + kOverhead;
  bytes_[size_ - 1] =
      static_cast<std::uint8_t>(std::accumulate(bytes_.begin() + 1, bytes_.begin() + 7, sum));
}

std::int32_t QueryStatus(ProjectorLink& link) {
  std::array<std::uint8_t, kStatusAnswer> answer;
  std::int32_t result = Exchange(link, kQueryStatusFrame, answer);
  if (result < 0) return result;
  return (answer[kStatusByte] & kStatusErrorBit) != 0 ? Fails(link, CMD_ERR_STATUS) : result;
}

std::int32_t QueryLogoAddress(ProjectorLink& link, std::uint32_t& address) {
  std::array<std::uint8_t, kLogoAddressAnswer> answer;
  std::int32_t result = Exchange(link, kQueryLogoAddressFrame, answer);
  if (result < 0) return result;
  // An answer that stops before byte 10 would give an address with zero high bytes: a
  // transfer that failed, told by the library's code for one.
  if (static_cast<std::size_t>(result) < kLogoAddressAt + 3) return FromLibrary(link, USB_ERR_IO);
  address = LittleEndian(std::span(answer).subspan(kLogoAddressAt, 3));
  return result;
}

std::int32_t SetAddress(ProjectorLink& link, std::uint32_t address) {
  return Command24(link, kSetAddressCode, address);
}

std::int32_t EraseBlock(ProjectorLink& link) {
  return Command(link, kEraseBlockFrame);
}

std::int32_t SetDataLength(ProjectorLink& link, std::uint32_t length) {
  return Command24(link, kSetDataLengthCode, length);
}

std::int32_t SendDataFrames(ProjectorLink& link, std::span<const std::uint8_t> data,
                            void* progressTarget, std::uint32_t* dataSum) {
  std::int32_t result = 0;
  std::uint32_t counter = 0;
  std::uint32_t sum = 0;
  for (std::span<const std::uint8_t> rest = data; !rest.empty();) {
    const std::size_t n = std::min(rest.size(), kMaxDataPayload);
    const CommandFrame frame(CommandFrame::kCommand, kDataCode, rest.first(n));
    sum += frame.PayloadSum();
    result = Write(link, frame.Bytes());
    if (result < 0) break;
    if (counter == kFramesPerProgressCall) {
      if (link.progress) link.progress(progressTarget);
      counter = 0;
    }
    ++counter;
    rest = rest.subspan(n);
  }
  // Short transfers still move the bar once, whether they succeeded or not.
  if (data.size() < kBytesPerProgressCall && link.progress) link.progress(progressTarget);
  if (dataSum) *dataSum = sum;
  return result;
}

std::int32_t EndData(ProjectorLink& link) {
  return Command(link, kEndDataFrame);
}

std::int32_t VerifyChecksum(ProjectorLink& link, std::uint32_t expectedSum) {
  std::array<std::uint8_t, kChecksumAnswer> answer;
  std::int32_t result = Exchange(link, kVerifyChecksumFrame, answer);
  if (result < 0) return result;
  return LittleEndian(std::span(answer).subspan(kChecksumAt, 4)) != expectedSum
             ? Fails(link, CMD_ERR_CHECKSUM)
             : result;
}

std::int32_t FinalizeFlash(ProjectorLink& link) {
  return Command(link, kFinalizeFlashFrame);
}

const char* CommandErrorMeaning(std::int32_t code) {
  switch (code) {
    case CMD_ERR_STATUS:
      return "status not ready";
    case CMD_ERR_CHECKSUM:
      return "checksum differs";
    default:
      return nullptr;
  }
}

std::uint32_t DataProgressCalls(std::uint32_t length) {
  if (length < kBytesPerProgressCall) return 1;
  return (length - 1) / kBytesPerProgressCall;  // ceil(length / 51,200) - 1
}

}  // namespace lumetra
