// The pictures that cost most for their size, read by DecodeSourceImage as the dialog and
// `convert` read them, and (Convert*) also made into the logo that fits a 64 KiB room as
// `convert --header` makes it: "x_memcpy" is the CPU time over one warm memcpy of the
// picture's 8-bit RGBA bytes, "x_picture" the most heap held meanwhile (the decoders' own
// included) over those bytes. The memory model is 3 x the picture + 64 MiB at most.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench/heap_peak.h"
#include "bench/paired_ratio.h"
#include "picture/logo_bitmap.h"
#include "picture/source_image.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void PutBe32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void PutChunk(Bytes& png, const char* type, const Bytes& data) {
  PutBe32(png, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  PutBe32(png, static_cast<std::uint32_t>(
                   crc32(0, png.data() + start, static_cast<uInt>(png.size() - start))));
}

// A PNG whose every row of every pass holds one byte value, its row's number; compressed a
// row at a time, so that even a picture of 512 MiB of samples is never held whole.
Bytes StreamedPng(std::uint32_t width, std::uint32_t height, std::uint8_t colour,
                  std::uint8_t depth, bool interlaced) {
  const std::uint32_t samples = colour == 6 ? 4 : colour == 2 ? 3 : 1;
  z_stream z{};
  deflateInit(&z, 6);
  Bytes idat, out(1 << 20);
  auto put = [&](const Bytes& row, int flush) {
    z.next_in = const_cast<Bytef*>(row.data());
    z.avail_in = static_cast<uInt>(row.size());
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, flush);
      idat.insert(idat.end(), out.data(), out.data() + (out.size() - z.avail_out));
    } while (z.avail_out == 0);
  };
  struct Pass {
    std::uint32_t x, y, dx, dy;
  };
  const std::vector<Pass> passes =
      interlaced ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                     {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                 : std::vector<Pass>{{0, 0, 1, 1}};
  for (const Pass& p : passes) {
    if (p.x >= width || p.y >= height) continue;
    const std::uint64_t columns = (width - p.x + p.dx - 1) / p.dx;
    Bytes row(1 + (columns * samples * depth + 7) / 8);
    for (std::uint32_t y = p.y; y < height; y += p.dy) {
      std::fill(row.begin() + 1, row.end(), static_cast<std::uint8_t>(y));
      put(row, Z_NO_FLUSH);
    }
  }
  put({}, Z_FINISH);
  deflateEnd(&z);
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr;
  PutBe32(ihdr, width);
  PutBe32(ihdr, height);
  ihdr.insert(ihdr.end(), {depth, colour, 0, 0, static_cast<std::uint8_t>(interlaced ? 1 : 0)});
  PutChunk(png, "IHDR", ihdr);
  PutChunk(png, "IDAT", idat);
  PutChunk(png, "IEND", {});
  return png;
}

