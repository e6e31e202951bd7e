/*
 * Checks the projector command layer from both sides: the exact frames it puts on the wire and the
 * value each call returns. Commands run over a link to the emulated library, which passes them to
 * one of two devices: a virtual projector that records the frames it receives, or a scripted
 * device that gives prepared answers. The frame layout is tested alone first, then single
 * commands, then whole data transfers, then short, wrong and failed answers. A test creates its
 * device first, adds any fault or scripted transfer, and only then opens the link and sends.
 */
#include "engine/projector_commands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <optional>
#include <vector>

#include "sim/projector_rig.h"
#include "sim/virtual_projector.h"
#include "usblib/driver_interface.h"
#include "usblib/ovl_u.h"
#include "tests/sim/scripted_device.h"

namespace lumetra {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Device 0 opened through the library, with a link on it.
class OpenLink {
 public:
  // The rig keeps using the device passed in, so that device must outlive this object; the tests
  // declare it first.
  explicit OpenLink(sim::UsbDevice& device) : rig_(&device) {
    // EXPECT rather than ASSERT, because ASSERT returns from the enclosing function with a value,
    // which a constructor does not allow.
    EXPECT_GT(OvlU_Open(0, nullptr), 1);
    link.device = 0;
  }
  // The body runs before the members are destroyed, so the device is closed while the rig still
  // exists.
  ~OpenLink() { OvlU_Close(0); }
  sim::EmulatedDriver& Driver() { return rig_.Driver(); }

  ProjectorLink link{sim::EmulatedOvlU()};

