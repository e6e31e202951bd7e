// Every request of an upload failing in every way that applies to it: the outcome, nothing
// sent after the fault, the device closed and the logo block freed before the outcome, the
// held files as they were, and a second upload that succeeds once the fault is gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/logo_header.h"
#include "engine/projector_commands.h"
#include "engine/upload.h"
#include "texts/text_table.h"
#include "sim/logo_preview.h"
#include "tests/upload_scenario.h"
#include "sim/virtual_projector.h"
#include "tests/engine/command_codes.h"
#include "tests/engine/live_blocks.h"
#include "tests/engine/upload_owner.h"
#include "tests/logo/bmp_fixture.h"
#include "usblib/driver_interface.h"
#include "usblib/ovl_u.h"

namespace lumetra {
namespace {

using test::RecordingOwner;
using namespace test::codes;

// The projector answers the address query with an address inside block 0, so the upload
// erases there first, then blocks 0 and 1; the 640 x 480 bitmap of one colour is 7,712
// bytes of logo data in 16 frames.
constexpr std::uint32_t kAnsweredAddress = 0x10F000;
constexpr std::size_t kDataFrames = 16;
constexpr std::uint32_t kFinalizeAnswer = 6;

LogoHeader AskingHeader() {
  LogoHeaderFields fields = test::SampleFields();
  fields.logoAddress = kAskLogoAddress;
  return MakeLogoHeader(fields);
}

std::vector<std::uint8_t> Bitmap() {
  return test::MakeBmp(640, 480, test::Uniform(test::kColourA));
}

sim::ProjectorModel Model() {
  sim::ProjectorModel model = sim::SampleModel();
  model.logoAddress = kAnsweredAddress;
  return model;
}

// The command of each frame of the sound upload, in order.
std::vector<std::uint8_t> SoundFrames() {
  constexpr std::array<std::uint8_t, 13> kHead{
      kStatus, kLogoAddress, kSetAddress, kErase,  kStatus,     kSetAddress, kErase,
      kStatus, kSetAddress,  kErase,      kStatus, kSetAddress, kSetLength};
  constexpr std::array<std::uint8_t, 4> kTail{kEndData, kStatus, kChecksum, kFinalize};
  // Sized once: growing it trips GCC 12's -Warray-bounds at -O3.
  std::vector<std::uint8_t> frames(kHead.size() + kDataFrames + kTail.size(), kData);
  std::copy(kHead.begin(), kHead.end(), frames.begin());
  std::copy(kTail.begin(), kTail.end(), frames.end() - static_cast<std::ptrdiff_t>(kTail.size()));
  return frames;
}

std::size_t AnswerLength(std::uint8_t command) {
  switch (command) {
    case kStatus:
      return 9;
    case kLogoAddress:
      return 12;
    case kChecksum:
      return 18;
    case kData:
      return 0;
    default:
      return 6;
  }
}

// A short answer stops just before the bytes the loader examines, the address's one byte
// short of its last (acknowledgements, where nothing is examined, after 3 bytes).
std::size_t ShortAnswerKeeps(std::uint8_t command) {
  switch (command) {
    case kStatus:
      return 7;
    case kLogoAddress:
      return 10;
    case kChecksum:
      return 13;
    default:
      return 3;
  }
}

struct Request {
  const char* name;
  std::uint8_t command;  // of a frame; unused for a descriptor request
  std::size_t frame;     // 1-based in SoundFrames(); 0 for a descriptor request
  DWORD control;         // a descriptor request's control code
  std::uint8_t stringIndex;
  std::size_t occurrence;  // of the control code, OvlU_Open's own requests counted

