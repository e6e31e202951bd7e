#include "logo/logo_data.h"

#include <algorithm>
#include <new>

#include "base/little_endian.h"
#include "logo/logo_format.h"

namespace lumetra {

LogoData LogoData::Allocate(std::size_t capacity) {
  LogoData block;
  // Left unset: the encoder writes every byte up to the total length itself, and the rest of
  // the worst-case room is never touched. nothrow turns a failure into an empty block that
  // the caller can report instead of a crash.
  block.block_.reset(new (std::nothrow) std::uint8_t[capacity]);
  if (block.block_) block.capacity_ = capacity;
  return block;
}

LogoData LogoData::Lent(std::uint8_t* block, std::size_t capacity, LogoGiveBack giveBack) {
  LogoData lent;
  lent.block_ = std::unique_ptr<std::uint8_t[], Release>(block, Release{giveBack});
  if (block) lent.capacity_ = capacity;
  return lent;
}

void LogoData::Release::operator()(std::uint8_t* block) const {
  if (giveBack) {
    giveBack(block);
  } else {
    delete[] block;
  }
}

std::uint32_t LogoData::TotalLength() const {
  if (capacity_ < kLogoTotalLengthOffset + 4) return 0;
  return ReadU32Le(block_.get() + kLogoTotalLengthOffset);
}

std::span<const std::uint8_t> LogoData::bytes() const {
  return {block_.get(), std::min<std::size_t>(TotalLength(), capacity_)};
}

}  // namespace lumetra
