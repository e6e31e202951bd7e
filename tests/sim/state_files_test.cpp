// A virtual projector's state directory under kills, failures and a second writer.
#include "sim/state_files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "sim/projector_state.h"
#include "tests/temp_dir.h"

namespace sim {
namespace {

using namespace std::chrono_literals;

// The machine's disk until its operation number `dies` (counted from 0): that one stops half
// done (a write leaves half its bytes) and fails, as does everything after it, the way a
// process killed there leaves the directory.
class DyingDisk final : public StateDisk {
 public:
  explicit DyingDisk(int dies) : dies_(dies) {}

  bool WriteDurably(const std::string& path, std::span<const std::uint8_t> bytes,
                    std::string& error) override {
    if (Dead(error)) {
      if (operations_ == dies_ + 1) {
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size() / 2));
      }
      return false;
    }
    return RealDisk().WriteDurably(path, bytes, error);
  }
  bool Replace(const std::string& from, const std::string& to, std::string& error) override {
    return !Dead(error) && RealDisk().Replace(from, to, error);
  }
  bool Remove(const std::string& path, std::string& error) override {
    return !Dead(error) && RealDisk().Remove(path, error);
  }
  bool SyncDirectory(const std::string& dir, std::string& error) override {
    return !Dead(error) && RealDisk().SyncDirectory(dir, error);
  }

 private:
  bool Dead(std::string& error) {
    if (operations_++ < dies_) return false;
    error = "killed";
    return true;
  }

  int dies_;
  int operations_ = 0;
};

ProjectorState StateWithLogo(std::uint8_t fill, std::uint32_t length) {
  ProjectorState state = FreshState(SampleModel());
  std::fill(state.flash.begin(), state.flash.begin() + length, fill);
  state.committed = true;
  state.logoLength = length;
  return state;
}

TEST(StateDirectory, AKilledSaveLeavesTheWholeOldOrTheWholeNewState) {
  const ProjectorState old = StateWithLogo(0x11, 100);
  const ProjectorState saved = StateWithLogo(0x22, 200);
  const ProjectorState later = StateWithLogo(0x33, 300);
  bool sawOld = false;
  bool sawNew = false;
  for (int dies = 0;; ++dies) {
    SCOPED_TRACE("killed at disk operation " + std::to_string(dies));
    lumetra_test::TempDir dir;
    std::string error;
    ASSERT_TRUE(SaveProjectorState(old, dir.path().string(), error)) << error;
    DyingDisk disk(dies);
    const bool done = SaveProjectorState(saved, dir.path().string(), error, disk);

    ProjectorState loaded;
    ASSERT_TRUE(LoadProjectorState(dir.path().string(), loaded, error)) << error;
    EXPECT_TRUE(loaded == old || loaded == saved);
    EXPECT_TRUE(!done || loaded == saved);
    sawOld = sawOld || loaded == old;
    sawNew = sawNew || loaded == saved;

    // The next writer finds what the kill left and saves over it.
    ASSERT_TRUE(SaveProjectorState(later, dir.path().string(), error)) << error;
    ASSERT_TRUE(LoadProjectorState(dir.path().string(), loaded, error)) << error;
    EXPECT_TRUE(loaded == later);
    if (done) break;
  }
  EXPECT_TRUE(sawOld && sawNew);
}

TEST(StateDirectory, RefusesToSaveOverADirectory) {
  for (const char* name : {"projector.ini", "flash.bin"}) {
    lumetra_test::TempDir dir;
    std::string error;
    ASSERT_TRUE(SaveProjectorState(StateWithLogo(0x11, 100), dir.path().string(), error)) << error;
    std::filesystem::remove(dir.path() / name);
    std::filesystem::create_directory(dir.path() / name);
    EXPECT_FALSE(SaveProjectorState(StateWithLogo(0x22, 100), dir.path().string(), error)) << name;
    EXPECT_NE(error.find("not a file"), std::string::npos) << error;
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / name));
  }
}

TEST(StateLock, ReadersShareItAndAWriterHoldsItAlone) {
  struct Case {
    LockMode held;
    LockMode asked;
    LockResult result;
  } cases[] = {
      {LockMode::kShared, LockMode::kShared, LockResult::kLocked},
      {LockMode::kShared, LockMode::kExclusive, LockResult::kBusy},
      {LockMode::kExclusive, LockMode::kShared, LockResult::kBusy},
      {LockMode::kExclusive, LockMode::kExclusive, LockResult::kBusy},
  };
  lumetra_test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.held)) + " then " +
                 std::to_string(static_cast<int>(c.asked)));
    std::string error;
    StateLock first;
    ASSERT_EQ(first.Take(dir.path().string(), c.held, 0ms, error), LockResult::kLocked) << error;
    StateLock second;
    EXPECT_EQ(second.Take(dir.path().string(), c.asked, 50ms, error), c.result);
    if (c.result == LockResult::kBusy) {
      EXPECT_EQ(error,
                "the virtual projector " + dir.path().string() + " is in use by another upload");
    }
    first.Release();
    second.Release();
    EXPECT_EQ(second.Take(dir.path().string(), c.asked, 0ms, error), LockResult::kLocked)
        << "released";
  }
}

