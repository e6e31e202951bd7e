/*
 * Carries out the state directory's disk operations and its advisory lock with POSIX calls.
 * PosixDisk flushes a file's bytes and the directory's names separately, because fsync on a file
 * does not promise that its name lasts. StateLock opens the lock file, leaves the waiting to
 * RetryLock and keeps the descriptor only when the lock was won.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sim/state_files.h"

namespace sim {
namespace {

// Reads errno, so call it right after the failing call, before a close or another call overwrites
// it.
std::string Why(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

class PosixDisk final : public StateDisk {
 public:
  FileStatus Look(const std::string& path, std::string& error) override {
    const FileStatus status = sim::StatusOf(path);
    if (status.kind == FileKind::kUnknown) error = Why("cannot look at", path);
    return status;
  }

  bool WriteDurably(const std::string& path, std::span<const std::uint8_t> bytes,
                    std::string& error) override {
    // O_TRUNC empties a .new file left by a broken-off save, so none of its bytes remain past the
    // new end.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
      error = Why("cannot create", path);
      return false;
    }
    bool ok = true;
    // write may take only part: if 4096 of 10000 bytes go, the next pass asks for 5904. An empty
    // span skips the loop and leaves an empty file, which is how a save's marker is made.
    for (std::size_t done = 0; ok && done < bytes.size();) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      // A write of 0 bytes counts as a failure; otherwise the loop could spin without progress.
      ok = n > 0;
      if (ok) done += static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    if (!ok) error = Why("cannot write", path);
    // A failed close fails the write too, but it is reported only when nothing failed before, so
    // the first error is kept.
    if (::close(fd) != 0 && ok) {
      error = Why("cannot write", path);
      ok = false;
    }
    return ok;
  }

  bool Replace(const std::string& from, const std::string& to, std::string& error) override {
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    error = Why("cannot replace", to);
    return false;
  }

  bool Remove(const std::string& path, std::string& error) override {
    // A file already gone counts as removed, so taking a marker back succeeds even if it was never
    // created.
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    error = Why("cannot remove", path);
    return false;
  }

  bool SyncDirectory(const std::string& dir, std::string& error) override {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool ok = fd >= 0 && ::fsync(fd) == 0;
    if (!ok) error = Why("cannot flush", dir);
    if (fd >= 0) ::close(fd);
    return ok;
  }
};

}  // namespace

StateDisk& RealDisk() {
  static PosixDisk disk;
  return disk;
}

FileStatus StatusOf(const std::string& path) {
  struct stat st;
  // Only ENOENT means absent. Another failure, such as a directory that may not be searched, gives
  // kUnknown, so that a save stops instead of taking the file for missing.
  if (::stat(path.c_str(), &st) != 0)
    return {errno == ENOENT ? FileKind::kNone : FileKind::kUnknown, 0};
  if (S_ISREG(st.st_mode)) return {FileKind::kRegular, static_cast<std::uint64_t>(st.st_size)};
  return {S_ISDIR(st.st_mode) ? FileKind::kDirectory : FileKind::kOther, 0};
}

void MakeDirectories(const std::string& dir) {
  // Starting at 1 passes over a leading slash: "/a/b" makes "/a", then, with slash at npos, the
  // whole "/a/b". The result of mkdir is not looked at, since it also fails for directories that
  // exist.
  for (std::size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
    ::mkdir(dir.substr(0, slash).c_str(), 0755);
    if (slash == std::string::npos) return;
  }
}

LockResult StateLock::Take(const std::string& dir, LockMode mode, std::chrono::milliseconds wait,
                           std::string& error) {
  Release();
  const std::string path = JoinPath(dir, kLockName);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  // A reader of a directory it may not write still locks an existing lock file.
  if (fd < 0 && mode == LockMode::kShared) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = Why("cannot open", path);
    return LockResult::kCannotOpen;
  }
  const int operation = (mode == LockMode::kShared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  const LockResult result = RetryLock(
      [fd, operation] {
        if (::flock(fd, operation) == 0) return LockAttempt::kLocked;
        // An interrupted flock is tried again like a held one, within the same wait.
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
