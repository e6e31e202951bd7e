// The command layer and the whole upload sequence against a virtual projector whose every
// answer the fuzzer may pass on, refuse, hold back past the time-out, delay, cut short or
// replace with bytes of its own.
//
// Input: one byte of header choices (bit 0: the address is asked of the projector; bits 1-2:
// the number of final waits; bits 3-7 all set: the sample model's flash of four 64 KiB blocks
// instead of a small one of four 4 KiB blocks), then one decision byte (and its operands) per
// request the projector gets. Requests past the end of the input are passed on.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "engine/logo_header.h"
#include "engine/logo_header_writer.h"
#include "engine/upload.h"
#include "logo/bmp_writer.h"
#include "logo/image_acceptance.h"
#include "logo/logo_data.h"
#include "texts/text_table.h"
#include "sim/sample_projector.h"
#include "sim/virtual_projector.h"
#include "tests/logo/logo_block_pool.h"
#include "tests/upload_scenario.h"

namespace {

using namespace lumetra;

class Decisions {
 public:
  explicit Decisions(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  // 0 (pass on) once the input is used up.
  std::uint8_t Next() { return next_ < bytes_.size() ? bytes_[next_++] : 0; }
  std::vector<std::uint8_t> Take(std::size_t n) {
    n = std::min(n, bytes_.size() - next_);
    std::vector<std::uint8_t> taken(bytes_.begin() + static_cast<std::ptrdiff_t>(next_),
                                    bytes_.begin() + static_cast<std::ptrdiff_t>(next_ + n));
    next_ += n;
    return taken;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t next_ = 0;
};

// The virtual projector behind a fuzzer that decides what becomes of each request.
class FuzzedProjector final : public sim::UsbDevice {
 public:
  FuzzedProjector(const sim::ProjectorModel& model, std::span<const std::uint8_t> decisions)
      : decide_(decisions), projector_(model) {}

  std::optional<std::vector<std::uint8_t>> DeviceDescriptor() override {
    return Descriptor(projector_.DeviceDescriptor());
  }
  std::optional<std::vector<std::uint8_t>> StringDescriptor(std::uint8_t index,
                                                            std::uint16_t langId) override {
    return Descriptor(projector_.StringDescriptor(index, langId));
  }
  sim::Transfer Write(std::uint32_t pipe, std::span<const std::uint8_t> data) override {
    const std::uint8_t d = decide_.Next();
    if (d < 0xC0) return projector_.Write(pipe, data);
    tampered_ = true;
    if (d < 0xD0) return sim::Transfer::Refused();
    if (d < 0xE0) return sim::Transfer::Pending();
    sim::Transfer taken = projector_.Write(pipe, data);
    if (d < 0xF0) {
      taken.count = data.empty() ? 0 : decide_.Next() % data.size();
    } else {
      taken.delayMs = 100u * decide_.Next();  // up to 25.5 s, past the 10-second time-out
    }
    return taken;
  }
  sim::Transfer Read(std::uint32_t pipe, std::size_t maxLength) override {
    const std::uint8_t d = decide_.Next();
    if (d < 0xC0) return projector_.Read(pipe, maxLength);
    tampered_ = true;
    if (d < 0xD0) return sim::Transfer::Refused();
    if (d < 0xE0) return sim::Transfer::Pending();
    if (d < 0xF0)
      return sim::Transfer::Read(decide_.Take(std::min<std::size_t>(decide_.Next(), maxLength)));
    sim::Transfer answer = projector_.Read(pipe, maxLength);
    answer.delayMs = 100u * decide_.Next();
    return answer;
  }
  void Reset() override { projector_.Reset(); }

  const sim::VirtualProjector& Projector() const { return projector_; }
  bool Tampered() const { return tampered_; }

 private:
  std::optional<std::vector<std::uint8_t>> Descriptor(
      std::optional<std::vector<std::uint8_t>> real) {
    const std::uint8_t d = decide_.Next();
    if (d < 0xC0) return real;
    tampered_ = true;
    if (d < 0xE0) return std::nullopt;
    return decide_.Take(decide_.Next());
  }

  Decisions decide_;
  sim::VirtualProjector projector_;
  bool tampered_ = false;
};

// 640 x 480 in four stripes whose colours change with the row: about 10 KB of logo data, 19
// data frames. Every run encodes the whole picture, so fewer runs keep the fuzzer fast.
Picture StripedPicture() {
  Picture picture{640, 480, {}};
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      const auto band = static_cast<std::uint8_t>(x / 160);
      picture.pixels.push_back(Bgr{band, static_cast<std::uint8_t>(y), 0x40});
    }
  }
  return picture;
}

// The sample model, or one whose flash is 16 KiB: each run starts with a fresh flash, and
// under ASan a fresh 256 KiB one is mapped, faulted in and unmapped every run, so the real
// size is one choice byte in 32. The logo data still fits the small one, in three blocks.
sim::ProjectorModel Model(std::uint8_t choices) {
  sim::ProjectorModel model = sim::SampleModel();
  if ((choices & 0xF8) != 0xF8) {
    constexpr std::uint32_t kBlock = 0x1000;
    auto& starts = model.layout.blockStarts;
    for (std::size_t i = 0; i < starts.size(); ++i) {
      starts[i] = sim::sample::kLogoAddress + static_cast<std::uint32_t>(i) * kBlock;
    }
    model.layout.end = starts.back() + kBlock;
  }
  return model;
}

LogoHeader HeldHeader(std::uint8_t choices, const sim::FlashLayout& layout) {
  LogoHeaderFields f;
  f.model = std::u16string(sim::sample::kProduct);
  f.modelMask = sim::sample::kModelMask;
  f.logoAddress = (choices & 1) != 0 ? kAskLogoAddress : sim::sample::kLogoAddress;
  f.waitCount = (choices >> 1) & 3;
  f.endAddress = layout.end;
  f.blockStarts = layout.blockStarts;
  return MakeLogoHeader(f);
}

class FuzzOwner final : public UploadOwner {
 public:
  FuzzOwner(LogoHeader heldHeader, std::span<const std::uint8_t> heldImage,
            const sim::EmulatedDriver& driver)
      : header_(std::move(heldHeader)), image_(heldImage), driver_(driver) {}

