// Fitting a logo into a small room, against a plain encode of the same picture measured in
// the same run: the "x_encode" counter is the fit's time over the encode's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "picture/fit_to_room.h"
#include "logo/bmp_writer.h"
#include "logo/logo_data.h"
#include "logo/logo_decoder.h"

namespace {

using Clock = std::chrono::steady_clock;

// The worst case: 1280 x 800 of noise, every pixel its own run.
lumetra::Picture Noise() {
  lumetra::Picture picture{1280, 800, {}};
  std::minstd_rand random(11);
  picture.pixels.resize(std::size_t{picture.width} * picture.height);
  for (lumetra::Bgr& p : picture.pixels) {
    const auto v = random();
    p = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
         static_cast<std::uint8_t>(v >> 16)};
  }
  return picture;
}

// The sample logo, read back out of its own logo data.
lumetra::Picture SampleLogo() {
  std::ifstream file(LUMETRA_SAMPLES_DIR "/logo.bmp", std::ios::binary);
  const std::vector<std::uint8_t> bmp{std::istreambuf_iterator<char>(file), {}};
  if (bmp.empty()) return {};
  return lumetra::DecodeLogoData(lumetra::EncodeLogoData(bmp.data()).bytes()).picture;
}

double EncodeSeconds(const std::vector<std::uint8_t>& bmp) {
  constexpr int kRounds = 20;
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < kRounds; ++i) {
    lumetra::LogoData block = lumetra::EncodeLogoData(bmp.data());
    benchmark::DoNotOptimize(block.data());
  }
  return std::chrono::duration<double>(Clock::now() - start).count() / kRounds;
}

void Fit(benchmark::State& state, lumetra::Picture (*make)(), std::uint32_t room) {
  const lumetra::Picture picture = make();
  if (picture.pixels.empty()) {
    state.SkipWithError("no picture");
    return;
  }
  const std::vector<std::uint8_t> bmp = lumetra::WriteBmp24(picture);
  const double encode = EncodeSeconds(bmp);
  std::uint32_t size = 0;
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    auto fit = lumetra::picture::FitToRoom(picture, room);
    benchmark::DoNotOptimize(fit);
    size = fit ? fit->encodedSize : 0;
  }
  const double fit = std::chrono::duration<double>(Clock::now() - start).count() /
                     static_cast<double>(state.iterations());
  state.counters["x_encode"] = fit / encode;
  state.counters["logo_bytes"] = size;
  state.counters["room"] = room;
}

BENCHMARK_CAPTURE(Fit, noise_1280x800_into_64KiB, &Noise, 65536)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Fit, noise_1280x800_into_256KiB, &Noise, 262144)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Fit, sample_logo_into_16KiB, &SampleLogo, 16384)->Unit(benchmark::kMillisecond);
// A roomy room: the logo takes 25344 bytes unreduced, a few merges make it fit.
BENCHMARK_CAPTURE(Fit, sample_logo_into_24KiB, &SampleLogo, 24576)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Fit, sample_logo_into_64KiB, &SampleLogo, 65536)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
