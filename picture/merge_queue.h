#pragma once
// The cheapest merge first, each run's merge with its right neighbour held once: a binary
// heap indexed by run, so a merge whose cost changes moves in place and no stale entry is
// ever popped. Ties go to the run further left, so the order never depends on the heap.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace lumetra::picture {

class MergeQueue {
 public:
  // Empty, for runs 0 .. runs - 1.
  void Reset(std::size_t runs) {
    heap_.clear();
    keys_.assign(runs, 0);
    at_.assign(runs, kAbsent);
  }
  // Adds in any order; Heapify before anything else.
  void Add(std::uint32_t run, std::uint64_t key) {
    keys_[run] = key;
    at_[run] = static_cast<std::uint32_t>(heap_.size());
    heap_.push_back(run);
  }
  void Heapify() {
    for (std::size_t i = heap_.size() / 2; i-- > 0;) Down(i);
  }
  bool Empty() const { return heap_.empty(); }
  std::uint32_t Top() const { return heap_.front(); }
  std::uint64_t TopKey() const { return keys_[heap_.front()]; }

  // Adds the run or moves it to its new key.
  void Set(std::uint32_t run, std::uint64_t key) {
    if (at_[run] == kAbsent) {
      Add(run, key);
      Up(heap_.size() - 1);
      return;
    }
    const bool earlier = key < keys_[run];
    keys_[run] = key;
    if (earlier) {
      Up(at_[run]);
    } else {
      Down(at_[run]);
    }
  }
  void Remove(std::uint32_t run) {
    const std::uint32_t at = at_[run];
    if (at == kAbsent) return;
    at_[run] = kAbsent;
    const std::uint32_t last = heap_.back();
    heap_.pop_back();
    if (at == heap_.size()) return;
    heap_[at] = last;
    at_[last] = at;
    Up(at);
    Down(at_[last]);
  }

 private:
  static constexpr std::uint32_t kAbsent = UINT32_MAX;

  bool Before(std::uint32_t a, std::uint32_t b) const {
    return keys_[a] != keys_[b] ? keys_[a] < keys_[b] : a < b;
  }
  void Place(std::size_t i, std::uint32_t run) {
    heap_[i] = run;
    at_[run] = static_cast<std::uint32_t>(i);
  }
  void Up(std::size_t i) {
    const std::uint32_t run = heap_[i];
    while (i > 0 && Before(run, heap_[(i - 1) / 2])) {
      Place(i, heap_[(i - 1) / 2]);
      i = (i - 1) / 2;
    }
    Place(i, run);
  }
  void Down(std::size_t i) {
    const std::uint32_t run = heap_[i];
    for (;;) {
      std::size_t child = 2 * i + 1;
      if (child >= heap_.size()) break;
      if (child + 1 < heap_.size() && Before(heap_[child + 1], heap_[child])) ++child;
      if (!Before(heap_[child], run)) break;
      Place(i, heap_[child]);
      i = child;
    }
    Place(i, run);
  }

  std::vector<std::uint32_t> heap_;  // runs, the cheapest first
  std::vector<std::uint64_t> keys_;  // by run
  std::vector<std::uint32_t> at_;    // each run's place in heap_, or kAbsent
};

}  // namespace lumetra::picture
