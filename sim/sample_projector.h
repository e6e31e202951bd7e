#pragma once
// The sample projector model: what the virtual projector is by default and what
// samples/sample.oph describes (scripts/make_sample_header.sh makes it from these values).
#include <array>
#include <cstdint>
#include <string_view>

namespace sim::sample {

// The USB product and serial-number strings; the header's modelName holds the product's
// first 12 code units, "ORVEL LX-810".
inline constexpr std::u16string_view kProduct = u"ORVEL LX-8100 Projector";
inline constexpr std::u16string_view kSerial = u"LX81A0012345";

// The serial's UTF-16LE bytes add up to 685 (0x2AD), whose bit 0 this mask names.
inline constexpr std::uint32_t kModelMask = 0x00000001;

inline constexpr std::uint32_t kLogoAddress = 0x00100000;
inline constexpr std::uint32_t kBlockSize = 0x10000;  // 64 KiB erase blocks
inline constexpr std::array<std::uint32_t, 4> kBlockStarts{0x00100000, 0x00110000, 0x00120000,
                                                           0x00130000};
inline constexpr std::uint32_t kEndAddress = 0x00140000;
inline constexpr std::uint32_t kWaitCount = 2;

}  // namespace sim::sample
