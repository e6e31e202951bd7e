// The upload session that the dialog and its worker share: which file a choice holds and
// what it discards, the verdicts behind the Upload rule, the busy flag that only the
// session's owner clears, and an upload through it to a virtual projector. The outcome table that
// the dialog and lumetra-cli both read.
#include "engine/upload_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "engine/held_file_name.h"
#include "engine/logo_header_writer.h"
#include "engine/upload_outcome.h"
#include "texts/text_table.h"
#include "sim/projector_rig.h"
#include "tests/upload_scenario.h"
#include "sim/virtual_projector.h"
#include "tests/engine/upload_owner.h"
#include "tests/logo/bmp_fixture.h"

namespace lumetra {
namespace {

using Bytes = std::vector<std::uint8_t>;

// An owner shaped like the dialog: the session's files and step count, the reports kept.
class SessionOwner final : public UploadOwner {
 public:
  explicit SessionOwner(UploadSession& session) : session_(session) {}

  std::span<std::uint8_t> HeldHeader() override { return session_.HeldHeader(); }
  std::span<const std::uint8_t> HeldImage() override { return session_.Held(HeldFile::kImage); }
  void SetStatusById(unsigned textId) override { statuses.push_back(textId); }
  void SetProgressRange(std::int32_t value) override { upper = value; }
  void StepProgress() override { shown.push_back(session_.CountStep()); }
  void PostUploadComplete(unsigned textId, std::int32_t code) override {
    posted.emplace_back(textId, code);
  }

  std::vector<unsigned> statuses;
  std::int32_t upper = 0;
  std::vector<std::int32_t> shown;
  std::vector<std::pair<unsigned, std::int32_t>> posted;

