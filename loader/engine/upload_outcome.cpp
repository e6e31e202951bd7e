#include "loader/engine/upload_outcome.h"

#include <array>

#include "loader/engine/upload.h"
#include "loader/texts/text_table.h"

namespace lumetra {
namespace {

// In the order of UploadOutcome.
constexpr std::array<OutcomeReport, 9> kReports{{
    {kTextUploadComplete, kTextUploadComplete, MessageStyle::kInformation, kTextComplete, 0, false},
    {kTextBadFormat, kTextBadFormat, MessageStyle::kError, kTextAborting, 1, false},
    {kTextDifferentModel, kTextDifferentModel, MessageStyle::kPlain, kTextAborting, 4, false},
    {kTextTooLarge, kTextTooLarge, MessageStyle::kPlain, kTextAborting, 5, false},
    {kTextUnsupportedImage, kTextUnsupportedImage, MessageStyle::kError, kTextAborting, 6, false},
    {0, kTextNoConnection, MessageStyle::kError, kTextAborting, 2, true},
    // EX_OSERR: not the projector's fault, so not its ID number.
    {0, kTextNoConnection, MessageStyle::kError, kTextAborting, 71, false},
    // The projector's answer is its fault: its connection message and ID number.
    {0, kTextNoConnection, MessageStyle::kError, kTextAborting, 2, false},
    {0, 0, MessageStyle::kError, kTextAborting, 2, true},
}};

}  // namespace

// The enum value is the row index and is not range-checked, so a new outcome needs its row at the
// same position.
const OutcomeReport& ReportOf(UploadOutcome outcome) {
  return kReports[static_cast<std::size_t>(outcome)];
}

UploadOutcome OutcomeOf(unsigned textId, std::int32_t code, unsigned lastStage) {
  // Id 0 is settled before the search: four rows carry textId 0, and the search would stop at the
  // first, kFailedStep, whatever the code.
  if (textId == 0) {
    if (code == kLogoAddressOutsideArea) return UploadOutcome::kAddressOutsideArea;
    return code == kLogoAllocationFailed && lastStage == kTextCreatingLogoData
               ? UploadOutcome::kOutOfMemory
               : UploadOutcome::kFailedStep;
  }
  for (std::size_t i = 0; i < kReports.size(); ++i) {
    if (kReports[i].textId == textId) return static_cast<UploadOutcome>(i);
  }
  // This row's messageId is 0, so MessageIdOf falls back to the posted id.
  return UploadOutcome::kOtherText;
}

unsigned MessageIdOf(const OutcomeReport& report, unsigned textId) {
  return report.messageId != 0 ? report.messageId : textId;
}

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
