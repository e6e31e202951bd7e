#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/paths.h"
#include "base/system_failure.h"
#include "sim/state_files.h"

namespace sim {

LockResult StateLock::Take(const std::string& dir, LockMode mode, std::chrono::milliseconds wait,
                           std::string& error) {
  Release();
  const std::string path = lumetra::JoinPath(dir, kLockName);
  // Opened without waiting, and only a regular file is locked: a FIFO planted there would
  // otherwise keep the opener waiting for a writer.
  constexpr int kFlags = O_NONBLOCK | O_CLOEXEC;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | kFlags, 0644);
  // A reader of a directory it may not write still locks an existing lock file.
  if (fd < 0 && mode == LockMode::kShared) fd = ::open(path.c_str(), O_RDONLY | kFlags);
  if (fd < 0) {
    error = lumetra::SystemFailure("cannot open", path);
    return LockResult::kCannotOpen;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = "cannot lock " + path + ": not a regular file";
    return LockResult::kCannotOpen;
  }
  const int operation = (mode == LockMode::kShared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  const LockResult result = RetryLock(
      [fd, operation] {
        if (::flock(fd, operation) == 0) return LockAttempt::kLocked;
        return errno == EWOULDBLOCK || errno == EINTR ? LockAttempt::kHeld : LockAttempt::kFailed;
      },
      dir, wait, error);
  if (result == LockResult::kLocked) {
    handle_ = fd;
  } else {
    ::close(fd);
  }
  return result;
}

void StateLock::Release() {
  if (handle_ < 0) return;
  ::close(static_cast<int>(handle_));  // closing drops the lock
  handle_ = -1;
}

}  // namespace sim