TEST(StateLock, ASecondWriterWaitsForTheFirstToLetGo) {
  lumetra_test::TempDir dir;
  std::string error;
  StateLock first;
  ASSERT_EQ(first.Take(dir.path().string(), LockMode::kExclusive, 0ms, error), LockResult::kLocked);
  std::thread letGo([&first] {
    std::this_thread::sleep_for(100ms);
    first.Release();
  });
  StateLock second;
  EXPECT_EQ(second.Take(dir.path().string(), LockMode::kExclusive, 10s, error), LockResult::kLocked)
      << error;
  letGo.join();
}

TEST(StateLock, AMissingDirectoryCannotBeLocked) {
  lumetra_test::TempDir dir;
  std::string error;
  StateLock lock;
  EXPECT_EQ(lock.Take((dir.path() / "missing").string(), LockMode::kExclusive, 0ms, error),
            LockResult::kCannotOpen);
  EXPECT_NE(error.find("projector.lock"), std::string::npos) << error;
}

// Writers each add one to the first flash byte and the logo length many times over, while a
// reader checks that every state it loads is whole: no update is lost and none is seen half
// saved.
TEST(StateDirectory, ConcurrentWritersTakeTurns) {
  lumetra_test::TempDir dir;
  std::string error;
  ASSERT_EQ(WriteProjectorState(dir.path().string(), StateWithLogo(0, 0), error),
            StateAccess::kDone);
  constexpr int kWriters = 3;
  constexpr int kUpdates = 10;
  std::atomic<bool> writing{true};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (writing) {
      ProjectorState state;
      std::string why;
      if (ReadProjectorState(dir.path().string(), state, why, 10s) != StateAccess::kDone ||
          state.flash[0] != state.logoLength) {
        ++torn;
      }
      std::this_thread::sleep_for(2ms);  // lets the writers in between
    }
  });
  std::vector<std::thread> writers;
  std::atomic<int> failed{0};
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&] {
      for (int i = 0; i < kUpdates; ++i) {
        std::string why;
        const auto add = [](ProjectorState state) {
          ++state.flash[0];
          ++state.logoLength;
          return state;
        };
        if (UpdateProjectorState(dir.path().string(), add, why, 10s) != StateAccess::kDone)
          ++failed;
      }
    });
  }
  for (std::thread& w : writers) w.join();
  writing = false;
  reader.join();
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(torn, 0);
  ProjectorState final;
  ASSERT_EQ(ReadProjectorState(dir.path().string(), final, error), StateAccess::kDone) << error;
  EXPECT_EQ(final.logoLength, std::uint32_t{kWriters * kUpdates});
  EXPECT_EQ(final.flash[0], kWriters * kUpdates);
}

TEST(StateDirectory, AWriterGivesUpWhileAnotherHoldsIt) {
  lumetra_test::TempDir dir;
  std::string error;
  ASSERT_EQ(WriteProjectorState(dir.path().string(), StateWithLogo(0x11, 100), error),
            StateAccess::kDone);
  StateLock held;
  ASSERT_EQ(held.Take(dir.path().string(), LockMode::kExclusive, 0ms, error), LockResult::kLocked);
  bool changed = false;
  const auto change = [&changed](ProjectorState state) {
    changed = true;
    return state;
  };
  EXPECT_EQ(UpdateProjectorState(dir.path().string(), change, error, 50ms), StateAccess::kBusy);
  EXPECT_FALSE(changed);
  EXPECT_EQ(WriteProjectorState(dir.path().string(), StateWithLogo(0x22, 100), error, 50ms),
            StateAccess::kBusy);
  ProjectorState state;
  EXPECT_EQ(ReadProjectorState(dir.path().string(), state, error, 50ms), StateAccess::kBusy);
  held.Release();
  ASSERT_EQ(ReadProjectorState(dir.path().string(), state, error, 0ms), StateAccess::kDone)
      << error;
  EXPECT_TRUE(state == StateWithLogo(0x11, 100));
}

}  // namespace
}  // namespace sim
