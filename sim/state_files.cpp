#include <fstream>
#include <thread>

#include "sim/state_files.h"

namespace sim {

bool ReadSmallFile(const std::filesystem::path& path, std::size_t limit,
                   std::vector<std::uint8_t>& bytes, std::string& error) {
  std::error_code ec;
  std::ifstream in;
  if (std::filesystem::is_regular_file(path, ec)) in.open(path, std::ios::binary);
  if (!in.is_open()) {
    error = "cannot open " + path.string();
    return false;
  }
  // One byte past the limit tells a longer file apart without reading it whole.
  bytes.resize(limit + 1);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (in.bad()) {
    error = "cannot read " + path.string();
    return false;
  }
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (bytes.size() > limit) {
    error = path.filename().string() + " is larger than " + std::to_string(limit) + " bytes";
    return false;
  }
  return true;
}

LockResult RetryLock(const std::function<LockAttempt()>& attempt, const std::filesystem::path& dir,
                     std::chrono::milliseconds wait, std::string& error) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    switch (attempt()) {
      case LockAttempt::kLocked:
        return LockResult::kLocked;
      case LockAttempt::kFailed:
        error = "cannot lock " + (dir / kLockName).string();
        return LockResult::kCannotOpen;
      case LockAttempt::kHeld:
        break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      error = "the virtual projector " + dir.string() + " is in use by another upload";
      return LockResult::kBusy;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace sim