 private:
  sim::ProjectorRig rig_;
};

// The counted length is the payload plus 2, low byte first in bytes 3 and 4. Byte 2 turns to 0x10
// once the count no longer fits one byte: a payload of 512 counts as 514, which is 0x0202.
TEST(CommandFrame, CountsItsLengthAndSetsTheLongFlag) {
  struct Case {
    std::size_t payload;
    Bytes bytes2to4;
  } cases[] = {
      {1, {0x00, 0x03, 0x00}},
      {253, {0x00, 0xFF, 0x00}},  // counted length 255
      {254, {0x10, 0x00, 0x01}},  // counted length 256
      {512, {0x10, 0x02, 0x02}},
  };
  for (const Case& c : cases) {
    const Bytes payload(c.payload, 0x01);
    CommandFrame frame(CommandFrame::kCommand, 0x25, payload);
    auto bytes = frame.Bytes();
    ASSERT_EQ(bytes.size(), c.payload + 8);
    EXPECT_EQ(Bytes(bytes.begin() + 2, bytes.begin() + 5), c.bytes2to4) << c.payload;
    // The check byte is the low byte of the sum of everything between the first byte and itself;
    // byte 0 is left out. For QueryStatus that is 0x14 + 0x03 + 0x34 + 0x01 = 0x4C.
    const unsigned sum = std::accumulate(bytes.begin() + 1, bytes.end() - 1, 0u);
    EXPECT_EQ(bytes.back(), sum % 256) << c.payload;
  }
}

TEST(ProjectorCommands, SendTheirExactFramesAndReturnTheAnswersLength) {
  sim::VirtualProjector projector;
  OpenLink open(projector);
  ProjectorLink& link = open.link;
  std::uint32_t address = 0;
  struct Case {
    const char* name;
    std::int32_t result;
    Bytes frame;
    // The commands run while the table is being built. A braced list is evaluated from left to
    // right, so row i sends the frame found at received[i]; a new row must keep to that
    // one-command-per-row pattern. VerifyChecksum expects 0 because no data has been sent.
    std::int32_t answer;
  } cases[] = {
      {"QueryStatus", QueryStatus(link), {0x04, 0x14, 0x00, 0x03, 0x00, 0x34, 0x00, 0x01, 0x4C}, 9},
      {"QueryLogoAddress",
       QueryLogoAddress(link, address),
       {0x04, 0x14, 0x00, 0x04, 0x00, 0x34, 0x01, 0x04, 0x00, 0x53},
       12},
      {"SetAddress 0x123456",
       SetAddress(link, 0x123456),
       {0x02, 0x14, 0x00, 0x05, 0x00, 0x34, 0x29, 0x56, 0x34, 0x12, 0x12},
       6},
      {"SetAddress drops bits 24-31",
       SetAddress(link, 0x1234567),
       {0x02, 0x14, 0x00, 0x05, 0x00, 0x34, 0x29, 0x67, 0x45, 0x23, 0x45},
       6},
      {"EraseBlock", EraseBlock(link), {0x02, 0x14, 0x00, 0x03, 0x00, 0x34, 0x28, 0x01, 0x74}, 6},
      {"SetDataLength 4096",
       SetDataLength(link, 4096),
       {0x02, 0x14, 0x00, 0x05, 0x00, 0x34, 0x2C, 0x00, 0x10, 0x00, 0x89},
       6},
      {"EndData", EndData(link), {0x02, 0x14, 0x00, 0x03, 0x00, 0x34, 0x26, 0x01, 0x72}, 6},
      {"VerifyChecksum",
       VerifyChecksum(link, 0),
       {0x04, 0x14, 0x00, 0x06, 0x00, 0x34, 0x03, 0x0A, 0x00, 0x15, 0x00, 0x70},
       18},
      {"FinalizeFlash",
       FinalizeFlash(link),
       {0x02, 0x14, 0x00, 0x03, 0x00, 0x34, 0x30, 0x02, 0x7C},
       6},
  };
  const auto& received = projector.Received();
  // Stops here on a count mismatch, since the loop below indexes the table by the number of frames
  // received.
  ASSERT_EQ(received.size(), std::size(cases));
  for (std::size_t i = 0; i < received.size(); ++i) {
    EXPECT_EQ(received[i], cases[i].frame) << cases[i].name;
    EXPECT_EQ(cases[i].result, cases[i].answer) << cases[i].name;
  }
  EXPECT_EQ(address, sim::SampleModel().logoAddress);
  // Every frame went out on pipe 1 and every answer came from pipe 0.
  for (const auto& write : open.Driver().RequestsWith(IOCTL_UDRV_WRITE_PIPE)) {
    // The input of the driver request is the pipe number as four bytes, low byte first.
    EXPECT_EQ(write.input, (Bytes{1, 0, 0, 0}));
  }
  for (const auto& read : open.Driver().RequestsWith(IOCTL_UDRV_READ_PIPE)) {
    EXPECT_EQ(read.input, (Bytes{0, 0, 0, 0}));
  }
}

struct Progress {
  const sim::VirtualProjector* projector = nullptr;
  std::vector<std::size_t> atFrame;  // frames received when each call came
};
// The target is the pointer handed to SendDataFrames, so it has to be a Progress whose projector
// is already set.
void CountCall(void* target) {
  auto* p = static_cast<Progress*>(target);
  p->atFrame.push_back(p->projector->Received().size());
}

TEST(ProjectorCommands, SendDataInFramesOfAtMost512BytesWithProgressCalls) {
  struct Case {
    std::uint32_t length;
    // Below 51,200 bytes there is one call after the last frame, even with no frame at all.
    // Exactly 51,200 bytes, 100 full frames, give none. In the longer rows the calls follow frames
    // 101 and 201, so 102,400 bytes, ending at frame 200, give only the first.
    std::vector<std::size_t> callsAtFrame;  // counted from the first data frame
  } cases[] = {
      {0, {0}},     {1, {1}},        {513, {2}},       {51'199, {100}},
      {51'200, {}}, {51'201, {101}}, {102'400, {101}}, {102'401, {101, 201}},
  };
  for (const Case& c : cases) {
    sim::VirtualProjector projector;
    OpenLink open(projector);
    open.link.progress = &CountCall;
    // EraseBlock carries no address, so each block's address is set just before it. The full
    // command sequence is played because the test ends by requiring that the projector noted no
    // deviation.
    for (std::uint32_t block : sim::SampleModel().layout.blockStarts) {
      ASSERT_GE(SetAddress(open.link, block), 0);
      ASSERT_GE(EraseBlock(open.link), 0);
    }
    Bytes data(c.length);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
    ASSERT_GE(SetAddress(open.link, 0x100000), 0);
    ASSERT_GE(SetDataLength(open.link, c.length), 0);
    const std::size_t before = projector.Received().size();
    Progress progress{&projector, {}};
    const std::int32_t sent = SendDataFrames(open.link, data, &progress);
    // The result is the size of the last frame sent, its payload plus 8: for 513 bytes the second
    // frame carries 1 byte, giving 9, and for 51,200 the last is full, giving 520.
    EXPECT_EQ(sent, c.length == 0 ? 0 : static_cast<std::int32_t>((c.length - 1) % 512 + 9))
        << c.length;
    // The projector has also counted the set-up frames, so they are taken off to count from the
    // first data frame.
    for (std::size_t& at : progress.atFrame) at -= before;
    EXPECT_EQ(progress.atFrame, c.callsAtFrame) << c.length;
    EXPECT_EQ(DataProgressCalls(c.length), c.callsAtFrame.size()) << c.length;
    const std::size_t frames = projector.Received().size() - before;
    EXPECT_EQ(frames, (c.length + 511) / 512) << c.length;
    ASSERT_GE(EndData(open.link), 0);
    EXPECT_EQ(VerifyChecksum(open.link, std::accumulate(data.begin(), data.end(), 0u)), 18)
        << c.length;
    // The message is evaluated only when the check fails, so element 0 is not read from an empty
    // list.
    EXPECT_TRUE(projector.Deviations().empty()) << c.length << ": " << projector.Deviations()[0];
  }
}

TEST(ProjectorCommands, DataFramesCarryTheBytesInOrder) {
  sim::VirtualProjector projector;
  OpenLink open(projector);
  Bytes data(513, 0x11);
  data[512] = 0xAB;
  // This one-byte transfer yields the same frame as the tail of the 513-byte one below, which
  // splits into 512 + 1. The returned sum covers the data bytes only, not the frame bytes around
  // them.
  SendDataFrames(open.link, Bytes{0xAB}, nullptr);
  std::uint32_t sum = 0;
  SendDataFrames(open.link, data, nullptr, &sum);
  EXPECT_EQ(sum, 512u * 0x11 + 0xAB);
  const auto& received = projector.Received();
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[0], (Bytes{0x02, 0x14, 0x00, 0x03, 0x00, 0x34, 0x25, 0xAB, 0x1B}));
  Bytes full{0x02, 0x14, 0x10, 0x02, 0x02, 0x34, 0x25};
  // Seven leading bytes and 512 data bytes make 519; the check byte is the 520th.
  full.resize(519, 0x11);
  full.push_back(0x81);  // (0x81 + 512 x 0x11) mod 256
  EXPECT_EQ(received[1], full);
  EXPECT_EQ(received[2], (Bytes{0x02, 0x14, 0x00, 0x03, 0x00, 0x34, 0x25, 0xAB, 0x1B}));
}

TEST(ProjectorCommands, AFailedDataFrameEndsTheTransferWithItsCode) {
  sim::VirtualProjector projector;
  // Requests count from 1 here, so two frames arrive and the third is refused, out of the ten that
  // 5000 bytes would need.
  projector.AddFault(sim::Fault::AtRequest(3, sim::FaultKind::kRefused));
  OpenLink open(projector);
  open.link.progress = &CountCall;
  Progress progress{&projector, {}};
  EXPECT_EQ(SendDataFrames(open.link, Bytes(5000), &progress), USB_ERR_IO);
  EXPECT_EQ(projector.Received().size(), 2u) << "nothing after the failed frame";
  EXPECT_EQ(progress.atFrame.size(), 1u) << "a short transfer still moves the bar once";
}

// Answers the device gives to one query, each examined as the command layer examines it.
TEST(ProjectorCommands, ExamineOnlyTheAnswerBytesTheyName) {
  auto answer = [](std::size_t length, std::size_t at, Bytes bytes) {
    // The filler 0xEE has bit 0x04 set. In the row with 0xFB, which lacks only that bit, a status
    // check that looked at any byte but 7 would therefore report an error. The bytes given must
    // fit within the length, as the copy does not check.
    Bytes a(length, 0xEE);
    std::copy(bytes.begin(), bytes.end(), a.begin() + static_cast<std::ptrdiff_t>(at));
    return a;
  };
  struct Case {
    const char* name;
    // A plain function pointer takes both the commands themselves and the lambdas, as long as
    // those capture nothing.
    std::int32_t (*call)(ProjectorLink&);
    Bytes answer;
    std::int32_t result;
  } cases[] = {
      {"status error bit", QueryStatus, answer(9, 7, {0x04}), CMD_ERR_STATUS},
      {"status without the error bit", QueryStatus, answer(9, 7, {0xFB}), 9},
      {"short status answer", QueryStatus, Bytes(7, 0x00), 7},
      {"status answer of 7 bytes ending in 0x04", QueryStatus, answer(7, 6, {0x04}), 7},
      {"matching checksum", [](ProjectorLink& l) { return VerifyChecksum(l, 0x12345678); },
       answer(18, 13, {0x78, 0x56, 0x34, 0x12}), 18},
      {"checksum off by one", [](ProjectorLink& l) { return VerifyChecksum(l, 0x12345679); },
       answer(18, 13, {0x78, 0x56, 0x34, 0x12}), CMD_ERR_CHECKSUM},
      {"short checksum answer: missing bytes count as zero",
       [](ProjectorLink& l) { return VerifyChecksum(l, 0x5678); }, answer(15, 13, {0x78, 0x56}),
       15},
      {"command answers are not examined", EraseBlock, Bytes(6, 0xFF), 6},
  };
  for (const Case& c : cases) {
    sim::ScriptedDevice device;
    device.writes.push_back(sim::Transfer::Wrote(12));
    device.reads.push_back(sim::Transfer::Read(c.answer));
    OpenLink open(device);
    EXPECT_EQ(c.call(open.link), c.result) << c.name;
  }
}

// The address is bytes 8 to 10: an answer that stops before byte 10 is a failed request,
// never an address with zero high bytes.
TEST(ProjectorCommands, QueryLogoAddressReadsBytes8To10OrLeavesTheAddress) {
  // Bytes 8 to 10, low byte first, give 0x123456. The 0xAA after them would show up in bits 24-31
  // if a fourth byte were read.
  const Bytes full{5, 0, 0, 0, 0, 0, 0, 0, 0x56, 0x34, 0x12, 0xAA};
  struct Case {
    const char* name;
    std::optional<std::size_t> answered;  // bytes of `full` the device answers; none: refused
    std::int32_t result;
    std::uint32_t address;
  } cases[] = {
      {"whole answer", 12, 12, 0x123456},
      {"up to byte 10", 11, 11, 0x123456},
      {"stops before byte 10", 10, USB_ERR_IO, 0xFFFFFFFF},
      {"stops before byte 8", 8, USB_ERR_IO, 0xFFFFFFFF},
      {"empty answer", 0, USB_ERR_IO, 0xFFFFFFFF},
      {"read refused", {}, USB_ERR_IO, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    sim::ScriptedDevice device;
    device.writes.push_back(sim::Transfer::Wrote(10));
    // Tests whether a count is present, not its value: 0 still queues an empty answer, while no
    // count queues nothing.
    if (c.answered)
      device.reads.push_back(sim::Transfer::Read(
          Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(*c.answered))));
    OpenLink open(device);
    // Three bytes cannot produce this value, so finding it afterwards proves the address was left
    // alone.
    std::uint32_t address = 0xFFFFFFFF;
    EXPECT_EQ(QueryLogoAddress(open.link, address), c.result) << c.name;
    EXPECT_EQ(address, c.address) << c.name;
  }
}

TEST(ProjectorCommands, PassOnTheLibrarysFailures) {
  {
    sim::ScriptedDevice device;  // refuses the write: no answer is read
    device.reads.push_back(sim::Transfer::Read(Bytes(9)));
    OpenLink open(device);
    EXPECT_EQ(QueryStatus(open.link), USB_ERR_IO);
    EXPECT_EQ(device.reads.size(), 1u);
  }
  {
    sim::VirtualProjector silent;
    silent.AddFault(sim::Fault::AtRequest(1, sim::FaultKind::kNoAnswer));
    OpenLink open(silent);
    EXPECT_EQ(QueryStatus(open.link), USB_ERR_TIMEOUT);
    EXPECT_GE(open.Driver().NowMs(), 10'000u) << "after the 10-second time-out";
  }
  ProjectorLink closed(sim::EmulatedOvlU());  // no device open
  EXPECT_EQ(QueryStatus(closed), USB_ERR_NO_DEVICE);
}

}  // namespace
}  // namespace lumetra