  std::span<std::uint8_t> HeldHeader() override { return header_; }
  std::span<const std::uint8_t> HeldImage() override { return image_; }
  // Nothing is reported after the outcome.
  void SetStatusById(unsigned) override { FUZZ_CHECK(!posted_); }
  void SetProgressRange(std::int32_t upper) override {
    FUZZ_CHECK(!posted_ && !upper_ && upper > 0);
    upper_ = upper;
  }
  void StepProgress() override {
    FUZZ_CHECK(!posted_ && upper_);
    ++steps_;
    FUZZ_CHECK(steps_ <= *upper_);
  }
  void PostUploadComplete(unsigned textId, std::int32_t code) override {
    FUZZ_CHECK(!posted_);
    // The device is closed and its events freed before the outcome goes out.
    FUZZ_CHECK(driver_.OpenFiles() == 0 && driver_.OpenEvents() == 0);
    posted_ = true;
    textId_ = textId;
    code_ = code;
  }

  bool Posted() const { return posted_; }
  unsigned TextId() const { return textId_; }
  std::int32_t Code() const { return code_; }
  bool ProgressComplete() const { return upper_ && steps_ == *upper_; }

 private:
  LogoHeader header_;
  std::span<const std::uint8_t> image_;
  const sim::EmulatedDriver& driver_;
  bool posted_ = false;
  std::optional<std::int32_t> upper_;
  std::int32_t steps_ = 0;
  unsigned textId_ = 0;
  std::int32_t code_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::uint8_t> image = WriteBmp24(StripedPicture());
  FUZZ_CHECK(IsSupportedImage(image.data(), image.size()));
  // What a projector that got the whole upload holds at the logo address, encoded once.
  static const LogoData logo = EncodeLogoData(image.data());
  FUZZ_CHECK(logo);
  if (size == 0) return 0;

  const sim::ProjectorModel model = Model(data[0]);
  FuzzedProjector device(model, {data + 1, size - 1});
  test::UploadScenario scenario(&device);
  FuzzOwner owner(HeldHeader(data[0], model.layout), image, scenario.Driver());
  // One block for every run: a fresh 1.2 MB block per run, mapped and poisoned by ASan and
  // freed into its quarantine, took most of a run's time.
  FUZZ_CHECK(scenario.Upload(owner, &test::LogoBlockPool::Lend) == 0);
  FUZZ_CHECK(!test::LogoBlockPool::lent);  // the upload's block went with it

  FUZZ_CHECK(owner.Posted());
  const unsigned text = owner.TextId();
  // The held header and image are sound, so neither 137 nor 142 may come.
  FUZZ_CHECK(text == 0 || text == kTextUploadComplete || text == kTextDifferentModel ||
             text == kTextTooLarge);
  // Text 0 reports a failed step: its code is what failed.
  FUZZ_CHECK(text != 0 || owner.Code() < 0);
  if (text == kTextUploadComplete) {
    FUZZ_CHECK(owner.Code() >= 0 && owner.ProgressComplete());
  }
  if (!device.Tampered()) {
    // A projector that answered every request as it should holds the logo afterwards.
    const sim::VirtualProjector& projector = device.Projector();
    FUZZ_CHECK(text == kTextUploadComplete && projector.Deviations().empty());
    const sim::ProjectorState& held = projector.State();
    const std::span<const std::uint8_t> expected = logo.bytes();
    const auto at =
        static_cast<std::ptrdiff_t>(sim::sample::kLogoAddress - model.layout.blockStarts.front());
    FUZZ_CHECK(held.committed && held.logoLength == expected.size());
    FUZZ_CHECK(std::equal(expected.begin(), expected.end(), held.flash.begin() + at));
  }
  return 0;
}
