/*
 * Checks how a picture's colours are reduced step by step until its encoded form fits a given
 * room. Small hand-made rows pin down the merging rule of ReduceColours, and a generated noisy
 * picture exercises the last step and FitToRoom's search. That search is compared with a plain one
 * over the sizes of all steps.
 */
#include "cli/convert/fit_to_room.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace lumetra::convert {
namespace {

// A photo-like picture: smooth shading with a little deterministic noise.
Picture Noisy(std::uint32_t width, std::uint32_t height) {
  Picture p{width, height, {}};
  std::uint32_t seed = 12345;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      // Unsigned arithmetic wraps by definition, so the fixed seed gives the same picture on every
      // platform. The noise is 0 to 8, and the sums stay within a byte up to 744 x 496.
      seed = seed * 1103515245 + 12345;
      const auto noise = static_cast<std::uint8_t>((seed >> 16) % 9);
      p.pixels.push_back({static_cast<std::uint8_t>(x / 3 + noise),
                          static_cast<std::uint8_t>(y / 2 + noise),
                          static_cast<std::uint8_t>((x + y) / 5 + noise)});
    }
  }
  return p;
}

std::uint32_t Size(const Picture& p) {
  return EncodedSize(p).value();
}

TEST(FitToRoom, ReducesRowsAlongRunsWithinOneLevel) {
  // Step 6 leaves 8 levels, 36.4 apart: 40 is one level above 0, 80 two.
  const Picture row{4, 1, {{0, 0, 0}, {40, 40, 40}, {80, 80, 80}, {0, 0, 0}}};
  const Picture reduced = ReduceColours(row, 6);
  // Colours are compared with the run's first colour, not with the neighbour: 80 is one level from
  // 40 but two from 0, so it starts a new run at level 2, 2 * 36.4 = 73.
  EXPECT_EQ(reduced.pixels, (std::vector<Bgr>{{0, 0, 0}, {0, 0, 0}, {73, 73, 73}, {0, 0, 0}}));
  EXPECT_EQ(ReduceColours(row, 0), row);
  // At 256 levels only neighbours one apart merge, into the run's first colour.
  const Picture close{3, 1, {{10, 10, 10}, {11, 9, 10}, {12, 12, 12}}};
  EXPECT_EQ(ReduceColours(close, 1).pixels,
            (std::vector<Bgr>{{10, 10, 10}, {10, 10, 10}, {12, 12, 12}}));
}

TEST(FitToRoom, LastStepLeavesEveryRowOneColour) {
  const Picture p = Noisy(640, 480);
  const Picture reduced = ReduceColours(p, kLastReductionStep);
  for (std::uint32_t y = 0; y < p.height; ++y) {
    for (std::uint32_t x = 1; x < p.width; ++x) ASSERT_EQ(reduced.At(x, y), reduced.At(0, y));
  }
  // Three runs and an end-of-row word a row: the fewest a 640-wide picture can have.
  EXPECT_EQ(Size(reduced), 32u + 480u * 16u);
}

TEST(FitToRoom, StopsAtTheFirstStepThatFitsAndNeverExceedsTheRoom) {
  const Picture p = Noisy(160, 120);
  std::vector<std::uint32_t> sizes;
  for (unsigned step = 0; step <= kLastReductionStep; ++step) {
    sizes.push_back(Size(ReduceColours(p, step)));
  }
  // Guards the test itself: if reduction saved nothing, the rooms below would not tell the steps
  // apart.
  ASSERT_GT(sizes.front(), sizes.back());
  std::vector<std::uint32_t> rooms = {UINT32_MAX, sizes.back()};
  // Tries each size at its edge: a room of exactly s must accept that step, while s - 1 must not.
  for (std::uint32_t s : sizes) rooms.insert(rooms.end(), {s, s - 1, s + 1});
  for (std::uint32_t room : rooms) {
    SCOPED_TRACE(room);
    std::optional<FitResult> fit = FitToRoom(p, room);
    ASSERT_TRUE(fit.has_value());
    unsigned first = 0;
    while (first < sizes.size() && sizes[first] > room) ++first;
    // When no step fits, a result still comes back, holding the last step's picture with fits
    // false.
    if (first == sizes.size()) {
      EXPECT_FALSE(fit->fits);
      EXPECT_EQ(fit->step, kLastReductionStep);
    } else {
      EXPECT_TRUE(fit->fits);
      EXPECT_EQ(fit->step, first);
      EXPECT_LE(fit->encodedSize, room);
    }
    EXPECT_EQ(fit->encodedSize, sizes[fit->step]);
    EXPECT_EQ(Size(fit->picture), fit->encodedSize);
    EXPECT_EQ(fit->picture, ReduceColours(p, fit->step));
  }
}

}  // namespace
}  // namespace lumetra::convert
