// Nothing the user chose is written, and success is reported only on the projector's word
// that it holds the data sent.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <optional>
#include <vector>

#include "engine/logo_header.h"
#include "engine/logo_header_writer.h"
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
#include "tests/temp_dir.h"
#include "usblib/ovl_u.h"

namespace lumetra {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::RecordingOwner;
using namespace test::codes;

test::PixelFn Stripes() {
  return [](std::uint32_t x, std::uint32_t y) {
    return Bgr{static_cast<std::uint8_t>(x / 40), static_cast<std::uint8_t>(y),
               static_cast<std::uint8_t>(x / 40 + y)};
  };
}

Bytes ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

struct FileSnapshot {
  Bytes bytes;
  std::filesystem::file_time_type modified;
  friend bool operator==(const FileSnapshot&, const FileSnapshot&) = default;
};

FileSnapshot Snapshot(const std::filesystem::path& path) {
  return {ReadAll(path), std::filesystem::last_write_time(path)};
}

// The chosen files are only read: uploads that succeed, that fail mid-way and that are
// refused leave their bytes and times as they were, also when the held header takes the
// projector's answer to the address query.
TEST(NothingLost, TheChosenFilesAreNeverWritten) {
  lumetra::test::TempDir dir;
  const std::filesystem::path header = dir.path() / "asks.oph";
  const std::filesystem::path image = dir.path() / "logo.bmp";
  LogoHeaderFields fields = test::SampleFields();
  fields.logoAddress = kAskLogoAddress;
  WriteAll(header, MakeLogoHeaderFile(fields));
  WriteAll(image, test::MakeBmp(640, 480, Stripes()));
  // An hour back, so that any write shows whatever the file system's clock resolution.
  for (const auto& file : {header, image}) {
    std::filesystem::last_write_time(
        file, std::filesystem::last_write_time(file) - std::chrono::hours(1));
  }
  const FileSnapshot headerBefore = Snapshot(header), imageBefore = Snapshot(image);

  struct Case {
    const char* name;
    std::optional<sim::Fault> fault;
    unsigned textId;
  } cases[] = {
      {"success", {}, kTextUploadComplete},
      {"fails after programming", sim::Fault::AtCommand(kChecksum, sim::FaultKind::kWrongChecksum),
       0},
      {"refused model", {}, kTextDifferentModel},
  };
  for (const Case& c : cases) {
    sim::ProjectorModel model = sim::SampleModel();
    if (c.textId == kTextDifferentModel) model.product = u"ORVEL LX-9100 Projector";
    sim::VirtualProjector projector(model);
    if (c.fault) projector.AddFault(*c.fault);
    test::UploadScenario scenario(&projector);
    RecordingOwner owner(ReadLogoHeaderFile(header.string()).header, ReadAll(image));
    scenario.Upload(owner);
    ASSERT_EQ(owner.posted.size(), 1u) << c.name;
    EXPECT_EQ(owner.posted[0].textId, c.textId) << c.name;
    EXPECT_TRUE(Snapshot(header) == headerBefore) << c.name;
    EXPECT_TRUE(Snapshot(image) == imageBefore) << c.name;
  }
}

// Between the host and the projector: can spoil one data frame on its way, and can put the
// sum of the data as the host sent it into the checksum answer.
class Line final : public sim::UsbDevice {
 public:
  explicit Line(sim::VirtualProjector& projector) : projector_(projector) {}

  std::optional<std::size_t> spoilFrame;  // the data frame, from 0, whose first byte changes
  bool reseal = false;                    // its check byte then fits again
  bool claimSentSum = false;

