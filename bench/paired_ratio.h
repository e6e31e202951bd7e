#pragma once
// Figures as multiples of a baseline measured in the same run, in turns with the work, so
// that the load of a shared machine weighs on both alike. Times are this process's CPU time,
// all its threads together (Linux), and the figure is the ratio of the two minima; the work's
// least wall time is reported beside it.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace bench {

inline double Seconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
// Work that shares itself out among threads is counted whole.
inline double CpuSeconds() {
  return Seconds(CLOCK_PROCESS_CPUTIME_ID);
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
  double bestBaseline = best, bestWall = best;
  for (auto _ : state) {
    const double start = CpuSeconds(), wallStart = Seconds(CLOCK_MONOTONIC);
    work();
    const double middle = CpuSeconds();
    bestWall = std::min(bestWall, Seconds(CLOCK_MONOTONIC) - wallStart);
    state.SetIterationTime(middle - start);
    best = std::min(best, middle - start);
    bestBaseline = std::min(bestBaseline, baseline());
  }
  state.counters[name] = best / bestBaseline;
  state.counters["min_ms"] = best * 1e3;
  state.counters["wall_min_ms"] = bestWall * 1e3;
  state.counters["baseline_min_ms"] = bestBaseline * 1e3;
}

// Runs work and baseline in turns every iteration; the benchmark's time is the work's (set
// the benchmark to UseManualTime), and the counter `name` the ratio of the minima.
template <typename Work, typename Baseline>
void RunPaired(benchmark::State& state, const char* name, Work&& work, Baseline&& baseline) {
  RunPairedTimed(state, name, work, [&] {
    const double start = CpuSeconds();
    baseline();
    return CpuSeconds() - start;
  });
}

}  // namespace bench
