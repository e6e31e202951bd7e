#pragma once
// The standard USB descriptors that Ovl_u passes on as the device gives them: the device
// descriptor's length and where in it the device names its strings, and the most bytes a
// string descriptor takes (its length is one byte).
#include <cstddef>

namespace ovlu {

inline constexpr std::size_t kDeviceDescriptorLength = 18;
inline constexpr std::size_t kProductIndexAt = 15;  // iProduct
inline constexpr std::size_t kSerialIndexAt = 16;   // iSerialNumber
inline constexpr std::size_t kStringDescriptorLength = 256;

}  // namespace ovlu
