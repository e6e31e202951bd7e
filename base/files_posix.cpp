#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/durable_file.h"
#include "base/file_memory.h"
#include "base/file_status.h"
#include "base/not_regular.h"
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

namespace {

// Opens a regular file at path to write, with flags (O_TRUNC, O_EXCL) beside O_CREAT; errors
// name the file shown. Opened without waiting: a FIFO that no one reads fails at once (ENXIO),
// one that someone reads is refused when the open file shows what it is, as is a device; a
// refusal says what is there.
int CreateRegular(const std::string& path, int flags, const std::string& shown,
                  std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | flags, 0666);
  struct stat st;
  if (fd < 0) {
    const int cause = errno;
    const std::string refusal = ::stat(path.c_str(), &st) == 0 ? NotRegularReason(st) : "";
    error = refusal.empty() ? SystemFailure("cannot write", shown)
                            : "cannot write " + shown + ": " + refusal;
    errno = cause;
    return -1;
  }
  std::string refusal;
  if (::fstat(fd, &st) == 0) refusal = NotRegularReason(st);
  if (!refusal.empty()) {
    ::close(fd);
    error = "cannot write " + shown + ": " + refusal;
    return -1;
  }
  return fd;
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Flushes and closes fd, which is gone afterwards whatever happened.
bool FlushAndClose(int fd) {
  const bool flushed = ::fsync(fd) == 0;
  return ::close(fd) == 0 && flushed;
}

}  // namespace

bool WriteDurably(const std::string& path, std::span<const std::uint8_t> bytes,
                  std::string& error) {
  const int fd = CreateRegular(path, O_TRUNC, path, error);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, bytes);
  if (!FlushAndClose(fd) || !written) {
    error = SystemFailure("cannot write", path);
    return false;
  }
  return true;
}

FileReplacement::~FileReplacement() {
  Close();
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

void FileReplacement::Close() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = -1;
}

bool FileReplacement::Open(const std::string& target, std::string& error) {
  shown_ = target;
  target_ = target;
  struct stat st;
  if (::stat(target.c_str(), &st) == 0) {
    if (const std::string refusal = NotRegularReason(st); !refusal.empty()) {
      error = "cannot write " + target + ": " + refusal;
      return false;
    }
    // /dev/stdout, when it leads to a file, replaces that file rather than the link.
    if (char* real = ::realpath(target.c_str(), nullptr)) {
      target_ = real;
      std::free(real);
    }
  } else if (errno != ENOENT) {
    error = SystemFailure("cannot write", target);
    return false;
  }
  // A name that a killed run left behind is taken by the next number.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name =
        NameBeside(target_, std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp");
    const int fd = CreateRegular(name, O_EXCL, shown_, error);
    if (fd >= 0) {
      temporary_ = name;
      handle_ = fd;
      return true;
    }
    if (errno != EEXIST) break;
  }
  return false;
}

bool FileReplacement::Write(std::span<const std::uint8_t> bytes, std::string& error) {
  if (WriteAll(static_cast<int>(handle_), bytes)) return true;
  error = SystemFailure("cannot write", shown_);
  return false;
}

bool FileReplacement::Commit(std::string& error) {
  const int fd = static_cast<int>(handle_);
  handle_ = -1;
  if (!FlushAndClose(fd)) {
    error = SystemFailure("cannot write", shown_);
    return false;
  }
  if (!RenameOver(temporary_, target_, error)) return false;
  temporary_.clear();
  const std::string_view name = FileName(target_);
  const std::string dir = target_.substr(0, target_.size() - name.size());
  if (SyncDirectory(dir.empty() ? "." : dir, error)) return true;
  // A power cut may yet bring the old file back; the new one is there now.
  error = shown_ + " is in place, but " + error;
  return false;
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
