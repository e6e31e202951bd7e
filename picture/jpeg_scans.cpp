#include "picture/jpeg_scans.h"

#include <algorithm>

#include "picture/big_endian.h"

// The walk's steps are inlined wherever they are taken, so that its bits stay in registers.
#if defined(_MSC_VER) && !defined(__clang__)
#define LUMETRA_WALK_STEP __forceinline
#else
#define LUMETRA_WALK_STEP inline __attribute__((always_inline))
#endif

namespace lumetra::picture {

bool HuffmanTable::Define(const std::uint8_t* counts, const std::uint8_t* symbols) {
  std::int32_t code = 0, index = 0;
  for (std::size_t length = 1; length <= 16; ++length) {
    first_[length] = code;
    count_[length] = counts[length - 1];
    offset_[length] = index;
    code += count_[length];
    index += count_[length];
    if (code > (std::int32_t{1} << length)) return false;
    code <<= 1;
  }
  std::copy(symbols, symbols + index, symbols_.begin());
  window_.fill(std::uint32_t{0xFF} << 24);  // never held: no code begins there in the window
  for (std::uint32_t length = 1; length <= kWindowBits; ++length) {
    for (std::int32_t i = 0; i < count_[length]; ++i) {
      const auto first = static_cast<std::uint32_t>(first_[length] + i);
      const std::uint32_t symbol = symbols_[static_cast<std::size_t>(offset_[length] + i)];
      const std::uint32_t total = length + (symbol & 0x0F);
      // A longer code is looked up with 16 bits held, so the walk takes more bits then.
      const std::uint32_t need = std::max(length > kPeekBits ? 16u : 0u, total);
      const std::uint32_t entry = need << 24 | length << 16 | symbol << 8 | total;
      const std::uint32_t spread = kWindowBits - length;
      std::fill_n(window_.begin() + (first << spread), std::size_t{1} << spread, entry);
    }
  }
  defined_ = true;
  return true;
}

// The scan's bits, 64 at a time, as they come between its markers: a marker, or the file's
// end, gives zero bits after it, and taking any of those is running out of data.
class ScanWalk {
 public:
  ScanWalk(std::span<const std::uint8_t> file, std::size_t at) : file_(file), at_(at) {}

  LUMETRA_WALK_STEP std::uint32_t Bits(std::uint32_t n) {
    if (n == 0) return 0;
    const std::uint32_t v = Peek(n);
    Skip(n);
    return v;
  }
  // The symbol of the next code; -1 when the table holds no such code.
  LUMETRA_WALK_STEP int Decode(const HuffmanTable& table) {
    Peek(HuffmanTable::kPeekBits);
    const std::uint32_t entry = table.window_[WindowBits()];
    const std::uint32_t known = entry >> 16 & 0xFF;
    if (known != 0 && (known <= HuffmanTable::kPeekBits || held_ >= 16)) {
      Skip(known);
      return static_cast<int>(entry >> 8 & 0xFF);
    }
    const int found = LongCode(table, Peek(16));
    if (found < 0) return -1;
    Skip(static_cast<std::uint32_t>(found) >> 8);
    return found & 0xFF;
  }
  // Decode with the value bits that the symbol's low four bits count passed too. Where the
  // bits held already cover both, in one step: the walk then refills exactly where Decode and
  // Bits would, which decides whether a restart marker has been reached (Restart).
  LUMETRA_WALK_STEP int DecodeAndSkipValue(const HuffmanTable& table) {
    if (held_ < HuffmanTable::kPeekBits) Refill();
    const std::uint32_t entry = table.window_[WindowBits()];
    if (held_ >= entry >> 24) {
      Skip(entry & 0xFF);
      return static_cast<int>(entry >> 8 & 0xFF);
    }
    const int symbol = Decode(table);
    if (symbol >= 0) Bits(static_cast<std::uint32_t>(symbol & 0x0F));
    return symbol;
  }
  // At a restart marker: the bits left before it are fill, and the marker is passed.
  void Restart() {
    if (!atMarker_ || file_.size() - at_ < 2 || file_[at_ + 1] < 0xD0 || file_[at_ + 1] > 0xD7) {
      return;
    }
    at_ += 2;
    atMarker_ = false;
    buffer_ = 0;
    held_ = padding_ = 0;
  }
  // Zero bits are held only once the data has ended, so having taken one of them is having
  // fewer held than the padding.
  bool ranOut() const { return held_ < padding_; }
  // The data reached the file's end with no marker after it: the file was cut, and what its
  // zero bits after the end decode to says nothing of damage.
  bool fileEnded() const { return atMarker_ && at_ >= file_.size(); }
  std::size_t at() const { return at_; }

