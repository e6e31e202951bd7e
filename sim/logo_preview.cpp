/*
 * Finds the finalized logo's bytes in a projector's flash and hands them to the logo decoder.
 */
#include "sim/logo_preview.h"

#include <algorithm>
#include <cstddef>
#include <span>

namespace sim {

std::optional<lumetra::DecodedLogo> DecodeLogo(const ProjectorState& state) {
  const FlashLayout& layout = state.model.layout;
  if (!state.committed || layout.blockStarts.empty()) return std::nullopt;
  std::uint32_t first = layout.blockStarts.front();
  std::uint32_t address = state.model.logoAddress & (kAddressSpace - 1);
  if (address < first || address - first >= state.flash.size()) return std::nullopt;
  std::span<const std::uint8_t> area(state.flash);
  std::size_t offset = address - first;
  // A length that runs past the flash is cut at its end: at offset 0x30000 of 0x40000 bytes, at
  // most 0x10000 are decoded.
  return lumetra::DecodeLogoData(
      area.subspan(offset, std::min<std::size_t>(state.logoLength, area.size() - offset)));
}

}  // namespace sim
