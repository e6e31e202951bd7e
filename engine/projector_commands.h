#pragma once
// The projector's command protocol: request frames go out on pipe 1, answers come back on
// pipe 0, each transfer with a 10-second time-out. Every operation returns the byte count of
// its last transfer, or a negative code: the library's, passed on unchanged, or one of this
// layer's two. Nothing is retried.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "usblib/ovl_u_table.h"

namespace lumetra {

// The status answer has its error bit set (the same value as USB_ERR_NO_DEVICE).
inline constexpr std::int32_t CMD_ERR_STATUS = -9;
// The projector's sum of the data it received differs from the expected sum.
inline constexpr std::int32_t CMD_ERR_CHECKSUM = -13;

inline constexpr std::uint32_t kRequestPipe = 1;
inline constexpr std::uint32_t kAnswerPipe = 0;
inline constexpr std::uint32_t kTransferTimeoutSeconds = 10;

inline constexpr std::size_t kMaxDataPayload = 512;
// A data transfer calls the progress callback after every 100 frames past the first 100.
inline constexpr std::uint32_t kFramesPerProgressCall = 100;
inline constexpr std::uint32_t kBytesPerProgressCall =
    kFramesPerProgressCall * static_cast<std::uint32_t>(kMaxDataPayload);  // 51,200

// What each of this layer's codes means; nullptr for any other value.
const char* CommandErrorMeaning(std::int32_t code);

// Addresses and lengths travel in frames as 24 bits: every value sent lies below this.
inline constexpr std::uint32_t kFrameValueLimit = 0x01000000;

using ProgressCallback = void (*)(void* target);

// Whose code a failed operation returned: Ovl_u's pass through unchanged and share -9 with
// this layer's own. kOpen: Ovl_u opened no pipe, for which the upload posts Ovl_u's -3 though
// no request failed (none connected, or the driver refused the device).
enum class CodeLayer : std::uint8_t { kLibrary, kProjector, kOpen };

// The command layer's handle for one upload, on the Ovl_u that its maker names.
struct ProjectorLink {
  explicit ProjectorLink(const ovlu::Table& ovlu) : library(&ovlu) {}

  std::int32_t device = -1;  // the library's device slot; -1 while none is open
  ProgressCallback progress = nullptr;
  const ovlu::Table* library;
  CodeLayer failedIn = CodeLayer::kLibrary;  // set by every operation that fails
};

// One request frame: kind, 0x14, the long flag, the counted length, 0x34, the command code,
// the payload and the check byte (the sum of every byte but the first and itself).
class CommandFrame {
 public:
  static constexpr std::uint8_t kQuery = 0x04;    // the answer carries data
  static constexpr std::uint8_t kCommand = 0x02;  // commands and data
  static constexpr std::size_t kOverhead = 8;

  // payload holds at most kMaxDataPayload bytes.
  CommandFrame(std::uint8_t kind, std::uint8_t code, std::span<const std::uint8_t> payload);

  // Exactly payload + 8 bytes.
  std::span<const std::uint8_t> Bytes() const { return {bytes_.data(), size_}; }
  // The sum of the payload's bytes.
  std::uint32_t PayloadSum() const { return payloadSum_; }

 private:
  // Only the first size_ bytes are written: a data frame does not clear the rest each time.
  std::array<std::uint8_t, kMaxDataPayload + kOverhead> bytes_;
  std::size_t size_ = 0;
  std::uint32_t payloadSum_ = 0;
};

std::int32_t QueryStatus(ProjectorLink& link);
// On success address gets the 24-bit answer; on failure it is left as it was.
std::int32_t QueryLogoAddress(ProjectorLink& link, std::uint32_t& address);
std::int32_t SetAddress(ProjectorLink& link, std::uint32_t address);
std::int32_t EraseBlock(ProjectorLink& link);
std::int32_t SetDataLength(ProjectorLink& link, std::uint32_t length);
// Sends data in frames of at most 512 bytes, no answers awaited; returns the last write's
// result, 0 for no data. Progress: one call when the data is below 51,200 bytes, else one
// after every 100 frames past the first 100. dataSum, when given, gets the sum of the bytes
// sent (all of data when the result is not a failure).
std::int32_t SendDataFrames(ProjectorLink& link, std::span<const std::uint8_t> data,
                            void* progressTarget, std::uint32_t* dataSum = nullptr);
std::int32_t EndData(ProjectorLink& link);
std::int32_t VerifyChecksum(ProjectorLink& link, std::uint32_t expectedSum);
std::int32_t FinalizeFlash(ProjectorLink& link);

// The number of progress calls SendDataFrames makes for length bytes.
std::uint32_t DataProgressCalls(std::uint32_t length);

}  // namespace lumetra
