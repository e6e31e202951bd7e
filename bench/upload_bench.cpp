// A whole upload of the worst-case logo (1280 x 800, every pixel its own run: 4,099,232
// bytes of logo data) against a virtual projector that answers at once, with instant waits:
// the host's own cost per frame and in all, beside what the same transfers take on a USB 2.0
// high-speed bulk pipe.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "loader/engine/upload.h"
#include "loader/ui/text_table.h"
#include "sim/projector_rig.h"
#include "sim/virtual_projector.h"
#include "tests/engine/upload_owner.h"
#include "tests/image/bmp_fixture.h"

namespace {

constexpr std::uint32_t kBlockSize = 0x10000;
constexpr std::uint32_t kBlocks = 64;  // 4 MiB: room for the worst case
constexpr std::uint32_t kFirstBlock = 0x100000;

// USB 2.0 high speed: bulk packets of 512 bytes, at most 13 per 125-microsecond microframe.
constexpr double kPacketsPerSecond = 13 * 8000.0;
constexpr double kPracticalBytesPerSecond = 53e6;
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

void WholeUpload(benchmark::State& state) {
  const sim::ProjectorModel model = LargeModel();
  lumetra::LogoHeaderFields fields = lumetra::test::SampleFields();
  fields.blockStarts = model.layout.blockStarts;
  fields.endAddress = model.layout.end;
  fields.waitCount = 0;
  const std::vector<std::uint8_t> bitmap =
      lumetra::fixture::MakeBmp(1280, 800, lumetra::fixture::AllDifferent);
  const lumetra::LogoHeader header = lumetra::test::HeldHeader(fields);

  std::size_t frames = 0, packets = 0, bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    sim::VirtualProjector projector(model);
    lumetra::test::RecordingOwner owner(header, bitmap);
    lumetra::test::InstantClock clock;
    state.ResumeTiming();
    {
      sim::ProjectorRig rig(&projector);
      lumetra::UploadThreadProc(owner, clock);
    }
    state.PauseTiming();
    if (owner.posted.at(0).textId != lumetra::kTextUploadComplete ||
        !projector.Deviations().empty()) {
      state.SkipWithError("the upload did not succeed cleanly");
    }
    frames = projector.Received().size();
    packets = 0;
    bytes = 0;
    for (const auto& frame : projector.Received()) {
      bytes += frame.size();
      packets += (frame.size() + kPacketSize - 1) / kPacketSize;
      if (frame[6] != 0x25) ++packets;  // its answer: one short packet
    }
    state.ResumeTiming();
  }
  state.counters["frames"] = static_cast<double>(frames);
  // Seconds per frame: the time over every frame of every iteration.
  state.counters["host_s_per_frame"] =
      benchmark::Counter(static_cast<double>(frames) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["usb_hs_packets"] = static_cast<double>(packets);
  state.counters["usb_hs_s_at_13_per_microframe"] =
      static_cast<double>(packets) / kPacketsPerSecond;
  state.counters["usb_hs_s_at_53MBps"] = static_cast<double>(bytes) / kPracticalBytesPerSecond;
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(WholeUpload)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
