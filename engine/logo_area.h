#pragma once
// Where a logo goes in a header's logo area: the first block to erase, the last one, and how
// much room the logo data has. Every function takes a header that IsUsableHeader accepted.
#include <cstdint>
#include <optional>

#include "engine/logo_header.h"

namespace lumetra {

// m: the block i with entry i <= address < entry i + 1 (unsigned), among blocks 0 .. N - 2;
// the last block when there is none, and block 0 when it is the only one.
std::uint32_t FirstLogoBlock(LogoHeaderView header, std::uint32_t address);

// j: the first block from `first` on at which the blocks first .. j hold at least `length`
// bytes; the last block when the sized blocks hold less (its size is not in the table).
std::uint32_t LastLogoBlock(LogoHeaderView header, std::uint32_t first, std::uint32_t length);

// The bytes that data programmed at `address` may take: from the address up to endAddress,
// when the address lies in [entry m, endAddress]; 0 otherwise; and never more than a length
// frame can announce (0xFFFFFF). Data of length L fits when L <= LogoRoom, that is when
// [address, address + L) lies inside [entry m, endAddress] and L can be sent.
std::uint32_t LogoRoom(LogoHeaderView header, std::uint32_t address);

// For an address that the projector answers only during the upload: the highest address at
// which data of `length` bytes fits (length <= LogoRoom); nothing when it fits nowhere.
// Blocks ascending, no higher address fits and every lower one down to entry 0 does.
std::optional<std::uint32_t> HighestFittingAddress(LogoHeaderView header, std::uint32_t length);

}  // namespace lumetra
