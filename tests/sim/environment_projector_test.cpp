#include "sim/environment_projector.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "loader/engine/upload.h"
#include "loader/ui/text_table.h"
#include "sim/process_devices.h"
#include "sim/virtual_projector.h"
#include "tests/engine/upload_owner.h"
#include "tests/image/bmp_fixture.h"
#include "tests/temp_dir.h"
#include "usblib/module.h"
#include "usblib/ovl_u.h"

namespace sim {
namespace {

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
    AttachProcessDevices();
    load_.emplace();
  }
  ~LoadedLibrary() {
    load_.reset();
    DetachProcessDevices();
  }

 private:
  std::optional<ovlu::ScopedLoad> load_;
};

TEST(EnvironmentProjector, IsLoadedAtAttachAndSavedAtDetach) {
  lumetra_test::TempDir dir;
  std::string error;
  ASSERT_TRUE(SaveProjectorState(FreshState(SampleModel()), dir.path(), error)) << error;
  SetVariable(dir.path().string());
  {
    LoadedLibrary library;
    lumetra::test::RecordingOwner owner(
        lumetra::test::HeldHeader(lumetra::test::SampleFields()),
        lumetra::fixture::MakeBmp(640, 480, lumetra::fixture::Uniform(lumetra::fixture::kColourB)));
    lumetra::test::InstantClock clock;
    lumetra::UploadThreadProc(owner, clock);
    ASSERT_EQ(owner.posted.at(0).textId, lumetra::kTextUploadComplete);
  }
  SetVariable("");
  ProjectorState saved;
  ASSERT_TRUE(LoadProjectorState(dir.path(), saved, error)) << error;
  auto logo = DecodeLogo(saved);
  ASSERT_TRUE(logo);
  EXPECT_EQ(logo->picture.At(0, 0), lumetra::fixture::kColourB);
}

TEST(EnvironmentProjector, WithoutItTheProcessSeesNoProjector) {
  lumetra_test::TempDir dir;
  for (const std::string& value : {std::string(), dir.File("missing")}) {
    SetVariable(value);
    LoadedLibrary library;
    EXPECT_EQ(OvlU_Open(0, nullptr), 0) << value;
  }
  SetVariable("");
}

}  // namespace
}  // namespace sim
