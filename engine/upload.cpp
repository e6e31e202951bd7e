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
        logo_(resources.logo),
        held_(owner.HeldHeader()),
        header_(held_) {
    link_.progress = &StepOwner;
  }

  Outcome Run() {
    if (Connect() && CheckFile() && Identify() && ResolveAddress() && MakeLogoData() && Erase() &&
        Program() && Verify() && Finalize()) {
      textId_ = kTextUploadComplete;
    }
    return {textId_, code_};
  }

 private:
  // Each stage returns whether the upload goes on; one that stops leaves textId_ (0 when a
  // call failed) and code_ as the outcome.
  bool Connect();
  bool CheckFile();
  bool Identify();
  bool ResolveAddress();
  bool MakeLogoData();
  bool Erase();
  bool Program();
  bool Verify();
  bool Finalize();

  bool ModelMatches();
  bool EraseAt(std::uint32_t address);

  void Stage(unsigned textId, bool wait = true) {
    owner_.SetStatusById(textId);
    if (wait) clock_.Wait(kStageWaitMs);
  }
  // Keeps the result as the code; false when it is a failure, whose layer the owner learns.
  bool Ok(std::int32_t result, CodeLayer layer) {
    code_ = result;
    if (result < 0) owner_.FailedIn(layer);
    return result >= 0;
  }
  bool LibraryOk(std::int32_t result) { return Ok(result, CodeLayer::kLibrary); }
  // A command layer operation's result: its failures are the library's or its own.
  bool CommandOk(std::int32_t result) { return Ok(result, link_.failedIn); }
  bool Stop(unsigned textId) {
    textId_ = textId;
    return false;
  }

  UploadOwner& owner_;
  UploadClock& clock_;
  LogoAllocator allocate_;
  ProjectorLink& link_;
  LogoData& logo_;
  std::span<std::uint8_t> held_;
  LogoHeaderView header_;
  unsigned textId_ = 0;
  std::int32_t code_ = 0;

  bool asked_ = false;             // the logo address came from the projector
  std::uint32_t logoAddress_ = 0;  // where the data is programmed
  std::uint32_t firstBlock_ = 0;   // the first block erased (m)
  std::uint32_t lastBlock_ = 0;    // the last block erased (j)
  std::span<const std::uint8_t> data_;
  std::uint32_t dataLength_ = 0;  // the logo data's total length (L)
  std::uint32_t dataSum_ = 0;     // of the bytes sent, for the checksum
};

bool Sequence::Connect() {
  Stage(kTextCheckingConnection);
  // A header whose fields cannot be trusted never reaches the projector.
  if (header_.IsRecognised() && !header_.IsWellFormed()) return Stop(kTextBadFormat);
  std::array<std::uint8_t, kStringDescriptorLength> info{};
  const std::int32_t pipes = link_.library->open(kDevice, info.data());
  if (pipes <= 0) return Ok(USB_ERR_IO, CodeLayer::kOpen);
  link_.device = static_cast<std::int32_t>(kDevice);
  code_ = pipes;
  return true;
}

bool Sequence::CheckFile() {
  Stage(kTextCheckingFile);
  return IsUsableHeader(header_) || Stop(kTextBadFormat);
}

// The connected projector must be the header's model, and ready.
bool Sequence::Identify() {
  if (!ModelMatches()) return Stop(code_ < 0 ? 0u : unsigned{kTextDifferentModel});
  return CommandOk(QueryStatus(link_));
}

// The product string must begin with modelName (zeros standing for a shorter text), and the
// serial number's text bytes must share a bit with modelMask.
bool Sequence::ModelMatches() {
  std::array<std::uint8_t, kDeviceDescriptorLength> descriptor{};
  if (!LibraryOk(link_.library->getDevDesc(kDevice, descriptor.data(),
                                           static_cast<std::int32_t>(descriptor.size())))) {
    return false;
  }
  std::array<std::uint8_t, kStringDescriptorLength> text{};
  if (!LibraryOk(link_.library->getStrDesc(kDevice, descriptor[kProductIndexAt], text.data(),
                                           static_cast<std::int32_t>(text.size())))) {
    return false;
  }
  const auto name = header_.ModelName();
  if (!std::equal(name.begin(), name.end(), text.begin() + 1)) {
    code_ = 0;
    return false;
  }
  text.fill(0);
  if (!LibraryOk(link_.library->getStrDesc(kDevice, descriptor[kSerialIndexAt], text.data(),
                                           static_cast<std::int32_t>(text.size())))) {
    return false;
  }
  if (!MaskMatchesSerial(header_.ModelMask(), std::span(text).subspan(1, text[0]))) {
    code_ = 0;
    return false;
  }
  return true;
}

