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
#if !defined(_WIN32)
#include "tests/fifo.h"
#endif

namespace sim {
namespace {

using namespace std::chrono_literals;

// How a disk's operation goes wrong.
enum class Fault {
  kKilled,           // it stops half done (a write leaves half its bytes), as does everything
                     // after it: the process was killed there
  kFails,            // it fails having done nothing (a full disk, an I/O error, a stat that
                     // cannot tell); the operations after it work
  kFailsAfterDoing,  // it does its work and reports a failure (an fsync's error, a lost answer)
};

// The machine's disk, but for its operation number `at` (counted from 0), which goes wrong
// as fault says.
class FaultyDisk final : public StateDisk {
 public:
  // An at beyond the last operation gives a disk on which nothing goes wrong.
  FaultyDisk(Fault fault, int at) : fault_(fault), at_(at) {}

  // Whether the operation `at` came.
  bool Hit() const { return operations_ > at_; }

  // A look changes nothing, so all three faults come out alike here: an error and kUnknown, which
  // is not the same as saying the file is missing.
  lumetra::FileStatus Look(const std::string& path, std::string& error) override {
    if (Goes() == kWell) return RealDisk().Look(path, error);
    error = "cannot look at " + path + ": injected";
    return {lumetra::FileKind::kUnknown, 0};
  }
  // Does not go through Do, because a killed write is the one operation that leaves something half
  // done: the file is emptied and then gets half of the new bytes, 2 of 5 for instance.
  bool WriteDurably(const std::string& path, std::span<const std::uint8_t> bytes,
                    std::string& error) override {
    switch (Goes()) {
      case kWell:
        return RealDisk().WriteDurably(path, bytes, error);
      case kNow:
        if (fault_ == Fault::kKilled) {
          std::ofstream(path, std::ios::binary | std::ios::trunc)
              .write(reinterpret_cast<const char*>(bytes.data()),
                     static_cast<std::streamsize>(bytes.size() / 2));
        } else if (fault_ == Fault::kFailsAfterDoing) {
          RealDisk().WriteDurably(path, bytes, error);
        }
        break;
      case kDead:
        break;
    }
    return Failed(error);
  }
  bool Replace(const std::string& from, const std::string& to, std::string& error) override {
    return Do([&] { return RealDisk().Replace(from, to, error); }, error);
  }
  bool Remove(const std::string& path, std::string& error) override {
    return Do([&] { return RealDisk().Remove(path, error); }, error);
  }
  bool SyncDirectory(const std::string& dir, std::string& error) override {
    return Do([&] { return RealDisk().SyncDirectory(dir, error); }, error);
  }

 private:
  enum Moment { kWell, kNow, kDead };
  // Takes the next operation number and says how that operation goes, so each operation must call
  // it exactly once. With at_ = 2, operations 0 and 1 go well and 2 gets the fault; operation 3
  // goes well again after kFails or kFailsAfterDoing but is dead after kKilled.
  Moment Goes() {
    const int n = operations_++;
    if (n < at_ || (n > at_ && fault_ != Fault::kKilled)) return kWell;
    return n == at_ ? kNow : kDead;
  }
  static bool Failed(std::string& error) {
    error = "injected failure";
    return false;
  }
  // Runs the operation when all is well, or when its work is to be done before the failure.
  // Otherwise it is not started, so a replace or remove that is killed leaves the directory as it
  // was. Failed puts its own text over any error the operation gave.
  template <typename Operation>
  bool Do(Operation operation, std::string& error) {
    const Moment moment = Goes();
    if (moment == kWell) return operation();
    if (moment == kNow && fault_ == Fault::kFailsAfterDoing) operation();
    return Failed(error);
  }

