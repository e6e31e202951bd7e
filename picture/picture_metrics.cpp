#include "picture/picture_metrics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "picture/parallel.h"

namespace lumetra::picture {
namespace {

constexpr std::uint32_t kWindow = 8;
// The usual stabilising constants for 8-bit values: (0.01 x 255)^2 and (0.03 x 255)^2.
constexpr double kC1 = 6.5025;
constexpr double kC2 = 58.5225;

// Luma in thousandths, in integers, so that a window's sums are exact and each row's luma is
// worked out once.
std::int64_t Luma(Bgr p) {
  return 299 * p.red + 587 * p.green + 114 * p.blue;
}
constexpr double kLumaScale = 1000;

// The sums over a window's pixels, or a column of it: a, b, a^2, b^2, ab.
using Sums = std::array<std::int64_t, 5>;

// The lumas of a window's rows of both pictures, a row to a slot, to be taken off the column
// sums again when the row leaves the window.
struct RowLumas {
  std::vector<std::int64_t> a, b;
};

// Puts a row into the column sums and takes out the row whose lumas `slot` held, in one pass;
// the slot then holds the new row's. A slot of zeros takes out nothing.
void SlideRow(const Bgr* a, const Bgr* b, RowLumas& slot, std::vector<Sums>& columns) {
  for (std::size_t x = 0; x < columns.size(); ++x) {
    const std::int64_t na = Luma(a[x]), nb = Luma(b[x]);
    const std::int64_t oa = slot.a[x], ob = slot.b[x];
    slot.a[x] = na;
    slot.b[x] = nb;
    Sums& c = columns[x];
    c[0] += na - oa;
    c[1] += nb - ob;
    c[2] += na * na - oa * oa;
    c[3] += nb * nb - ob * ob;
    c[4] += na * nb - oa * ob;
  }
}

// Spelt out rather than looped, so that the window's sums stay in registers.
void Add(Sums& window, const Sums& column) {
  window[0] += column[0];
  window[1] += column[1];
  window[2] += column[2];
  window[3] += column[3];
  window[4] += column[4];
}
void Take(Sums& window, const Sums& column) {
  window[0] -= column[0];
  window[1] -= column[1];
  window[2] -= column[2];
  window[3] -= column[3];
  window[4] -= column[4];
}

// The SSIM of a window of `n` pixels, from its sums; `mean` and `square` are 1 / (n x 1000)
// and 1 / (n x 1000^2), so that a window costs one division.
double WindowSsim(const Sums& s, double mean, double square) {
  const double ma = static_cast<double>(s[0]) * mean, mb = static_cast<double>(s[1]) * mean;
  // Not clamped at 0: for identical windows every term then matches its pair exactly, and
  // the SSIM is exactly 1.
  const double va = static_cast<double>(s[2]) * square - ma * ma;
  const double vb = static_cast<double>(s[3]) * square - mb * mb;
  const double cov = static_cast<double>(s[4]) * square - ma * mb;
  return (2 * ma * mb + kC1) * (2 * cov + kC2) / ((ma * ma + mb * mb + kC1) * (va + vb + kC2));
}

// Windows are summed a stripe of rows at a time, each stripe its own task: the same stripes on
// any machine, so the same sum. A stripe starts its column sums afresh, a window's height of
// rows more than it needs.
constexpr std::uint32_t kStripeTops = 64;
constexpr std::uint32_t kStripesAWorker = 2;

// The SSIM summed over the windows whose top rows are [first, end).
double StripeTotal(const Picture& a, const Picture& b, std::uint32_t first, std::uint32_t end,
                   std::uint32_t wx, std::uint32_t wy) {
  const std::uint32_t width = a.width;
  auto row = [width](const Picture& p, std::uint32_t y) {
    return &p.pixels[std::size_t{y} * width];
  };
  // Column sums over the window's rows, slid down the stripe; the window slides along them.
  // The window's rows' lumas are kept to be taken off again.
  std::vector<Sums> columns(width, Sums{});
  std::vector<RowLumas> lumas(wy,
                              {std::vector<std::int64_t>(width), std::vector<std::int64_t>(width)});
  for (std::uint32_t y = first; y + 1 < first + wy; ++y) {
    SlideRow(row(a, y), row(b, y), lumas[y % wy], columns);
  }
  double total = 0;
  const double n = wx * wy;
  const double mean = 1 / (n * kLumaScale), square = mean / kLumaScale;
  for (std::uint32_t top = first; top < end; ++top) {
    // The bottom row's slot holds the row above the window, or zeros at the stripe's top.
    const std::uint32_t bottom = top + wy - 1;
    SlideRow(row(a, bottom), row(b, bottom), lumas[bottom % wy], columns);
    Sums window{};
    for (std::uint32_t x = 0; x + 1 < wx; ++x) Add(window, columns[x]);
    for (std::uint32_t x = wx - 1; x < width; ++x) {
      Add(window, columns[x]);
      if (x >= wx) Take(window, columns[x - wx]);
      total += WindowSsim(window, mean, square);
    }
  }
  return total;
}

}  // namespace

std::uint64_t SquaredError(const Picture& a, const Picture& b) {
  std::uint64_t error = 0;
  auto add = [&error](std::uint8_t x, std::uint8_t y) {
    // Widened to a signed type, since the difference may be negative.
    const std::int64_t d = std::int64_t{x} - y;
    error += static_cast<std::uint64_t>(d * d);
  };
  for (std::size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) {
    add(a.pixels[i].blue, b.pixels[i].blue);
    add(a.pixels[i].green, b.pixels[i].green);
    add(a.pixels[i].red, b.pixels[i].red);
  }
  return error;
}

std::optional<double> Psnr(std::uint64_t squaredError, std::uint64_t pixels) {
  if (squaredError == 0 || pixels == 0) return std::nullopt;
  // Three samples a pixel: an error of 300 over 100 pixels gives a mean of 1, about 48.13 dB.
  const double mse = static_cast<double>(squaredError) / (static_cast<double>(pixels) * 3);
  return 10 * std::log10(255.0 * 255.0 / mse);
}

double Ssim(const Picture& a, const Picture& b) {
  const std::uint32_t width = a.width, height = a.height;
  const std::uint32_t wx = std::min(kWindow, width), wy = std::min(kWindow, height);
  if (wx == 0 || wy == 0) return 1;
  const std::uint32_t tops = height - wy + 1;  // the rows a window can start at
  const std::uint32_t stripes = (tops + kStripeTops - 1) / kStripeTops;
  std::vector<double> totals(stripes);
  ForEachTask(
      stripes, WorkersFor(stripes, kStripesAWorker, 0), [&](std::uint32_t, std::uint32_t stripe) {
        const std::uint32_t first = stripe * kStripeTops;
        totals[stripe] = StripeTotal(a, b, first, std::min(tops, first + kStripeTops), wx, wy);
      });
  double total = 0;
  for (const double stripe : totals) total += stripe;
  return total / (static_cast<double>(width - wx + 1) * tops);
}

}  // namespace lumetra::picture
