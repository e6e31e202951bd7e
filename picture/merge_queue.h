#pragma once
// The cheapest merge first, each run's merge with its right neighbour held once: a binary
// heap indexed by run, so a merge whose cost changes moves in place and no stale entry is
// ever popped. Ties go to the run further left, so the order never depends on the heap. Each
// entry holds its key, so a step down the heap compares without a look-up elsewhere.
#include <algorithm>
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
    at_.assign(runs, kAbsent);
  }
  // Adds in any order; Heapify before anything else.
  void Add(std::uint32_t run, std::uint64_t key) {
    at_[run] = static_cast<std::uint32_t>(heap_.size());
    heap_.push_back({key, run});
  }
  void Heapify() {
    // From the last run with a child up.
    for (std::size_t i = (heap_.size() + kArity - 2) / kArity; i-- > 0;) Down(i);
  }
  bool Empty() const { return heap_.empty(); }
  std::uint32_t Top() const { return heap_.front().run; }
  std::uint64_t TopKey() const { return heap_.front().key; }

  // Adds the run or moves it to its new key.
  void Set(std::uint32_t run, std::uint64_t key) {
    if (at_[run] == kAbsent) {
      Add(run, key);
      Up(heap_.size() - 1);
      return;
    }
    Entry& entry = heap_[at_[run]];
    const bool earlier = key < entry.key;
    entry.key = key;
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
    const Entry last = heap_.back();
    heap_.pop_back();
    if (at == heap_.size()) return;
    heap_[at] = last;
    at_[last.run] = at;
    Up(at);
    Down(at_[last.run]);
  }

 private:
  static constexpr std::uint32_t kAbsent = UINT32_MAX;
  // Four children a node: half the levels of a binary heap, and a node's children share a
  // cache line or two.
  static constexpr std::size_t kArity = 4;

  struct Entry {
    std::uint64_t key;
    std::uint32_t run;
  };

  static bool Before(const Entry& a, const Entry& b) {
    return a.key != b.key ? a.key < b.key : a.run < b.run;
  }
  void Place(std::size_t i, const Entry& entry) {
    heap_[i] = entry;
    at_[entry.run] = static_cast<std::uint32_t>(i);
  }
  void Up(std::size_t i) {
    const Entry run = heap_[i];
    while (i > 0 && Before(run, heap_[(i - 1) / kArity])) {
      Place(i, heap_[(i - 1) / kArity]);
      i = (i - 1) / kArity;
    }
    Place(i, run);
  }
  void Down(std::size_t i) {
    const Entry run = heap_[i];
    for (;;) {
      const std::size_t first = kArity * i + 1;
      if (first >= heap_.size()) break;
      std::size_t child = first;
      const std::size_t end = std::min(first + kArity, heap_.size());
      for (std::size_t c = first + 1; c < end; ++c) {
        if (Before(heap_[c], heap_[child])) child = c;
      }
      if (!Before(heap_[child], run)) break;
      Place(i, heap_[child]);
      i = child;
    }
    Place(i, run);
  }

  std::vector<Entry> heap_;        // the cheapest first
  std::vector<std::uint32_t> at_;  // each run's place in heap_, or kAbsent
};

}  // namespace lumetra::picture
