#include "picture/run_level.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace lumetra::picture {
namespace {

// Every length a row can have, at every level's halfway point and a unit either side, where
// a product off by the least would round the other way.
TEST(RunLevel, ByInverseIsTheDivisionsLevelAtEveryHalfway) {
  for (std::uint32_t length = 1; length <= 65535; ++length) {
    const double inverse = 1.0 / length;
    for (std::uint32_t level = 0; level <= 255; ++level) {
      // The least sum whose mean reaches level + 1/2.
      const std::uint64_t halfway = (std::uint64_t{2 * level + 1} * length + 1) / 2;
      for (std::uint64_t sum = halfway == 0 ? 0 : halfway - 1; sum <= halfway + 1; ++sum) {
        if (sum > std::uint64_t{255} * length) break;
        const auto s = static_cast<std::uint32_t>(sum);
        ASSERT_EQ(LevelBy(s, inverse), Level(s, length)) << s << " / " << length;
      }
    }
    ASSERT_EQ(LevelBy(255 * length, inverse), 255u) << length;
  }
}

}  // namespace
}  // namespace lumetra::picture
