#include "sim/environment_projector.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/projector_commands.h"
#include "engine/upload.h"
#include "texts/text_table.h"
#include "sim/logo_preview.h"
#include "sim/projector_rig.h"
#include "sim/projector_state.h"
#include "sim/virtual_projector.h"
#include "tests/engine/upload_owner.h"
#include "tests/logo/bmp_fixture.h"
#include "tests/temp_dir.h"
#include "usblib/binding.h"
#include "usblib/module.h"
#include "usblib/ovl_u.h"

namespace sim {
namespace {

// An empty value removes the variable on both platforms: _putenv_s does so by itself, while setenv
// would keep it with an empty value, hence the unsetenv.
void SetVariable(const std::string& value) {
#if defined(_WIN32)
  _putenv_s(kVirtualProjectorVariable, value.c_str());
#else
  if (value.empty()) {
    unsetenv(kVirtualProjectorVariable);
  } else {
    setenv(kVirtualProjectorVariable, value.c_str(), 1);
  }
#endif
}

// The process's devices around the library's load, as the simulator build's entry routine
// attaches and detaches them.
class LoadedLibrary {
 public:
  LoadedLibrary() {
    ovlu::AttachBinding();
    load_.emplace();
  }
  ~LoadedLibrary() {
    // Reset by hand because a member is destroyed only after this body, which would put the unload
    // after DetachBinding. The optional makes the reverse of the constructor's order possible.
    load_.reset();
    ovlu::DetachBinding();
  }

 private:
  std::optional<ovlu::ScopedLoad> load_;
};

// A fresh virtual projector's directory, which the variable names while the test runs.
class ProjectorOfTheVariable : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_EQ(SaveProjectorState(FreshState(SampleModel()), dir.path().string(), error),
              StateAccess::kDone)
        << error;
    SetVariable(dir.path().string());
  }
  // Runs before the dir member is destroyed, so the variable stops naming the directory while it
  // still exists.
  void TearDown() override { SetVariable(""); }

  // An owner that uploads the sample header with a picture of one colour.
  static lumetra::test::RecordingOwner OwnerOf(lumetra::Bgr colour) {
    return {lumetra::MakeLogoHeader(lumetra::test::SampleFields()),
            lumetra::test::MakeBmp(640, 480, lumetra::test::Uniform(colour))};
  }

  lumetra::test::TempDir dir;
};

TEST_F(ProjectorOfTheVariable, IsLoadedAtAttachAndSavedAtDetach) {
  std::string error;
  {
    // This scope ends the library's life before the state is loaded below, so the detach has
    // already happened when the directory is read.
    LoadedLibrary library;
    lumetra::test::RecordingOwner owner = OwnerOf(lumetra::test::kColourB);
    lumetra::test::InstantClock clock;
    lumetra::UploadThreadProc(owner, clock, &lumetra::LogoData::Allocate, sim::EmulatedOvlU());
    ASSERT_EQ(owner.posted.at(0).textId, lumetra::kTextUploadComplete);
  }
  ProjectorState saved;
  ASSERT_TRUE(LoadProjectorState(dir.path().string(), saved, error)) << error;
  auto logo = DecodeLogo(saved);
  ASSERT_TRUE(logo);
  EXPECT_EQ(logo->picture.At(0, 0), lumetra::test::kColourB);
}

// Reads the state directory at each final wait of the upload: after the projector
// finalized the logo and before the library closes it.
class StateReadingClock final : public lumetra::UploadClock {
 public:
  explicit StateReadingClock(std::filesystem::path dir) : dir_(std::move(dir)) {}
  // Returns without sleeping and records the saved committed flag, one entry per wait, in the
  // order the upload makes them.
  void Wait(std::uint32_t) override {
    ProjectorState state;
    std::string error;
    EXPECT_TRUE(LoadProjectorState(dir_.string(), state, error)) << error;
    committed.push_back(state.committed);
  }
  std::vector<bool> committed;

 private:
  std::filesystem::path dir_;
};

TEST_F(ProjectorOfTheVariable, SavesWhatItFinalizesAtOnce) {
  // Stays alive to the end of the test, so the detach cannot be what saved the state that the
  // clock reads.
  LoadedLibrary library;
  lumetra::test::RecordingOwner owner = OwnerOf(lumetra::test::kColourA);
  StateReadingClock clock(dir.path());
  lumetra::UploadThreadProc(owner, clock, &lumetra::LogoData::Allocate, sim::EmulatedOvlU());
  ASSERT_EQ(owner.posted.at(0).textId, lumetra::kTextUploadComplete);
  // Stage waits come before the finalize, final waits after it.
  ASSERT_FALSE(clock.committed.empty());
  EXPECT_FALSE(clock.committed.front());
  EXPECT_TRUE(clock.committed.back()) << "saved when the logo was finalized";
}

TEST_F(ProjectorOfTheVariable, SavesWhenTheHostClosesIt) {
  std::string error;
  LoadedLibrary library;
  lumetra::ProjectorLink link(sim::EmulatedOvlU());
  // The same device number as in the OvlU_Open and OvlU_Close calls below, so the link's commands
  // reach the projector opened here.
  link.device = 0;
  std::array<std::uint8_t, 256> info{};
  ASSERT_GT(OvlU_Open(0, info.data()), 1);
  // The address goes first because EraseBlock takes none itself; the first block start is the one
  // that covers flash[0], the byte checked below.
  ASSERT_GE(lumetra::SetAddress(link, sample::kBlockStarts[0]), 0);
  ASSERT_GE(lumetra::EraseBlock(link), 0);
  ProjectorState state;
  ASSERT_TRUE(LoadProjectorState(dir.path().string(), state, error)) << error;
  EXPECT_EQ(state.flash[0], 0x00) << "not saved while open";
  EXPECT_EQ(OvlU_Close(0), 0);
  ASSERT_TRUE(LoadProjectorState(dir.path().string(), state, error)) << error;
  EXPECT_EQ(state.flash[0], 0xFF) << "the erased block, saved at close";
}

TEST(EnvironmentProjector, WithoutItTheProcessSeesNoProjector) {
  lumetra::test::TempDir dir;
  for (const std::string& value : {std::string(), dir.File("missing")}) {
    SetVariable(value);
    // Built after the variable is set and destroyed at the end of each pass, so both the empty
    // value and the missing directory get an attach of their own.
    LoadedLibrary library;
    EXPECT_EQ(OvlU_Open(0, nullptr), 0) << value;
  }
  SetVariable("");
}

}  // namespace
}  // namespace sim
