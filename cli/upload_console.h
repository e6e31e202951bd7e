#pragma once
// An upload shown on a console as the dialog shows it (status line, bar, percentage), and its
// outcome as the dialog's message box words it, followed after a failure by what the
// projector's logo area now holds.
#include <cstdint>
#include <span>
#include <string>

#include "cli/command.h"
#include "engine/logo_header.h"
#include "engine/upload.h"
#include "engine/upload_outcome.h"

namespace cli {

// On a terminal one line is redrawn whenever its figure changes; elsewhere each stage and
// each new percentage is a line of its own.
class ConsoleOwner final : public lumetra::UploadOwner {
 public:
  ConsoleOwner(lumetra::LogoHeader& header, std::span<const std::uint8_t> image, Out& out,
               bool terminal)
      : header_(header), image_(image), out_(out), terminal_(terminal) {}

  std::span<std::uint8_t> HeldHeader() override { return header_; }
  std::span<const std::uint8_t> HeldImage() override { return image_; }
  void SetStatusById(unsigned textId) override;
  void SetProgressRange(std::int32_t upper) override { upper_ = upper; }
  void StepProgress() override;
  void PostUploadComplete(unsigned textId, std::int32_t code) override {
    textId_ = textId;
    code_ = code;
  }
  void AnsweredOutsideArea(std::uint32_t address) override { answered_ = address; }
  void FailedIn(lumetra::CodeLayer layer) override { layer_ = layer; }

  // The final status, as the dialog shows it once the outcome has arrived.
  void ShowFinalStatus();
  unsigned TextId() const { return textId_; }
  // What the projector answered when it was outside the logo area.
  std::uint32_t Answered() const { return answered_; }
  lumetra::LogoHeaderView Header() const { return lumetra::LogoHeaderView(header_); }
  std::int32_t Code() const { return code_; }
  // Whose code a failed step posted.
  lumetra::CodeLayer Layer() const { return layer_; }
  lumetra::UploadOutcome Outcome() const { return lumetra::OutcomeOf(textId_, code_, status_); }
  // Where a failed step left the flash: the stages shown before their first command.
  lumetra::FlashReach Reach() const { return lumetra::ReachAfter(status_); }

 private:
  void ShowStatus(const std::string& text);
  void Redraw();

  lumetra::LogoHeader& header_;
  std::span<const std::uint8_t> image_;
  Out& out_;
  bool terminal_;
  unsigned status_ = 0;
  std::string statusLine_;
  std::int32_t upper_ = 0;
  std::int64_t steps_ = 0;
  int percent_ = 0;
  unsigned textId_ = 0;
  std::int32_t code_ = 0;
  std::uint32_t answered_ = 0;
  lumetra::CodeLayer layer_ = lumetra::CodeLayer::kLibrary;
};

// "USB library -9: no device", "projector -9: status not ready": a failure code with the layer
// that gave it and what it means there.
std::string CodeLine(lumetra::CodeLayer layer, std::int32_t code);

// The line that says what the logo area holds after an upload that failed there.
void ReportFlashReach(lumetra::FlashReach reach, Out& err);

// Prints the outcome (success on out, failures on err with what the logo area holds) and
// returns its exit code.
int ReportUpload(const ConsoleOwner& owner, Io io);

}  // namespace cli
