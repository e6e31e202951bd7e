#pragma once
// FIFOs standing in for files (POSIX), and a run that may wait on one, seen waiting without
// hanging the test.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <utility>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace lumetra::test {

#if !defined(_WIN32)
// A FIFO as it may be found: with no one at its other end (an open waits for them), or held
// open at both ends by someone who never writes or reads (a read or a write waits for ever).
class Fifo {
 public:
  Fifo(std::string path, bool held) : path_(std::move(path)) {
    EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0) << path_;
    if (held) held_ = ::open(path_.c_str(), O_RDWR | O_NONBLOCK);
  }
  ~Fifo() {
    Unblock();
    ::unlink(path_.c_str());
  }
  Fifo(const Fifo&) = delete;
  Fifo& operator=(const Fifo&) = delete;

  // Gives a stuck opener the other end, and a stuck reader the end of the file.
  void Unblock() {
    const int both = ::open(path_.c_str(), O_RDWR | O_NONBLOCK);
    if (held_ >= 0) ::close(held_);
    held_ = -1;
    if (both >= 0) ::close(both);
  }

 private:
  std::string path_;
  int held_ = -1;
};

#endif

// Runs run and says in atOnce whether it ended within a second; a stuck one is unblocked
// (unblock is called until it ends) and its result kept all the same.
template <typename Run>
auto EndsAtOnce(Run run, const std::function<void()>& unblock, bool& atOnce) {
  auto ran = std::async(std::launch::async, std::move(run));
  atOnce = ran.wait_for(std::chrono::seconds(1)) == std::future_status::ready;
  while (ran.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) unblock();
  return ran.get();
}

// Something where a file belongs, for the tables of refusals: a FIFO made at path (its other
// end held open, or not) or what is there already (a device, a folder).
struct NotAFile {
  const char* name;
  std::string path;
  bool fifo;
  bool held;
  const char* what;  // as a refusal names it: "a FIFO"
};

// The FIFO of a NotAFile, made for as long as the object lives.
class StandIn {
 public:
  explicit StandIn(const NotAFile& kind) {
#if !defined(_WIN32)
    if (kind.fifo) fifo_.emplace(kind.path, kind.held);
#else
    EXPECT_FALSE(kind.fifo) << kind.path << ": no FIFOs here";
#endif
  }
  void Unblock() {
#if !defined(_WIN32)
    if (fifo_) fifo_->Unblock();
#endif
  }

 private:
#if !defined(_WIN32)
  std::optional<Fifo> fifo_;
#endif
};

}  // namespace lumetra::test
