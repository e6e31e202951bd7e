#include "cli/upload_console.h"

#include <algorithm>

#include "loader/texts/text_table.h"

namespace cli {

void ConsoleOwner::SetStatusById(unsigned textId) {
  // Erasing and finalizing are shown before their first command goes out.
  if (textId == lumetra::kTextErasing) reach_ = FlashReach::kErased;
  if (textId == lumetra::kTextFinalizing) reach_ = FlashReach::kWritten;
  status_ = textId;
  ShowStatus(lumetra::TableTextAscii(textId));
}

void ConsoleOwner::StepProgress() {
  ++steps_;
  // The dialog's label: steps x 100 / upper bound, truncated, in 64 bits; it stops at 100.
  const auto percent =
      static_cast<int>(upper_ > 0 ? std::min<std::int64_t>(steps_ * 100 / upper_, 100) : 0);
  if (percent == percent_) return;
  percent_ = percent;
  if (terminal_) {
    Redraw();
  } else {
    out_ << percent_ << lumetra::TableTextAscii(lumetra::kTextPercent) << '\n';
  }
}

void ConsoleOwner::ShowFinalStatus() {
  ShowStatus(lumetra::TableTextAscii(
      textId_ == lumetra::kTextUploadComplete ? lumetra::kTextComplete : lumetra::kTextAborting));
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
  const int filled = percent_ * kWidth / 100;
  out_ << "\r\033[K" << statusLine_ << "  [" << std::string(static_cast<std::size_t>(filled), '#')
       << std::string(static_cast<std::size_t>(kWidth - filled), '-') << "] " << percent_
       << lumetra::TableTextAscii(lumetra::kTextPercent);
  out_.Flush();
}

namespace {

int ExitFor(unsigned textId) {
  switch (textId) {
    case lumetra::kTextUploadComplete:
      return kExitOk;
    case lumetra::kTextBadFormat:
      return kExitFormat;
    case lumetra::kTextDifferentModel:
      return kExitDifferentModel;
    case lumetra::kTextTooLarge:
      return kExitTooLarge;
    case lumetra::kTextUnsupportedImage:
      return kExitUnsupportedImage;
    default:
      return kExitConnection;
  }
}

}  // namespace

void ReportFlashReach(FlashReach reach, Out& err) {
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
  const unsigned textId = owner.TextId();
  if (textId == lumetra::kTextUploadComplete) {
    io.out << lumetra::TableTextAscii(textId) << '\n';
    return kExitOk;
  }
  if (owner.RanOutOfMemory()) {
    io.err << "lumetra-cli upload: not enough memory for the logo data\n";
    ReportFlashReach(owner.Reach(), io.err);
    return kExitNoMemory;
  }
  if (textId == 0) {
    io.err << lumetra::TableTextAscii(lumetra::kTextNoConnection) << "\n(code " << owner.Code()
           << ")\n";
  } else {
    io.err << lumetra::TableTextAscii(textId) << '\n';
  }
  ReportFlashReach(owner.Reach(), io.err);
  return ExitFor(textId);
}

}  // namespace cli