 private:
  // The length and symbol of the code longer than kPeekBits that the 16 bits begin with, as
  // length << 8 | symbol; -1 when the table holds none. Static: a call that took the walk
  // would keep the compiler from holding its bits in registers.
  static int LongCode(const HuffmanTable& table, std::uint32_t bits) {
    for (std::uint32_t length = HuffmanTable::kPeekBits + 1; length <= 16; ++length) {
      const auto code = static_cast<std::int32_t>(bits >> (16 - length));
      const std::int32_t index = code - table.first_[length];
      if (index < table.count_[length]) {
        return static_cast<int>(
            length << 8 | table.symbols_[static_cast<std::size_t>(table.offset_[length] + index)]);
      }
    }
    return -1;
  }
  LUMETRA_WALK_STEP std::uint32_t Peek(std::uint32_t n) {
    if (held_ < n) Refill();
    return static_cast<std::uint32_t>(buffer_ >> (64 - n));
  }
  LUMETRA_WALK_STEP std::uint32_t WindowBits() const {
    return static_cast<std::uint32_t>(buffer_ >> (64 - HuffmanTable::kWindowBits));
  }
  LUMETRA_WALK_STEP void Skip(std::uint32_t n) {
    buffer_ <<= n;
    held_ -= n;
  }
  static bool HoldsFF(std::uint64_t bytes) {
    const std::uint64_t inverted = ~bytes;
    return ((inverted - 0x0101010101010101u) & ~inverted & 0x8080808080808080u) != 0;
  }
  LUMETRA_WALK_STEP void Refill() {
    // What TakeBytes takes, in one step when none of its bytes is 0xFF. The bits below
    // those held stay zero, as it ORs its bytes in.
    if (!atMarker_ && file_.size() - at_ >= 8) {
      const std::uint64_t next = ReadU64Be(file_.data() + at_);
      if (!HoldsFF(next)) {
        const std::uint32_t bytes = (64 - held_) / 8;
        buffer_ |= (next & ~std::uint64_t{0} << (64 - 8 * bytes)) >> held_;
        at_ += bytes;
        held_ += 8 * bytes;
        return;
      }
    }
    *this = RefilledByBytes(*this);
  }
  // By value, as LongCode is static.
  static ScanWalk RefilledByBytes(ScanWalk walk) {
    walk.TakeBytes();
    return walk;
  }
  void TakeBytes() {
    while (held_ <= 56) {
      std::uint64_t byte = 0;
      if (!atMarker_ && at_ < file_.size() && file_[at_] != 0xFF) {
        byte = file_[at_++];
      } else if (!atMarker_ && file_.size() - at_ >= 2 && file_[at_ + 1] == 0x00) {
        byte = 0xFF;
        at_ += 2;
      } else {
        atMarker_ = true;
        padding_ += 8;
      }
      buffer_ |= byte << (56 - held_);
      held_ += 8;
    }
  }

