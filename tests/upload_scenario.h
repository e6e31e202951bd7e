#pragma once
// One upload as the tests, the benchmarks and the fuzzer run it: a device behind the emulated
// Ovl_u (or none), an instant clock and UploadThreadProc, so that none of them builds the rig
// by hand.
#include <cstdint>
#include <vector>

#include "engine/upload.h"
#include "logo/logo_data.h"
#include "sim/projector_rig.h"

namespace lumetra::test {

// Waits no time; remembers each wait asked for.
class InstantClock final : public UploadClock {
 public:
  void Wait(std::uint32_t milliseconds) override { waits.push_back(milliseconds); }
  std::vector<std::uint32_t> waits;
};

class UploadScenario {
 public:
  // With no device the machine looks as if no projector were connected. The library is
  // loaded here, not in Upload, so that a benchmark times the upload alone.
  explicit UploadScenario(sim::UsbDevice* device) : rig_(device) {}

  sim::EmulatedDriver& Driver() { return rig_.Driver(); }
  // The clock the uploads wait on: the scenario's instant one unless a test brings its own.
  void UseClock(UploadClock& own) { clock_ = &own; }

  // One upload by owner; UploadThreadProc's result. library: the emulated Ovl_u unless a test
  // puts one of its own before it.
  unsigned Upload(UploadOwner& owner, LogoAllocator allocate = &LogoData::Allocate,
                  const ovlu::Table& library = sim::EmulatedOvlU()) {
    return UploadThreadProc(owner, *clock_, allocate, library);
  }

  InstantClock clock;

 private:
  sim::ProjectorRig rig_;
  UploadClock* clock_ = &clock;
};

}  // namespace lumetra::test
