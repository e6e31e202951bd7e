#include "picture/merge_queue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <utility>

namespace lumetra::picture {
namespace {

// The queue against an ordered set of (key, run) under random adds, moves both ways and
// removals, with keys drawn from a few values so that ties are common: every pop must be the
// set's first, whatever the heap's shape.
void PopsAsAnOrderedSet(MergeQueue& queue, std::uint32_t held) {
  constexpr std::uint32_t kRuns = 300;
  std::minstd_rand random(5);
  auto key = [&] { return std::uint64_t{random() % 8}; };
  queue.Reset(kRuns);
  std::set<std::pair<std::uint64_t, std::uint32_t>> reference;
  std::uint64_t keys[kRuns] = {};
  for (std::uint32_t run = 0; run < kRuns; run += kRuns / held) {
    keys[run] = key();
    queue.Add(run, keys[run]);
    reference.insert({keys[run], run});
  }
  queue.Heapify();
  auto popsAsTheReference = [&] {
    ASSERT_FALSE(queue.Empty());
    ASSERT_EQ(queue.Top(), reference.begin()->second);
    ASSERT_EQ(queue.TopKey(), reference.begin()->first);
    queue.Remove(reference.begin()->second);  // the top taken away as the greedy takes it
    reference.erase(reference.begin());
  };
  for (int step = 0; step < 5000; ++step) {
    const std::uint32_t run = static_cast<std::uint32_t>(random() % kRuns);
    reference.erase({keys[run], run});
    if (random() % 3 == 0) {
      queue.Remove(run);  // nothing when it is not held
    } else {
      keys[run] = key();  // added, or moved up or down
      queue.Set(run, keys[run]);
      reference.insert({keys[run], run});
    }
    if (random() % 4 == 0 && !reference.empty()) popsAsTheReference();
    if (::testing::Test::HasFatalFailure()) return;
  }
  while (!reference.empty() && !::testing::Test::HasFatalFailure()) popsAsTheReference();
  EXPECT_TRUE(queue.Empty());
}

TEST(MergeQueue, PopsTheCheapestAndOnTiesTheRunFurtherLeft) {
  // One queue for all, as the fit reuses it band after band: what a larger heap left behind
  // must not show.
  MergeQueue queue;
  for (const std::uint32_t held : {150u, 5u, 3u, 2u, 1u}) {
    SCOPED_TRACE(held);
    PopsAsAnOrderedSet(queue, held);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace lumetra::picture
