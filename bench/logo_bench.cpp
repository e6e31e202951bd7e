// The logo encoder and decoder on the largest pictures and the sample logo, each as a
// multiple of one warm memcpy of its input and output bytes together (x_memcpy): the
// fastest loops, the portable ones, and for the encoder the portable loops into a
// zero-filled block, as the encoder first was; and decoding as lumetra-cli does, into a
// bitmap file row by row, against a memcpy of the block and the file.
#include <benchmark/benchmark.h>

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_pictures.h"
#include "bench/paired_ratio.h"
#include "logo/byte_sink.h"
#include "logo/logo_data.h"
#include "logo/logo_decoder.h"

namespace {

using lumetra::LogoLoops;

enum class Variant { kFastest, kPortable, kZeroFilledPortable };

void Encode(benchmark::State& state, std::vector<std::uint8_t> (*make)(), Variant variant) {
  const std::vector<std::uint8_t> file = make();
  if (file.size() < 54) return state.SkipWithError("no picture");
  const lumetra::LogoAllocator allocate =
      variant == Variant::kZeroFilledPortable ? &bench::ZeroFilled : &lumetra::LogoData::Allocate;
  const LogoLoops loops = variant == Variant::kFastest ? LogoLoops::kFastest : LogoLoops::kPortable;
  const std::size_t out = lumetra::EncodeLogoData(file.data()).TotalLength();
  bench::WarmCopy copy(file.size() + out);
  bench::RunPaired(
      state, "x_memcpy",
      [&] {
        lumetra::LogoData block = lumetra::EncodeLogoData(file.data(), allocate, loops);
        benchmark::DoNotOptimize(block.data());
      },
      copy);
  state.counters["logo_bytes"] = static_cast<double>(out);
}

void Decode(benchmark::State& state, std::vector<std::uint8_t> (*make)(), LogoLoops loops) {
  const std::vector<std::uint8_t> file = make();
  if (file.size() < 54) return state.SkipWithError("no picture");
  const lumetra::LogoData block = lumetra::EncodeLogoData(file.data());
  const lumetra::DecodedLogo first = lumetra::DecodeLogoData(block.bytes(), loops);
  if (first.defect != lumetra::LogoDefect::kNone) return state.SkipWithError("not decoded");
  bench::WarmCopy copy(block.bytes().size() + 3 * first.picture.pixels.size());
  bench::RunPaired(
      state, "x_memcpy",
      [&] {
        lumetra::DecodedLogo decoded = lumetra::DecodeLogoData(block.bytes(), loops);
        benchmark::DoNotOptimize(decoded.picture.pixels.data());
      },
      copy);
}

// Drops what it is given: the bitmap writer's own cost, without a file's.
class DroppingSink final : public lumetra::ByteSink {
 public:
  bool Write(std::span<const std::uint8_t> bytes) override {
    benchmark::DoNotOptimize(bytes.data());
    return true;
  }
};

// As lumetra-cli decodes: the whole block checked through one reused row, then each row
// decoded again straight into the bitmap writer's buffer.
void DecodeToBitmap(benchmark::State& state, std::vector<std::uint8_t> (*make)(), LogoLoops loops) {
  const std::vector<std::uint8_t> file = make();
  if (file.size() < 54) return state.SkipWithError("no picture");
  const lumetra::LogoData block = lumetra::EncodeLogoData(file.data());
  const auto write = [&] {
    const lumetra::LogoCheck check = lumetra::CheckLogoData(block.bytes(), loops);
    DroppingSink sink;
    return lumetra::WriteLogoAsBmp24(block.bytes(), check, sink, loops);
  };
  const std::int64_t out = write();
  if (out < 0) return state.SkipWithError("not decoded");
  bench::WarmCopy copy(block.bytes().size() + static_cast<std::size_t>(out));
  bench::RunPaired(
      state, "x_memcpy", [&] { benchmark::DoNotOptimize(write()); }, copy);
}

}  // namespace

int main(int argc, char** argv) {
  using Make = std::vector<std::uint8_t> (*)();
  const std::pair<const char*, Make> pictures[] = {{"worst", &bench::Worst},
                                                   {"one_colour", &bench::OneColour},
                                                   {"sample_logo", &bench::SampleLogo}};
  const std::pair<const char*, Variant> variants[] = {
      {"fastest", Variant::kFastest},
      {"portable", Variant::kPortable},
      {"zero_filled_portable", Variant::kZeroFilledPortable}};
  for (const auto& [picture, make] : pictures) {
    for (const auto& [name, variant] : variants) {
      benchmark::RegisterBenchmark((std::string("Encode/") + picture + "/" + name).c_str(), Encode,
                                   make, variant)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
    for (const auto& [name, loops] :
         {std::pair{"fastest", LogoLoops::kFastest}, std::pair{"portable", LogoLoops::kPortable}}) {
      benchmark::RegisterBenchmark((std::string("Decode/") + picture + "/" + name).c_str(), Decode,
                                   make, loops)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark((std::string("DecodeToBitmap/") + picture + "/" + name).c_str(),
                                   DecodeToBitmap, make, loops)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
