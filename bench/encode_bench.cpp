// Encoding the largest logo, 1280 x 800, beside a plain copy of the same bitmap bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "loader/image/bmp_writer.h"
#include "loader/image/logo_data.h"

namespace {

constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 800;

// Calls pixel row by row from the top left, so a callable that keeps state, such as PhotoLike's
// noise, is drawn on in a fixed order.
template <typename PixelFn>
std::vector<std::uint8_t> Bitmap(PixelFn pixel) {
  lumetra::Picture picture{kWidth, kHeight, {}};
  picture.pixels.reserve(std::size_t{kWidth} * kHeight);
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) picture.pixels.push_back(pixel(x, y));
  }
  return lumetra::WriteBmp24(picture);
}

// The worst case: every pixel its own run.
std::vector<std::uint8_t> AllDifferent() {
  return Bitmap([](std::uint32_t x, std::uint32_t y) {
    // x needs two bytes, as one would repeat every 256 columns: 255 gives (255, 0) and 256 gives
    // (0, 1).
    return lumetra::Bgr{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(x >> 8),
                        static_cast<std::uint8_t>(y)};
  });
}

std::vector<std::uint8_t> OneColour() {
  return Bitmap([](std::uint32_t, std::uint32_t) { return lumetra::Bgr{0x10, 0x20, 0x30}; });
}

// Smooth gradients with a little noise, as a photograph gives: mostly short runs.
std::vector<std::uint8_t> PhotoLike() {
  // The fixed seed gives the same picture on each run, so timings can be compared.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> noise(-2, 2);
  const auto channel = [&](std::uint32_t value) {
    // Clamped before the cast, or noise of -2 on a value of 0 would wrap to 254.
    return static_cast<std::uint8_t>(
        std::clamp(static_cast<int>(value % 256) + noise(random), 0, 255));
  };
  return Bitmap([&](std::uint32_t x, std::uint32_t y) {
    // The divisors keep the gradients below 256 without wrapping: 1279 / 5 is 255, 799 / 4 is 199
    // and 2078 / 9 is 230. Braces fix the order in which the three channels draw their noise.
    return lumetra::Bgr{channel(x / 5), channel(y / 4), channel((x + y) / 9)};
  });
}

void Report(benchmark::State& state, std::size_t bytes) {
  // An item is one pixel, so the item rate reads as pixels per second.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

// The bitmap is made before the timed loop. The block lives for one iteration, so its allocation
// and release are timed with the encoding.
void Encode(benchmark::State& state, std::vector<std::uint8_t> (*make)()) {
  const std::vector<std::uint8_t> file = make();
  std::uint32_t length = 0;
  for (auto _ : state) {
    lumetra::LogoData block = lumetra::EncodeLogoData(file.data());
    benchmark::DoNotOptimize(block.data());
    length = block.TotalLength();
  }
  state.counters["logo_bytes"] = length;
  Report(state, file.size());
}

// The floor: touching every input byte once without looking at it.
void Memcpy(benchmark::State& state) {
  const std::vector<std::uint8_t> file = AllDifferent();
  // Zero-filled ahead of the loop, so the first touch of its pages is not timed.
  std::vector<std::uint8_t> copy(file.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), file.data(), file.size());
    benchmark::DoNotOptimize(copy.data());
    // Makes the compiler assume the copied bytes are read, so it cannot drop the memcpy.
    benchmark::ClobberMemory();
  }
  Report(state, file.size());
}

BENCHMARK_CAPTURE(Encode, all_different, &AllDifferent)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encode, one_colour, &OneColour)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encode, photo_like, &PhotoLike)->Unit(benchmark::kMillisecond);
BENCHMARK(Memcpy)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
