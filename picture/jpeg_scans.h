#pragma once
// A JPEG scan's Huffman-coded data followed through, code by code, without making a pixel:
// what tells a file whose data ends before its picture does (a decoder would make up the
// rest, each its own way) from a whole one.
#include <array>
#include <cstdint>
#include <span>

namespace lumetra::picture {

inline std::uint64_t CeilDiv(std::uint64_t a, std::uint64_t b) {
  return (a + b - 1) / b;
}

// One Huffman table as its segment defines it.
class HuffmanTable {
 public:
  // From the 16 counts and the symbols after them; false when the codes do not fit their
  // lengths.
  bool Define(const std::uint8_t* counts, const std::uint8_t* symbols);
  bool defined() const { return defined_; }

  friend class ScanWalk;

 private:
  // The bits the walk holds before it looks a code up; the window it looks codes up in.
  static constexpr std::uint32_t kPeekBits = 9, kWindowBits = 11;
  std::array<std::int32_t, 17> first_{}, count_{}, offset_{};
  std::array<std::uint8_t, 256> symbols_{};
  // For each value of the next kWindowBits bits, packed in one word so that a code costs one
  // load: the code they begin with (its length 0 when it is longer), its symbol, the length of
  // the code and the value bits after it, and the bits that must be held to take both at once.
  std::array<std::uint32_t, 1u << kWindowBits> window_{};
  bool defined_ = false;
};

struct ScanComponent {
  std::uint8_t h = 1, v = 1;  // the component's sampling factors
  const HuffmanTable* dc = nullptr;
  const HuffmanTable* ac = nullptr;
};

struct ScanShape {
  std::uint32_t width = 0, height = 0;
  std::uint8_t hMax = 1, vMax = 1;
  std::array<ScanComponent, 4> components{};
  std::uint8_t count = 0;
  std::uint8_t ss = 0, se = 63, ah = 0;  // spectral selection and approximation
  bool progressive = false;
  std::uint32_t restartInterval = 0;  // in MCUs, 0 for none
  // An AC scan of a progressive frame: its component's blocks, a bit for each coefficient
  // that an earlier scan made other than 0. Without it such a scan is not followed.
  std::uint64_t* history = nullptr;
};

enum class ScanData : std::uint8_t {
  kWhole,
  kEndsEarly,  // a marker or the file's end comes before the scan's last block
  kDamaged,    // a code that its table does not hold
};

// Follows the scan's coded data from `at`; `at` is moved to where it ends.
ScanData WalkScan(std::span<const std::uint8_t> file, std::size_t& at, const ScanShape& shape);

}  // namespace lumetra::picture