 private:
  UploadSession& session_;
};

// A file as the dialog reads it, whole.
ChosenFile Chosen(const Bytes& bytes) {
  ChosenFile file;
  file.length = file.read = static_cast<std::uint32_t>(bytes.size());
  file.bytes.reset(new std::uint8_t[bytes.size()]);
  std::copy(bytes.begin(), bytes.end(), file.bytes.get());
  return file;
}

Bytes HeaderFile() {
  return MakeLogoHeaderFile(test::SampleFields());
}

Bytes ImageFile() {
  return test::MakeBmp(640, 480, test::Uniform(test::kColourA));
}

Bytes HeldOf(const UploadSession& session, HeldFile kind) {
  const auto held = session.Held(kind);
  return {held.begin(), held.end()};
}

class Session : public testing::Test {
 protected:
  UploadSession session_{sim::EmulatedOvlU()};
  SessionOwner owner_{session_};
};

TEST_F(Session, HoldsTheDescrambledHeaderAndTheImageAsRead) {
  using Choice = UploadSession::Choice;
  const Choice header = session_.Choose(HeldFile::kHeader, Chosen(HeaderFile()));
  EXPECT_EQ(header.kind, HeldFile::kHeader);
  EXPECT_EQ(header.verdict, FileVerdict::kAccepted);
  EXPECT_EQ(HeldOf(session_, HeldFile::kHeader), MakeLogoHeader(test::SampleFields()));
  EXPECT_FALSE(session_.CanUpload()) << "no image yet";

  const Choice image = session_.Choose(HeldFile::kImage, Chosen(ImageFile()));
  EXPECT_EQ(image.verdict, FileVerdict::kAccepted);
  EXPECT_EQ(HeldOf(session_, HeldFile::kImage), ImageFile());
  EXPECT_TRUE(session_.CanUpload());
}

// Chosen by content: a recognised header is the header, anything else the image, a header
// refused or not.
TEST_F(Session, ChoosesByContent) {
  Bytes badMagic = HeaderFile();
  badMagic[0] = static_cast<std::uint8_t>(badMagic[0] ^ 0xFF);
  const struct {
    const char* name;
    Bytes bytes;
    HeldFile kind;
    FileVerdict verdict;
  } cases[] = {
      {"header", HeaderFile(), HeldFile::kHeader, FileVerdict::kAccepted},
      {"image", ImageFile(), HeldFile::kImage, FileVerdict::kAccepted},
      {"header of another magic", badMagic, HeldFile::kImage, FileVerdict::kRefused},
  };
  for (const auto& c : cases) {
    const UploadSession::Choice choice = session_.Choose(std::nullopt, Chosen(c.bytes));
    EXPECT_EQ(choice.kind, c.kind) << c.name;
    EXPECT_EQ(choice.verdict, c.verdict) << c.name;
  }
}

// The dialog shows text 137 for a refused header: one whose area frames cannot address is
// refused as it is chosen, one that ends exactly at their limit is not.
TEST_F(Session, AHeaderPastTheFramesAddressesIsRefusedAsItIsChosen) {
  const struct {
    std::uint32_t endAddress;
    FileVerdict verdict;
  } cases[] = {{0x1000000, FileVerdict::kAccepted}, {0x1000001, FileVerdict::kRefused}};
  for (const auto& c : cases) {
    LogoHeaderFields fields = test::SampleFields();
    fields.endAddress = c.endAddress;
    const UploadSession::Choice choice =
        session_.Choose(HeldFile::kHeader, Chosen(MakeLogoHeaderFile(fields)));
    EXPECT_EQ(choice.verdict, c.verdict) << std::hex << c.endAddress;
    EXPECT_EQ(session_.Choose(HeldFile::kImage, Chosen(ImageFile())).verdict,
              FileVerdict::kAccepted);
    EXPECT_EQ(session_.CanUpload(), c.verdict == FileVerdict::kAccepted)
        << std::hex << c.endAddress;
  }
}

// A name ending in .oph makes a header of any content; other names leave it to the content.
TEST(KindByName, OnlyTheOphExtensionInAnyCaseNamesAHeader) {
  const struct {
    const wchar_t* path;
    std::optional<HeldFile> kind;
  } cases[] = {
      {L"C:\\logos\\lx8100.oph", HeldFile::kHeader},
      {L"LX8100.OPH", HeldFile::kHeader},
      {L".oPh", HeldFile::kHeader},
      {L"oph", std::nullopt},
      {L"logo.bmp", std::nullopt},
      {L"logo.oph.bmp", std::nullopt},
      {L"logo.oph ", std::nullopt},
      {L"logo.ophx", std::nullopt},
      {L"logo_oph", std::nullopt},
      {L"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KindByName(c.path), c.kind) << testing::PrintToString(std::wstring(c.path));
  }
}

// A refused file stays held but blocks the upload; one that cannot be held leaves nothing of
// its kind; neither touches the other kind.
TEST_F(Session, ARefusedOrUnheldFileTakesAwayOnlyItsOwnKind) {
  session_.Choose(HeldFile::kHeader, Chosen(HeaderFile()));
  session_.Choose(HeldFile::kImage, Chosen(ImageFile()));
  ASSERT_TRUE(session_.CanUpload());

  const Bytes tooSmall = test::MakeBmp(320, 240, test::Uniform(test::kColourA));
  EXPECT_EQ(session_.Choose(HeldFile::kImage, Chosen(tooSmall)).verdict, FileVerdict::kRefused);
  EXPECT_EQ(HeldOf(session_, HeldFile::kImage), tooSmall);
  EXPECT_FALSE(session_.CanUpload());

  EXPECT_EQ(session_.Choose(HeldFile::kHeader, ChosenFile{}).verdict, FileVerdict::kCannotHold);
  EXPECT_TRUE(HeldOf(session_, HeldFile::kHeader).empty());
  EXPECT_EQ(session_.Held(HeldFile::kHeader).data(), nullptr);
  EXPECT_FALSE(session_.Valid(HeldFile::kHeader));
  EXPECT_EQ(HeldOf(session_, HeldFile::kImage), tooSmall) << "the image is not touched";
}

// A worker may still be running after its outcome is posted, when the next upload may
// already have begun: only the owner's handling of the outcome ends an upload.
TEST_F(Session, OnlyEndUploadClearsBusyAndTheSteps) {
  session_.BeginUpload();
  EXPECT_EQ(session_.CountStep(), 1);
  EXPECT_EQ(session_.CountStep(), 2);
  EXPECT_TRUE(session_.Busy());
  session_.EndUpload();
  EXPECT_FALSE(session_.Busy());
  EXPECT_EQ(session_.Steps(), 0);
}

TEST_F(Session, UploadsToTheOvlUItNames) {
  session_.Choose(HeldFile::kHeader, Chosen(HeaderFile()));
  session_.Choose(HeldFile::kImage, Chosen(ImageFile()));
  sim::VirtualProjector projector;
  {
    test::UploadScenario scenario(&projector);
    session_.BeginUpload();
    EXPECT_EQ(session_.Run(owner_, scenario.clock), 0u);
  }
  ASSERT_EQ(owner_.posted.size(), 1u);
  EXPECT_EQ(owner_.posted[0].first, kTextUploadComplete);
  EXPECT_TRUE(projector.State().committed);
  EXPECT_EQ(owner_.statuses.back(), kTextFinalizing);
  EXPECT_EQ(owner_.shown.back(), owner_.upper) << "the bar ends at its bound";
  EXPECT_EQ(session_.Steps(), owner_.upper);
  EXPECT_TRUE(session_.Busy()) << "the worker's end does not clear it: only EndUpload does";
}

// Each outcome that the upload posts comes back from its text id; text 0 is told apart only
// by the stage it stopped at.
TEST(UploadOutcomeTable, PostedTextIdsComeBackAsTheirOutcomes) {
  for (UploadOutcome o :
       {UploadOutcome::kComplete, UploadOutcome::kBadFormat, UploadOutcome::kDifferentModel,
        UploadOutcome::kTooLarge, UploadOutcome::kUnsupportedImage}) {
    EXPECT_EQ(OutcomeOf(ReportOf(o).textId, 0, 0), o) << ReportOf(o).textId;
  }
  const struct {
    std::int32_t code;
    unsigned stage;
    UploadOutcome outcome;
  } failures[] = {
      {kLogoAllocationFailed, kTextCreatingLogoData, UploadOutcome::kOutOfMemory},
      {kLogoAllocationFailed, kTextCheckingConnection, UploadOutcome::kFailedStep},  // no open
      {kLogoAllocationFailed, 0, UploadOutcome::kFailedStep},  // stage not known
      {-13, kTextPrograming, UploadOutcome::kFailedStep},
      {kLogoAddressOutsideArea, kTextCheckingFile, UploadOutcome::kAddressOutsideArea},
  };
  for (const auto& f : failures) {
    EXPECT_EQ(OutcomeOf(0, f.code, f.stage), f.outcome) << f.code << " at " << f.stage;
  }
  // An id the upload never posts is shown as its own text, as an error.
  const OutcomeReport& other = ReportOf(OutcomeOf(kTextCannotOpen, 0, 0));
  EXPECT_EQ(MessageIdOf(other, kTextCannotOpen), kTextCannotOpen);
  EXPECT_EQ(other.style, MessageStyle::kError);
  EXPECT_EQ(other.finalStatusId, kTextAborting);
  EXPECT_EQ(MessageIdOf(ReportOf(UploadOutcome::kFailedStep), 0), kTextNoConnection);
  // A projector's logo address outside the area: a message of its own, before the flash.
  const OutcomeReport& outside = ReportOf(UploadOutcome::kAddressOutsideArea);
  EXPECT_EQ(MessageIdOf(outside, 0), kTextAddressOutsideArea);
  EXPECT_EQ(outside.exitCode, 2);
  EXPECT_FALSE(outside.reachesFlash);
}

TEST(UploadOutcomeTable, AFailedStepReachesTheFlashFromTheEraseStageOn) {
  const struct {
    unsigned stage;
    FlashReach reach;
  } cases[] = {
      {kTextCreatingLogoData, FlashReach::kUntouched},
      {kTextErasing, FlashReach::kErased},
      {kTextPrograming, FlashReach::kErased},
      {kTextFinalizing, FlashReach::kWritten},
  };
  for (const auto& c : cases) EXPECT_EQ(ReachAfter(c.stage), c.reach) << c.stage;
  EXPECT_TRUE(ReportOf(UploadOutcome::kFailedStep).reachesFlash);
  EXPECT_FALSE(ReportOf(UploadOutcome::kOutOfMemory).reachesFlash);
}

}  // namespace
}  // namespace lumetra