  std::optional<Bytes> DeviceDescriptor() override { return projector_.DeviceDescriptor(); }
  std::optional<Bytes> StringDescriptor(std::uint8_t index, std::uint16_t langId) override {
    return projector_.StringDescriptor(index, langId);
  }
  sim::Transfer Write(std::uint32_t pipe, std::span<const std::uint8_t> data) override {
    Bytes frame(data.begin(), data.end());
    if (frame.size() > 8 && frame[6] == kData) {
      sent_ = std::accumulate(frame.begin() + 7, frame.end() - 1, sent_);
      if (spoilFrame == dataFrames_++) {
        frame[7] = static_cast<std::uint8_t>(frame[7] + 1);
        if (reseal) frame.back() = CheckByte(frame);
      }
    }
    return projector_.Write(pipe, frame);
  }
  sim::Transfer Read(std::uint32_t pipe, std::size_t maxLength) override {
    sim::Transfer answer = projector_.Read(pipe, maxLength);
    if (claimSentSum && answer.data.size() == 18 && answer.data[6] == kChecksum) {
      for (std::size_t i = 0; i < 4; ++i) {
        answer.data[13 + i] = static_cast<std::uint8_t>(sent_ >> (8 * i));
      }
      answer.data.back() = CheckByte(answer.data);
    }
    return answer;
  }

 private:
  static std::uint8_t CheckByte(const Bytes& frame) {
    return static_cast<std::uint8_t>(std::accumulate(frame.begin() + 1, frame.end() - 1, 0u));
  }

  sim::VirtualProjector& projector_;
  std::uint32_t sent_ = 0;
  std::size_t dataFrames_ = 0;
};

// Success follows the projector's sum alone: a sum that differs from the data sent stops the
// upload with -13 before FinalizeFlash, whether the data or the sum went wrong.
TEST(NothingLost, SuccessOnlyWhenTheProjectorsSumMatches) {
  struct Case {
    const char* name;
    std::optional<std::size_t> spoilFrame;
    bool reseal;
    bool claimSentSum;
    bool wrongSum;
    unsigned textId;
    std::int32_t code;
  } cases[] = {
      {"intact data, its sum", {}, false, false, false, kTextUploadComplete, 6},
      {"intact data, a wrong sum", {}, false, false, true, 0, CMD_ERR_CHECKSUM},
      {"a byte changed on the way, the sum of what arrived", 7, true, false, false, 0,
       CMD_ERR_CHECKSUM},
      {"a frame spoilt on the way and dropped by the projector", 7, false, false, false, 0,
       CMD_ERR_CHECKSUM},
      // The sum is all the loader can judge by: a projector that claims the sum sent is
      // believed, whatever its flash holds.
      {"a byte changed on the way, the sum sent claimed", 7, true, true, false, kTextUploadComplete,
       6},
  };
  const Bytes bitmap = test::MakeBmp(640, 480, Stripes());
  Picture picture{640, 480, {}};
  for (std::uint32_t y = 0; y < 480; ++y) {
    for (std::uint32_t x = 0; x < 640; ++x) picture.pixels.push_back(Stripes()(x, y));
  }
  for (const Case& c : cases) {
    sim::VirtualProjector projector;
    if (c.wrongSum)
      projector.AddFault(sim::Fault::AtCommand(kChecksum, sim::FaultKind::kWrongChecksum));
    Line line(projector);
    line.spoilFrame = c.spoilFrame;
    line.reseal = c.reseal;
    line.claimSentSum = c.claimSentSum;
    test::UploadScenario scenario(&line);
    RecordingOwner owner(MakeLogoHeader(test::SampleFields()), bitmap);
    owner.driver = &scenario.Driver();
    scenario.Upload(owner, &test::CountedAllocate);

    ASSERT_EQ(owner.posted.size(), 1u) << c.name;
    EXPECT_EQ(owner.posted[0].textId, c.textId) << c.name;
    EXPECT_EQ(owner.posted[0].code, c.code) << c.name;
    const auto commands = projector.ReceivedCommands();
    const bool finalized = !commands.empty() && commands.back() == kFinalize;
    EXPECT_EQ(finalized, c.textId == kTextUploadComplete) << c.name;
    EXPECT_EQ(projector.State().committed, finalized) << c.name;
    EXPECT_EQ(owner.posted[0].openFiles, 0u) << c.name;
    EXPECT_EQ(test::LiveBlocks(), 0u) << c.name;
    if (finalized) {
      const auto logo = sim::DecodeLogo(projector.State());
      ASSERT_TRUE(logo) << c.name;
      EXPECT_EQ(logo->defect == LogoDefect::kNone && logo->picture == picture, !c.spoilFrame)
          << c.name;
    }
  }
}

}  // namespace
}  // namespace lumetra
