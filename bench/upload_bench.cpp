// A whole upload against a virtual projector that answers at once, with instant waits: the
// host's own time (the upload's CPU time less that of the projector taking the same frames
// again) as a multiple of what the frames take on a USB 2.0 high-speed bulk pipe
// (x_usb_hs_wire), and the page faults of one upload. The worst-case logo (1280 x 800, every
// pixel its own run: 4,099,232 bytes of logo data) and the sample logo, each with the block
// as the encoder allocates it and zero-filled as it first was.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "bench/bench_pictures.h"
#include "loader/engine/projector_commands.h"
#include "loader/engine/upload.h"
#include "loader/ui/text_table.h"
#include "sim/projector_rig.h"
#include "sim/virtual_projector.h"
#include "tests/engine/upload_owner.h"

namespace {

constexpr std::uint32_t kBlockSize = 0x10000;
constexpr std::uint32_t kBlocks = 64;  // 4 MiB: room for the worst case
constexpr std::uint32_t kFirstBlock = 0x100000;

// USB 2.0 high speed: bulk packets of 512 bytes, at most 13 per 125-microsecond microframe.
constexpr double kPacketsPerSecond = 13 * 8000.0;
constexpr std::size_t kPacketSize = 512;

sim::ProjectorModel LargeModel() {
  sim::ProjectorModel model = sim::SampleModel();
  model.layout.blockStarts.clear();
  for (std::uint32_t i = 0; i < kBlocks; ++i) {
    model.layout.blockStarts.push_back(kFirstBlock + i * kBlockSize);
  }
  model.layout.end = kFirstBlock + kBlocks * kBlockSize;
  return model;
}

// The whole process's: the rig may hand work to other threads.
double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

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
  const lumetra::LogoHeader header = lumetra::test::HeldHeader(fields);

  double best = std::numeric_limits<double>::infinity();
  long faults = 0;
  std::size_t frames = 0, packets = 0;
  for (auto _ : state) {
    sim::VirtualProjector projector(model);
    lumetra::test::RecordingOwner owner(header, bitmap);
    lumetra::test::InstantClock clock;
    const long faultsBefore = MinorFaults();
    const double start = ProcessCpuSeconds();
    {
      sim::ProjectorRig rig(&projector);
      lumetra::UploadThreadProc(owner, clock, allocate);
    }
    const double uploaded = ProcessCpuSeconds();
    faults = MinorFaults() - faultsBefore;
    sim::VirtualProjector again(model);
    for (const auto& frame : projector.Received()) again.Write(lumetra::kRequestPipe, frame);
    const double host = (uploaded - start) - (ProcessCpuSeconds() - uploaded);
    state.SetIterationTime(std::max(host, 0.0));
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
    ->UseManualTime();
BENCHMARK_CAPTURE(WholeUpload, worst_zero_filled_block, &bench::Worst, &bench::ZeroFilled)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(WholeUpload, sample_logo, &bench::SampleLogo, &lumetra::LogoData::Allocate)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(WholeUpload, sample_logo_zero_filled_block, &bench::SampleLogo,
                  &bench::ZeroFilled)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
