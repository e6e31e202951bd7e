// A whole upload against a virtual projector that answers at once, with instant waits: the
// host's own time (the upload's time less the projector's inside its transfers; minimum of
// the runs) as a multiple of what the frames take on a USB 2.0 high-speed bulk pipe
// (x_usb_hs_wire), and the page faults of one upload. The worst-case logo (1280 x 800, every
// pixel its own run: 4,099,232 bytes of logo data) and the sample logo, each with the block
// as the encoder allocates it, zero-filled as it first was, and (worst case) one block kept
// between uploads: the host's time without the first touches of the block's pages.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <span>
#include <cstdint>
#include <limits>
#include <vector>

#include "bench/bench_pictures.h"
#include "engine/projector_commands.h"
#include "engine/upload.h"
#include "texts/text_table.h"
#include "tests/upload_scenario.h"
#include "sim/virtual_projector.h"
#include "tests/engine/upload_owner.h"
#include "tests/logo/logo_block_pool.h"

namespace {

constexpr std::uint32_t kBlockSize = 0x10000;
constexpr std::uint32_t kBlocks = 64;  // 4 MiB: room for the worst case
constexpr std::uint32_t kFirstBlock = 0x100000;

// USB 2.0 high speed: bulk packets of 512 bytes, at most 13 per 125-microsecond microframe.
constexpr double kPacketsPerSecond = 13 * 8000.0;
constexpr std::size_t kPacketSize = 512;
// The host's share is small beside the whole iteration: a fixed number of runs, not a time.
constexpr int kRuns = 7;

sim::ProjectorModel LargeModel() {
  sim::ProjectorModel model = sim::SampleModel();
  model.layout.blockStarts.clear();
  for (std::uint32_t i = 0; i < kBlocks; ++i) {
    model.layout.blockStarts.push_back(kFirstBlock + i * kBlockSize);
  }
  model.layout.end = kFirstBlock + kBlocks * kBlockSize;
  return model;
}

using Clock = std::chrono::steady_clock;

// The projector between the host and the virtual projector, keeping the time the projector
// spends on the frames: the host's share is the rest.
class TimedDevice : public sim::UsbDevice {
 public:
  explicit TimedDevice(sim::UsbDevice& device) : device_(device) {}

  std::optional<std::vector<std::uint8_t>> DeviceDescriptor() override {
    return device_.DeviceDescriptor();
  }
  std::optional<std::vector<std::uint8_t>> StringDescriptor(std::uint8_t index,
                                                            std::uint16_t langId) override {
    return device_.StringDescriptor(index, langId);
  }
  sim::Transfer Write(std::uint32_t pipe, std::span<const std::uint8_t> data) override {
    const Clock::time_point start = Clock::now();
    sim::Transfer result = device_.Write(pipe, data);
    inside_ += Clock::now() - start;
    return result;
  }
  sim::Transfer Read(std::uint32_t pipe, std::size_t maxLength) override {
    const Clock::time_point start = Clock::now();
    sim::Transfer result = device_.Read(pipe, maxLength);
    inside_ += Clock::now() - start;
    return result;
  }
  void Reset() override { device_.Reset(); }

  Clock::duration Inside() const { return inside_; }

 private:
  sim::UsbDevice& device_;
  Clock::duration inside_{};
};

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

void WholeUpload(benchmark::State& state, std::vector<std::uint8_t> (*make)(),
                 lumetra::LogoAllocator allocate) {
  const sim::ProjectorModel model = LargeModel();
  lumetra::LogoHeaderFields fields = lumetra::test::SampleFields();
  fields.blockStarts = model.layout.blockStarts;
  fields.endAddress = model.layout.end;
  fields.waitCount = 0;
  const std::vector<std::uint8_t> bitmap = make();
  const lumetra::LogoHeader header = lumetra::MakeLogoHeader(fields);

  double best = std::numeric_limits<double>::infinity();
  long faults = 0;
  std::size_t frames = 0, packets = 0;
  for (auto _ : state) {
    sim::VirtualProjector projector(model);
    lumetra::test::RecordingOwner owner(header, bitmap);
    TimedDevice timed(projector);
    lumetra::test::UploadScenario scenario(&timed);
    const long faultsBefore = MinorFaults();
    const Clock::time_point start = Clock::now();
    scenario.Upload(owner, allocate);
    const double host =
        std::chrono::duration<double>(Clock::now() - start - timed.Inside()).count();
    faults = MinorFaults() - faultsBefore;
    state.SetIterationTime(host);
    best = std::min(best, host);
    if (owner.posted.at(0).textId != lumetra::kTextUploadComplete ||
        !projector.Deviations().empty()) {
      state.SkipWithError("the upload did not succeed cleanly");
      return;
    }
    frames = projector.Received().size();
    packets = 0;
    for (const auto& frame : projector.Received()) {
      packets += (frame.size() + kPacketSize - 1) / kPacketSize;
      if (frame[6] != 0x25) ++packets;  // its answer: one short packet
    }
  }
  const double wire = static_cast<double>(packets) / kPacketsPerSecond;
  state.counters["x_usb_hs_wire"] = best / wire;
  state.counters["host_min_ms"] = best * 1e3;
  state.counters["usb_hs_wire_ms"] = wire * 1e3;
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["page_faults"] = static_cast<double>(faults);
}

BENCHMARK_CAPTURE(WholeUpload, worst, &bench::Worst, &lumetra::LogoData::Allocate)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kRuns);
BENCHMARK_CAPTURE(WholeUpload, worst_zero_filled_block, &bench::Worst, &bench::ZeroFilled)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kRuns);
BENCHMARK_CAPTURE(WholeUpload, worst_reused_block, &bench::Worst,
                  &lumetra::test::LogoBlockPool::Lend)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kRuns);
BENCHMARK_CAPTURE(WholeUpload, sample_logo, &bench::SampleLogo, &lumetra::LogoData::Allocate)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kRuns);
BENCHMARK_CAPTURE(WholeUpload, sample_logo_zero_filled_block, &bench::SampleLogo,
                  &bench::ZeroFilled)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kRuns);

}  // namespace

BENCHMARK_MAIN();
