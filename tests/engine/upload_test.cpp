#include "engine/upload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/logo_header.h"
#include "engine/projector_commands.h"
#include "texts/text_table.h"
#include "sim/logo_preview.h"
#include "sim/projector_rig.h"
#include "sim/sample_projector.h"
#include "tests/upload_scenario.h"
#include "sim/virtual_projector.h"
#include "tests/engine/area_fields.h"
#include "tests/engine/command_codes.h"
#include "tests/engine/upload_owner.h"
#include "tests/logo/bmp_fixture.h"
#include "tests/temp_dir.h"
#include "usblib/ovl_u.h"

namespace lumetra {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::InstantClock;
using test::RecordingOwner;
using test::SampleFields;
using namespace test::codes;

// 640 x 480 of one colour: 7,712 bytes of logo data.
Bytes SmallBmp() {
  return test::MakeBmp(640, 480, test::Uniform(test::kColourA));
}

// Vertical stripes `width` pixels wide whose colour also changes with the row.
test::PixelFn Stripes(std::uint32_t width) {
  // Captures the width by value, so the function stays valid after this call returns. The casts
  // wrap at 256: in an 800-row bitmap, row 256 has green 0 again. A stripe as wide as the bitmap
  // gives x / width = 0 throughout, so each row has a single colour.
  return [width](std::uint32_t x, std::uint32_t y) {
    return Bgr{static_cast<std::uint8_t>(x / width), static_cast<std::uint8_t>(y),
               static_cast<std::uint8_t>(x / width + y)};
  };
}

Picture PictureOf(std::uint32_t w, std::uint32_t h, const test::PixelFn& pixel) {
  Picture picture{w, h, {}};
  // Pixels are appended row by row from y = 0, with x running fastest. The decoded logo is
  // compared in this order, so a flipped or shifted row makes the pictures differ.
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) picture.pixels.push_back(pixel(x, y));
  }
  return picture;
}

// One upload against the device (none: no projector connected).
void RunUpload(RecordingOwner& owner, sim::UsbDevice* device, InstantClock& clock,
               LogoAllocator allocate = &LogoData::Allocate,
               const ovlu::Table& library = sim::EmulatedOvlU()) {
  // The scenario lives only as long as this call, while the projector and the owner belong to the
  // test. Their contents can therefore be examined afterwards, and a projector can serve several
  // uploads in a row.
  test::UploadScenario scenario(device);
  scenario.UseClock(clock);
  // Lets the owner note how many handles are still open at the moment the outcome is posted. The
  // pointer is cleared below because the driver goes away with the scenario.
  owner.driver = &scenario.Driver();
  // The upload returns 0 whether it succeeds or fails; the outcome is found only in owner.posted.
  EXPECT_EQ(scenario.Upload(owner, allocate, library), 0u);
  owner.driver = nullptr;
}

// What every upload does whatever its outcome: one posted outcome, the device closed before
// it, nothing shown after it.
void ExpectClosedAndPostedOnce(const RecordingOwner& owner, const char* name) {
  // Exactly one outcome is required before entry 0 is read. A second post would also mean that the
  // dialog is told twice about one upload.
  ASSERT_EQ(owner.posted.size(), 1u) << name;
  EXPECT_EQ(owner.posted[0].openFiles, 0u) << name << ": the device is closed first";
  EXPECT_FALSE(owner.reportAfterOutcome) << name;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& line : lines) all += line + "\n";
  return all;
}

// The frames of a sound upload of SmallBmp() with the sample header: 16 data frames.
std::vector<std::uint8_t> SoundUploadCommands() {
  // The head erases one block: its address, the erase and a status query. The address is then set
  // again for the data, followed by the length.
  constexpr std::array<std::uint8_t, 6> kHead{kStatus, kSetAddress, kErase,
                                              kStatus, kSetAddress, kSetLength};
  constexpr std::array<std::uint8_t, 4> kTail{kEndData, kStatus, kChecksum, kFinalize};
  // Filled with data commands first, then both ends are overwritten, which leaves the middle 16 as
  // they are. 7,712 bytes make 15 full frames of 512 and one of 32, so the list has 6 + 16 + 4 =
  // 26 entries.
  std::vector<std::uint8_t> c(kHead.size() + 16 + kTail.size(), kData);
  std::copy(kHead.begin(), kHead.end(), c.begin());
  std::copy(kTail.begin(), kTail.end(), c.end() - static_cast<std::ptrdiff_t>(kTail.size()));
  return c;
}

