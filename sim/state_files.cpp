#include <cstdio>
#include <memory>
#include <thread>

#include "base/open_file.h"
#include "sim/state_files.h"

namespace sim {
namespace {

#if defined(_WIN32)
constexpr std::string_view kSeparators = "/\\";
#else
constexpr std::string_view kSeparators = "/";
#endif

struct CloseFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

std::string JoinPath(const std::string& dir, std::string_view name) {
  std::string path = dir;
  if (!path.empty() && kSeparators.find(path.back()) == std::string_view::npos) {
    path += kSeparators.back();
  }
  return path.append(name);
}

bool ReadSmallFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes,
                   std::string& error) {
  std::unique_ptr<std::FILE, CloseFile> in;
  if (StatusOf(path).kind == FileKind::kRegular) in.reset(lumetra::OpenFile(path, "rb"));
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  // One byte past the limit tells a longer file apart without reading it whole.
  bytes.resize(limit + 1);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in.get()));
  if (std::ferror(in.get())) {
    error = "cannot read " + path;
    return false;
  }
  if (bytes.size() > limit) {
    const std::size_t slash = path.find_last_of(kSeparators);
    error = path.substr(slash == std::string::npos ? 0 : slash + 1) + " is larger than " +
            std::to_string(limit) + " bytes";
    return false;
  }
  return true;
}

LockResult RetryLock(const std::function<LockAttempt()>& attempt, const std::string& dir,
                     std::chrono::milliseconds wait, std::string& error) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    switch (attempt()) {
      case LockAttempt::kLocked:
        return LockResult::kLocked;
      case LockAttempt::kFailed:
        error = "cannot lock " + JoinPath(dir, kLockName);
        return LockResult::kCannotOpen;
      case LockAttempt::kHeld:
        break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      error = "the virtual projector " + dir + " is in use by another upload";
      return LockResult::kBusy;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace sim
