#pragma once
// An upload owner that records what the upload reported, and the sample model's header, for
// the command and upload tests; the scenario that runs an upload comes with it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/logo_header.h"
#include "engine/logo_header_writer.h"
#include "engine/upload.h"
#include "sim/emulated_driver.h"
#include "sim/sample_projector.h"
#include "tests/upload_scenario.h"

namespace lumetra::test {

class RecordingOwner final : public UploadOwner {
 public:
  struct Posted {
    unsigned textId;
    std::int32_t code;
    std::size_t openFiles;  // handles the driver still had open then
  };

  RecordingOwner(LogoHeader heldHeader, std::vector<std::uint8_t> heldImage)
      : header(std::move(heldHeader)), image(std::move(heldImage)) {}

  std::span<std::uint8_t> HeldHeader() override { return header; }
  std::span<const std::uint8_t> HeldImage() override { return image; }
  void SetStatusById(unsigned textId) override {
    NoteLateReport();
    statuses.push_back(textId);
  }
  void SetProgressRange(std::int32_t value) override {
    NoteLateReport();
    upper = value;
  }
  void StepProgress() override {
    NoteLateReport();
    ++steps;
    stepBeforeRange = stepBeforeRange || !upper;
    percent = static_cast<std::int32_t>(ProgressPercent(steps, upper.value_or(0)));
  }
  void PostUploadComplete(unsigned textId, std::int32_t code) override {
    posted.push_back({textId, code, driver ? driver->OpenFiles() : 0});
  }
  void AnsweredOutsideArea(std::uint32_t address) override { answeredOutside = address; }
  void FailedIn(CodeLayer layer) override { failedIn = layer; }

  LogoHeader header;
  std::vector<std::uint8_t> image;
  std::vector<unsigned> statuses;
  std::optional<std::int32_t> upper;
  std::int32_t steps = 0;
  std::int32_t percent = 0;
  bool stepBeforeRange = false;
  bool reportAfterOutcome = false;  // shown after the outcome was posted
  std::vector<Posted> posted;
  std::optional<std::uint32_t> answeredOutside;
  std::optional<CodeLayer> failedIn;
  const sim::EmulatedDriver* driver = nullptr;  // whose open handles a posted outcome notes

 private:
  void NoteLateReport() { reportAfterOutcome = reportAfterOutcome || !posted.empty(); }
};

// The sample projector's header fields.
inline LogoHeaderFields SampleFields() {
  LogoHeaderFields f;
  f.model = std::u16string(sim::sample::kProduct);
  f.modelMask = sim::sample::kModelMask;
  f.logoAddress = sim::sample::kLogoAddress;
  f.waitCount = sim::sample::kWaitCount;
  f.endAddress = sim::sample::kEndAddress;
  f.blockStarts.assign(sim::sample::kBlockStarts.begin(), sim::sample::kBlockStarts.end());
  return f;
}

}  // namespace lumetra::test
