// A photograph as a camera gives it (a 24 MP JPEG, and one of 1 MP for the fixed cost) read,
// scaled and fitted into a 64 KiB logo area as `convert --header` does it, against
// ImageMagick's `convert -resize 1280x800` of the same file, measured in turns in the same
// run: "x_imagemagick" is our CPU time over convert's (all threads of each, reading and
// writing included); "wall_min_ms" is how long ours took on the clock, which is what a user
// of the dialog waits.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/paired_ratio.h"
#include "picture/fit_logo.h"
#include "picture/source_image.h"
#include "tests/picture/picture_files.h"

extern char** environ;

namespace {

// Shading with a little noise, as a photograph gives; quality 90.
lumetra::test::Bytes PhotoJpeg(std::uint32_t width, std::uint32_t height) {
  lumetra::test::Bytes rgb;
  rgb.reserve(std::size_t{width} * height * 3);
  std::uint32_t seed = 1;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      seed = seed * 1103515245 + 12345;
      const auto n = static_cast<std::uint8_t>(seed >> 28);
      rgb.insert(rgb.end(), {static_cast<std::uint8_t>(x * 255 / width + n),
                             static_cast<std::uint8_t>(y * 255 / height + n),
                             static_cast<std::uint8_t>((x + y) % 256)});
    }
  }
  return lumetra::test::WriteJpeg(width, height, rgb);
}

// The CPU time, user and system, of one run of the command; a negative time when it failed.
double ChildCpuSeconds(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return -1;
  }
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Debian's own convert when it is there: a wrapper earlier in PATH would add its own start to
// the baseline.
std::string ImageMagick() {
  const char* debian = "/usr/bin/convert";
  return std::filesystem::exists(debian) ? debian : "convert";
}

void JpegIntoLogoArea(benchmark::State& state, std::uint32_t width, std::uint32_t height) {
  const lumetra::test::Bytes jpeg = PhotoJpeg(width, height);
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  const std::string in = (dir / ("lumetra-bench-" + std::to_string(getpid()) + ".jpg")).string();
  const std::string out = (dir / ("lumetra-bench-" + std::to_string(getpid()) + ".bmp")).string();
  std::ofstream(in, std::ios::binary)
      .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
  std::uint32_t encoded = 0;
  bool failed = false;
  bench::RunPairedTimed(
      state, "x_imagemagick",
      [&] {
        const lumetra::picture::DecodedSource source = lumetra::picture::DecodeSourceImage(jpeg);
        const lumetra::picture::LogoFit logo = lumetra::picture::FitLogo(source.image, {}, 65536);
        encoded = logo.fit.encodedSize;
        benchmark::DoNotOptimize(logo.fit.picture.pixels.data());
      },
      [&] {
        const double seconds = ChildCpuSeconds({ImageMagick(), in, "-resize", "1280x800", out});
        failed = failed || seconds < 0;
        return seconds < 0 ? 1e9 : seconds;
      });
  std::filesystem::remove(in);
  std::filesystem::remove(out);
  if (failed) state.SkipWithError("ImageMagick's convert did not run");
  state.counters["logo_bytes"] = encoded;
  state.counters["jpeg_bytes"] = static_cast<double>(jpeg.size());
}

BENCHMARK_CAPTURE(JpegIntoLogoArea, 24MP, 6000, 4000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(JpegIntoLogoArea, 1MP, 1280, 800)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
