#pragma once
// Numbers as the tools read and write them: 32-bit, decimal or 0x-prefixed hexadecimal.
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumetra {

// Every number the tools and the virtual projector print in hex (addresses, masks, bytes):
// 0x and eight lower-case digits.
inline std::string Hex32(std::uint32_t value) {
  std::array<char, 8> digits{};
  auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), value, 16);
  std::string text(digits.data(), end);
  return "0x" + std::string(8 - text.size(), '0') + text;
}

inline std::optional<std::uint32_t> ParseNumber(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Comma-separated numbers, strictly ascending.
inline std::optional<std::vector<std::uint32_t>> ParseAscending(std::string_view text) {
  std::vector<std::uint32_t> values;
  while (true) {
    const std::size_t comma = text.find(',');
    const std::optional<std::uint32_t> value = ParseNumber(text.substr(0, comma));
    if (!value || (!values.empty() && *value <= values.back())) return std::nullopt;
    values.push_back(*value);
    if (comma == std::string_view::npos) return values;
    text.remove_prefix(comma + 1);
  }
}

}  // namespace lumetra
