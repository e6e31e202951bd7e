#pragma once
// The disk a virtual projector's state directory is kept on, as a database keeps its files:
// a new file is written beside the old one, flushed to the disk and renamed over it; one
// writer at a time behind an advisory lock on a lock file in the directory. Paths are in UTF-8.
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "base/file_status.h"

namespace sim {

// What a save, and a load that finds one, does to the disk. Tests put in a disk that fails or
// dies at some operation, the way a full disk or a killed process leaves a save half done.
class StateDisk {
 public:
  virtual ~StateDisk() = default;
  // What is at path: kUnknown, with why in error, when the system cannot tell.
  virtual lumetra::FileStatus Look(const std::string& path, std::string& error) = 0;
  // Writes bytes as the whole of the file at path and flushes them to the disk.
  virtual bool WriteDurably(const std::string& path, std::span<const std::uint8_t> bytes,
                            std::string& error) = 0;
  // Puts from in the place of to in one step, replacing what was there.
  virtual bool Replace(const std::string& from, const std::string& to, std::string& error) = 0;
  // True also when nothing is at path.
  virtual bool Remove(const std::string& path, std::string& error) = 0;
  // Makes the names the directory gained or lost durable.
  virtual bool SyncDirectory(const std::string& dir, std::string& error) = 0;
};

// The machine's own disk, through base's file access.
StateDisk& RealDisk();

enum class LockMode { kShared, kExclusive };

enum class LockResult {
  kLocked,
  kBusy,        // another holder kept it for the whole wait
  kCannotOpen,  // the lock file cannot be opened or made
};

// An advisory lock on the lock file of a state directory (flock; LockFileEx on Windows):
// readers share it, a writer holds it alone. Released when the object goes.
class StateLock {
 public:
  StateLock() = default;
  StateLock(const StateLock&) = delete;
  StateLock& operator=(const StateLock&) = delete;
  ~StateLock() { Release(); }

  // Waits up to wait for the lock; error says why when it is not kLocked.
  LockResult Take(const std::string& dir, LockMode mode, std::chrono::milliseconds wait,
                  std::string& error);
  void Release();

 private:
  std::intptr_t handle_ = -1;  // a descriptor, or a HANDLE on Windows
};

inline constexpr char kLockName[] = "projector.lock";

// For the platform's StateLock: tries attempt until it no longer finds the lock held or wait
// is over; then says why in error.
enum class LockAttempt { kLocked, kHeld, kFailed };
LockResult RetryLock(const std::function<LockAttempt()>& attempt, const std::string& dir,
                     std::chrono::milliseconds wait, std::string& error);

}  // namespace sim
