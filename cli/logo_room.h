#pragma once
// The room a header's logo area gives the logo data, as convert and check report it.
#include <cstdint>

#include "cli/out.h"
#include "engine/logo_header.h"

namespace cli {

// The bytes from an address in the logo area up to its end, and the block the address is in.
struct AreaRoom {
  std::uint32_t address = 0;
  std::uint32_t block = 0;
  std::uint32_t bytes = 0;
};

AreaRoom RoomFrom(lumetra::LogoHeaderView header, std::uint32_t address);

// The "room" line for a logo address that the header gives.
void PrintRoom(Out& out, lumetra::LogoHeaderView header, const AreaRoom& room);

// Says on err that the logo data does not fit, with text 141, and returns kExitTooLarge.
int TooLarge(Out& err, std::uint32_t encoded, std::uint32_t room);

}  // namespace cli
