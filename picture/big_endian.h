#pragma once
// Big-endian fields, as PNG and JPEG store them.
#include <cstdint>

namespace lumetra::picture {

inline std::uint32_t ReadU16Be(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 8 | p[1];
}

inline std::uint32_t ReadU32Be(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

inline std::uint64_t ReadU64Be(const std::uint8_t* p) {
  return std::uint64_t{ReadU32Be(p)} << 32 | ReadU32Be(p + 4);
}

}  // namespace lumetra::picture
