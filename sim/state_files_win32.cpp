/*
 * Does the state directory's disk work and locking through the Win32 API, widening UTF-8 paths for
 * each call. Win32Disk flushes a new file through its handle and moves it over the old one with
 * write-through. StateLock locks one byte of the lock file, retrying through RetryLock, and keeps
 * the handle open for as long as it holds the lock.
 */
#include <windows.h>

#include <algorithm>

#include "base/wide_text.h"
#include "sim/state_files.h"

namespace sim {
namespace {

// Takes the thread's last error, so call it before CloseHandle or another API call can replace the
// code.
std::string Why(const std::string& what, const std::string& path) {
  return what + " " + path + " (error " + std::to_string(GetLastError()) + ")";
}

// A missing directory on the way counts as absence just as a missing file does. Other codes, such
// as access denied, leave the question open, and StatusOf reports them as kUnknown.
bool IsAbsence(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

class Win32Disk final : public StateDisk {
 public:
  FileStatus Look(const std::string& path, std::string& error) override {
    const FileStatus status = StatusOf(path);
    if (status.kind == FileKind::kUnknown) error = Why("cannot look at", path);
    return status;
  }

  bool WriteDurably(const std::string& path, std::span<const std::uint8_t> bytes,
                    std::string& error) override {
    // Share mode 0 keeps others from opening the file while it is written; CREATE_ALWAYS drops
    // whatever an earlier save left in it.
    HANDLE file = CreateFileW(lumetra::Widen(path).c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      error = Why("cannot create", path);
      return false;
    }
    bool ok = true;
    for (std::size_t done = 0; ok && done < bytes.size();) {
      // WriteFile takes a 32-bit length, so large data goes in pieces of at most 1 GiB: 2.5 GiB
      // becomes 1, 1 and 0.5. The parentheses around std::min keep the min macro of windows.h from
      // expanding.
      const DWORD chunk =
          static_cast<DWORD>((std::min<std::size_t>)(bytes.size() - done, 1u << 30));
      DWORD written = 0;
      // Success with nothing written also ends the loop as a failure, since done would not
      // advance.
      ok = WriteFile(file, bytes.data() + done, chunk, &written, nullptr) != FALSE && written > 0;
      done += written;
    }
    // The flush is skipped after a failed write, so the error reported below is still the write's.
    ok = ok && FlushFileBuffers(file) != FALSE;
    if (!ok) error = Why("cannot write", path);
    CloseHandle(file);
    return ok;
  }

  bool Replace(const std::string& from, const std::string& to, std::string& error) override {
    // Without MOVEFILE_REPLACE_EXISTING the move would fail whenever the target exists, as it does
    // when a save renews a file.
    if (MoveFileExW(lumetra::Widen(from).c_str(), lumetra::Widen(to).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE) {
      return true;
    }
    error = Why("cannot replace", to);
    return false;
  }

  bool Remove(const std::string& path, std::string& error) override {
    if (DeleteFileW(lumetra::Widen(path).c_str()) != FALSE || IsAbsence(GetLastError())) {
      return true;
    }
    error = Why("cannot remove", path);
    return false;
  }

  // MOVEFILE_WRITE_THROUGH has already made each rename durable.
  bool SyncDirectory(const std::string&, std::string&) override { return true; }
};

}  // namespace

StateDisk& RealDisk() {
  static Win32Disk disk;
  return disk;
}

FileStatus StatusOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (GetFileAttributesExW(lumetra::Widen(path).c_str(), GetFileExInfoStandard, &data) == FALSE) {
    return {IsAbsence(GetLastError()) ? FileKind::kNone : FileKind::kUnknown, 0};
  }
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return {FileKind::kDirectory, 0};
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) return {FileKind::kOther, 0};
  // The high half is widened to 64 bits before the shift; a 32-bit value cannot be shifted by 32.
  // High 1 and low 5 give 4294967301.
  return {FileKind::kRegular, std::uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow};
}

void MakeDirectories(const std::string& dir) {
  // Either separator ends a part: "C:\a/b" tries "C:", "C:\a" and "C:\a/b". Failures are passed
  // over, as for a drive or a directory that already exists.
  for (std::size_t slash = dir.find_first_of("/\\", 1);;
       slash = dir.find_first_of("/\\", slash + 1)) {
    CreateDirectoryW(lumetra::Widen(dir.substr(0, slash)).c_str(), nullptr);
    if (slash == std::string::npos) return;
  }
}

LockResult StateLock::Take(const std::string& dir, LockMode mode, std::chrono::milliseconds wait,
                           std::string& error) {
  Release();
  const std::string path = JoinPath(dir, kLockName);
  // Full sharing lets every contender open the file; LockFileEx alone decides who holds the lock.
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE file = CreateFileW(lumetra::Widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, share,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  // A reader of a directory it may not write still locks an existing lock file.
  if (file == INVALID_HANDLE_VALUE && mode == LockMode::kShared) {
    file = CreateFileW(lumetra::Widen(path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (file == INVALID_HANDLE_VALUE) {
    error = Why("cannot open", path);
    return LockResult::kCannotOpen;
  }
  const DWORD flags =
      (mode == LockMode::kExclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) | LOCKFILE_FAIL_IMMEDIATELY;
  const LockResult result = RetryLock(
      [file, flags] {
        // The zeroed OVERLAPPED sets the offset to 0, and the length is 1 byte. Holders conflict
        // only where their ranges overlap, so each must lock this same byte; it need not exist in
        // the file.
        OVERLAPPED at{};
        if (LockFileEx(file, flags, 0, 1, 0, &at) != FALSE) return LockAttempt::kLocked;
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
  // -1 is also the value of INVALID_HANDLE_VALUE, so it cannot be mistaken for an open file.
  if (handle_ == -1) return;
  CloseHandle(reinterpret_cast<HANDLE>(handle_));  // closing drops the lock
  handle_ = -1;
}

}  // namespace sim