TEST(Upload, ASoundUploadProgramsFinalizesAndReportsEachStage) {
  sim::VirtualProjector projector;
  RecordingOwner owner(MakeLogoHeader(SampleFields()), SmallBmp());
  InstantClock clock;
  RunUpload(owner, &projector, clock);

  ExpectClosedAndPostedOnce(owner, "sound");
  EXPECT_EQ(owner.posted[0].textId, kTextUploadComplete);
  EXPECT_EQ(owner.posted[0].code, 6) << "FinalizeFlash's answer";
  EXPECT_EQ(owner.statuses, (std::vector<unsigned>{146, 110, 130, 111, 112, 113}));
  // The two waits of 1,000 ms are the ones the header's wait count asks for; they come last, after
  // the short waits between the earlier steps.
  EXPECT_EQ(clock.waits, (std::vector<std::uint32_t>{100, 100, 100, 100, 100, 1000, 1000}));
  EXPECT_EQ(projector.ReceivedCommands(), SoundUploadCommands());
  EXPECT_TRUE(projector.Deviations().empty()) << Joined(projector.Deviations());
  EXPECT_TRUE(projector.State().committed);
  // The length the projector ends up with is that of the encoded logo, far below the size of the
  // bitmap.
  EXPECT_EQ(projector.State().logoLength, 7712u);
}

TEST(Upload, TheFlashThenHoldsThePictureOfTheBitmap) {
  struct Case {
    // The first row has one colour per line, the second many narrow stripes. In the third, 1,280 /
    // 300 leaves a last stripe of only 80 pixels, and its 800 rows go past the point where the
    // colour bytes wrap.
    std::uint32_t width, height, stripe;
  } cases[] = {{640, 480, 640}, {640, 480, 5}, {1280, 800, 300}};
  for (const Case& c : cases) {
    sim::VirtualProjector projector;
    RecordingOwner owner(MakeLogoHeader(SampleFields()),
                         test::MakeBmp(c.width, c.height, Stripes(c.stripe)));
    InstantClock clock;
    RunUpload(owner, &projector, clock);
    ASSERT_EQ(owner.posted.at(0).textId, kTextUploadComplete) << c.stripe;
    EXPECT_TRUE(projector.Deviations().empty()) << Joined(projector.Deviations());
    auto logo = sim::DecodeLogo(projector.State());
    ASSERT_TRUE(logo);
    // The defect is checked before the pixels, so a logo that cannot be decoded properly is
    // reported with its reason and not merely as a different picture.
    EXPECT_EQ(logo->defect, LogoDefect::kNone) << logo->reason;
    EXPECT_TRUE(logo->picture == PictureOf(c.width, c.height, Stripes(c.stripe))) << c.stripe;
  }
}

// What the rows of EveryOutcome change of the sound upload.
void WithoutMagic(LogoHeader& h) {
  // Changes the finished header bytes, after the writer has built them from sound fields.
  h[0] = 'X';
}
void NoBlocks(LogoHeaderFields& f) {
  f.blockStarts.clear();
}
// Erased as ordered, this table would leave 0x104000 on unerased flash.
void BlocksOutOfOrder(LogoHeaderFields& f) {
  // The second start lies above the third, so a block's end can no longer be taken from the start
  // that follows it. The upload must refuse the header before it sends a frame.
  f.blockStarts = {0x100000, 0x10C000, 0x104000, 0x108000};
  f.endAddress = 0x110000;
  f.logoAddress = 0x100000;
}
void WaitsOverAnHour(LogoHeaderFields& f) {
  // The largest accepted count is 3,600 waits of one second, which the progress test below runs;
  // one more makes the header unusable.
  f.waitCount = kMaxWaitCount + 1;
}
void RefuseDescriptor(sim::VirtualProjector& p) {
  // This refusal and the next two hit the checks that identify the projector. They come before the
  // first status query, so no frame may arrive.
  p.RefuseDeviceDescriptor();
}
void RefuseProduct(sim::VirtualProjector& p) {
  p.RefuseString(sim::kProductIndex);
}
void RefuseSerial(sim::VirtualProjector& p) {
  p.RefuseString(sim::kSerialIndex);
}
void AnotherProduct(sim::ProjectorModel& m) {
  // Differs from the sample product at the tenth character, inside the 12 characters that the
  // header's name covers.
  m.product = u"ORVEL LX-9100 Projector";
}
// Its text bytes add up to an even sum.
void EvenSerial(sim::ProjectorModel& m) {
  // The character codes add up to 684 = 0x2AC, one less than the sample's 685 = 0x2AD. Only bit 0
  // is lost, and the sample mask depends on that bit, so the projector counts as a different
  // model.
  m.serial = u"LX81A0012344";
}

