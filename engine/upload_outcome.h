#pragma once
// Every way an upload ends, with what the dialog's message box and the command-line tool make
// of it: one table, so that the two cannot tell an outcome differently.
#include <cstdint>

namespace lumetra {

// The exit codes the outcomes end lumetra-cli with: the loader's message numbers (ID-01 ...
// ID-06) and, for memory, sysexits.h's EX_OSERR. The tool's own codes are built from these.
namespace exit_code {
inline constexpr int kOk = 0;
inline constexpr int kFormat = 1;            // ID-01: a file is not in the expected format
inline constexpr int kConnection = 2;        // ID-02: the projector did not answer as it should
inline constexpr int kDifferentModel = 4;    // ID-04
inline constexpr int kTooLarge = 5;          // ID-05
inline constexpr int kUnsupportedImage = 6;  // ID-06
inline constexpr int kNoMemory = 71;         // EX_OSERR: memory ran out
}  // namespace exit_code

enum class UploadOutcome : std::uint8_t {
  kComplete,
  kBadFormat,           // a header the upload cannot use
  kDifferentModel,      // the connected projector is not the header's model
  kTooLarge,            // the logo data does not fit the logo area
  kUnsupportedImage,    // a held image the acceptance rule refuses
  kFailedStep,          // a call to the projector failed
  kOutOfMemory,         // the logo data could not be allocated
  kAddressOutsideArea,  // the projector's logo address lies outside the header's logo area
  kOtherText,           // an id the upload never posts: shown as its own text, as an error
};

// A message box's look; the dialog maps it to its own flags.
enum class MessageStyle : std::uint8_t { kPlain, kError, kInformation };

// How far a failed upload got into the projector's flash.
enum class FlashReach : std::uint8_t {
  kUntouched,  // it stopped before erasing
  kErased,     // it stopped while erasing or programming: the old logo is gone
  kWritten,    // the data was sent and verified, the finalize was not answered
};

struct OutcomeReport {
  unsigned textId;         // what the upload posts for it
  unsigned messageId;      // the message that tells the user; 0: the posted id's own text
  MessageStyle style;      // the message box's look
  unsigned finalStatusId;  // what the status line ends with afterwards
  int exitCode;            // lumetra-cli's, one of exit_code
  bool reachesFlash;       // false: the logo area is unchanged, whatever stage was shown
};

const OutcomeReport& ReportOf(UploadOutcome outcome);

// The outcome of a posted text id and code. lastStage, the last stage text shown (0 when not
// known), tells a failed allocation from a failed open, which both post 0 with USB_ERR_IO.
// Text 0 with kLogoAddressOutsideArea is that outcome; with any other code, a failed step.
UploadOutcome OutcomeOf(unsigned textId, std::int32_t code, unsigned lastStage);

// The message that tells the user of the posted text id.
unsigned MessageIdOf(const OutcomeReport& report, unsigned textId);

// Where a failed step left the flash, by the last stage text shown before it.
FlashReach ReachAfter(unsigned lastStage);

}  // namespace lumetra
