#pragma once
// Figures as multiples of a baseline measured in the same run, in turns with the work, so
// that the load of a shared machine weighs on both alike. Times are this thread's CPU time
// (Linux), and the figure is the ratio of the two minima.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace bench {

inline double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// One warm memcpy of a given number of bytes: the floor for work that reads its input once
// and writes its output once.
class WarmCopy {
 public:
  explicit WarmCopy(std::size_t bytes) : from_(bytes, 1), to_(bytes, 2) {}
  void operator()() {
    std::memcpy(to_.data(), from_.data(), from_.size());
    benchmark::DoNotOptimize(to_.data());
    benchmark::ClobberMemory();
  }

 private:
  std::vector<std::uint8_t> from_;
  std::vector<std::uint8_t> to_;
};

// As RunPaired below, with a baseline that measures its own time and returns it in seconds,
// such as the CPU time of another process.
template <typename Work, typename TimedBaseline>
void RunPairedTimed(benchmark::State& state, const char* name, Work&& work,
                    TimedBaseline&& baseline) {
  double best = std::numeric_limits<double>::infinity();
  double bestBaseline = best;
  for (auto _ : state) {
    const double start = ThreadCpuSeconds();
    work();
    const double middle = ThreadCpuSeconds();
    state.SetIterationTime(middle - start);
    best = std::min(best, middle - start);
    bestBaseline = std::min(bestBaseline, baseline());
  }
  state.counters[name] = best / bestBaseline;
  state.counters["min_ms"] = best * 1e3;
  state.counters["baseline_min_ms"] = bestBaseline * 1e3;
}

// Runs work and baseline in turns every iteration; the benchmark's time is the work's (set
// the benchmark to UseManualTime), and the counter `name` the ratio of the minima.
template <typename Work, typename Baseline>
void RunPaired(benchmark::State& state, const char* name, Work&& work, Baseline&& baseline) {
  RunPairedTimed(state, name, work, [&] {
    const double start = ThreadCpuSeconds();
    baseline();
    return ThreadCpuSeconds() - start;
  });
}

}  // namespace bench
