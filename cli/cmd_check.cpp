/*
 * Tells whether an image's encoded logo data fits a header's logo area, without opening a device.
 * RunCheck loads the header, then the image, encodes it in memory and compares the encoded size
 * with the room from the logo address. Each finding is printed as its step passes, so the output
 * before a failure shows how far the check came. A header whose address is asked of the projector
 * goes to CheckAskedAddress instead.
 */
#include "cli/commands.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/numbers.h"
#include "cli/inputs.h"
#include "cli/logo_room.h"
#include "cli/options.h"
#include "engine/logo_area.h"
#include "engine/logo_header.h"
#include "logo/logo_data.h"

namespace cli {

using lumetra::Hex32;

namespace {

// The projector answers the logo address only during the upload, so the verdict is the highest
// answer with which the data still fits; there is one when it fits at the first block start.
int CheckAskedAddress(Io io, lumetra::LogoHeaderView header, std::uint32_t size) {
  const std::uint32_t first = header.BlockStart(0);
  const std::uint32_t room = lumetra::LogoRoom(header, first);
  io.out << "room          " << room << " bytes from the first block start " << Hex32(first)
         << " up to " << Hex32(header.EndAddress()) << "\n"
         << "address       asked of the projector: not known before the upload\n";
  // Both tests come before the dereference below: an empty result is refused as too large, like a
  // size over the room.
  const std::optional<std::uint32_t> highest = lumetra::HighestFittingAddress(header, size);
  if (size > room || !highest) return TooLarge(io.err, size, room);
  io.out << "verdict       fits when the projector's logo address is at most " << Hex32(*highest)
         << '\n';
  return kExitOk;
}

}  // namespace

int RunCheck(Args args, Io io) {
  constexpr std::string_view self = "check";
  constexpr Syntax syntax{2, 2, "expects HEADER and IMAGE", {}};
  ParsedArgs parsed;
  if (int code = ParseArgs(self, syntax, args, io, parsed)) return code;
  lumetra::LogoHeader header;
  if (int code = LoadUsableHeader(self, parsed.positionals[0], io, header)) return code;
  Out& out = io.out;
  out << "header        recognised and well-formed\n";
  lumetra::FileContents image;
  if (int code = LoadAcceptedBitmap(self, parsed.positionals[1], io, image)) return code;
  out << "image         accepted\n";
  // EncodeLogoData gets a pointer and no length, so it relies on LoadAcceptedBitmap having passed
  // these bytes first.
  const lumetra::LogoData block = lumetra::EncodeLogoData(image.data());
  if (!block) return NoMemory(self, io, "encode the logo");
  const std::uint32_t size = block.TotalLength();
  const lumetra::LogoHeaderView view(header);
  out << "encoded size  " << size << " bytes\n";
  // The ask value is a marker, not an address, so it branches off before RoomFrom could measure
  // from it.
  if (view.LogoAddress() == lumetra::kAskLogoAddress) return CheckAskedAddress(io, view, size);
  const AreaRoom room = RoomFrom(view, view.LogoAddress());
  PrintRoom(out, view, room);
  // Tested before the subtraction below, which must not go under zero; a size equal to the room
  // fits with 0 bytes to spare.
  if (size > room.bytes) return TooLarge(io.err, size, room.bytes);
  out << "verdict       fits, " << room.bytes - size << " bytes to spare\n";
  return kExitOk;
}

}  // namespace cli