  Fault fault_;
  int at_;
  int operations_ = 0;
};

// Fills the first length bytes of a fresh flash, so length must not exceed the flash: the fill is
// not checked. Different fills give states that compare unequal, which lets a test tell which one
// it loaded.
ProjectorState StateWithLogo(std::uint8_t fill, std::uint32_t length) {
  ProjectorState state = FreshState(SampleModel());
  std::fill(state.flash.begin(), state.flash.begin() + length, fill);
  state.committed = true;
  state.logoLength = length;
  return state;
}

// Every operation of a save, and of the loads after it, goes wrong in turn in each way: the
// directory holds the whole old or the whole new state, the save says which (a killed one
// says nothing), a load either fails or finds that state, and the next save goes over it.
TEST(StateDirectory, AFailedSaveLeavesAWholeStateAndSaysWhich) {
  // The three differ in both fill and length, so one state's logo length with another's flash
  // equals none of them.
  const ProjectorState old = StateWithLogo(0x11, 100);
  const ProjectorState saved = StateWithLogo(0x22, 200);
  const ProjectorState later = StateWithLogo(0x33, 300);
  for (const Fault fault : {Fault::kKilled, Fault::kFails, Fault::kFailsAfterDoing}) {
    bool sawOld = false;
    bool sawNew = false;
    // Has no upper bound: it ends at the first at that the save never reaches, so a save that
    // gains a step is covered without a change here.
    for (int at = 0;; ++at) {
      SCOPED_TRACE("fault " + std::to_string(static_cast<int>(fault)) + " at disk operation " +
                   std::to_string(at));
      lumetra::test::TempDir dir;
      const std::string path = dir.path().string();
      std::string error;
      ASSERT_EQ(SaveProjectorState(old, path, error), StateAccess::kDone) << error;
      FaultyDisk disk(fault, at);
      const StateAccess result = SaveProjectorState(saved, path, error, disk);

      ProjectorState loaded;
      ASSERT_TRUE(LoadProjectorState(path, loaded, error)) << error;
      ASSERT_TRUE(loaded == old || loaded == saved);
      // kCannotSave must mean that the old state is still there, and any other result that the new
      // one is, even when a late step failed. A killed process returns to no one, so its result is
      // not held to this.
      if (fault != Fault::kKilled) {
        EXPECT_EQ(loaded == old, result == StateAccess::kCannotSave) << static_cast<int>(result);
      }
      EXPECT_TRUE(result != StateAccess::kDone || loaded == saved);
      sawOld = sawOld || loaded == old;
      sawNew = sawNew || loaded == saved;

      // Fails one look of the load at a time. A load that still succeeds, because it made fewer
      // looks or could do without that one, has to find the same state as before.
      for (int lookAt = 0; lookAt < 4; ++lookAt) {
        FaultyDisk failingLoad(Fault::kFails, lookAt);
        ProjectorState seen;
        if (LoadProjectorState(path, seen, error, failingLoad)) {
          EXPECT_TRUE(seen == loaded) << "a load whose look " << lookAt << " failed";
        }
      }

      // Whatever the broken save left behind, half-written files included, must not hinder the
      // next save or be picked up by the load after it.
      ASSERT_EQ(SaveProjectorState(later, path, error), StateAccess::kDone) << error;
      ASSERT_TRUE(LoadProjectorState(path, loaded, error)) << error;
      EXPECT_TRUE(loaded == later);
      if (!disk.Hit()) break;
    }
    EXPECT_TRUE(sawOld && sawNew);
  }
}

// The first save makes a whole state, then one of its two files becomes an empty directory of the
// same name. The save has to notice this and leave that directory in place.
TEST(StateDirectory, RefusesToSaveOverADirectory) {
  for (const char* name : {"projector.ini", "flash.bin"}) {
    lumetra::test::TempDir dir;
    std::string error;
    ASSERT_EQ(SaveProjectorState(StateWithLogo(0x11, 100), dir.path().string(), error),
              StateAccess::kDone)
        << error;
    std::filesystem::remove(dir.path() / name);
    std::filesystem::create_directory(dir.path() / name);
    EXPECT_EQ(SaveProjectorState(StateWithLogo(0x22, 100), dir.path().string(), error),
              StateAccess::kCannotSave)
        << name;
    EXPECT_NE(error.find("not a file"), std::string::npos) << error;
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / name));
  }
}

