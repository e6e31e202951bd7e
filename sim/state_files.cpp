/*
 * Forwards each disk step of a save or load to base's file functions, and turns single lock
 * attempts into a timed wait. A platform's StateLock::Take gives RetryLock a closure that tries
 * once without blocking; the loop decides when to try again, when to give up and what error to
 * report.
 */
#include "sim/state_files.h"

#include <thread>

#include "base/durable_file.h"
#include "base/paths.h"

namespace sim {
namespace {

class BaseDisk final : public StateDisk {
 public:
  lumetra::FileStatus Look(const std::string& path, std::string& error) override {
    return lumetra::StatusOf(path, error);
  }
  bool WriteDurably(const std::string& path, std::span<const std::uint8_t> bytes,
                    std::string& error) override {
    return lumetra::WriteDurably(path, bytes, error);
  }
  bool Replace(const std::string& from, const std::string& to, std::string& error) override {
    return lumetra::RenameOver(from, to, error);
  }
  bool Remove(const std::string& path, std::string& error) override {
    return lumetra::RemoveIfPresent(path, error);
  }
  bool SyncDirectory(const std::string& dir, std::string& error) override {
    return lumetra::SyncDirectory(dir, error);
  }
};

}  // namespace

StateDisk& RealDisk() {
  static BaseDisk disk;
  return disk;
}

LockResult RetryLock(const std::function<LockAttempt()>& attempt, const std::string& dir,
                     std::chrono::milliseconds wait, std::string& error) {
  // The steady clock keeps a change of the system time from stretching or cutting the wait.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    switch (attempt()) {
      case LockAttempt::kLocked:
        return LockResult::kLocked;
      case LockAttempt::kFailed:
        error = "cannot lock " + lumetra::JoinPath(dir, kLockName);
        return LockResult::kCannotOpen;
      case LockAttempt::kHeld:
        break;
    }
    // Checked after the attempt, so a wait of 0 still tries once. With a wait of 25 ms, quick
    // attempts fall at about 0, 10, 20 and 30 ms, then kBusy.
    if (std::chrono::steady_clock::now() >= deadline) {
      error = "the virtual projector " + dir + " is in use by another upload";
      return LockResult::kBusy;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace sim
