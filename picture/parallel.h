#pragma once
// Independent tasks shared out among a few threads, the calling one among them. Each task
// writes only what is its own, so the result never depends on which thread ran which.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace lumetra::picture {

// Each thread beyond the first adds CPU time of its own (caches filled again, cores clocked
// down); past four they saved little more waiting than they added.
inline constexpr std::uint32_t kMostWorkers = 4;

// Threads for `tasks` tasks: none beyond the machine's cores, kMostWorkers or `most` (0: no
// bound of its own), and none for fewer than `least` tasks each, as starting one costs more.
inline std::uint32_t WorkersFor(std::uint32_t tasks, std::uint32_t least, std::uint32_t most) {
  std::uint32_t bound = std::min(std::max(1u, std::thread::hardware_concurrency()), kMostWorkers);
  if (most != 0) bound = std::min(bound, most);
  return std::clamp(tasks / std::max(1u, least), 1u, bound);
}

// Runs work(worker, task) for every task in [0, tasks) on `workers` threads, `worker` the
// index of the thread, for state of its own. When a thread cannot be started the others do
// its share. The first exception is thrown again once all have stopped.
template <typename Work>
void ForEachTask(std::uint32_t tasks, std::uint32_t workers, const Work& work) {
  std::atomic<std::uint32_t> next{0};
  std::mutex failing;
  std::exception_ptr failure;
  auto run = [&](std::uint32_t worker) {
    try {
      for (std::uint32_t task = next++; task < tasks; task = next++) work(worker, task);
    } catch (...) {
      const std::lock_guard<std::mutex> lock(failing);
      if (!failure) failure = std::current_exception();
      next = tasks;
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(workers > 0 ? workers - 1 : 0);
  for (std::uint32_t w = 1; w < workers; ++w) {
    try {
      threads.emplace_back(run, w);
    } catch (const std::system_error&) {
      break;
    }
  }
  run(0);
  for (std::thread& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace lumetra::picture
