#pragma once
// The projector's command codes as the frames on the wire carry them, written out here so
// that the tests check the command layer against the protocol, not against itself.
#include <cstdint>

namespace lumetra::test::codes {

constexpr std::uint8_t kStatus = 0x00, kLogoAddress = 0x01, kChecksum = 0x03, kData = 0x25,
                       kEndData = 0x26, kErase = 0x28, kSetAddress = 0x29, kSetLength = 0x2C,
                       kFinalize = 0x30;

}  // namespace lumetra::test::codes