  bool IsDescriptor() const { return frame == 0; }
  bool Answered() const { return !IsDescriptor() && AnswerLength(command) != 0; }
};

Request Frame(const char* name, std::size_t frame) {
  return {name, SoundFrames().at(frame - 1), frame, 0, 0, 0};
}

// OvlU_Open reads the device descriptor and the language and serial strings before the
// upload's own requests.
const std::vector<Request>& Requests() {
  static const std::vector<Request> requests{
      {"DeviceDescriptor", 0, 0, IOCTL_UDRV_GET_DEVICE_DESCRIPTOR, 0, 2},
      {"ProductString", 0, 0, IOCTL_UDRV_GET_STRING_DESCRIPTOR, sim::kProductIndex, 3},
      {"SerialString", 0, 0, IOCTL_UDRV_GET_STRING_DESCRIPTOR, sim::kSerialIndex, 4},
      Frame("QueryStatusFirst", 1),
      Frame("QueryLogoAddress", 2),
      Frame("AskedEraseSetAddress", 3),
      Frame("AskedEraseBlock", 4),
      Frame("AskedEraseQueryStatus", 5),
      Frame("Block0SetAddress", 6),
      Frame("Block0EraseBlock", 7),
      Frame("Block0QueryStatus", 8),
      Frame("Block1SetAddress", 9),
      Frame("Block1EraseBlock", 10),
      Frame("Block1QueryStatus", 11),
      Frame("DataSetAddress", 12),
      Frame("SetDataLength", 13),
      Frame("FirstDataFrame", 14),
      Frame("MiddleDataFrame", 14 + kDataFrames / 2),
      Frame("LastDataFrame", 13 + kDataFrames),
      Frame("EndData", 14 + kDataFrames),
      Frame("QueryStatusAfterData", 15 + kDataFrames),
      Frame("VerifyChecksum", 16 + kDataFrames),
      Frame("FinalizeFlash", 17 + kDataFrames),
  };
  return requests;
}

enum class Fault {
  kTimeOut,         // the request is taken and never answered
  kRefused,         // its write, or the descriptor request, fails at once
  kShortAnswer,     // the answer stops before the bytes examined
  kStatusError,     // the status answer carries the error bit
  kWrongChecksum,   // the projector's sum is one more than what it received
  kGoneMidRequest,  // the device is pulled out during the request's own transfer
  kGoneMidAnswer,   // ... while the host waits for the answer
  kPends,           // the driver holds the request (and its answer's read) back a while
  kHangs,           // never answered, and the driver ignores the abort after the time-out
};

// How long a pending request is held back: well within the 10-second time-out.
constexpr std::uint32_t kPendMs = 700;

const char* FaultName(Fault fault) {
  switch (fault) {
    case Fault::kTimeOut:
      return "TimeOut";
    case Fault::kRefused:
      return "Refused";
    case Fault::kShortAnswer:
      return "ShortAnswer";
    case Fault::kStatusError:
      return "StatusError";
    case Fault::kWrongChecksum:
      return "WrongChecksum";
    case Fault::kGoneMidRequest:
      return "GoneMidRequest";
    case Fault::kGoneMidAnswer:
      return "GoneMidAnswer";
    case Fault::kPends:
      return "Pends";
    case Fault::kHangs:
      return "Hangs";
  }
  return "?";
}

bool Applies(Fault fault, const Request& r) {
  switch (fault) {
    case Fault::kRefused:
    case Fault::kGoneMidRequest:
    case Fault::kPends:
      return true;
    case Fault::kTimeOut:
    case Fault::kShortAnswer:
    case Fault::kGoneMidAnswer:
    case Fault::kHangs:
      return r.Answered();
    case Fault::kStatusError:
      return !r.IsDescriptor() && r.command == kStatus;
    case Fault::kWrongChecksum:
      return !r.IsDescriptor() && r.command == kChecksum;
  }
  return false;
}

struct Expected {
  unsigned textId;
  std::int32_t code;
  std::size_t frames;         // the sound upload's frames the projector received
  std::uint32_t heldAddress;  // logoAddress in the held header afterwards
};

// What the protocol makes of the fault: most stop the upload at the faulting request; a
// short answer is read with its missing bytes as zero.
Expected ExpectedOf(Fault fault, const Request& r) {
  const std::size_t all = SoundFrames().size();
  // The address query is the second frame: before it the held header still asks.
  const std::uint32_t held =
      r.frame == 1 || r.frame == 2 || r.IsDescriptor() ? kAskLogoAddress : kAnsweredAddress;
  const std::size_t before = r.IsDescriptor() ? 0 : r.frame - 1;
  switch (fault) {
    case Fault::kTimeOut:
    case Fault::kHangs:  // text id 0 with a time-out: the connection message, ID-02
      return {0, USB_ERR_TIMEOUT, r.frame, held};
    case Fault::kPends:
      return {kTextUploadComplete, kFinalizeAnswer, all, kAnsweredAddress};
    case Fault::kRefused:
    case Fault::kGoneMidRequest:
      return {0, USB_ERR_IO, before, held};
    case Fault::kGoneMidAnswer:
      return {0, USB_ERR_IO, r.frame, held};
    case Fault::kStatusError:
      return {0, CMD_ERR_STATUS, r.frame, held};
    case Fault::kWrongChecksum:
      return {0, CMD_ERR_CHECKSUM, r.frame, held};
    case Fault::kShortAnswer:
      break;
  }
  switch (r.command) {
    case kLogoAddress:
      // An address the answer does not hold is no address: the request fails and the held
      // header still asks.
      return {0, USB_ERR_IO, r.frame, kAskLogoAddress};
    case kChecksum:
      return {0, CMD_ERR_CHECKSUM, r.frame, kAnsweredAddress};
    case kFinalize:
      return {kTextUploadComplete, static_cast<std::int32_t>(ShortAnswerKeeps(kFinalize)), all,
              kAnsweredAddress};
    default:  // a status without its status byte passes; an acknowledgement is not examined
      return {kTextUploadComplete, kFinalizeAnswer, all, kAnsweredAddress};
  }
}

// Whose code a failed upload posts: the projector's for its own answers, else the library's.
std::optional<CodeLayer> ExpectedLayer(Fault fault, const Request& r, const Expected& expected) {
  if (expected.textId != 0) return std::nullopt;
  const bool answer = fault == Fault::kStatusError || fault == Fault::kWrongChecksum ||
                      (fault == Fault::kShortAnswer && r.command == kChecksum);
  return answer ? CodeLayer::kProjector : CodeLayer::kLibrary;
}

struct Row {
  Request request;
  Fault fault;
};

void PrintTo(const Row& row, std::ostream* out) {
  *out << row.request.name << " " << FaultName(row.fault);
}

std::vector<Row> Matrix() {
  constexpr Fault kFaults[] = {Fault::kTimeOut,       Fault::kRefused,       Fault::kShortAnswer,
                               Fault::kStatusError,   Fault::kWrongChecksum, Fault::kGoneMidRequest,
                               Fault::kGoneMidAnswer, Fault::kPends,         Fault::kHangs};
  std::vector<Row> rows;
  for (const Request& r : Requests()) {
    for (Fault f : kFaults) {
      if (Applies(f, r)) rows.push_back({r, f});
    }
  }
  return rows;
}

// The driver's count of reads before frame's answer: one per answered frame up to it.
std::size_t ReadOccurrence(std::size_t frame) {
  const std::vector<std::uint8_t> frames = SoundFrames();
  return static_cast<std::size_t>(
      std::count_if(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(frame),
                    [](std::uint8_t c) { return AnswerLength(c) != 0; }));
}

void Arm(const Row& row, sim::VirtualProjector& projector, sim::EmulatedDriver& driver) {
  const Request& r = row.request;
  const auto at = static_cast<std::uint32_t>(r.frame);
  switch (row.fault) {
    case Fault::kTimeOut:
      return projector.AddFault(sim::Fault::AtRequest(at, sim::FaultKind::kNoAnswer));
    case Fault::kRefused:
      if (r.control == IOCTL_UDRV_GET_DEVICE_DESCRIPTOR) return projector.RefuseDeviceDescriptor();
      if (r.IsDescriptor()) return projector.RefuseString(r.stringIndex);
      return projector.AddFault(sim::Fault::AtRequest(at, sim::FaultKind::kRefused));
    case Fault::kShortAnswer:
      return projector.AddFault(
          sim::Fault::AtRequest(at, sim::FaultKind::kShortAnswer, ShortAnswerKeeps(r.command)));
    case Fault::kStatusError:
      return projector.AddFault(sim::Fault::AtRequest(at, sim::FaultKind::kStatusError));
    case Fault::kWrongChecksum:
      return projector.AddFault(sim::Fault::AtRequest(at, sim::FaultKind::kWrongChecksum));
    case Fault::kGoneMidRequest:
      return r.IsDescriptor() ? driver.UnplugDuring(r.control, r.occurrence)
                              : driver.UnplugDuring(IOCTL_UDRV_WRITE_PIPE, r.frame);
    case Fault::kGoneMidAnswer:
      return driver.UnplugDuring(IOCTL_UDRV_READ_PIPE, ReadOccurrence(r.frame));
    case Fault::kPends:
      if (r.IsDescriptor()) return driver.Pend(r.control, kPendMs, r.occurrence);
      driver.Pend(IOCTL_UDRV_WRITE_PIPE, kPendMs, r.frame);
      if (r.Answered()) driver.Pend(IOCTL_UDRV_READ_PIPE, kPendMs, ReadOccurrence(r.frame));
      return;
    case Fault::kHangs:
      driver.IgnoreAborts();
      return projector.AddFault(sim::Fault::AtRequest(at, sim::FaultKind::kNoAnswer));
  }
}

std::string Commands(const std::vector<std::uint8_t>& commands) {
  std::string text;
  for (std::uint8_t c : commands) text += std::to_string(c) + " ";
  return text;
}

std::vector<std::uint8_t> FirstFrames(std::size_t n) {
  const std::vector<std::uint8_t> all = SoundFrames();
  return {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n)};
}

// One upload by the owner through the scenario's driver; the device and the block must be
// gone by the time the outcome is posted.
void Upload(RecordingOwner& owner, test::UploadScenario& rig) {
  owner.driver = &rig.Driver();
  owner.posted.clear();
  EXPECT_EQ(rig.Upload(owner, &test::CountedAllocate), 0u);
  ASSERT_EQ(owner.posted.size(), 1u);
  EXPECT_EQ(owner.posted[0].openFiles, 0u) << "the device is closed before the outcome";
  EXPECT_FALSE(owner.reportAfterOutcome) << "nothing is shown after the outcome";
  EXPECT_EQ(rig.Driver().OpenFiles(), 0u);
  EXPECT_EQ(rig.Driver().OpenEvents(), 0u);
  EXPECT_EQ(test::LiveBlocks(), 0u) << "the logo block is freed";
}

// The upload that every row spoils, unspoilt: the frames and the driver's requests the
// matrix counts on.
TEST(FaultMatrixReference, TheSoundUploadIsTheOneTheRowsCount) {
  sim::VirtualProjector projector(Model());
  test::UploadScenario rig(&projector);
  RecordingOwner owner(AskingHeader(), Bitmap());
  Upload(owner, rig);
  EXPECT_EQ(owner.posted.at(0).textId, kTextUploadComplete);
  EXPECT_EQ(Commands(projector.ReceivedCommands()), Commands(SoundFrames()));
  EXPECT_EQ(rig.Driver().RequestsWith(IOCTL_UDRV_WRITE_PIPE).size(), SoundFrames().size());
  EXPECT_EQ(rig.Driver().RequestsWith(IOCTL_UDRV_READ_PIPE).size(),
            ReadOccurrence(SoundFrames().size()));
  for (const Request& r : Requests()) {
    if (!r.IsDescriptor()) continue;
    const auto requests = rig.Driver().RequestsWith(r.control);
    ASSERT_EQ(requests.size(), r.control == IOCTL_UDRV_GET_DEVICE_DESCRIPTOR ? 2u : 4u);
    if (r.stringIndex != 0) {
      EXPECT_EQ(requests.at(r.occurrence - 1).input.at(0), r.stringIndex);
    }
  }
}

class FaultMatrix : public testing::TestWithParam<Row> {};

TEST_P(FaultMatrix, StopsCleanlyAndTheNextUploadSucceeds) {
  const Row& row = GetParam();
  const Expected expected = ExpectedOf(row.fault, row.request);
  sim::VirtualProjector projector(Model());
  test::UploadScenario rig(&projector);
  Arm(row, projector, rig.Driver());
  const LogoHeader header = AskingHeader();
  const std::vector<std::uint8_t> image = Bitmap();
  RecordingOwner owner(header, image);

  Upload(owner, rig);
  ASSERT_EQ(owner.posted.size(), 1u);
  EXPECT_EQ(owner.posted[0].textId, expected.textId);
  EXPECT_EQ(owner.posted[0].code, expected.code);
  EXPECT_EQ(owner.failedIn, ExpectedLayer(row.fault, row.request, expected));
  // Only a transfer that outlives its abort is cancelled.
  EXPECT_EQ(rig.Driver().CancelsAtMs().size(), row.fault == Fault::kHangs ? 1u : 0u);
  EXPECT_EQ(Commands(projector.ReceivedCommands()), Commands(FirstFrames(expected.frames)))
      << "nothing is sent after the fault";
  EXPECT_TRUE(projector.Deviations().empty()) << projector.Deviations().front();
  // A finalize whose answer is lost has still committed the logo: the outcome then errs on
  // the side of failure.
  EXPECT_EQ(projector.State().committed, expected.frames == SoundFrames().size());
  // The held files as they were, the address the projector answered aside.
  LogoHeader held = header;
  ASSERT_TRUE(SetLogoAddress(held, expected.heldAddress));
  EXPECT_EQ(owner.header, held);
  EXPECT_EQ(owner.image, image);

  // The user power-cycles the projector (the flash keeps what it holds) and plugs it in
  // again.
  sim::VirtualProjector again(projector.State());
  rig.Driver().Plug(0, again);
  Upload(owner, rig);
  ASSERT_EQ(owner.posted.size(), 1u);
  EXPECT_EQ(owner.posted[0].textId, kTextUploadComplete);
  EXPECT_EQ(owner.posted[0].code, static_cast<std::int32_t>(kFinalizeAnswer));
  EXPECT_TRUE(again.Deviations().empty()) << again.Deviations().front();
  const auto logo = sim::DecodeLogo(again.State());
  ASSERT_TRUE(logo);
  EXPECT_EQ(logo->defect, LogoDefect::kNone) << logo->reason;
}

INSTANTIATE_TEST_SUITE_P(EveryRequestEveryFault, FaultMatrix, testing::ValuesIn(Matrix()),
                         [](const testing::TestParamInfo<Row>& row) {
                           return std::string(row.param.request.name) + "_" +
                                  FaultName(row.param.fault);
                         });

}  // namespace
}  // namespace lumetra
