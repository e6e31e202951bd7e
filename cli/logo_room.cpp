#include "cli/logo_room.h"

#include "base/numbers.h"
#include "cli/command.h"
#include "engine/logo_area.h"
#include "texts/text_table.h"

namespace cli {

using lumetra::Hex32;

AreaRoom RoomFrom(lumetra::LogoHeaderView header, std::uint32_t address) {
  return {address, lumetra::FirstLogoBlock(header, address), lumetra::LogoRoom(header, address)};
}

// The block number in room is looked up in this header, so both must belong together.
void PrintRoom(Out& out, lumetra::LogoHeaderView header, const AreaRoom& room) {
  out << "room          " << room.bytes << " bytes from " << Hex32(room.address) << " (block "
      << room.block << " at " << Hex32(header.BlockStart(room.block)) << ") up to "
      << Hex32(header.EndAddress()) << '\n';
}

// Compares nothing itself: the caller decides first that encoded exceeds room.
int TooLarge(Out& err, std::uint32_t encoded, std::uint32_t room) {
  err << lumetra::TableTextAscii(lumetra::kTextTooLarge) << '\n'
      << "encoded size " << encoded << " bytes, room " << room << " bytes\n";
  return kExitTooLarge;
}

}  // namespace cli