  std::span<const std::uint8_t> file_;
  std::size_t at_;
  std::uint64_t buffer_ = 0;
  std::uint32_t held_ = 0, padding_ = 0;
  bool atMarker_ = false;
};

namespace {

// Each walks the coefficients of one block that a scan codes; false on a code its table
// lacks. `seen` is the block's bit per coefficient that an earlier scan made other than 0.
bool WalkSequential(ScanWalk& walk, const ScanComponent& c) {
  if (walk.DecodeAndSkipValue(*c.dc) < 0) return false;
  for (std::uint32_t k = 1; k <= 63;) {
    const int rs = walk.DecodeAndSkipValue(*c.ac);
    if (rs < 0) return false;
    const auto run = static_cast<std::uint32_t>(rs >> 4);
    const auto size = static_cast<std::uint32_t>(rs & 0x0F);
    if (size == 0 && run != 15) break;
    k += size == 0 ? 16 : run + 1;
  }
  return true;
}

bool WalkDc(ScanWalk& walk, const ScanComponent& c, const ScanShape& s) {
  if (s.ah > 0) {
    walk.Bits(1);
    return true;
  }
  return walk.DecodeAndSkipValue(*c.dc) >= 0;
}

bool WalkAcFirst(ScanWalk& walk, const ScanComponent& c, const ScanShape& s, std::uint32_t& eobRun,
                 std::uint64_t& seen) {
  if (eobRun > 0) {
    --eobRun;
    return true;
  }
  for (std::uint32_t k = s.ss; k <= s.se;) {
    const int rs = walk.DecodeAndSkipValue(*c.ac);
    if (rs < 0) return false;
    const auto run = static_cast<std::uint32_t>(rs >> 4);
    const auto size = static_cast<std::uint32_t>(rs & 0x0F);
    if (size != 0) {
      k += run;
      if (k <= 63) seen |= std::uint64_t{1} << k;
      ++k;
    } else if (run == 15) {
      k += 16;
    } else {
      eobRun = (1u << run) - 1 + walk.Bits(run);
      break;
    }
  }
  return true;
}

// A refinement: a correction bit for each coefficient already other than 0, and new ones of
// magnitude 1 placed among those still 0.
bool WalkAcRefine(ScanWalk& walk, const ScanComponent& c, const ScanShape& s, std::uint32_t& eobRun,
                  std::uint64_t& seen) {
  auto isSeen = [&](std::uint32_t k) { return (seen >> k & 1) != 0; };
  std::uint32_t k = s.ss;
  if (eobRun == 0) {
    for (; k <= s.se; ++k) {
      const int rs = walk.Decode(*c.ac);
      if (rs < 0) return false;
      int run = rs >> 4;
      const int size = rs & 0x0F;
      if (size != 0) {
        walk.Bits(1);  // the new coefficient's sign
      } else if (run != 15) {
        eobRun = (1u << run) + walk.Bits(static_cast<std::uint32_t>(run));
        break;
      }
      for (; k <= s.se; ++k) {
        if (isSeen(k)) {
          walk.Bits(1);
        } else if (--run < 0) {
          break;
        }
      }
      if (size != 0 && k <= s.se) seen |= std::uint64_t{1} << k;
    }
  }
  if (eobRun > 0) {
    for (; k <= s.se; ++k) {
      if (isSeen(k)) walk.Bits(1);
    }
    --eobRun;
  }
  return true;
}

}  // namespace

ScanData WalkScan(std::span<const std::uint8_t> file, std::size_t& at, const ScanShape& s) {
  const bool dc = s.ss == 0;
  const bool ac = !s.progressive || s.ss > 0;
  if (s.progressive && ac && !s.history) return ScanData::kWhole;
  for (std::uint8_t i = 0; i < s.count; ++i) {
    const ScanComponent& c = s.components[i];
    const bool needsDc = dc && !(s.progressive && s.ah > 0);
    if ((needsDc && !(c.dc && c.dc->defined())) || (ac && !(c.ac && c.ac->defined()))) {
      return ScanData::kDamaged;
    }
  }
  ScanWalk walk(file, at);
  std::uint64_t mcus = 0;
  if (s.count == 1) {
    const ScanComponent& c = s.components[0];
    mcus = CeilDiv(CeilDiv(std::uint64_t{s.width} * c.h, s.hMax), 8) *
           CeilDiv(CeilDiv(std::uint64_t{s.height} * c.v, s.vMax), 8);
  } else {
    mcus = CeilDiv(s.width, 8u * s.hMax) * CeilDiv(s.height, 8u * s.vMax);
  }
  std::uint32_t eobRun = 0;
  for (std::uint64_t mcu = 0; mcu < mcus; ++mcu) {
    if (s.restartInterval > 0 && mcu > 0 && mcu % s.restartInterval == 0) {
      walk.Restart();
      eobRun = 0;
    }
    for (std::uint8_t i = 0; i < s.count; ++i) {
      const ScanComponent& c = s.components[i];
      const std::uint32_t blocks = s.count == 1 ? 1u : std::uint32_t{c.h} * c.v;
      for (std::uint32_t b = 0; b < blocks; ++b) {
        bool known = true;
        if (!s.progressive) {
          known = WalkSequential(walk, c);
        } else if (dc) {
          known = WalkDc(walk, c, s);
        } else if (s.ah == 0) {
          known = WalkAcFirst(walk, c, s, eobRun, s.history[mcu]);
        } else {
          known = WalkAcRefine(walk, c, s, eobRun, s.history[mcu]);
        }
        if (!known) return walk.fileEnded() ? ScanData::kEndsEarly : ScanData::kDamaged;
      }
    }
    if (walk.ranOut()) return ScanData::kEndsEarly;
  }
  at = walk.at();
  return ScanData::kWhole;
}

}  // namespace lumetra::picture

#undef LUMETRA_WALK_STEP