// Each step failing in its own way: the outcome, the frames the projector received (the
// sound upload's up to the failing one), and the device closed before the outcome.
TEST(Upload, EveryOutcome) {
  using sim::Fault;
  using sim::FaultKind;
  // What a case changes of the sound upload, step by step; a step left out changes nothing.
  struct SetUp {
    void (*model)(sim::ProjectorModel&) = nullptr;
    void (*fields)(LogoHeaderFields&) = nullptr;
    void (*projector)(sim::VirtualProjector&) = nullptr;
    void (*header)(LogoHeader&) = nullptr;
    bool connected = true;
  };
  struct Case {
    const char* name;
    std::optional<Fault> fault;  // the frames stop at its frame
    unsigned textId;
    std::int32_t code;
    std::size_t frames = 0;  // without a fault
    SetUp setUp = {};
  } cases[] = {
      {"no projector", {}, 0, USB_ERR_IO, 0, {.connected = false}},
      {"header without its magic", {}, kTextBadFormat, 4, 0, {.header = WithoutMagic}},
      {"header with no blocks", {}, kTextBadFormat, 0, 0, {.fields = NoBlocks}},
      {"header with blocks out of order", {}, kTextBadFormat, 0, 0, {.fields = BlocksOutOfOrder}},
      {"header that waits over an hour", {}, kTextBadFormat, 0, 0, {.fields = WaitsOverAnHour}},
      {"device descriptor refused", {}, 0, USB_ERR_IO, 0, {.projector = RefuseDescriptor}},
      {"product string refused", {}, 0, USB_ERR_IO, 0, {.projector = RefuseProduct}},
      {"another product", {}, kTextDifferentModel, 0, 0, {.model = AnotherProduct}},
      {"serial number refused", {}, 0, USB_ERR_IO, 0, {.projector = RefuseSerial}},
      {"serial number outside the mask", {}, kTextDifferentModel, 0, 0, {.model = EvenSerial}},
      {"first status unanswered", Fault::AtCommand(kStatus, FaultKind::kNoAnswer), 0,
       USB_ERR_TIMEOUT},
      {"first status with the error bit", Fault::AtCommand(kStatus, FaultKind::kStatusError), 0,
       CMD_ERR_STATUS},
      {"first status refused", Fault::AtCommand(kStatus, FaultKind::kRefused), 0, USB_ERR_IO},
      {"erase address refused", Fault::AtCommand(kSetAddress, FaultKind::kRefused), 0, USB_ERR_IO},
      {"erase unanswered", Fault::AtCommand(kErase, FaultKind::kNoAnswer), 0, USB_ERR_TIMEOUT},
      {"erase status with the error bit", Fault::AtCommand(kStatus, FaultKind::kStatusError, 2), 0,
       CMD_ERR_STATUS},
      {"data address refused", Fault::AtCommand(kSetAddress, FaultKind::kRefused, 2), 0,
       USB_ERR_IO},
      {"data length unanswered", Fault::AtCommand(kSetLength, FaultKind::kNoAnswer), 0,
       USB_ERR_TIMEOUT},
      {"a data frame refused", Fault::AtCommand(kData, FaultKind::kRefused, 5), 0, USB_ERR_IO},
      {"EndData refused", Fault::AtCommand(kEndData, FaultKind::kRefused), 0, USB_ERR_IO},
      {"status after the data with the error bit",
       Fault::AtCommand(kStatus, FaultKind::kStatusError, 3), 0, CMD_ERR_STATUS},
      {"projector's sum differs", Fault::AtCommand(kChecksum, FaultKind::kWrongChecksum), 0,
       CMD_ERR_CHECKSUM},
      {"checksum answer cut short", Fault::AtCommand(kChecksum, FaultKind::kShortAnswer, 1, 15), 0,
       CMD_ERR_CHECKSUM},
      {"checksum unanswered", Fault::AtCommand(kChecksum, FaultKind::kNoAnswer), 0,
       USB_ERR_TIMEOUT},
      {"finalize refused", Fault::AtCommand(kFinalize, FaultKind::kRefused), 0, USB_ERR_IO},
      {"finalize answer cut short", Fault::AtCommand(kFinalize, FaultKind::kShortAnswer, 1, 3),
       kTextUploadComplete, 3, SoundUploadCommands().size()},
      {"sound", {}, kTextUploadComplete, 6, SoundUploadCommands().size()},
  };
  const std::vector<std::uint8_t> sound = SoundUploadCommands();
  for (const Case& c : cases) {
    sim::ProjectorModel model = sim::SampleModel();
    LogoHeaderFields fields = SampleFields();
    if (c.setUp.model) c.setUp.model(model);
    if (c.setUp.fields) c.setUp.fields(fields);
    sim::VirtualProjector projector(model);
    if (c.setUp.projector) c.setUp.projector(projector);
    std::size_t frames = c.frames;
    if (c.fault) {
      projector.AddFault(*c.fault);
      auto at = sound.begin();
      for (std::uint32_t n = 0; n < c.fault->occurrence; ++n) {
        at = std::find(n == 0 ? at : at + 1, sound.end(), c.fault->command);
      }
      frames = static_cast<std::size_t>(at - sound.begin()) +
               (c.fault->kind == FaultKind::kRefused ? 0 : 1);
    }
    RecordingOwner owner(MakeLogoHeader(fields), SmallBmp());
    if (c.setUp.header) c.setUp.header(owner.header);
    InstantClock clock;
    RunUpload(owner, c.setUp.connected ? &projector : nullptr, clock);

    ExpectClosedAndPostedOnce(owner, c.name);
    EXPECT_EQ(owner.posted[0].textId, c.textId) << c.name;
    EXPECT_EQ(owner.posted[0].code, c.code) << c.name;
    if (!c.setUp.connected) {
      EXPECT_EQ(owner.failedIn, CodeLayer::kOpen) << c.name;
    }
    EXPECT_EQ(projector.ReceivedCommands(),
              std::vector<std::uint8_t>(sound.begin(),
                                        sound.begin() + static_cast<std::ptrdiff_t>(frames)))
        << c.name;
    EXPECT_TRUE(projector.Deviations().empty()) << c.name << ": " << Joined(projector.Deviations());
    EXPECT_EQ(projector.State().committed, c.textId == kTextUploadComplete) << c.name;
  }
}

