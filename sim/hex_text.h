#pragma once
// Private to sim/: a number as projector.ini and the projector's deviation reports write it.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

namespace sim {

// At least six digits, the width of the 24-bit addresses that travel.
inline std::string Hex(std::uint32_t value) {
  std::array<char, 16> text{};
  std::snprintf(text.data(), text.size(), "0x%06X", static_cast<unsigned>(value));
  return text.data();
}

}  // namespace sim
