#include "engine/upload.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <limits>
#include <thread>

#include "engine/logo_area.h"
#include "engine/projector_commands.h"
#include "logo/image_acceptance.h"
#include "texts/text_table.h"

namespace lumetra {
namespace {

constexpr std::uint32_t kStageWaitMs = 100;
constexpr std::uint32_t kFinalWaitMs = 1000;
constexpr std::uint32_t kDevice = 0;
using ovlu::kDeviceDescriptorLength;
using ovlu::kProductIndexAt;
using ovlu::kSerialIndexAt;
using ovlu::kStringDescriptorLength;

struct Outcome {
  unsigned textId;
  std::int32_t code;
};

void StepOwner(void* owner) {
  static_cast<UploadOwner*>(owner)->StepProgress();
}

// The device and the logo data of one upload, released in this order on every path.
struct UploadResources {
  ProjectorLink link;
  LogoData logo;

  explicit UploadResources(const ovlu::Table& library) : link(library) {}
  UploadResources(const UploadResources&) = delete;
  UploadResources& operator=(const UploadResources&) = delete;
  // The device is closed first; the logo data goes with the members after it.
  ~UploadResources() {
    // After a failed open the index is -1 and the library refuses it.
    link.library->close(static_cast<std::uint32_t>(link.device));
  }
};

class Sequence {
 public:
  Sequence(UploadOwner& owner, UploadClock& clock, LogoAllocator allocate,
           UploadResources& resources)
      : owner_(owner),
        clock_(clock),
        allocate_(allocate),
        link_(resources.link),
        logo_(resources.logo) {
    link_.progress = &StepOwner;
  }

  Outcome Run();

 private:
  void Stage(unsigned textId, bool wait = true) {
    owner_.SetStatusById(textId);
    if (wait) clock_.Wait(kStageWaitMs);
  }
  // Keeps the result as the code; false when it is a failure.
  bool Ok(std::int32_t result) {
    code_ = result;
    return result >= 0;
  }
  Outcome Stop(unsigned textId) const { return {textId, code_}; }
  bool ModelMatches(LogoHeaderView header);

