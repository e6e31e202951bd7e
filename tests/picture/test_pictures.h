#pragma once
// The pictures the fit is judged on, made in code as a user's files would show them, and the
// streak measure: how much a fitted logo changes between rows where the picture does not.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>

#include "logo/picture.h"
#include "picture/source_image.h"

namespace lumetra::test {

enum class TestPicture : std::uint8_t { kSmallLogo, kTextOnFlat, kGradient, kPhoto, kScreenshot };

struct Rgba {
  double r, g, b, a;  // 0..255
};

template <typename Paint>
picture::SourceImage PaintSource(std::uint32_t width, std::uint32_t height, Paint paint) {
  picture::PictureMemory memory = picture::AllocatePicture(std::size_t{width} * height * 4);
  std::uint8_t* out = memory.get();
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const Rgba c = paint(x, y);
      for (double v : {c.r, c.g, c.b, c.a}) {
        *out++ = static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
      }
    }
  }
  return {std::move(memory), width, height};
}

// 0 outside, 1 inside, blended over about a pixel at the edge of a signed distance.
inline double Coverage(double distance) {
  return std::clamp(0.5 - distance, 0.0, 1.0);
}

// Glyph-like strokes: a grid of cells, each with a vertical and a horizontal bar or not.
inline bool Stroke(std::uint32_t x, std::uint32_t y, std::uint32_t cell, std::uint32_t seed) {
  const std::uint32_t cx = x / cell, cy = y / cell, h = (cx * 73856093u) ^ (cy * 19349663u) ^ seed;
  const std::uint32_t u = x % cell, v = y % cell, thick = std::max(1u, cell / 5);
  return (h & 1 && u < thick) || (h & 2 && v < thick) || (h & 4 && u >= cell - thick);
}

inline picture::SourceImage MakeTestPicture(TestPicture which) {
  switch (which) {
    case TestPicture::kSmallLogo:
      // A 300 x 100 company logo: a dark-blue rounded badge with white letters, its corners
      // transparent and its edge soft.
      return PaintSource(300, 100, [](std::uint32_t x, std::uint32_t y) {
        const double px = x + 0.5, py = y + 0.5, r = 24;
        const double qx = std::max(std::abs(px - 150) - (150 - r - 2), 0.0);
        const double qy = std::max(std::abs(py - 50) - (50 - r - 2), 0.0);
        const double a = Coverage(std::hypot(qx, qy) - r);
        const bool letter = x > 40 && x < 260 && y > 30 && y < 70 && Stroke(x - 40, y - 30, 20, 5);
        return letter ? Rgba{250, 250, 250, 255 * a} : Rgba{20, 40, 120, 255 * a};
      });
    case TestPicture::kTextOnFlat:
      return PaintSource(1024, 768, [](std::uint32_t x, std::uint32_t y) {
        const bool line = y % 48 >= 12 && y % 48 < 36 && x > 64 && x < 960;
        return line && Stroke(x, y % 48, 12, y / 48) ? Rgba{30, 30, 30, 255}
                                                     : Rgba{245, 240, 230, 255};
      });
    case TestPicture::kGradient:
      // A smooth glow, as a desktop wallpaper has.
      return PaintSource(1920, 1080, [](std::uint32_t x, std::uint32_t y) {
        const double d = std::hypot(x - 1300.0, y - 400.0) / 1400;
        return Rgba{200 - 170 * d, 40 + 30 * d, 90 + 60 * std::sin(3 * d), 255};
      });
    case TestPicture::kPhoto: {
      // Shading, shapes and grain, as a photograph has.
      std::minstd_rand random(9);
      return PaintSource(1600, 1200, [random](std::uint32_t x, std::uint32_t y) mutable {
        const double n = static_cast<double>(random() % 17) - 8;
        const double hill = 700 + 120 * std::sin(x / 160.0);
        const double sun = Coverage(std::hypot(x - 1200.0, y - 260.0) - 90);
        if (y > hill) return Rgba{40 + n, 110 + y / 20.0 + n, 40 + n, 255};
        return Rgba{90 + 160 * sun + y / 10.0 + n, 140 + 100 * sun + n, 220 - 120 * sun + n, 255};
      });
    }
    case TestPicture::kScreenshot:
      // Windows with title bars and small text.
      return PaintSource(1280, 800, [](std::uint32_t x, std::uint32_t y) {
        if (y < 30) return Rgba{30, 30, 40, 255};
        const bool inWindow = x > 100 && x < 900 && y > 80 && y < 700;
        if (!inWindow) return Rgba{60, 110, 160, 255};
        if (y < 110) return Rgba{220, 220, 225, 255};
        const bool text = y % 16 >= 4 && y % 16 < 12 && x > 120 && x < 860;
        return text && Stroke(x, y % 16 - 4, 6, y / 16) ? Rgba{20, 20, 20, 255}
                                                        : Rgba{255, 255, 255, 255};
      });
  }
  return {};
}

// The mean change, over the channels, between vertically neighbouring pixels of the logo
// where the picture (of the same size) changes by at most a level in each channel.
inline double StreakMeasure(const Picture& picture, const Picture& logo) {
  double change = 0;
  std::uint64_t count = 0;
  auto diff = [](std::uint8_t a, std::uint8_t b) { return std::abs(int{a} - int{b}); };
  for (std::size_t i = picture.width; i < picture.pixels.size(); ++i) {
    const Bgr p = picture.pixels[i], above = picture.pixels[i - picture.width];
    if (diff(p.red, above.red) > 1 || diff(p.green, above.green) > 1 ||
        diff(p.blue, above.blue) > 1) {
      continue;
    }
    const Bgr l = logo.pixels[i], lAbove = logo.pixels[i - picture.width];
    change +=
        (diff(l.red, lAbove.red) + diff(l.green, lAbove.green) + diff(l.blue, lAbove.blue)) / 3.0;
    ++count;
  }
  return count == 0 ? 0 : change / static_cast<double>(count);
}

}  // namespace lumetra::test