// A FIFO planted among the state's files (with no one at its other end, or someone who never
// reads or writes) is refused at once, not waited on while the lock is held: the update says
// which file, the state stays the old one and the lock is free again.
TEST(StateDirectory, APlantedFifoIsRefusedAtOnce) {
#if defined(_WIN32)
  GTEST_SKIP() << "no FIFOs in the file system";
#else
  struct Case {
    const char* name;
    const char* fifo;
    bool marked;  // a save's marker is there, so that a load reads the .new files
    StateAccess access;
    const char* says;
  } cases[] = {
      {"a save's new flash", "flash.bin.new", false, StateAccess::kCannotSave,
       "cannot write DIR/flash.bin.new: a FIFO, not a regular file"},
      {"a save's new ini", "projector.ini.new", false, StateAccess::kCannotSave,
       "cannot write DIR/projector.ini.new: a FIFO, not a regular file"},
      {"a marked save's new ini", "projector.ini.new", true, StateAccess::kCannotLoad,
       "cannot open DIR/projector.ini.new: a FIFO, not a regular file"},
      {"a marked save's new flash", "flash.bin.new", true, StateAccess::kCannotLoad,
       "cannot open DIR/flash.bin.new: a FIFO, not a regular file"},
      {"the lock", "projector.lock", false, StateAccess::kCannotLoad,
       "cannot lock DIR/projector.lock: not a regular file"},
  };
  const ProjectorState old = StateWithLogo(0x11, 100);
  for (const Case& c : cases) {
    for (const bool held : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (held ? ", held open" : ", alone"));
      lumetra::test::TempDir dir;
      const std::string path = dir.path().string();
      std::string error;
      ASSERT_EQ(SaveProjectorState(old, path, error), StateAccess::kDone) << error;
      std::filesystem::remove(dir.path() / c.fifo);
      if (c.marked) std::ofstream(dir.path() / "saved.new");
      lumetra::test::Fifo fifo(dir.File(c.fifo), held);
      bool atOnce = false;
      const StateAccess access = lumetra::test::EndsAtOnce(
          [&] {
            return UpdateProjectorState(
                path, [](ProjectorState) { return StateWithLogo(0x22, 200); }, error);
          },
          [&fifo] { fifo.Unblock(); }, atOnce);
      EXPECT_TRUE(atOnce);
      EXPECT_EQ(access, c.access);
      std::string says = c.says;
      says.replace(says.find("DIR"), 3, path);
      EXPECT_EQ(error, says);
      StateLock lock;
      EXPECT_EQ(lock.Take(path, LockMode::kShared, 0ms, error),
                c.fifo == std::string(kLockName) ? LockResult::kCannotOpen : LockResult::kLocked);
      lock.Release();
      if (c.marked) std::filesystem::remove(dir.path() / "saved.new");
      ProjectorState loaded;
      ASSERT_TRUE(LoadProjectorState(path, loaded, error)) << error;
      EXPECT_TRUE(loaded == old);
    }
  }
#endif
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
  // All cases share one directory. Each ends with second still holding its lock, and the next
  // takes it with no wait, so a StateLock has to let go when it is destroyed.
  lumetra::test::TempDir dir;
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
    // In the busy cases second holds nothing, and releasing it must do no harm.
    second.Release();
    EXPECT_EQ(second.Take(dir.path().string(), c.asked, 0ms, error), LockResult::kLocked)
        << "released";
  }
}

TEST(StateLock, ASecondWriterWaitsForTheFirstToLetGo) {
  lumetra::test::TempDir dir;
  std::string error;
  StateLock first;
  ASSERT_EQ(first.Take(dir.path().string(), LockMode::kExclusive, 0ms, error), LockResult::kLocked);
  std::thread letGo([&first] {
    std::this_thread::sleep_for(100ms);
    first.Release();
  });
  StateLock second;
  // Not an ASSERT, since returning early would destroy a std::thread that is still joinable, which
  // ends the program.
  EXPECT_EQ(second.Take(dir.path().string(), LockMode::kExclusive, 10s, error), LockResult::kLocked)
      << error;
  letGo.join();
}

TEST(StateLock, AMissingDirectoryCannotBeLocked) {
  lumetra::test::TempDir dir;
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
  lumetra::test::TempDir dir;
  std::string error;
  ASSERT_EQ(WriteProjectorState(dir.path().string(), StateWithLogo(0, 0), error),
            StateAccess::kDone);
  constexpr int kWriters = 3;
  // 3 writers times 10 updates make 30. The product has to stay below 256, or the flash byte would
  // wrap to 0 and no longer equal the logo length.
  constexpr int kUpdates = 10;
  std::atomic<bool> writing{true};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (writing) {
      ProjectorState state;
      std::string why;
      // A read that fails or stays busy for 10 s counts as torn as well.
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
        // The load, the change and the save have to happen under one lock: if two writers both
        // loaded 7, both would save 8 and one update would be lost.
        if (UpdateProjectorState(dir.path().string(), add, why, 10s) != StateAccess::kDone)
          ++failed;
      }
    });
  }
  for (std::thread& w : writers) w.join();
  // Only now, so that the reader runs beside the writers to their end.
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
  lumetra::test::TempDir dir;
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
  // With the lock free no wait is needed, and the state is still the first one: the refused update
  // and write changed nothing.
  ASSERT_EQ(ReadProjectorState(dir.path().string(), state, error, 0ms), StateAccess::kDone)
      << error;
  EXPECT_TRUE(state == StateWithLogo(0x11, 100));
}

}  // namespace
}  // namespace sim
