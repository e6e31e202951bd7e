#pragma once
// The upload sequence: one whole logo upload, from opening the projector to the posted
// outcome. It runs against an owner (the Windows dialog, the command-line tool, a test) and
// a clock, so that it never knows who shows its progress or whether its waits are real.
#include <cstdint>
#include <span>

#include "engine/logo_header.h"
#include "engine/projector_commands.h"
#include "logo/logo_data.h"
#include "usblib/ovl_u_table.h"

namespace lumetra {

// What the upload reads from and the one place where it shows itself: the held files, the
// status line, the progress bar and the posted outcome. Called on the upload's own thread.
// Whether an upload runs is not the upload's to say: its owner knows when it starts one and
// when its outcome has been handled.
class UploadOwner {
 public:
  virtual ~UploadOwner() = default;

  // The held header's bytes. The upload writes the projector's answer into logoAddress when
  // the header leaves the address open, so later uploads with these bytes reuse it.
  virtual std::span<std::uint8_t> HeldHeader() = 0;
  // The held bitmap file's bytes, which the owner has judged with IsSupportedImage.
  virtual std::span<const std::uint8_t> HeldImage() = 0;

  // The status line: text 109 followed by the text of textId.
  virtual void SetStatusById(unsigned textId) = 0;
  // The progress bar's upper bound (the lower is 0); set once, before the first step.
  virtual void SetProgressRange(std::int32_t upper) = 0;
  // One step of the progress bar and its percentage.
  virtual void StepProgress() = 0;
  // The outcome: a text id (0, 137, 139, 141, 142 or 145) and a code; posted, never waited
  // for. 142 comes only when the held image is one the acceptance rule refuses.
  virtual void PostUploadComplete(unsigned textId, std::int32_t code) = 0;
  // The projector answered the logo address query with an address outside the header's logo
  // area; the upload then stops with kLogoAddressOutsideArea. Only owners that name the
  // address need it.
  virtual void AnsweredOutsideArea(std::uint32_t /*address*/) {}
  // The layer whose code a failed call gave, just before that code is posted with text 0
  // (Ovl_u's and the command layer's codes share -9). Only owners that name it need it.
  virtual void FailedIn(CodeLayer /*layer*/) {}
};

// The percentage that `steps` of a bar whose upper bound is `upper` show: truncated, in 64
// bits so that no count overflows it, 0 for an empty range. A bar passed by a step shows
// more than 100.
constexpr std::int64_t ProgressPercent(std::int64_t steps, std::int64_t upper) {
  return steps == 0 || upper == 0 ? 0 : steps * 100 / upper;
}

// The upload's pauses: 100 ms after each stage text, 1000 ms per final wait.
class UploadClock {
 public:
  virtual ~UploadClock() = default;
  virtual void Wait(std::uint32_t milliseconds) = 0;
};

// Sleeps the calling thread.
class SleepingClock final : public UploadClock {
 public:
  void Wait(std::uint32_t milliseconds) override;
};

// The code posted with text 0 when the logo data cannot be allocated (USB_ERR_IO): the
// completion report shows its connection message for it, as for any failed step.
inline constexpr std::int32_t kLogoAllocationFailed = -3;

// The code posted with text 0 when the projector answers a logo address outside the header's
// logo area: a code of its own, below those of Ovl_u and the command layer, so that its
// report can say what happened. The held header keeps asking, and nothing is erased.
inline constexpr std::int32_t kLogoAddressOutsideArea = -14;

// Runs one upload on device 0 and posts its outcome; always returns 0. allocate is where
// the logo data block comes from (LogoData::Allocate but in tests), library the Ovl_u that
// reaches the projector.
unsigned UploadThreadProc(UploadOwner& owner, UploadClock& clock, LogoAllocator allocate,
                          const ovlu::Table& library);

// The steps an upload takes that erases blocks firstBlock..lastBlock and sends dataLength
// bytes: one per block, the data transfer's progress calls and one per final wait. It is the
// progress bar's upper bound, so that bar and label end at exactly 100 %.
std::int32_t UploadProgressSteps(std::uint32_t firstBlock, std::uint32_t lastBlock,
                                 std::uint32_t dataLength, std::uint32_t waitCount);

}  // namespace lumetra