TEST(Upload, LogoDataThatCannotBeAllocatedFailsTheUpload) {
  sim::VirtualProjector projector;
  RecordingOwner owner(MakeLogoHeader(SampleFields()), SmallBmp());
  InstantClock clock;
  // The allocator returns empty logo data, as when memory runs out. It takes no captures, so the
  // lambda converts to the plain function pointer that the upload expects.
  RunUpload(owner, &projector, clock, [](std::size_t) { return LogoData(); });
  ExpectClosedAndPostedOnce(owner, "no memory");
  EXPECT_EQ(owner.posted[0].textId, 0u);
  EXPECT_EQ(owner.posted[0].code, kLogoAllocationFailed);
  // Only the first status query was sent, so the logo data is allocated before anything is erased.
  // Allocating later could leave a projector with an erased logo and nothing to write.
  EXPECT_EQ(projector.ReceivedCommands(), (std::vector<std::uint8_t>{kStatus}));
}

// A library table whose functions count their calls and pass them on to the linked exports.
std::map<std::string, int> libraryCalls;
// The library table holds plain function pointers without a context argument, so the counts have
// to live in a global map. Arguments and result pass through unchanged, and the upload runs as it
// would with the exports themselves.
std::int32_t OVLU_CALL CountedOpen(std::uint32_t device, std::uint8_t* info) {
  ++libraryCalls["open"];
  return OvlU_Open(device, info);
}
std::int32_t OVLU_CALL CountedClose(std::uint32_t device) {
  ++libraryCalls["close"];
  return OvlU_Close(device);
}
std::int32_t OVLU_CALL CountedRead(std::uint32_t device, std::uint32_t pipe, std::uint8_t* buffer,
                                   std::uint32_t length, std::uint32_t timeout) {
  ++libraryCalls["read"];
  return OvlU_Read(device, pipe, buffer, length, timeout);
}
std::int32_t OVLU_CALL CountedWrite(std::uint32_t device, std::uint32_t pipe,
                                    const std::uint8_t* buffer, std::uint32_t length,
                                    std::uint32_t timeout) {
  ++libraryCalls["write"];
  return OvlU_Write(device, pipe, buffer, length, timeout);
}
std::int32_t OVLU_CALL CountedGetDevDesc(std::uint32_t device, std::uint8_t* buffer,
                                         std::int32_t length) {
  ++libraryCalls["getDevDesc"];
  return OvlU_GetDevDesc(device, buffer, length);
}
std::int32_t OVLU_CALL CountedGetStrDesc(std::uint32_t device, std::uint32_t index,
                                         std::uint8_t* buffer, std::int32_t length) {
  ++libraryCalls["getStrDesc"];
  return OvlU_GetStrDesc(device, index, buffer, length);
}

// Every library call of an upload, the closing one too, goes through the table it is given.
TEST(Upload, CallsOnlyTheLibraryItIsGiven) {
  // The entries are positional: open, close, read, write, device descriptor, string descriptor.
  constexpr ovlu::Table kCounted{&CountedOpen,  &CountedClose,      &CountedRead,
                                 &CountedWrite, &CountedGetDevDesc, &CountedGetStrDesc};
  // The map outlives a single run, so a repeated test would otherwise add to the old counts.
  libraryCalls.clear();
  sim::VirtualProjector projector;
  RecordingOwner owner(MakeLogoHeader(SampleFields()), SmallBmp());
  InstantClock clock;
  RunUpload(owner, &projector, clock, &LogoData::Allocate, kCounted);
  ASSERT_EQ(owner.posted.at(0).textId, kTextUploadComplete);
  const std::vector<std::uint8_t> frames = SoundUploadCommands();
  // Data frames get no answer, so the 26 writes are matched by only 10 reads. The two string
  // descriptors are the product and the serial number.
  const auto answered = static_cast<int>(
      std::count_if(frames.begin(), frames.end(), [](auto c) { return c != kData; }));
  EXPECT_EQ(libraryCalls, (std::map<std::string, int>{{"open", 1},
                                                      {"close", 1},
                                                      {"getDevDesc", 1},
                                                      {"getStrDesc", 2},
                                                      {"write", static_cast<int>(frames.size())},
                                                      {"read", answered}}));
}

TEST(Upload, ABitmapTheRuleRefusesIsNeverEncoded) {
  sim::VirtualProjector projector;
  RecordingOwner owner(MakeLogoHeader(SampleFields()),
                       test::MakeBmp(639, 480, test::Uniform(test::kColourA)));
  InstantClock clock;
  RunUpload(owner, &projector, clock);
  ExpectClosedAndPostedOnce(owner, "639 wide");
  EXPECT_EQ(owner.posted[0].textId, kTextUnsupportedImage);
  // The refusal comes after the first status query and before the first erase, so the projector
  // keeps its current logo.
  EXPECT_EQ(projector.ReceivedCommands(), (std::vector<std::uint8_t>{kStatus}));
}

