#include "picture/jpeg_scans.h"

#include <algorithm>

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
  fastLength_.fill(0);
  for (std::uint32_t length = 1; length <= kFastBits; ++length) {
    for (std::int32_t i = 0; i < count_[length]; ++i) {
      const auto first = static_cast<std::uint32_t>(first_[length] + i);
      const std::uint32_t spread = kFastBits - length;
      for (std::uint32_t low = 0; low < (1u << spread); ++low) {
        const std::uint32_t at = first << spread | low;
        fastLength_[at] = static_cast<std::uint8_t>(length);
        fastSymbol_[at] = symbols_[static_cast<std::size_t>(offset_[length] + i)];
      }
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

  std::uint32_t Bits(std::uint32_t n) {
    if (n == 0) return 0;
    const std::uint32_t v = Peek(n);
    Skip(n);
    return v;
  }
  // The symbol of the next code; -1 when the table holds no such code.
  int Decode(const HuffmanTable& table) {
    const std::uint32_t fast = Peek(HuffmanTable::kFastBits);
    if (const std::uint32_t length = table.fastLength_[fast]; length != 0) {
      Skip(length);
      return table.fastSymbol_[fast];
    }
    const std::uint32_t bits = Peek(16);
    for (std::uint32_t length = HuffmanTable::kFastBits + 1; length <= 16; ++length) {
      const auto code = static_cast<std::int32_t>(bits >> (16 - length));
      const std::int32_t index = code - table.first_[length];
      if (index < table.count_[length]) {
        Skip(length);
        return table.symbols_[static_cast<std::size_t>(table.offset_[length] + index)];
      }
    }
    return -1;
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
  bool ranOut() const { return ranOut_; }
  std::size_t at() const { return at_; }

 private:
  std::uint32_t Peek(std::uint32_t n) {
    if (held_ < n) Refill();
    return static_cast<std::uint32_t>(buffer_ >> (64 - n));
  }
  void Skip(std::uint32_t n) {
    buffer_ <<= n;
    held_ -= n;
    if (held_ < padding_) ranOut_ = true;
  }
  void Refill() {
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
  bool atMarker_ = false, ranOut_ = false;
};

namespace {

// Each walks the coefficients of one block that a scan codes; false on a code its table
// lacks. `seen` is the block's bit per coefficient that an earlier scan made other than 0.
bool WalkSequential(ScanWalk& walk, const ScanComponent& c) {
  const int size = walk.Decode(*c.dc);
  if (size < 0) return false;
  walk.Bits(static_cast<std::uint32_t>(size & 0x0F));
  for (std::uint32_t k = 1; k <= 63;) {
    const int rs = walk.Decode(*c.ac);
    if (rs < 0) return false;
    const auto run = static_cast<std::uint32_t>(rs >> 4);
    const auto size2 = static_cast<std::uint32_t>(rs & 0x0F);
    if (size2 == 0 && run != 15) break;
    walk.Bits(size2);
    k += size2 == 0 ? 16 : run + 1;
  }
  return true;
}

bool WalkDc(ScanWalk& walk, const ScanComponent& c, const ScanShape& s) {
  if (s.ah > 0) {
    walk.Bits(1);
    return true;
  }
  const int size = walk.Decode(*c.dc);
  if (size < 0) return false;
  walk.Bits(static_cast<std::uint32_t>(size & 0x0F));
  return true;
}

bool WalkAcFirst(ScanWalk& walk, const ScanComponent& c, const ScanShape& s, std::uint32_t& eobRun,
                 std::uint64_t& seen) {
  if (eobRun > 0) {
    --eobRun;
    return true;
  }
  for (std::uint32_t k = s.ss; k <= s.se;) {
    const int rs = walk.Decode(*c.ac);
    if (rs < 0) return false;
    const auto run = static_cast<std::uint32_t>(rs >> 4);
    const auto size = static_cast<std::uint32_t>(rs & 0x0F);
    if (size != 0) {
      walk.Bits(size);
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
        if (!known) return ScanData::kDamaged;
      }
    }
    if (walk.ranOut()) return ScanData::kEndsEarly;
  }
  at = walk.at();
  return ScanData::kWhole;
}

}  // namespace lumetra::picture
