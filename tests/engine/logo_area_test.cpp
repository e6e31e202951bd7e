#include "engine/logo_area.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/logo_header.h"
#include "engine/logo_header_writer.h"

namespace lumetra {
namespace {

// Descrambled header bytes with the given area.
LogoHeader MakeHeader(std::uint32_t endAddress, std::vector<std::uint32_t> starts) {
  LogoHeaderFields fields;
  fields.endAddress = endAddress;
  fields.blockStarts = std::move(starts);
  return MakeLogoHeader(fields);
}

TEST(LogoArea, FirstBlockIsTheOneHoldingTheAddressElseTheLast) {
  const LogoHeader h = MakeHeader(0x40000, {0x10000, 0x20000, 0x30000});
  struct Case {
    std::uint32_t address, block;
  } cases[] = {
      {0x10000, 0},    {0x1FFFF, 0}, {0x20000, 1},
      {0x2ABCD, 1},    {0x30000, 2},  // at the last entry: no sized block holds it
      {0x0FFFF, 2},                   // below entry 0
      {0xFFFFFFFF, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FirstLogoBlock(LogoHeaderView(h), c.address), c.block) << std::hex << c.address;
  }
  const LogoHeader one = MakeHeader(0x40000, {0x10000});
  EXPECT_EQ(FirstLogoBlock(LogoHeaderView(one), 0x0), 0u);
  EXPECT_EQ(FirstLogoBlock(LogoHeaderView(one), 0x50000), 0u);
}

TEST(LogoArea, LastBlockIsTheFirstThatHoldsTheData) {
  // Blocks of 0x1000, 0x2000, then a last block of unknown size.
  const LogoHeader bytes = MakeHeader(0x10000, {0x0, 0x1000, 0x3000});
  const LogoHeaderView h(bytes);
  struct Case {
    std::uint32_t first, length, last;
  } cases[] = {
      {0, 0x1000, 0},  // exactly fills block 0
      {0, 0x1001, 1},     {0, 0x3000, 1}, {0, 0x3001, 2},
      {1, 0x2000, 1},     {1, 0x2001, 2}, {2, 0x1, 2},  // the last block is never passed
      {2, 0xFFFFFFFF, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LastLogoBlock(h, c.first, c.length), c.last) << c.first << ' ' << c.length;
  }
}

TEST(LogoArea, RoomRunsFromTheAddressToTheEndInsideTheArea) {
  const LogoHeader bytes = MakeHeader(0x40000, {0x10000, 0x20000, 0x30000});
  const LogoHeaderView h(bytes);
  struct Case {
    std::uint32_t address, room;
  } cases[] = {
      {0x10000, 0x30000},
      {0x18000, 0x28000},  // inside block 0: less room than from the block's start
      {0x30000, 0x10000},
      {0x40000, 0},  // at the end
      {0x40001, 0},  // past the end, in the last block
      {0x0FFFF, 0},  // below the area: the last block is chosen and the address lies below it
  };
  for (const Case& c : cases) EXPECT_EQ(LogoRoom(h, c.address), c.room) << std::hex << c.address;
  // An end below the chosen block leaves no room.
  const LogoHeader low = MakeHeader(0x1000, {0x2000});
  EXPECT_EQ(LogoRoom(LogoHeaderView(low), 0x2000), 0u);
}

// A length frame carries 24 bits, so an area of the whole 16 MiB has one byte less room
// than its size, and no address fits data of 0x1000000 bytes.
TEST(LogoArea, RoomIsAtMostWhatALengthFrameCarries) {
  const LogoHeader bytes = MakeHeader(0x1000000, {0x0});
  const LogoHeaderView h(bytes);
  struct Case {
    std::uint32_t address, room;
  } cases[] = {{0x0, 0xFFFFFF}, {0x1, 0xFFFFFF}, {0x2, 0xFFFFFE}, {0xFFFFFF, 0x1}};
  for (const Case& c : cases) EXPECT_EQ(LogoRoom(h, c.address), c.room) << std::hex << c.address;
  EXPECT_EQ(HighestFittingAddress(h, 0xFFFFFF), 0x1u);
  EXPECT_EQ(HighestFittingAddress(h, 0x1000000), std::nullopt);
}

}  // namespace
}  // namespace lumetra
