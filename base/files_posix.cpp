/*
 * Backs the file operations with POSIX calls: stat and lstat to look, write, fsync and rename to
 * replace, and anonymous mmap for a file's memory. A durable replacement runs WriteDurably on a
 * new name, RenameOver, then SyncDirectory on the parent; the bytes must be on the disk before a
 * rename exposes them. Failure texts read errno, so each is built before a later call can
 * overwrite it.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/durable_file.h"
#include "base/file_memory.h"
#include "base/file_status.h"
#include "base/paths.h"
#include "base/system_failure.h"

namespace lumetra {

std::string SystemFailure(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

FileStatus StatusOf(const std::string& path) {
  struct stat st;
  // stat follows links, so a link whose target is gone also gives ENOENT and counts as kNone.
  if (::stat(path.c_str(), &st) != 0)
    return {errno == ENOENT ? FileKind::kNone : FileKind::kUnknown, 0};
  if (S_ISREG(st.st_mode)) return {FileKind::kRegular, static_cast<std::uint64_t>(st.st_size)};
  return {S_ISDIR(st.st_mode) ? FileKind::kDirectory : FileKind::kOther, 0};
}

FileStatus StatusOf(const std::string& path, std::string& error) {
  const FileStatus status = StatusOf(path);
  if (status.kind == FileKind::kUnknown) error = SystemFailure("cannot look at", path);
  return status;
}

bool IsPlainFile(const std::string& path) {
  struct stat st;
  // lstat reports a link as a link, so S_ISREG fails for one even when it leads to a regular file.
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The result is dropped because MakeDirectories also calls this for parents that already exist,
// where mkdir fails with EEXIST.
void MakeDirectory(const std::string& dir) {
  ::mkdir(dir.c_str(), 0755);
}

bool WriteDurably(const std::string& path, std::span<const std::uint8_t> bytes,
                  std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = SystemFailure("cannot create", path);
    return false;
  }
  bool ok = true;
  // write may take fewer bytes than asked, so done carries the position on. Empty bytes skip the
  // loop, and the truncated file is still flushed.
  for (std::size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  if (!ok) error = SystemFailure("cannot write", path);
  // close can report a write error of its own; it counts only when nothing failed earlier, so the
  // first reason is kept.
  if (::close(fd) != 0 && ok) {
    error = SystemFailure("cannot write", path);
    ok = false;
  }
  return ok;
}

bool RenameOver(const std::string& from, const std::string& to, std::string& error) {
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  error = SystemFailure("cannot replace", to);
  return false;
}

bool RemoveIfPresent(const std::string& path, std::string& error) {
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
  error = SystemFailure("cannot remove", path);
  return false;
}

bool SyncDirectory(const std::string& dir, std::string& error) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool ok = fd >= 0 && ::fsync(fd) == 0;
  if (!ok) error = SystemFailure("cannot flush", dir);
  // Closed after the message is built, since close may change errno.
  if (fd >= 0) ::close(fd);
  return ok;
}

// capacity must be the length still mapped, which is the rounded size and not the one asked for.
void FreeFileMemory::operator()(std::uint8_t* memory) const {
  ::munmap(memory, capacity);
}

FileMemory AllocateFileMemory(std::size_t capacity) {
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  // Huge pages back only whole ones at their own alignment: a file's memory from a megabyte
  // on is made of such (at most one more page of address space, never touched).
  const bool huge = capacity >= kHugePage / 2;
  const std::size_t rounded = huge ? (capacity + kHugePage - 1) / kHugePage * kHugePage : capacity;
  // mmap promises only small-page alignment, so one spare huge page leaves room to move the start
  // up to a 2 MiB boundary.
  const std::size_t slack = huge ? kHugePage : 0;
  void* area =
      ::mmap(nullptr, rounded + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (area == MAP_FAILED) return {};
  auto* start = static_cast<std::uint8_t*>(area);
  if (huge) {
    // A start 1 MiB past a boundary gives a head of 1 MiB: that much is unmapped in front and the
    // other 1 MiB of slack behind. An aligned start gives 0, and the whole slack goes from the
    // end.
    const std::size_t head =
        (kHugePage - reinterpret_cast<std::uintptr_t>(start) % kHugePage) % kHugePage;
    if (head != 0) ::munmap(start, head);
    start += head;
    ::munmap(start + rounded, slack - head);
#ifdef MADV_HUGEPAGE
    ::madvise(start, rounded, MADV_HUGEPAGE);  // a hint: without it, small pages
#endif
  }
  return FileMemory(start, FreeFileMemory{rounded});
}

}  // namespace lumetra
