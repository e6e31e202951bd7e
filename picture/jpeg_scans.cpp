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
  defined_ = true;
  return true;
}

class ScanWalk {
 public:
  ScanWalk(std::span<const std::uint8_t> file, std::size_t at) : file_(file), at_(at) {}

  std::uint32_t Bit() {
    if (held_ == 0) Fill();
    --held_;
    return (byte_ >> held_) & 1u;
  }
  std::uint32_t Bits(std::uint32_t n) {
    std::uint32_t v = 0;
    for (std::uint32_t i = 0; i < n; ++i) v = v << 1 | Bit();
    return v;
  }
  // The symbol of the next code; -1 when the table holds no such code.
  int Decode(const HuffmanTable& table) {
    std::int32_t code = 0;
    for (std::size_t length = 1; length <= 16; ++length) {
      code = code << 1 | static_cast<std::int32_t>(Bit());
      const std::int32_t index = code - table.first_[length];
      if (index < table.count_[length])
        return table.symbols_[static_cast<std::size_t>(table.offset_[length] + index)];
    }
    return -1;
  }
  // At a restart marker: the bits left in the byte are fill, and the marker is passed.
  void Restart() {
    held_ = 0;
    if (file_.size() - at_ >= 2 && file_[at_] == 0xFF && file_[at_ + 1] >= 0xD0 &&
        file_[at_ + 1] <= 0xD7) {
      at_ += 2;
    }
  }
  bool ranOut() const { return ranOut_; }
  std::size_t at() const { return at_; }

 private:
  void Fill() {
    held_ = 8;
    byte_ = 0;
    if (atMarker_ || at_ >= file_.size()) {
      atMarker_ = true;
      ranOut_ = true;
      return;
    }
    if (file_[at_] != 0xFF) {
      byte_ = file_[at_++];
      return;
    }
    if (file_.size() - at_ >= 2 && file_[at_ + 1] == 0x00) {
      byte_ = 0xFF;
      at_ += 2;
      return;
    }
    atMarker_ = true;
    ranOut_ = true;
  }

  std::span<const std::uint8_t> file_;
  std::size_t at_;
  std::uint32_t byte_ = 0, held_ = 0;
  bool atMarker_ = false, ranOut_ = false;
};

namespace {

// The coefficients of one block that a scan codes; false on a code its table lacks.
bool WalkBlock(ScanWalk& walk, const ScanComponent& c, const ScanShape& s, std::uint32_t& eobRun) {
  if (s.progressive && s.ss == 0 && s.ah > 0) {
    walk.Bit();
    return true;
  }
  if (s.ss == 0) {
    const int size = walk.Decode(*c.dc);
    if (size < 0) return false;
    walk.Bits(static_cast<std::uint32_t>(size & 0x0F));
    if (s.progressive) return true;
  }
  if (eobRun > 0) {
    --eobRun;
    return true;
  }
  for (std::uint32_t k = s.progressive ? s.ss : 1; k <= (s.progressive ? s.se : 63u);) {
    const int rs = walk.Decode(*c.ac);
    if (rs < 0) return false;
    const auto run = static_cast<std::uint32_t>(rs >> 4),
               size = static_cast<std::uint32_t>(rs & 0x0F);
    if (size != 0) {
      walk.Bits(size);
      k += run + 1;
    } else if (run == 15) {
      k += 16;
    } else {
      if (s.progressive) eobRun = (1u << run) - 1 + walk.Bits(run);
      break;
    }
  }
  return true;
}

}  // namespace

ScanData WalkScan(std::span<const std::uint8_t> file, std::size_t& at, const ScanShape& s) {
  if (s.progressive && s.ss > 0 && s.ah > 0) return ScanData::kWhole;
  for (std::uint8_t i = 0; i < s.count; ++i) {
    const ScanComponent& c = s.components[i];
    const bool needsDc = s.ss == 0 && !(s.progressive && s.ah > 0);
    const bool needsAc = !s.progressive || s.ss > 0;
    if ((needsDc && !(c.dc && c.dc->defined())) || (needsAc && !(c.ac && c.ac->defined()))) {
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
        if (!WalkBlock(walk, c, s, eobRun)) return ScanData::kDamaged;
      }
    }
    if (walk.ranOut()) return ScanData::kEndsEarly;
  }
  at = walk.at();
  return ScanData::kWhole;
}

}  // namespace lumetra::picture
