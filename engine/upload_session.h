#pragma once
// What the dialog and its upload worker share: the held header and image with their
// verdicts, the busy flag and the step count. The session alone raises and clears the busy
// flag, both on the dialog's thread; the worker only reads the files and counts steps.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "engine/upload.h"
#include "usblib/ovl_u_table.h"

namespace lumetra {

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

class UploadSession final {
 public:
  // library: the Ovl_u that this session's uploads reach.
  explicit UploadSession(const ovlu::Table& library) : library_(library) {}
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
  // The held header as the upload writes it (an asked logo address is kept in it).
  std::span<std::uint8_t> HeldHeader();
  bool Valid(HeldFile kind) const { return slots_[Index(kind)].valid; }
  // The Upload rule: both files good.
  bool CanUpload() const { return Valid(HeldFile::kHeader) && Valid(HeldFile::kImage); }

  bool Busy() const { return busy_; }
  std::int32_t Steps() const { return steps_; }
  // Raised before the worker runs, so that no close request slips in before its first step.
  void BeginUpload() { busy_ = true; }
  // One upload on the calling thread, the worker's, reporting to owner, which holds this
  // session's files; returns 0.
  unsigned Run(UploadOwner& owner, UploadClock& clock);
  // One progress step of the running upload, on the worker's thread; the steps taken now.
  std::int32_t CountStep() { return ++steps_; }
  // The outcome has been handled on the dialog's thread: idle again, no steps taken. Only
  // here is the flag cleared: a worker that has posted its outcome may still be running when
  // the next upload begins.
  void EndUpload();

 private:
  struct Slot {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::uint32_t length = 0;
    bool valid = false;
  };
  static std::size_t Index(HeldFile kind) { return static_cast<std::size_t>(kind); }

  const ovlu::Table& library_;
  std::array<Slot, 2> slots_;
  // Both threads touch these two.
  std::atomic<bool> busy_ = false;
  std::atomic<std::int32_t> steps_ = 0;
};

}  // namespace lumetra
