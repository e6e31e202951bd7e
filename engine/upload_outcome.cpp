/*
 * Turns what an upload posts at its end, a text id and a code, into one row of a constant table
 * holding the message, box style, final status, exit code and flash flag. OutcomeOf picks the
 * enumerator and ReportOf fetches its row; MessageIdOf and ReachAfter fill in what the row leaves
 * open. Nothing here keeps state.
 */
#include "engine/upload_outcome.h"

#include <array>

#include "engine/upload.h"
#include "texts/text_table.h"

namespace lumetra {
namespace {

// In the order of UploadOutcome.
constexpr std::array<OutcomeReport, 9> kReports{{
    {kTextUploadComplete, kTextUploadComplete, MessageStyle::kInformation, kTextComplete,
     exit_code::kOk, false},
    {kTextBadFormat, kTextBadFormat, MessageStyle::kError, kTextAborting, exit_code::kFormat,
     false},
    {kTextDifferentModel, kTextDifferentModel, MessageStyle::kPlain, kTextAborting,
     exit_code::kDifferentModel, false},
    {kTextTooLarge, kTextTooLarge, MessageStyle::kPlain, kTextAborting, exit_code::kTooLarge,
     false},
    {kTextUnsupportedImage, kTextUnsupportedImage, MessageStyle::kError, kTextAborting,
     exit_code::kUnsupportedImage, false},
    {0, kTextNoConnection, MessageStyle::kError, kTextAborting, exit_code::kConnection, true},
    // Not the projector's fault, so not its ID number.
    {0, kTextNoConnection, MessageStyle::kError, kTextAborting, exit_code::kNoMemory, false},
    // Retrying cannot help: the header is not the one for this projector. The connection's ID
    // number, as the projector's answer is what failed.
    {0, kTextAddressOutsideArea, MessageStyle::kError, kTextAborting, exit_code::kConnection,
     false},
    {0, 0, MessageStyle::kError, kTextAborting, exit_code::kConnection, true},
}};

}  // namespace

const OutcomeReport& ReportOf(UploadOutcome outcome) {
  // The enumerator's value is the row index, unchecked, so enum and table must change together.
  return kReports[static_cast<std::size_t>(outcome)];
}

UploadOutcome OutcomeOf(unsigned textId, std::int32_t code, unsigned lastStage) {
  if (textId == 0) {
    if (code == kLogoAddressOutsideArea) return UploadOutcome::kAddressOutsideArea;
    // The code alone does not decide: after any other stage it counts as a failed step.
    return code == kLogoAllocationFailed && lastStage == kTextCreatingLogoData
               ? UploadOutcome::kOutOfMemory
               : UploadOutcome::kFailedStep;
  }
  // Text 0 was handled above, so the rows with textId 0 cannot match; kTextTooLarge stops at row
  // 3, which is kTooLarge.
  for (std::size_t i = 0; i < kReports.size(); ++i) {
    if (kReports[i].textId == textId) return static_cast<UploadOutcome>(i);
  }
  return UploadOutcome::kOtherText;
}

unsigned MessageIdOf(const OutcomeReport& report, unsigned textId) {
  return report.messageId != 0 ? report.messageId : textId;
}

// Looks at the stage alone, so callers must consult reachesFlash first; an unknown stage, 0
// included, gives kUntouched.
FlashReach ReachAfter(unsigned lastStage) {
  switch (lastStage) {
    case kTextErasing:
    case kTextPrograming:
      return FlashReach::kErased;
    case kTextFinalizing:
      return FlashReach::kWritten;
    default:
      return FlashReach::kUntouched;
  }
}

}  // namespace lumetra
