#include "engine/upload_session.h"

#include <algorithm>
#include <new>
#include <utility>

#include "engine/logo_header.h"
#include "logo/image_acceptance.h"

namespace lumetra {

UploadSession::Choice UploadSession::Choose(std::optional<HeldFile> kind, ChosenFile file) {
  HeaderRead header;  // kCannotOpen unless the file is read as a header
  if (file.bytes && kind != HeldFile::kImage) {
    HeldByteSource source({file.bytes.get(), file.read}, file.length);
    header = ReadLogoHeader(source);
  }
  if (!kind) {
    kind = header.outcome == HeaderReadOutcome::kRecognised ? HeldFile::kHeader : HeldFile::kImage;
  }
  Slot& slot = slots_[Index(*kind)];
  // Whatever the outcome, what was held of this kind is gone.
  slot = Slot{};

  bool valid = false;
  if (kind == HeldFile::kHeader) {
    // What is held is the reader's descrambled copy; the reader refuses a length it cannot
    // hold as a file it cannot open.
    file.bytes.reset();
    if (header.outcome != HeaderReadOutcome::kCannotOpen) {
      file.length = static_cast<std::uint32_t>(header.header.size());
      file.bytes.reset(new (std::nothrow) std::uint8_t[file.length]);
    }
    if (file.bytes) {
      std::copy(header.header.begin(), header.header.end(), file.bytes.get());
    }
    // A header whose block table or wait count cannot be trusted is refused as it is chosen.
    valid = header.outcome == HeaderReadOutcome::kRecognised &&
            IsUsableHeader(LogoHeaderView(header.header));
  } else if (file.bytes) {
    valid = IsSupportedImage(file.bytes.get(), file.length);
  }
  if (!file.bytes) return {*kind, FileVerdict::kCannotHold};
  slot = {std::move(file.bytes), file.length, valid};
  return {*kind, valid ? FileVerdict::kAccepted : FileVerdict::kRefused};
}

std::span<const std::uint8_t> UploadSession::Held(HeldFile kind) const {
  const Slot& slot = slots_[Index(kind)];
  return {slot.bytes.get(), slot.length};
}

unsigned UploadSession::Run(UploadOwner& owner, UploadClock& clock) {
  return UploadThreadProc(owner, clock, &LogoData::Allocate, library_);
}

void UploadSession::EndUpload() {
  busy_ = false;
  steps_ = 0;
}

std::span<std::uint8_t> UploadSession::HeldHeader() {
  Slot& slot = slots_[Index(HeldFile::kHeader)];
  return {slot.bytes.get(), slot.length};
}

}  // namespace lumetra
