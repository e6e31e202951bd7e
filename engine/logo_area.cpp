#include "engine/logo_area.h"

#include <algorithm>

#include "engine/projector_commands.h"

namespace lumetra {

std::uint32_t FirstLogoBlock(LogoHeaderView header, std::uint32_t address) {
  const std::uint32_t n = header.BlockCount();
  if (n <= 1) return 0;
  for (std::uint32_t i = 0; i + 1 < n; ++i) {
    if (header.BlockStart(i) <= address && address < header.BlockStart(i + 1)) return i;
  }
  return n - 1;
}

std::uint32_t LastLogoBlock(LogoHeaderView header, std::uint32_t first, std::uint32_t length) {
  const std::uint32_t n = header.BlockCount();
  std::uint32_t last = first;
  std::uint64_t total = 0;
  for (std::uint32_t k = 0; first + k + 1 < n; ++k) {
    total += header.BlockStart(first + k + 1) - header.BlockStart(first + k);
    if (length <= total) break;
    ++last;
  }
  return last;
}

std::uint32_t LogoRoom(LogoHeaderView header, std::uint32_t address) {
  const std::uint32_t start = header.BlockStart(FirstLogoBlock(header, address));
  const std::uint32_t end = header.EndAddress();
  // Data may begin inside block m, so its room runs from its own address, not the block's.
  if (address < start || address > end) return 0;
  // A length frame carries 24 bits: a whole 16 MiB area cannot be announced in one.
  return std::min(end - address, kFrameValueLimit - 1);
}

std::optional<std::uint32_t> HighestFittingAddress(LogoHeaderView header, std::uint32_t length) {
  // The room at an address is at most endAddress minus it, so nothing above this one fits.
  const std::uint32_t end = header.EndAddress();
  if (length > end || LogoRoom(header, end - length) < length) return std::nullopt;
  return end - length;
}

}  // namespace lumetra