// The logo area must hold the data from its own address: room from the chosen block's start
// is not enough when the address lies inside the block.
TEST(Upload, DataMustFitFromItsOwnAddress) {
  // The data is 7,712 = 0x1E20 bytes long. From 0x13F000 only 0x1000 bytes remain up to the end,
  // although the block itself is large enough. From 0x10F000 the data ends at 0x110E20, so blocks
  // 0 and 1 are both erased, each from its start and not from the logo address.
  struct Case {
    const char* name;
    std::uint32_t address;
    std::uint32_t end;
    unsigned textId;
    std::vector<std::uint32_t> erased;  // block starts erased
  } cases[] = {
      {"room exactly L from the block start",
       0x130000,
       0x130000 + 7712,
       kTextUploadComplete,
       {0x130000}},
      {"one byte less", 0x130000, 0x130000 + 7711, kTextTooLarge, {}},
      {"inside the last block, running past the end", 0x13F000, 0x140000, kTextTooLarge, {}},
      // Outside the area the header is not well-formed, whatever the data's size.
      {"below the area", 0x0F0000, 0x140000, kTextBadFormat, {}},
      {"at the area's end", 0x140000, 0x140000, kTextBadFormat, {}},
      {"inside block 0, running into block 1",
       0x10F000,
       0x140000,
       kTextUploadComplete,
       {0x100000, 0x110000}},
  };
  for (const Case& c : cases) {
    LogoHeaderFields fields = SampleFields();
    fields.logoAddress = c.address;
    fields.endAddress = c.end;
    sim::VirtualProjector projector;
    RecordingOwner owner(MakeLogoHeader(fields), SmallBmp());
    InstantClock clock;
    RunUpload(owner, &projector, clock);
    ExpectClosedAndPostedOnce(owner, c.name);
    EXPECT_EQ(owner.posted[0].textId, c.textId) << c.name;
    std::vector<std::uint32_t> erased;
    const auto& received = projector.Received();
    // The erase command carries no address: it acts on the one set by the frame before it, which
    // is why the loop starts at 1 and looks back. Byte 6 is the command, and bytes 7 to 9 are the
    // address, low byte first, so 00 00 13 reads as 0x130000.
    for (std::size_t i = 1; i < received.size(); ++i) {
      if (received[i][6] == kErase) {
        const auto& set = received[i - 1];
        erased.push_back(static_cast<std::uint32_t>(set[7] | set[8] << 8 | set[9] << 16));
      }
    }
    EXPECT_EQ(erased, c.erased) << c.name;
    if (c.textId == kTextTooLarge) {
      EXPECT_EQ(owner.posted[0].code, 9) << c.name << ": QueryStatus was the last call";
      // The range is announced only once the data is known to fit, so a refused size never shows a
      // bar.
      EXPECT_FALSE(owner.upper) << c.name;
    }
    EXPECT_TRUE(projector.Deviations().empty()) << c.name << ": " << Joined(projector.Deviations());
  }
}