  UploadOwner& owner_;
  UploadClock& clock_;
  LogoAllocator allocate_;
  ProjectorLink& link_;
  LogoData& logo_;
  std::int32_t code_ = 0;
};

// The product string must begin with modelName (zeros standing for a shorter text), and the
// serial number's text bytes must share a bit with modelMask.
bool Sequence::ModelMatches(LogoHeaderView header) {
  std::array<std::uint8_t, kDeviceDescriptorLength> descriptor{};
  if (!Ok(link_.library->getDevDesc(kDevice, descriptor.data(),
                                    static_cast<std::int32_t>(descriptor.size())))) {
    return false;
  }
  std::array<std::uint8_t, kStringDescriptorLength> text{};
  if (!Ok(link_.library->getStrDesc(kDevice, descriptor[kProductIndexAt], text.data(),
                                    static_cast<std::int32_t>(text.size())))) {
    return false;
  }
  auto name = header.ModelName();
  if (!std::equal(name.begin(), name.end(), text.begin() + 1)) {
    code_ = 0;
    return false;
  }
  text.fill(0);
  if (!Ok(link_.library->getStrDesc(kDevice, descriptor[kSerialIndexAt], text.data(),
                                    static_cast<std::int32_t>(text.size())))) {
    return false;
  }
  if (!MaskMatchesSerial(header.ModelMask(), std::span(text).subspan(1, text[0]))) {
    code_ = 0;
    return false;
  }
  return true;
}

Outcome Sequence::Run() {
  Stage(kTextCheckingConnection);
  std::span<std::uint8_t> held = owner_.HeldHeader();
  LogoHeaderView header(held);
  // A header whose fields cannot be trusted never reaches the projector.
  if (header.IsRecognised() && !header.IsWellFormed()) return Stop(kTextBadFormat);
  std::array<std::uint8_t, kStringDescriptorLength> info{};
  std::int32_t pipes = link_.library->open(kDevice, info.data());
  if (pipes <= 0) return {0, USB_ERR_IO};
  link_.device = static_cast<std::int32_t>(kDevice);
  code_ = pipes;

  Stage(kTextCheckingFile);
  if (!IsUsableHeader(header)) return Stop(kTextBadFormat);
  if (!ModelMatches(header)) return Stop(code_ < 0 ? 0u : unsigned{kTextDifferentModel});

  if (!Ok(QueryStatus(link_))) return Stop(0);
  const bool asked = header.LogoAddress() == kAskLogoAddress;
  if (asked) {
    std::uint32_t answered = kAskLogoAddress;
    if (!Ok(QueryLogoAddress(link_, answered))) return Stop(0);
    if (!header.InLogoArea(answered)) {
      owner_.AnsweredOutsideArea(answered);
      return {0, kLogoAddressOutsideArea};
    }
    SetLogoAddress(held, answered);
  }
  const std::uint32_t a = header.LogoAddress();
  const std::uint32_t m = FirstLogoBlock(header, a);

  Stage(kTextCreatingLogoData);
  std::span<const std::uint8_t> image = owner_.HeldImage();
  // The encoder reads pixel rows where the bitmap's headers say they are: never let it run
  // on a file the acceptance rule refuses.
  if (!IsSupportedImage(image.data(), image.size())) return Stop(kTextUnsupportedImage);
  logo_ = EncodeLogoData(image.data(), allocate_);
  if (!logo_) return {0, kLogoAllocationFailed};
  const std::span<const std::uint8_t> data = logo_.bytes();
  const auto L = static_cast<std::uint32_t>(data.size());
  // The data must lie inside the logo area from its own address, not just fit from block m.
  if (L > LogoRoom(header, a)) return Stop(kTextTooLarge);

  Stage(kTextErasing);
  if (asked && !(Ok(SetAddress(link_, a)) && Ok(EraseBlock(link_)) && Ok(QueryStatus(link_)))) {
    return Stop(0);
  }
  // Erase up to where the data ends, counted from block m's start (a may lie inside it).
  const std::uint32_t j = LastLogoBlock(header, m, a - header.BlockStart(m) + L);
  owner_.SetProgressRange(UploadProgressSteps(m, j, L, header.WaitCount()));
  for (std::uint32_t i = m; i <= j; ++i) {
    if (!(Ok(SetAddress(link_, header.BlockStart(i))) && Ok(EraseBlock(link_)) &&
          Ok(QueryStatus(link_)))) {
      return Stop(0);
    }
    owner_.StepProgress();
  }

  Stage(kTextPrograming);
  std::uint32_t sum = 0;
  if (!(Ok(SetAddress(link_, a)) && Ok(SetDataLength(link_, L)) &&
        Ok(SendDataFrames(link_, data, &owner_, &sum)) && Ok(EndData(link_)) &&
        Ok(QueryStatus(link_)))) {
    return Stop(0);
  }
  if (!Ok(VerifyChecksum(link_, sum))) return Stop(0);

  Stage(kTextFinalizing, false);
  if (!Ok(FinalizeFlash(link_))) return Stop(0);
  for (std::uint32_t w = 0; w < header.WaitCount(); ++w) {
    owner_.StepProgress();
    clock_.Wait(kFinalWaitMs);
  }
  return Stop(kTextUploadComplete);
}

}  // namespace

void SleepingClock::Wait(std::uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

unsigned UploadThreadProc(UploadOwner& owner, UploadClock& clock, LogoAllocator allocate,
                          const ovlu::Table& library) {
  Outcome outcome{};
  {
    UploadResources resources(library);
    outcome = Sequence(owner, clock, allocate, resources).Run();
  }
  owner.PostUploadComplete(outcome.textId, outcome.code);
  return 0;
}

std::int32_t UploadProgressSteps(std::uint32_t m, std::uint32_t j, std::uint32_t L,
                                 std::uint32_t waitCount) {
  const std::uint64_t steps =
      std::uint64_t{j - m} + 1 + DataProgressCalls(L) + std::uint64_t{waitCount};
  return static_cast<std::int32_t>(
      std::min<std::uint64_t>(steps, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace lumetra
