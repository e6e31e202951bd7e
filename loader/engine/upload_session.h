#pragma once
// What the dialog and its upload worker share: the held header and image with their
// verdicts, the busy flag and the step count. The worker reports through the session to a
// narrow view (the dialog's windows), so the view holds no state of the upload.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "loader/engine/upload.h"
#include "usblib/ovl_u_table.h"

namespace lumetra {

// Where an upload shows itself; called on the upload worker's thread.
class UploadView {
 public:
  // The status line: text 109 followed by the text of textId.
  virtual void SetStatusById(unsigned textId) = 0;
  // The progress bar's upper bound (the lower is 0).
  virtual void SetProgressRange(std::int32_t upper) = 0;
  // The bar and its percentage at steps.
  virtual void ShowProgress(std::int32_t steps) = 0;
  // Hands the outcome to the view's own thread; never waits for it.
  virtual void PostUploadComplete(unsigned textId, std::int32_t code) = 0;

 protected:
  ~UploadView() = default;
};

enum class HeldFile : std::uint8_t { kHeader, kImage };

// A chosen file as read: length as the file reports it, read the bytes that came (the rest
// stay zero). No bytes: it could not be opened or held.
struct ChosenFile {
  std::unique_ptr<std::uint8_t[]> bytes;
  std::uint32_t length = 0;
  std::uint32_t read = 0;
};

enum class FileVerdict : std::uint8_t {
  kCannotHold,  // nothing is held of its kind now
  kAccepted,
  kRefused,  // held, but it cannot be uploaded
};

class UploadSession final : public UploadOwner {
 public:
  // library: the Ovl_u that this session's uploads reach.
  UploadSession(UploadView& view, const ovlu::Table& library) : view_(view), library_(library) {}
  UploadSession(const UploadSession&) = delete;
  UploadSession& operator=(const UploadSession&) = delete;

  struct Choice {
    HeldFile kind;
    FileVerdict verdict;
  };
  // Judges a chosen file and holds it in place of what was held of its kind; kind none: a
  // recognised header is the header, any other file the image. Not while an upload runs.
  Choice Choose(std::optional<HeldFile> kind, ChosenFile file);

  std::span<const std::uint8_t> Held(HeldFile kind) const;
  bool Valid(HeldFile kind) const { return slots_[Index(kind)].valid; }
  // The Upload rule: both files good.
  bool CanUpload() const { return Valid(HeldFile::kHeader) && Valid(HeldFile::kImage); }

  bool Busy() const { return busy_; }
  std::int32_t Steps() const { return steps_; }
  // Raised before the worker runs, so that no close request slips in before its first step.
  void BeginUpload() { busy_ = true; }
  // One upload on the calling thread, the worker's; returns 0.
  unsigned Run(UploadClock& clock);
  // The outcome has arrived on the view's thread: idle again, no steps taken.
  void EndUpload();

  // The upload's owner, on the worker's thread.
  std::span<std::uint8_t> HeldHeader() override;
  std::span<const std::uint8_t> HeldImage() override { return Held(HeldFile::kImage); }
  // Only raises the flag: EndUpload clears it on the view's thread, since a clear from a
  // worker that has already posted its outcome may come after the next upload has begun.
  void SetBusy(bool busy) override;
  void SetStatusById(unsigned textId) override { view_.SetStatusById(textId); }
  void SetProgressRange(std::int32_t upper) override { view_.SetProgressRange(upper); }
  void StepProgress() override { view_.ShowProgress(++steps_); }
  void PostUploadComplete(unsigned textId, std::int32_t code) override {
    view_.PostUploadComplete(textId, code);
  }

 private:
  struct Slot {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::uint32_t length = 0;
    bool valid = false;
  };
  static std::size_t Index(HeldFile kind) { return static_cast<std::size_t>(kind); }

  UploadView& view_;
  const ovlu::Table& library_;
  std::array<Slot, 2> slots_;
  // Both threads touch these two.
  std::atomic<bool> busy_ = false;
  std::atomic<std::int32_t> steps_ = 0;
};

}  // namespace lumetra
