#include "cli/upload_console.h"

#include <algorithm>

#include "base/numbers.h"
#include "cli/inputs.h"
#include "texts/text_table.h"
#include "usblib/ovl_u.h"

namespace cli {

void ConsoleOwner::SetStatusById(unsigned textId) {
  // Kept as well as shown, because Outcome and Reach are worked out from the last stage.
  status_ = textId;
  ShowStatus(lumetra::TableTextAscii(textId));
}

void ConsoleOwner::StepProgress() {
  ++steps_;
  // The bar cannot be drawn past full.
  const auto percent =
      static_cast<int>(std::min<std::int64_t>(lumetra::ProgressPercent(steps_, upper_), 100));
  // Many steps can fall within one percent; those print nothing.
  if (percent == percent_) return;
  percent_ = percent;
  if (terminal_) {
    Redraw();
  } else {
    out_ << percent_ << lumetra::TableTextAscii(lumetra::kTextPercent) << '\n';
  }
}

void ConsoleOwner::ShowFinalStatus() {
  // Goes to ShowStatus and not through SetStatusById, so that status_ keeps the last stage for
  // ReportUpload, which still needs it.
  ShowStatus(lumetra::TableTextAscii(lumetra::ReportOf(Outcome()).finalStatusId));
  if (terminal_) out_ << '\n';
}

void ConsoleOwner::ShowStatus(const std::string& text) {
  statusLine_ = lumetra::TableTextAscii(lumetra::kTextStatus) + text;
  if (terminal_) {
    Redraw();
  } else {
    out_ << statusLine_ << '\n';
  }
}

void ConsoleOwner::Redraw() {
  constexpr int kWidth = 30;
  // Rounds down: 50 percent fills 15 of 30 places and 99 percent 29, so the bar is full only at
  // 100. A percentage above 100 would make the count of dashes negative.
  const int filled = percent_ * kWidth / 100;
  // Returns to the start of the line and erases it, so a shorter status leaves nothing of a longer
  // one behind.
  out_ << "\r\033[K" << statusLine_ << "  [" << std::string(static_cast<std::size_t>(filled), '#')
       << std::string(static_cast<std::size_t>(kWidth - filled), '-') << "] " << percent_
       << lumetra::TableTextAscii(lumetra::kTextPercent);
  // The line has no newline yet, so a buffered stream could hold it back.
  out_.Flush();
}

std::string CodeLine(lumetra::CodeLayer layer, std::int32_t code) {
  using lumetra::CodeLayer;
  const char* meaning = layer == CodeLayer::kProjector ? lumetra::CommandErrorMeaning(code)
                        : layer == CodeLayer::kOpen    ? "no projector could be opened"
                                                       : ovlu::ErrorMeaning(code);
  StringOut line;
  line << (layer == CodeLayer::kProjector ? "projector " : "USB library ") << code << ": "
       << (meaning ? meaning : "not one of its codes");
  return line.str();
}

void ReportFlashReach(lumetra::FlashReach reach, Out& err) {
  using lumetra::FlashReach;
  switch (reach) {
    case FlashReach::kUntouched:
      err << "The projector's logo area was not changed.\n";
      break;
    case FlashReach::kErased:
      err << "The projector's logo area was erased; it shows no custom logo until an upload "
             "succeeds.\n";
      break;
    case FlashReach::kWritten:
      err << "The new logo was written but not finalized; upload again.\n";
      break;
  }
}

int ReportUpload(const ConsoleOwner& owner, Io io) {
  using lumetra::UploadOutcome;
  const UploadOutcome outcome = owner.Outcome();
  const lumetra::OutcomeReport& report = lumetra::ReportOf(outcome);
  if (outcome == UploadOutcome::kComplete) {
    io.out << lumetra::TableTextAscii(report.messageId) << '\n';
    return report.exitCode;
  }
  if (outcome == UploadOutcome::kOutOfMemory) {
    ErrorLine("upload", io) << "not enough memory for the logo data\n";
  } else {
    if (outcome == UploadOutcome::kAddressOutsideArea) {
      ErrorLine("upload", io) << "the projector answered the logo address "
                              << lumetra::Hex32(owner.Answered())
                              << ", outside the header's logo area " << LogoAreaText(owner.Header())
                              << '\n';
    }
    io.err << lumetra::TableTextAscii(lumetra::MessageIdOf(report, owner.TextId())) << '\n';
    if (outcome == UploadOutcome::kFailedStep) {
      io.err << CodeLine(owner.Layer(), owner.Code()) << '\n';
    }
  }
  ReportFlashReach(report.reachesFlash ? owner.Reach() : lumetra::FlashReach::kUntouched, io.err);
  return report.exitCode;
}

}  // namespace cli
