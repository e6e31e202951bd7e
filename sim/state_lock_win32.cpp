/*
 * Takes and drops a state directory's lock with LockFileEx on the first byte of its lock file:
 * RetryLock repeats the attempt until the wait is over, and the handle stays open only while the
 * lock is held.
 */
#include <windows.h>

#include "base/paths.h"
#include "base/system_failure.h"
#include "base/wide_text.h"
#include "sim/state_files.h"

namespace sim {

LockResult StateLock::Take(const std::string& dir, LockMode mode, std::chrono::milliseconds wait,
                           std::string& error) {
  Release();
  const std::string path = lumetra::JoinPath(dir, kLockName);
  // Opening must succeed while another process holds the lock, or a waiting caller would get
  // kCannotOpen instead of retrying.
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE file = CreateFileW(lumetra::Widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, share,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  // A reader of a directory it may not write still locks an existing lock file.
  if (file == INVALID_HANDLE_VALUE && mode == LockMode::kShared) {
    file = CreateFileW(lumetra::Widen(path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (file == INVALID_HANDLE_VALUE) {
    error = lumetra::SystemFailure("cannot open", path);
    return LockResult::kCannotOpen;
  }
  const DWORD flags =
      (mode == LockMode::kExclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) | LOCKFILE_FAIL_IMMEDIATELY;
  const LockResult result = RetryLock(
      [file, flags] {
        OVERLAPPED at{};
        if (LockFileEx(file, flags, 0, 1, 0, &at) != FALSE) return LockAttempt::kLocked;
        // Only a lock violation means that someone else holds the byte; another error ends the
        // wait at once as kCannotOpen.
        return GetLastError() == ERROR_LOCK_VIOLATION ? LockAttempt::kHeld : LockAttempt::kFailed;
      },
      dir, wait, error);
  if (result == LockResult::kLocked) {
    handle_ = reinterpret_cast<std::intptr_t>(file);
  } else {
    CloseHandle(file);
  }
  return result;
}

void StateLock::Release() {
  // Makes a second call harmless, such as the destructor's after an explicit Release.
  if (handle_ == -1) return;
  CloseHandle(reinterpret_cast<HANDLE>(handle_));  // closing drops the lock
  handle_ = -1;
}

}  // namespace sim
