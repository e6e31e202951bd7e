/*
 * Drives the virtual projector as a host would, with request frames written to pipe 1 and answers
 * read from pipe 0, and checks the answers, the flash contents and the list of recorded
 * deviations. The helpers at the top build frames and run a whole erase-and-program sequence; the
 * tests then send sound sequences, broken ones and ones with planned faults. Order matters
 * throughout: an address comes before an erase, an erase before data, a length before data, and an
 * answer is read before the next request is written. Later tests save the resulting state to a
 * directory, load hand-written and damaged directories, and decode the logo once it is finalized.
 */
#include "sim/virtual_projector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/projector_commands.h"
#include "logo/logo_data.h"
#include "sim/logo_preview.h"
#include "sim/projector_state.h"
#include "sim/sample_projector.h"
#include "tests/logo/bmp_fixture.h"
#include "tests/temp_dir.h"

namespace sim {
namespace {

using Bytes = std::vector<std::uint8_t>;
using lumetra::CommandFrame;

// Fixed requests, spelled out byte by byte because Frame's rule does not give them all. Byte 0 is
// the kind, byte 3 counts the bytes from 0x34 up to the check byte, and byte 6 is the code. In
// kStatus the check byte is the sum of the bytes after the kind: 0x14 + 0x03 + 0x34 + 0x01 = 0x4C.
// Two frames depart from that sum and must stay so: kLogoAddress ends in 0x53 where the sum is
// 0x51, and kFinalize in 0x7C where it is 0x7D.
const Bytes kStatus{0x04, 0x14, 0x00, 0x03, 0x00, 0x34, 0x00, 0x01, 0x4C};
const Bytes kLogoAddress{0x04, 0x14, 0x00, 0x04, 0x00, 0x34, 0x01, 0x04, 0x00, 0x53};
const Bytes kErase{0x02, 0x14, 0x00, 0x03, 0x00, 0x34, 0x28, 0x01, 0x74};
const Bytes kEndData{0x02, 0x14, 0x00, 0x03, 0x00, 0x34, 0x26, 0x01, 0x72};
const Bytes kChecksum{0x04, 0x14, 0x00, 0x06, 0x00, 0x34, 0x03, 0x0A, 0x00, 0x15, 0x00, 0x70};
const Bytes kFinalize{0x02, 0x14, 0x00, 0x03, 0x00, 0x34, 0x30, 0x02, 0x7C};

Bytes Frame(std::uint8_t kind, std::uint8_t code, const Bytes& payload) {
  const CommandFrame frame(kind, code, payload);
  return {frame.Bytes().begin(), frame.Bytes().end()};
}
// Sends v as three bytes, lowest first, so 0x123456 becomes 56 34 12; bits above the 24th are
// dropped without notice.
Bytes With24(std::uint8_t code, std::uint32_t v) {
  return Frame(CommandFrame::kCommand, code,
               {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                static_cast<std::uint8_t>(v >> 16)});
}
Bytes SetAddress(std::uint32_t a) {
  return With24(0x29, a);
}
Bytes SetLength(std::uint32_t n) {
  return With24(0x2C, n);
}
// Data frames get no answer, so callers in a sound sequence write them directly rather than
// through Send.
Bytes Data(const Bytes& payload) {
  return Frame(CommandFrame::kCommand, 0x25, payload);
}

// Writes a request as the host does and reads its answer, if one is due.
Transfer Send(VirtualProjector& p, const Bytes& frame) {
  // The write itself is checked here, so a test that plans a refused write has to call Write on
  // its own. Reading up to 64 bytes leaves room for the longest answer these tests expect, 18
  // bytes; asking for less than the answer holds is itself a deviation.
  EXPECT_EQ(p.Write(1, frame).state, Transfer::State::kDone);
  return p.Read(0, 64);
}

// Reads n bytes at `at` as a little-endian number by starting from the highest byte: 81 01 00 00
// gives 0x181. The caller must make sure that b holds at + n bytes, as nothing is checked here,
// and n may be at most 4 or the top bytes are shifted out.
std::uint32_t Le(const Bytes& b, std::size_t at, int n) {
  std::uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
  return v;
}

// Erases and programs data at address, then closes the transfer.
void Program(VirtualProjector& p, std::uint32_t address, const Bytes& data) {
  // The address is sent twice: first to pick the block to erase, then to set where the data
  // starts. Only that one block is erased, so data must not run past its end, or it would be
  // programmed over unerased flash and recorded as a deviation.
  Send(p, SetAddress(address));
  Send(p, kErase);
  Send(p, SetAddress(address));
  Send(p, SetLength(static_cast<std::uint32_t>(data.size())));
  // Splits the data into frames of at most 512 bytes, so 1000 bytes go out as 512 and 488. Their
  // sum has to equal the length just announced, since kEndData before the last due byte is a
  // deviation.
  for (std::size_t at = 0; at < data.size(); at += 512) {
    std::size_t n = std::min<std::size_t>(512, data.size() - at);
    p.Write(1, Data(Bytes(data.begin() + static_cast<std::ptrdiff_t>(at),
                          data.begin() + static_cast<std::ptrdiff_t>(at + n))));
  }
  Send(p, kEndData);
}

TEST(VirtualProjector, AnswersDescriptorsWithItsModelsStrings) {
  VirtualProjector p;
  Bytes device = *p.DeviceDescriptor();
  // A USB device descriptor is 18 bytes long and starts with its own length and type 1; bytes 15
  // and 16 hold the indexes by which the strings are then asked for.
  ASSERT_EQ(device.size(), 18u);
  EXPECT_EQ(device[0], 18);
  EXPECT_EQ(device[1], 1);
  EXPECT_EQ(device[15], kProductIndex);
  EXPECT_EQ(device[16], kSerialIndex);
  // String 0 is the list of languages, here only 0x0409 (US English), low byte first.
  EXPECT_EQ(*p.StringDescriptor(0, 0), (Bytes{4, 3, 0x09, 0x04}));
  Bytes serial = *p.StringDescriptor(device[16], 0x0409);
  // Two header bytes, then two bytes for each UTF-16 unit, low byte first, which is why 'L' is
  // followed by 0.
  ASSERT_EQ(serial.size(), 2 + 2 * sample::kSerial.size());
  EXPECT_EQ(serial[0], serial.size());
  EXPECT_EQ(serial[1], 3);
  EXPECT_EQ(serial[2], 'L');
  EXPECT_EQ(serial[3], 0);
  Bytes product = *p.StringDescriptor(device[15], 0x0409);
  EXPECT_EQ(product.size(), 2 + 2 * sample::kProduct.size());
  EXPECT_FALSE(p.StringDescriptor(9, 0x0409));

  // A second model shows that the strings come from the model and are not built in: "ABC" takes 2
  // + 2 * 3 = 8 bytes.
  ProjectorModel other = SampleModel();
  other.product = u"ABC";
  VirtualProjector q(other);
  EXPECT_EQ(*q.StringDescriptor(kProductIndex, 0x0409), (Bytes{8, 3, 'A', 0, 'B', 0, 'C', 0}));
}

TEST(VirtualProjector, AnswersEachRequestWithItsLengthAndFields) {
  ProjectorModel model = SampleModel();
  // Three different bytes, so that an answer with its bytes in the wrong order cannot pass.
  model.logoAddress = 0x123456;
  VirtualProjector p(model);
  Bytes status = Send(p, kStatus).data;
  ASSERT_EQ(status.size(), 9u);
  EXPECT_EQ(status[7], 0x00);
  Bytes address = Send(p, kLogoAddress).data;
  ASSERT_EQ(address.size(), 12u);
  EXPECT_EQ(Le(address, 8, 3), 0x123456u);
  EXPECT_EQ(Send(p, SetAddress(0x100000)).data.size(), 6u);
  EXPECT_EQ(Send(p, kErase).data.size(), 6u);
  EXPECT_EQ(Send(p, SetAddress(0x100000)).data.size(), 6u);
  EXPECT_EQ(Send(p, SetLength(3)).data.size(), 6u);
  // The bytes add up to 0xFF + 0x80 + 0x02 = 0x181, which does not fit in one byte, so a checksum
  // cut to 8 bits would be caught below.
  EXPECT_EQ(p.Write(1, Data({0xFF, 0x80, 0x02})).state, Transfer::State::kDone);
  EXPECT_EQ(p.Read(0, 6).state, Transfer::State::kPending) << "data frames are not answered";
  EXPECT_EQ(Send(p, kEndData).data.size(), 6u);
  Bytes sum = Send(p, kChecksum).data;
  ASSERT_EQ(sum.size(), 18u);
  EXPECT_EQ(Le(sum, 13, 4), 0x181u);
  EXPECT_EQ(Send(p, kFinalize).data.size(), 6u);
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(p.Deviations().empty()) << p.Deviations().front();
  EXPECT_TRUE(p.State().committed);
  EXPECT_EQ(p.State().logoLength, 3u);
  // Flash is indexed from the start of the first block, so address 0x100000 is index 0. Fresh
  // flash reads 0x00 and erased flash 0xFF, which lets the next checks tell an erased block from
  // an untouched one.
  EXPECT_EQ(p.State().flash[0], 0xFF);
  EXPECT_EQ(p.State().flash[2], 0x02);
  EXPECT_EQ(p.State().flash[3], 0xFF) << "the rest of the erased block";
  EXPECT_EQ(p.State().flash[0x10000], 0x00) << "the next block was never erased";
}

TEST(VirtualProjector, ASilentProjectorLeavesTheReadPending) {
  VirtualProjector p;
  EXPECT_EQ(p.Read(0, 9).state, Transfer::State::kPending);
}

TEST(VirtualProjector, EraseClearsTheWholeBlockHoldingTheAddress) {
  VirtualProjector p;
  // 0x125432 is index 0x25432, so the erase must cover 0x20000 to 0x2FFFF and leave the bytes on
  // either side at 0x00.
  Send(p, SetAddress(0x125432));  // inside block 2
  Send(p, kErase);
  // The reference is taken once and read again after the second erase, so State() has to give the
  // live state and not a copy.
  const Bytes& flash = p.State().flash;
  EXPECT_EQ(flash[0x1FFFF], 0x00);
  EXPECT_EQ(flash[0x20000], 0xFF);
  EXPECT_EQ(flash[0x2FFFF], 0xFF);
  EXPECT_EQ(flash[0x30000], 0x00);
  Send(p, SetAddress(0x13FFFF));  // the last block reaches the end
  Send(p, kErase);
  EXPECT_EQ(flash[0x3FFFF], 0xFF);
  EXPECT_TRUE(p.Deviations().empty());
}

// Each case leaves the projector with exactly one recorded deviation.
TEST(VirtualProjector, RecordsEveryDepartureFromTheProtocol) {
  // Works on its own copy of the frame, so the shared constants stay intact; it sets the byte to v
  // rather than inverting it.
  auto flipped = [](Bytes b, std::size_t at, std::uint8_t v) {
    b[at] = v;
    return b;
  };
  const Bytes longData = Data(Bytes(300, 0xAA));
  const Bytes erase[] = {SetAddress(0x100000), kErase, SetAddress(0x100000)};
  // The leading frames only bring the projector to the state in which the last one is wrong. For
  // example, 0x140000 is the first address past the flash, and "EndData early" announces 513 bytes
  // but sends 512. "fixed frame with the sum rule" gives kFinalize the check byte that the sum
  // would yield, 0x7D, which must be refused as a departure because the expected byte is 0x7C.
  struct Case {
    const char* name;
    std::vector<Bytes> frames;  // every one but the last is valid and answered
  } cases[] = {
      {"short frame", {{0x02, 0x14, 0x00}}},
      {"unknown command", {Frame(0x02, 0x55, {1})}},
      {"query kind on a command", {flipped(SetAddress(0x100000), 0, 0x04)}},
      {"marker byte", {flipped(SetAddress(0x100000), 1, 0x15)}},
      {"lead byte", {flipped(SetAddress(0x100000), 5, 0x35)}},
      {"counted length", {flipped(SetAddress(0x100000), 3, 0x06)}},
      {"check byte", {flipped(SetAddress(0x100000), 10, 0x00)}},
      {"long flag missing", {SetAddress(0x100000), SetLength(300), flipped(longData, 2, 0x00)}},
      {"fixed frame changed", {flipped(kStatus, 8, 0x4D)}},
      {"fixed frame with the sum rule", {flipped(kFinalize, 8, 0x7D)}},
      {"SetAddress payload", {Frame(0x02, 0x29, {1, 2})}},
      {"erase before any address", {kErase}},
      {"erase outside the flash", {SetAddress(0x140000), kErase}},
      {"data without length", {SetAddress(0x100000), Data({1})}},
      {"data longer than due", {erase[0], erase[1], erase[2], SetLength(2), Data({1, 2, 3})}},
      {"EndData early",
       {erase[0], erase[1], erase[2], SetLength(513), Data(Bytes(512, 1)), kEndData}},
      {"EndData without length", {kEndData}},
      {"command during a transfer", {SetAddress(0x100000), SetLength(2), kStatus}},
      {"finalize without data", {kFinalize}},
      {"programming over unerased flash", {SetAddress(0x100000), SetLength(1), Data({1})}},
  };
  for (const Case& c : cases) {
    // A new projector for each case keeps deviations and transfer state from carrying over.
    VirtualProjector p;
    for (const Bytes& frame : c.frames) {
      p.Write(1, frame);
      // Takes any answer after each frame, because an answer left unread when the next request
      // arrives would add a deviation of its own and spoil the count of one.
      p.Read(0, 64);
    }
    EXPECT_EQ(p.Deviations().size(), 1u) << c.name;
  }
}

TEST(VirtualProjector, RecordsWrongPipesUnreadAnswersAndShortReads) {
  VirtualProjector p;
  EXPECT_EQ(p.Write(0, kStatus).state, Transfer::State::kRefused);
  EXPECT_EQ(p.Read(1, 9).state, Transfer::State::kRefused);
  p.Write(1, kStatus);
  p.Write(1, kStatus);  // the first answer is still unread
  EXPECT_EQ(p.Read(0, 4).data.size(), 4u);
  // One for each misuse: the write to pipe 0, the read from pipe 1, the request sent over an
  // unread answer, and the read of 4 bytes from a 9-byte answer.
  EXPECT_EQ(p.Deviations().size(), 4u);
}

TEST(VirtualProjector, ProgrammingOutsideOrPastTheEndFailsTheStatus) {
  VirtualProjector p;
  Send(p, SetAddress(0x13FFFF));
  Send(p, kErase);
  Send(p, SetAddress(0x13FFFF));
  Send(p, SetLength(2));
  p.Write(1, Data({0x11, 0x22}));  // the second byte lies past the end
  Send(p, kEndData);
  // Only the byte past the end counts. Both announced bytes did arrive, so kEndData adds no
  // deviation.
  ASSERT_EQ(p.Deviations().size(), 1u);
  // The failure shows in byte 7 of the status answer, and reading it clears it, so the order of
  // these two checks matters. The byte that fitted, at 0x13FFFF, is still programmed.
  EXPECT_EQ(Send(p, kStatus).data[7], 0x04);
  EXPECT_EQ(Send(p, kStatus).data[7], 0x00) << "reported once";
  EXPECT_EQ(p.State().flash.back(), 0x11);
}

TEST(VirtualProjector, FailsAsPlanned) {
  // write and read are the states expected of the second status request, and length is the size of
  // its answer. Faults count from 1: request = 2 is the second request of any kind, while command
  // with occurrence = 2 is the second one with that code.
  struct Case {
    const char* name;
    Fault fault;
    Transfer::State write, read;
    std::size_t length;
  } cases[] = {
      {"no answer",
       {.kind = FaultKind::kNoAnswer, .request = 2},
       Transfer::State::kDone,
       Transfer::State::kPending,
       0},
      {"refused",
       {.kind = FaultKind::kRefused, .command = 0x00, .occurrence = 2},
       Transfer::State::kRefused,
       Transfer::State::kPending,
       0},
      {"short",
       {.kind = FaultKind::kShortAnswer, .request = 2, .keep = 7},
       Transfer::State::kDone,
       Transfer::State::kDone,
       7},
      {"status error",
       {.kind = FaultKind::kStatusError, .request = 2},
       Transfer::State::kDone,
       Transfer::State::kDone,
       9},
  };
  for (const Case& c : cases) {
    VirtualProjector p;
    p.AddFault(c.fault);
    EXPECT_EQ(Send(p, kStatus).data.size(), 9u) << c.name << ": the first request is sound";
    // Written directly instead of through Send, which would report the planned refusal as a test
    // failure.
    EXPECT_EQ(p.Write(1, kStatus).state, c.write) << c.name;
    Transfer answer = p.Read(0, 9);
    EXPECT_EQ(answer.state, c.read) << c.name;
    EXPECT_EQ(answer.data.size(), c.length) << c.name;
    if (c.fault.kind == FaultKind::kStatusError) {
      EXPECT_EQ(answer.data[7], 0x04);
    }
    // A planned fault is the projector's doing, not the host's, so it must not appear among the
    // deviations.
    EXPECT_TRUE(p.Deviations().empty()) << c.name;
    EXPECT_EQ(Send(p, kStatus).data.size(), 9u) << c.name << ": a fault happens once";
  }

  VirtualProjector wrong;
  wrong.AddFault(Fault::AtCommand(0x03, FaultKind::kWrongChecksum));
  Program(wrong, 0x100000, {1, 2, 3});
  // The data adds up to 1 + 2 + 3 = 6, so 7 shows an answer of the usual shape with a wrong sum in
  // it.
  EXPECT_EQ(Le(Send(wrong, kChecksum).data, 13, 4), 7u);

  VirtualProjector mute;
  mute.RefuseDeviceDescriptor();
  // Refusing one string leaves the others available, as the product string below shows.
  mute.RefuseString(kSerialIndex);
  EXPECT_FALSE(mute.DeviceDescriptor());
  EXPECT_FALSE(mute.StringDescriptor(kSerialIndex, 0x0409));
  EXPECT_TRUE(mute.StringDescriptor(kProductIndex, 0x0409));
}

TEST(VirtualProjector, KeepsItsStateInADirectory) {
  lumetra::test::TempDir dir;
  // Differs from the sample model in each field and has blocks of unequal size, 0x1000 and 0x2000
  // bytes, so a load that fell back on sample values would be noticed.
  ProjectorModel model{u"Other Model", u"SN-1", 0x200000, {{0x200000, 0x201000}, 0x203000}};
  VirtualProjector p(model);
  Program(p, 0x200000, {9, 8, 7, 6});
  Send(p, kFinalize);
  std::string error;
  ASSERT_EQ(SaveProjectorState(p.State(), dir.path().string(), error), StateAccess::kDone) << error;

  ProjectorState loaded;
  ASSERT_TRUE(LoadProjectorState(dir.path().string(), loaded, error)) << error;
  EXPECT_EQ(loaded.model.product, u"Other Model");
  EXPECT_EQ(loaded.model.serial, u"SN-1");
  EXPECT_EQ(loaded.model.logoAddress, 0x200000u);
  EXPECT_EQ(loaded.model.layout, model.layout);
  EXPECT_TRUE(loaded.committed);
  EXPECT_EQ(loaded.logoLength, 4u);
  EXPECT_EQ(loaded.flash, p.State().flash);
}

TEST(VirtualProjector, RefusesABrokenStateDirectory) {
  // A valid description that several cases spoil by one added line. Its blocks run from 0x1000 to
  // 0x1020, so flash.bin must hold exactly 0x20 bytes; 0x1F and 0x21 are both refused.
  const std::string good =
      "product = P\nserial = S\nlogo_address = 0x1000\nblock_starts = 0x1000 0x1010\n"
      "end = 0x1020\n";
  struct Case {
    const char* name;
    std::string ini;
    std::size_t flashBytes;
    const char* directory = nullptr;  // a file made a directory instead
  } cases[] = {
      {"missing key", "product = P\nserial = S\nlogo_address = 1\nend = 0x1020\n", 0x20},
      {"unknown key", good + "colour = red\n", 0x20},
      {"bad number", good + "logo_length = 12x\n", 0x20},
      {"not key = value", good + "committed\n", 0x20},
      {"blocks not ascending",
       "product = P\nserial = S\nlogo_address = 1\n"
       "block_starts = 0x1010 0x1000\nend = 0x1020\n",
       0x20},
      {"flash of the wrong size", good, 0x1F},
      {"flash too large", good, 0x21},
      {"flash.bin a directory", good, 0x20, "flash.bin"},
      {"projector.ini a directory", good, 0x20, "projector.ini"},
  };
  for (const Case& c : cases) {
    lumetra::test::TempDir dir;
    // The temporary streams are closed at the end of their statements, so both files are fully
    // written before the load opens them.
    std::ofstream(dir.path() / "projector.ini") << c.ini;
    std::ofstream(dir.path() / "flash.bin", std::ios::binary) << std::string(c.flashBytes, 'x');
    if (c.directory) {
      // The regular file has to go first, since a directory cannot be created under a name that a
      // file already has.
      std::filesystem::remove(dir.path() / c.directory);
      std::filesystem::create_directory(dir.path() / c.directory);
    }
    ProjectorState state;
    std::string error;
    EXPECT_FALSE(LoadProjectorState(dir.path().string(), state, error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    if (c.directory) {
      EXPECT_EQ(error, "cannot open " + (dir.path() / c.directory).string() +
                           ": a directory, not a regular file");
    }
  }
  {
    // The unspoiled description must load, or the cases above could be failing for a reason they
    // share.
    lumetra::test::TempDir dir;
    std::ofstream(dir.path() / "projector.ini") << good;
    std::ofstream(dir.path() / "flash.bin", std::ios::binary) << std::string(0x20, 'x');
    ProjectorState state;
    std::string error;
    EXPECT_TRUE(LoadProjectorState(dir.path().string(), state, error)) << error;
  }
}

// Earlier versions wrote upper-case hex; their state directories still load.
TEST(VirtualProjector, ReadsHexInEitherCase) {
  // The two texts also differ in their number of digits, six against eight, so leading zeros must
  // not change the value either. The flash size is 0xAB20 - 0xAB00 = 0x20 bytes.
  for (const char* ini : {"product = P\nserial = S\nlogo_address = 0x00AB00\n"
                          "block_starts = 0x00AB00 0x00AB10\nend = 0x00AB20\n",
                          "product = P\nserial = S\nlogo_address = 0x0000ab00\n"
                          "block_starts = 0x0000ab00 0x0000ab10\nend = 0x0000ab20\n"}) {
    lumetra::test::TempDir dir;
    std::ofstream(dir.path() / "projector.ini") << ini;
    std::ofstream(dir.path() / "flash.bin", std::ios::binary) << std::string(0x20, 'x');
    ProjectorState state;
    std::string error;
    ASSERT_TRUE(LoadProjectorState(dir.path().string(), state, error)) << ini << error;
    EXPECT_EQ(state.model.logoAddress, 0xAB00u) << ini;
    EXPECT_EQ(state.model.layout, (FlashLayout{{0xAB00, 0xAB10}, 0xAB20})) << ini;
  }
}

// Each key of projector.ini reads its own kind of value; the messages name the key.
TEST(VirtualProjector, SaysWhichKeyOfTheIniIsWrong) {
  const std::string model = "product = P\nserial = S\nlogo_address = 0x1000\n";
  const std::string layout = "block_starts = 0x1000 0x1010\nend = 0x1020\n";
  const struct {
    std::string ini;
    const char* error;
  } cases[] = {
      {"product = P\nlogo_address = 0x1000\n" + layout, "projector.ini: serial is missing"},
      {model + "block_starts = 0x1000 0x10z0\nend = 0x1020\n",
       "projector.ini line 4: bad value for block_starts"},
      {model + layout + "committed = 2\n", "projector.ini line 6: bad value for committed"},
      {model + layout + "# a comment\n\n logo_length = -1\n",
       "projector.ini line 8: bad value for logo_length"},
      {model + layout + "Product = P\n", "projector.ini line 6: unknown key 'Product'"},
  };
  for (const auto& c : cases) {
    lumetra::test::TempDir dir;
    std::ofstream(dir.path() / "projector.ini") << c.ini;
    std::ofstream(dir.path() / "flash.bin", std::ios::binary) << std::string(0x20, 'x');
    ProjectorState state;
    std::string error;
    EXPECT_FALSE(LoadProjectorState(dir.path().string(), state, error)) << c.ini;
    EXPECT_EQ(error, c.error) << c.ini;
  }
  // A key given twice keeps its last value; committed and logo_length may be left out.
  lumetra::test::TempDir dir;
  // The repeated block_starts leaves a single block from 0x1000 to 0x1020, so the flash size is
  // still 0x20 bytes. The new logo address, 0x1008, lies inside the block, not at its start, and
  // is accepted.
  std::ofstream(dir.path() / "projector.ini")
      << model + layout + "block_starts = 0x1000\nlogo_address = 0x1008\n";
  std::ofstream(dir.path() / "flash.bin", std::ios::binary) << std::string(0x20, 'x');
  ProjectorState state;
  std::string error;
  ASSERT_TRUE(LoadProjectorState(dir.path().string(), state, error)) << error;
  EXPECT_EQ(state.model.layout.blockStarts, std::vector<std::uint32_t>{0x1000});
  EXPECT_EQ(state.model.logoAddress, 0x1008u);
  EXPECT_FALSE(state.committed);
  EXPECT_EQ(state.logoLength, 0u);
}

TEST(VirtualProjector, DecodesTheFinalizedLogo) {
  const Bytes bmp = lumetra::test::WorkedExampleBmp();
  const Bytes logo(lumetra::test::kWorkedExampleLogo.begin(),
                   lumetra::test::kWorkedExampleLogo.end());
  VirtualProjector p;
  EXPECT_FALSE(DecodeLogo(p.State())) << "nothing finalized yet";
  Program(p, sample::kLogoAddress, logo);
  EXPECT_FALSE(DecodeLogo(p.State())) << "programmed but not finalized";
  Send(p, kFinalize);
  auto decoded = DecodeLogo(p.State());
  ASSERT_TRUE(decoded);
  // A result being present does not by itself mean a sound logo, so the defect is checked before
  // the picture.
  EXPECT_EQ(decoded->defect, lumetra::LogoDefect::kNone) << decoded->reason;
  EXPECT_EQ(decoded->picture.width, 3u);
  EXPECT_EQ(decoded->picture.At(2, 0), lumetra::test::kColourB);
  // The erase is aimed at the logo's own block. It withdraws the finalized logo at once, before
  // any new data is programmed.
  Send(p, SetAddress(sample::kLogoAddress));
  Send(p, kErase);
  EXPECT_FALSE(DecodeLogo(p.State())) << "an erase drops the finalized logo";
  EXPECT_TRUE(p.Deviations().empty());
}

}  // namespace
}  // namespace sim