// The bar's upper bound is the number of steps taken, so it ends at exactly 100 %.
TEST(Upload, ProgressEndsAtExactly100Percent) {
  // Steps are the erased blocks, the data progress calls and the final waits, in that order in the
  // sums. With blocks of 0x1000, 7,712 bytes reach into a second one, giving 2 + 1 + 2. 155,552
  // bytes span three blocks of 0x10000 and make 304 frames, with calls at frames 101, 201 and 301,
  // giving 3 + 3 + 2.
  struct Case {
    const char* name;
    std::uint32_t blockSize;
    std::uint32_t stripe;  // 640 x 480 bitmap
    std::uint32_t waitCount;
    std::int32_t steps;
  } cases[] = {
      {"one block, L 7,712, two waits", 0x10000, 640, 2, 1 + 1 + 2},
      {"two blocks, L below 51,200", 0x1000, 640, 2, 2 + 1 + 2},
      {"one block, L 59,552", 0x10000, 22, 2, 1 + 1 + 2},
      {"three blocks, L 155,552", 0x10000, 8, 2, 3 + 3 + 2},
      {"no waits", 0x10000, 640, 0, 1 + 1},
      {"three waits", 0x10000, 640, 3, 1 + 1 + 3},
      {"an hour of waits, the most a header may ask", 0x10000, 640, 3600, 1 + 1 + 3600},
  };
  for (const Case& c : cases) {
    LogoHeaderFields fields = SampleFields();
    fields.waitCount = c.waitCount;
    sim::ProjectorModel model = sim::SampleModel();
    // Replaces the four sample starts, and the same table goes into the projector's model below.
    // Header and projector must agree on the blocks, or the upload would erase by a layout the
    // projector does not have.
    for (std::uint32_t i = 0; i < 4; ++i) fields.blockStarts[i] = 0x100000 + i * c.blockSize;
    fields.endAddress = model.layout.end;
    model.layout.blockStarts = fields.blockStarts;
    sim::VirtualProjector projector(model);
    RecordingOwner owner(MakeLogoHeader(fields), test::MakeBmp(640, 480, Stripes(c.stripe)));
    InstantClock clock;
    RunUpload(owner, &projector, clock);
    ASSERT_EQ(owner.posted.at(0).textId, kTextUploadComplete) << c.name;
    // A range that was never set becomes -1 here, so the check fails with the row's name where
    // reading the empty optional would not be defined.
    EXPECT_EQ(owner.upper.value_or(-1), c.steps) << c.name;
    EXPECT_EQ(owner.steps, c.steps) << c.name;
    EXPECT_EQ(owner.percent, 100) << c.name;
    // A step made before the range is known would be measured against a bound of 0.
    EXPECT_FALSE(owner.stepBeforeRange) << c.name;
    // The one-second waits are told apart by their length; the shorter ones between the earlier
    // steps are not part of the bar.
    EXPECT_EQ(static_cast<std::uint32_t>(std::count(clock.waits.begin(), clock.waits.end(), 1000u)),
              c.waitCount)
        << c.name;
    EXPECT_TRUE(projector.Deviations().empty()) << c.name << ": " << Joined(projector.Deviations());
  }
  // The arguments are the first and last block index, the data length and the wait count. 51,200
  // bytes make no data call, so the next line counts its four blocks alone. In the last one, 1 + 2
  // + 0xFFFFFFFF would wrap to 2 in 32 bits; the result is held at the largest signed value.
  EXPECT_EQ(UploadProgressSteps(0, 0, 10'000, 2), 4) << "one block, L 10,000, two waits";
  EXPECT_EQ(UploadProgressSteps(0, 3, 51'200, 0), 4);
  EXPECT_EQ(UploadProgressSteps(0, 0, 102'401, 0xFFFFFFFF), 0x7FFFFFFF) << "capped";
}

// Each final wait follows its step, so the bar has moved before the projector is given
// its second.
TEST(Upload, EachFinalWaitFollowsItsStep) {
  class StepNotingClock final : public UploadClock {
   public:
    explicit StepNotingClock(const RecordingOwner& owner) : owner_(owner) {}
    void Wait(std::uint32_t milliseconds) override {
      // Skips the shorter waits, so the list has one entry for each final wait.
      if (milliseconds == 1000) stepsAtWaits.push_back(owner_.steps);
    }
    std::vector<std::int32_t> stepsAtWaits;

   private:
    // Held by reference so that Wait reads the step count as it stands at that moment.
    const RecordingOwner& owner_;
  };
  LogoHeaderFields fields = SampleFields();
  fields.waitCount = 3;
  sim::VirtualProjector projector;
  RecordingOwner owner(MakeLogoHeader(fields), SmallBmp());
  StepNotingClock clock(owner);
  // RunUpload accepts only an InstantClock, so this test sets up the scenario itself.
  test::UploadScenario scenario(&projector);
  scenario.UseClock(clock);
  EXPECT_EQ(scenario.Upload(owner), 0u);
  ASSERT_EQ(owner.posted.at(0).textId, kTextUploadComplete);
  // One erase step and one data step come first.
  EXPECT_EQ(clock.stepsAtWaits, (std::vector<std::int32_t>{3, 4, 5}));
}

// The product string must begin with the header's 24 name bytes; a shorter text leaves
// zeros in the buffer, which the header's name must have there too.
TEST(Upload, TheModelNameIsComparedOverAllItsBytes) {
  using namespace std::string_view_literals;
  // All 24 name bytes are compared, including those after the end of a short text. With product
  // LX-81, a header name that has an X as sixth or as twelfth character must fail, because the
  // product buffer holds zero there.
  struct Case {
    const char* name;
    std::u16string_view product;
    // The sv suffix keeps the embedded zeros: the literal then has 5 + 6 + 1 = 12 characters,
    // while a plain pointer would end at the first zero.
    std::u16string_view headerName;  // up to 12 characters
    bool matches;
  } cases[] = {
      {"short product, name padded with zeros", u"LX-81", u"LX-81", true},
      {"short product, name longer at its last character", u"LX-81", u"LX-81\0\0\0\0\0\0X"sv,
       false},
      {"short product, name longer just after it", u"LX-81", u"LX-81X", false},
      {"product of 12 characters, name differs at the last", u"ORVEL LX-810", u"ORVEL LX-81X",
       false},
      {"longer product that begins with the name", u"ORVEL LX-8100 Projector", u"ORVEL LX-810",
       true},
  };
  for (const Case& c : cases) {
    sim::ProjectorModel model = sim::SampleModel();
    model.product = std::u16string(c.product);
    LogoHeaderFields fields = SampleFields();
    fields.model = std::u16string(c.headerName);
    sim::VirtualProjector projector(model);
    RecordingOwner owner(MakeLogoHeader(fields), SmallBmp());
    InstantClock clock;
    RunUpload(owner, &projector, clock);
    ASSERT_EQ(owner.posted.size(), 1u) << c.name;
    EXPECT_EQ(owner.posted[0].textId, c.matches ? kTextUploadComplete : kTextDifferentModel)
        << c.name;
  }
}

// An address the header leaves open is asked once and kept in the held header; reading
// the file again makes the next upload ask again.
TEST(Upload, AnAskedAddressIsKeptInTheHeldHeader) {
  lumetra::test::TempDir dir;
  LogoHeaderFields fields = SampleFields();
  fields.logoAddress = kAskLogoAddress;
  const std::string file = dir.File("asked.oph");
  {
    // The enclosing braces close the stream, so the file is completely written before it is read
    // back below.
    std::ofstream out(file, std::ios::binary);
    const Bytes bytes = MakeLogoHeaderFile(fields);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  sim::ProjectorModel model = sim::SampleModel();
  // Block 1 runs from 0x110000 to 0x120000. 7,712 bytes from 0x118000 end at 0x119E20, so one
  // block is enough for the data.
  model.logoAddress = 0x118000;  // inside block 1
  sim::VirtualProjector projector(model);

  RecordingOwner owner(ReadLogoHeaderFile(file).header, SmallBmp());
  // After the answer the block is erased once on its own, then again as part of the normal erase
  // steps. With a known address only the second of these takes place.
  const std::vector<std::uint8_t> asking{kStatus,     kLogoAddress, kSetAddress, kErase,
                                         kStatus,     kSetAddress,  kErase,      kStatus,
                                         kSetAddress, kSetLength};
  const std::vector<std::uint8_t> known{kStatus, kSetAddress, kErase,
                                        kStatus, kSetAddress, kSetLength};
  struct Round {
    const char* name;
    bool rereadFile;
    // The rounds share one owner and one projector, and their order matters: the second works with
    // the address that the first one left in the header.
    const std::vector<std::uint8_t>& commands;
  } rounds[] = {{"first", false, asking},
                {"same held header", false, known},
                {"file read again", true, asking}};
  for (const Round& r : rounds) {
    if (r.rereadFile) owner.header = ReadLogoHeaderFile(file).header;
    // The projector keeps the frames of all rounds, so this round's commands start at this index.
    const std::size_t before = projector.Received().size();
    // Besides the check for a single outcome, the owner uses this list to detect late reports: an
    // old entry would mark the new round's first status as coming after the outcome.
    owner.posted.clear();
    // Counting restarts at zero, while the upper bound is simply replaced by the round's own
    // range.
    owner.steps = 0;
    InstantClock clock;
    RunUpload(owner, &projector, clock);
    ExpectClosedAndPostedOnce(owner, r.name);
    EXPECT_EQ(owner.posted[0].textId, kTextUploadComplete) << r.name;
    const auto all = projector.ReceivedCommands();
    EXPECT_TRUE(std::equal(r.commands.begin(), r.commands.end(),
                           all.begin() + static_cast<std::ptrdiff_t>(before)))
        << r.name;
    EXPECT_EQ(LogoHeaderView(owner.header).LogoAddress(), 0x118000u) << r.name;
    EXPECT_EQ(owner.steps, *owner.upper) << r.name << ": the asked erase makes no step";
    EXPECT_TRUE(projector.Deviations().empty()) << r.name << ": " << Joined(projector.Deviations());
    EXPECT_EQ(sim::DecodeLogo(projector.State())->defect, LogoDefect::kNone) << r.name;
  }
  // Only the owner's copy was changed, so a fresh read of the file still asks.
  EXPECT_EQ(LogoHeaderView(ReadLogoHeaderFile(file).header).LogoAddress(), kAskLogoAddress)
      << "the file is never written";
}

// An answer outside the logo area [0x100000, 0x140000) ends the upload with a code of its own
// before anything is erased, and the held header keeps asking.
TEST(Upload, AnAnsweredAddressOutsideTheAreaEndsItBeforeErasing) {
  struct Case {
    const char* name;
    std::uint32_t answer;
    bool inside;
  } cases[] = {
      {"the area's first byte", 0x100000, true},
      {"its last byte", 0x13FFFF, true},
      {"its end", 0x140000, false},
      {"below it", 0x0FFFFF, false},
      {"the highest 24-bit address", 0xFFFFFF, false},
  };
  LogoHeaderFields fields = SampleFields();
  fields.logoAddress = kAskLogoAddress;
  for (const Case& c : cases) {
    sim::ProjectorModel model = sim::SampleModel();
    model.logoAddress = c.answer;
    sim::VirtualProjector projector(model);
    RecordingOwner owner(MakeLogoHeader(fields), SmallBmp());
    InstantClock clock;
    RunUpload(owner, &projector, clock);
    ExpectClosedAndPostedOnce(owner, c.name);
    if (c.inside) {
      // These rows need not complete: from 0x13FFFF there is one byte of room for 7,712, so the
      // data cannot fit. What matters is that the address itself was accepted and stored.
      EXPECT_NE(owner.posted[0].code, kLogoAddressOutsideArea) << c.name;
      EXPECT_EQ(LogoHeaderView(owner.header).LogoAddress(), c.answer) << c.name;
      continue;
    }
    EXPECT_EQ(owner.posted[0].textId, 0u) << c.name;
    EXPECT_EQ(owner.posted[0].code, kLogoAddressOutsideArea) << c.name;
    // The rejected address reaches the owner through a callback of its own, since the posted code
    // says only that it lay outside.
    EXPECT_EQ(owner.answeredOutside, c.answer) << c.name;
    EXPECT_EQ(projector.ReceivedCommands(), (std::vector<std::uint8_t>{kStatus, kLogoAddress}))
        << c.name;
    // Storing the bad address would make the next upload use it without asking the projector
    // again.
    EXPECT_EQ(LogoHeaderView(owner.header).LogoAddress(), kAskLogoAddress) << c.name;
  }
}

// Frames carry 24-bit addresses. A header field past them is refused before the device is
// opened; one at the edge goes as far as its area lets it. Whatever stops the upload stops it
// before the first erase: the projector's flash is as it was.
TEST(Upload, AHeaderFieldPastTheFramesAddressesErasesNothing) {
  struct Case {
    const char* name;
    test::AreaFields area;
    unsigned textId;
  };
  const std::vector<std::uint32_t> sample(sim::sample::kBlockStarts.begin(),
                                          sim::sample::kBlockStarts.end());
  const std::uint32_t at = sim::sample::kLogoAddress;
  const auto lastAt = [&](std::uint32_t start) {
    std::vector<std::uint32_t> starts = sample;
    starts.back() = start;
    return starts;
  };
  const Case cases[] = {
      {"end at the last address", {at, 0xFFFFFF, sample}, kTextUploadComplete},
      {"end just past it", {at, 0x1000000, sample}, kTextUploadComplete},
      {"end one further", {at, 0x1000001, sample}, kTextBadFormat},
      {"end at the top", {at, 0xFFFFFFFF, sample}, kTextBadFormat},
      {"last block at the last address", {at, 0x1000000, lastAt(0xFFFFFF)}, kTextUploadComplete},
      {"last block past it", {at, 0x1000000, lastAt(0x1000000)}, kTextBadFormat},
      {"last block one further", {at, 0x1000000, lastAt(0x1000001)}, kTextBadFormat},
      {"last block at the top", {at, 0x1000000, lastAt(0xFFFFFFFF)}, kTextBadFormat},
      // One byte of room at the last address: too small for any logo.
      {"only block at the last address", {0xFFFFFF, 0x1000000, {0xFFFFFF}}, kTextTooLarge},
      {"only block past it", {0x1000000, 0x1000000, {0x1000000}}, kTextBadFormat},
      {"only block one further", {0x1000001, 0x1000000, {0x1000001}}, kTextBadFormat},
      {"only block at the top, address asked",
       {kAskLogoAddress, 0x1000000, {0xFFFFFFFF}},
       kTextBadFormat},
      {"address at the last address", {0xFFFFFF, 0x1000000, sample}, kTextTooLarge},
      {"address past it", {0x1000000, 0x1000000, sample}, kTextBadFormat},
      {"address one further", {0x1000001, 0x1000000, sample}, kTextBadFormat},
      {"address all ones is asked", {kAskLogoAddress, 0x1000000, sample}, kTextUploadComplete},
  };
  for (const Case& c : cases) {
    sim::VirtualProjector projector;
    const sim::ProjectorState before = projector.State();
    RecordingOwner owner(MakeLogoHeader(test::WithArea(SampleFields(), c.area)), SmallBmp());
    InstantClock clock;
    RunUpload(owner, &projector, clock);
    ExpectClosedAndPostedOnce(owner, c.name);
    EXPECT_EQ(owner.posted[0].textId, c.textId) << c.name;
    EXPECT_TRUE(projector.Deviations().empty()) << c.name << ": " << Joined(projector.Deviations());
    if (c.textId == kTextUploadComplete) continue;
    const std::vector<std::uint8_t> received = projector.ReceivedCommands();
    EXPECT_EQ(std::count(received.begin(), received.end(), kErase), 0) << c.name;
    if (c.textId == kTextBadFormat) {
      EXPECT_TRUE(received.empty()) << c.name << ": refused before the device is opened";
    }
    EXPECT_TRUE(projector.State() == before) << c.name << ": the flash is untouched";
  }
}

TEST(Upload, AFailedAddressQueryKeepsTheHeaderAsking) {
  LogoHeaderFields fields = SampleFields();
  fields.logoAddress = kAskLogoAddress;
  sim::VirtualProjector projector;
  // The query is refused at the write, so no answer exists and the upload ends with the library's
  // own code.
  projector.AddFault(sim::Fault::AtCommand(kLogoAddress, sim::FaultKind::kRefused));
  RecordingOwner owner(MakeLogoHeader(fields), SmallBmp());
  InstantClock clock;
  RunUpload(owner, &projector, clock);
  ExpectClosedAndPostedOnce(owner, "refused query");
  EXPECT_EQ(owner.posted[0].textId, 0u);
  EXPECT_EQ(owner.posted[0].code, USB_ERR_IO);
  // The header is changed only after a successful answer, so a later attempt with the same held
  // header can still ask.
  EXPECT_EQ(LogoHeaderView(owner.header).LogoAddress(), kAskLogoAddress);
}

}  // namespace
}  // namespace lumetra
