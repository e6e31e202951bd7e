#pragma once
// An upload shown on a console as the dialog shows it (status line, bar, percentage), and its
// outcome as the dialog's message box words it, followed after a failure by what the
// projector's logo area now holds.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cli/command.h"
#include "loader/engine/logo_header.h"
#include "loader/engine/upload.h"
#include "loader/texts/text_table.h"

namespace cli {

// How far an upload got into the projector's flash, by the stages it reached.
enum class FlashReach {
  kUntouched,  // it stopped before erasing
  kErased,     // it stopped while erasing or programming: the old logo is gone
  kWritten,    // the data was sent and verified, the finalize was not answered
};

// On a terminal one line is redrawn whenever its figure changes; elsewhere each stage and
// each new percentage is a line of its own.
class ConsoleOwner final : public lumetra::UploadOwner {
 public:
  ConsoleOwner(lumetra::LogoHeader& header, const std::vector<std::uint8_t>& image, Out& out,
               bool terminal)
      : header_(header), image_(image), out_(out), terminal_(terminal) {}

  std::span<std::uint8_t> HeldHeader() override { return header_; }
  std::span<const std::uint8_t> HeldImage() override { return image_; }
  void SetBusy(bool) override {}
  void SetStatusById(unsigned textId) override;
  void SetProgressRange(std::int32_t upper) override { upper_ = upper; }
  void StepProgress() override;
  void PostUploadComplete(unsigned textId, std::int32_t code) override {
    textId_ = textId;
    code_ = code;
  }

  // The final status, as the dialog shows it once the outcome has arrived.
  void ShowFinalStatus();
  unsigned TextId() const { return textId_; }
  std::int32_t Code() const { return code_; }
  FlashReach Reach() const { return reach_; }
  // The logo data could not be allocated: the one failure between its stage and erasing.
  bool RanOutOfMemory() const {
    return textId_ == 0 && code_ == lumetra::kLogoAllocationFailed &&
           status_ == lumetra::kTextCreatingLogoData;
  }

 private:
  void ShowStatus(const std::string& text);
  void Redraw();

  lumetra::LogoHeader& header_;
  const std::vector<std::uint8_t>& image_;
  Out& out_;
  bool terminal_;
  unsigned status_ = 0;
  std::string statusLine_;
  std::int32_t upper_ = 0;
  std::int64_t steps_ = 0;
  int percent_ = 0;
  unsigned textId_ = 0;
  std::int32_t code_ = 0;
  FlashReach reach_ = FlashReach::kUntouched;
};

// The line that says what the logo area holds after an upload that failed there.
void ReportFlashReach(FlashReach reach, Out& err);

// Prints the outcome (success on out, failures on err with what the logo area holds) and
// returns the exit code of its ID number.
int ReportUpload(const ConsoleOwner& owner, Io io);

}  // namespace cli
