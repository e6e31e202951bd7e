#pragma once
// FIFOs standing in for files, and a run that may wait on one, seen waiting without hanging
// the test (POSIX).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <utility>

namespace lumetra::test {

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

// Runs run and says in atOnce whether it ended within a second; a stuck one is unblocked
// through the fifo, when there is one, and its result kept all the same.
template <typename Run>
auto EndsAtOnce(Run run, Fifo* fifo, bool& atOnce) {
  auto ran = std::async(std::launch::async, std::move(run));
  atOnce = ran.wait_for(std::chrono::seconds(1)) == std::future_status::ready;
  while (fifo && ran.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    fifo->Unblock();
  }
  return ran.get();
}

}  // namespace lumetra::test