// A progressive JPEG of `scans` scans (4:4:4, quality 90) of shading and a little noise: the
// DC of all three components, each chroma's AC in one scan, the luma's AC in the rest.
Bytes ProgressiveJpeg(std::uint32_t width, std::uint32_t height, int scans) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  for (int c = 0; c < 3; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
  std::vector<jpeg_scan_info> script;
  script.push_back({3, {0, 1, 2, 0}, 0, 0, 0, 0});
  script.push_back({1, {1, 0, 0, 0}, 1, 63, 0, 0});
  script.push_back({1, {2, 0, 0, 0}, 1, 63, 0, 0});
  const int lumaScans = scans - 3;
  for (int i = 0; i < lumaScans; ++i) {
    const int from = 1 + i, to = i == lumaScans - 1 ? 63 : 1 + i;
    script.push_back({1, {0, 0, 0, 0}, from, to, 0, 0});
  }
  info.scan_info = script.data();
  info.num_scans = static_cast<int>(script.size());
  jpeg_start_compress(&info, TRUE);
  std::vector<std::uint8_t> row(std::size_t{width} * 3);
  std::uint32_t seed = 1;
  while (info.next_scanline < height) {
    const std::uint32_t y = info.next_scanline;
    for (std::uint32_t x = 0; x < width; ++x) {
      seed = seed * 1103515245 + 12345;
      const auto n = static_cast<std::uint8_t>(seed >> 28);
      row[3 * x] = static_cast<std::uint8_t>(x * 255 / width + n);
      row[3 * x + 1] = static_cast<std::uint8_t>(y * 255 / height + n);
      row[3 * x + 2] = static_cast<std::uint8_t>((x + y) % 256);
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Bytes jpeg(buffer, buffer + size);
  std::free(buffer);
  return jpeg;
}

constexpr std::uint32_t kRoom = 65536;

// How far the picture is taken.
enum class Step : std::uint8_t { kRead, kLogo };

void Measure(benchmark::State& state, const Bytes& file, std::uint32_t width, std::uint32_t height,
             Step step) {
  const std::size_t pictureBytes = std::size_t{width} * height * 4;
  bench::WarmCopy copy(pictureBytes);
  std::size_t peak = 0;
  bool read = true;
  bench::RunPaired(
      state, "x_memcpy",
      [&] {
        bench::ResetHeapPeak();
        const std::size_t before = bench::HeapNow();
        const lumetra::picture::DecodedSource decoded = lumetra::picture::DecodeSourceImage(file);
        read = read && decoded.image && decoded.image.width() == width;
        benchmark::DoNotOptimize(decoded.image.rgba());
        if (step == Step::kLogo && read) {
          const lumetra::picture::LogoBitmap logo =
              lumetra::picture::MakeLogoBitmap(decoded.image, kRoom);
          read = !logo.outOfMemory && !logo.bmp.empty();
          benchmark::DoNotOptimize(logo.bmp.data());
        }
        peak = std::max(peak, bench::HeapPeak() - before);
      },
      copy);
  if (!read) state.SkipWithError("the picture was not read or made into a logo");
  state.counters["x_picture"] = static_cast<double>(peak) / static_cast<double>(pictureBytes);
  state.counters["peak_MiB"] = static_cast<double>(peak) / (1 << 20);
  state.counters["file_KiB"] = static_cast<double>(file.size()) / 1024;
}

// 64 Mi pixels in 8 KB: the longest sides there are, across and down.
void OneBitPng16777216x4(benchmark::State& state, Step step) {
  Measure(state, StreamedPng(16777216, 4, 0, 1, false), 16777216, 4, step);
}
void OneBitPng4x16777216(benchmark::State& state, Step step) {
  Measure(state, StreamedPng(4, 16777216, 0, 1, false), 4, 16777216, step);
}

// Square pictures of a side given: at every size the same multiple of the memcpy, as the
// time grows with the pixels.
void InterlacedRgba16Png(benchmark::State& state, Step step) {
  const auto side = static_cast<std::uint32_t>(state.range(0));
  Measure(state, StreamedPng(side, side, 6, 16, true), side, side, step);
}

// As many scans as are read, each over the whole picture.
void ProgressiveJpegOf32Scans(benchmark::State& state, Step step) {
  const auto side = static_cast<std::uint32_t>(state.range(0));
  Measure(state, ProgressiveJpeg(side, side, 32), side, side, step);
}

// The longest side a JPEG is read with: 65500 x 1024, 10 scans.
void ProgressiveJpeg65500x1024(benchmark::State& state, Step step) {
  Measure(state, ProgressiveJpeg(65500, 1024, 10), 65500, 1024, step);
}

void Timed(benchmark::internal::Benchmark* b) {
  b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
}
void TimedSides(benchmark::internal::Benchmark* b) {
  Timed(b->Arg(2048)->Arg(8192));
}

// Each read alone, then made into a logo.
BENCHMARK_CAPTURE(OneBitPng16777216x4, read, Step::kRead)->Apply(Timed);
BENCHMARK_CAPTURE(OneBitPng16777216x4, logo, Step::kLogo)->Apply(Timed);
BENCHMARK_CAPTURE(OneBitPng4x16777216, read, Step::kRead)->Apply(Timed);
BENCHMARK_CAPTURE(OneBitPng4x16777216, logo, Step::kLogo)->Apply(Timed);
BENCHMARK_CAPTURE(InterlacedRgba16Png, read, Step::kRead)->Apply(TimedSides);
BENCHMARK_CAPTURE(InterlacedRgba16Png, logo, Step::kLogo)->Apply(TimedSides);
BENCHMARK_CAPTURE(ProgressiveJpegOf32Scans, read, Step::kRead)->Apply(TimedSides);
BENCHMARK_CAPTURE(ProgressiveJpegOf32Scans, logo, Step::kLogo)->Apply(TimedSides);
BENCHMARK_CAPTURE(ProgressiveJpeg65500x1024, read, Step::kRead)->Apply(Timed);
BENCHMARK_CAPTURE(ProgressiveJpeg65500x1024, logo, Step::kLogo)->Apply(Timed);

}  // namespace

BENCHMARK_MAIN();