// The header's address, or the projector's answer, kept in the held header for later uploads.
bool Sequence::ResolveAddress() {
  asked_ = header_.LogoAddress() == kAskLogoAddress;
  if (asked_) {
    std::uint32_t answered = kAskLogoAddress;
    if (!CommandOk(QueryLogoAddress(link_, answered))) return false;
    // The area of a usable header lies below the 24-bit limit of frames, so an answer inside
    // it can be sent back.
    if (!header_.InLogoArea(answered)) {
      owner_.AnsweredOutsideArea(answered);
      code_ = kLogoAddressOutsideArea;
      return false;
    }
    SetLogoAddress(held_, answered);
  }
  logoAddress_ = header_.LogoAddress();
  firstBlock_ = FirstLogoBlock(header_, logoAddress_);
  return true;
}

bool Sequence::MakeLogoData() {
  Stage(kTextCreatingLogoData);
  const std::span<const std::uint8_t> image = owner_.HeldImage();
  // The encoder reads pixel rows where the bitmap's headers say they are: never let it run
  // on a file the acceptance rule refuses.
  if (!IsSupportedImage(image.data(), image.size())) return Stop(kTextUnsupportedImage);
  logo_ = EncodeLogoData(image.data(), allocate_);
  if (!logo_) {
    code_ = kLogoAllocationFailed;
    return false;
  }
  data_ = logo_.bytes();
  dataLength_ = static_cast<std::uint32_t>(data_.size());
  // The data must lie inside the logo area from its own address, not just fit from block m;
  // the room is also what one length frame can announce, so every address and length the
  // upload sends is known to be sendable before the first erase.
  if (dataLength_ > LogoRoom(header_, logoAddress_)) return Stop(kTextTooLarge);
  // Erase up to where the data ends, counted from block m's start (the address may lie
  // inside it).
  lastBlock_ = LastLogoBlock(header_, firstBlock_,
                             logoAddress_ - header_.BlockStart(firstBlock_) + dataLength_);
  return true;
}

bool Sequence::EraseAt(std::uint32_t address) {
  return CommandOk(SetAddress(link_, address)) && CommandOk(EraseBlock(link_)) &&
         CommandOk(QueryStatus(link_));
}

bool Sequence::Erase() {
  Stage(kTextErasing);
  // The block that holds an answered address is erased first, without a progress step.
  if (asked_ && !EraseAt(logoAddress_)) return false;
  owner_.SetProgressRange(
      UploadProgressSteps(firstBlock_, lastBlock_, dataLength_, header_.WaitCount()));
  for (std::uint32_t block = firstBlock_; block <= lastBlock_; ++block) {
    if (!EraseAt(header_.BlockStart(block))) return false;
    owner_.StepProgress();
  }
  return true;
}

bool Sequence::Program() {
  Stage(kTextPrograming);
  return CommandOk(SetAddress(link_, logoAddress_)) &&
         CommandOk(SetDataLength(link_, dataLength_)) &&
         CommandOk(SendDataFrames(link_, data_, &owner_, &dataSum_)) && CommandOk(EndData(link_)) &&
         CommandOk(QueryStatus(link_));
}

bool Sequence::Verify() {
  return CommandOk(VerifyChecksum(link_, dataSum_));
}

bool Sequence::Finalize() {
  Stage(kTextFinalizing, false);
  if (!CommandOk(FinalizeFlash(link_))) return false;
  for (std::uint32_t wait = 0; wait < header_.WaitCount(); ++wait) {
    owner_.StepProgress();
    clock_.Wait(kFinalWaitMs);
  }
  return true;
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

std::int32_t UploadProgressSteps(std::uint32_t firstBlock, std::uint32_t lastBlock,
                                 std::uint32_t dataLength, std::uint32_t waitCount) {
  const std::uint64_t steps = std::uint64_t{lastBlock - firstBlock} + 1 +
                              DataProgressCalls(dataLength) + std::uint64_t{waitCount};
  return static_cast<std::int32_t>(
      std::min<std::uint64_t>(steps, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace lumetra
