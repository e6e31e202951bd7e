/*
 * Measures the difference between two pictures as a sum of squared channel differences, which Psnr
 * then turns into decibels.
 */
#include "picture/picture_metrics.h"

#include <cmath>
#include <cstddef>

namespace lumetra::picture {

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

}  // namespace lumetra::picture
