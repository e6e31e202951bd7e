// The upload on a worker thread against an owner shaped like the dialog: the worker reports
// through the owner while this thread keeps reading it, and the outcome comes back only as a
// posted message. ThreadSanitizer runs this program.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "engine/upload.h"
#include "texts/text_table.h"
#include "tests/upload_scenario.h"
#include "sim/virtual_projector.h"
#include "tests/engine/upload_owner.h"
#include "tests/logo/bmp_fixture.h"

namespace lumetra {
namespace {

// What the dialog does with window messages: the worker's reports land in shared state that
// the user-interface thread reads at any time, and the outcome is queued, not waited for.
class ThreadedOwner final : public UploadOwner {
 public:
  struct Outcome {
    unsigned textId;
    std::int32_t code;
  };

  ThreadedOwner(LogoHeader header, std::vector<std::uint8_t> image)
      : header_(std::move(header)), image_(std::move(image)) {}

  std::span<std::uint8_t> HeldHeader() override { return header_; }
  std::span<const std::uint8_t> HeldImage() override { return image_; }
  void SetStatusById(unsigned textId) override { status.store(textId); }
  void SetProgressRange(std::int32_t upper) override { range.store(upper); }
  // The percentage is worked out on the worker's thread, as the dialog's label is.
  void StepProgress() override {
    percent.store(ProgressPercent(steps.fetch_add(1) + 1, range.load()));
  }
  void PostUploadComplete(unsigned textId, std::int32_t code) override {
    std::lock_guard lock(mutex_);
    outcome_ = Outcome{textId, code};
    posted_.notify_one();
  }

  bool HasOutcome() {
    std::lock_guard lock(mutex_);
    return outcome_.has_value();
  }
  Outcome WaitForOutcome() {
    std::unique_lock lock(mutex_);
    posted_.wait(lock, [this] { return outcome_.has_value(); });
    return *outcome_;
  }

  std::atomic<unsigned> status{0};
  std::atomic<std::int32_t> range{0};
  std::atomic<std::int32_t> steps{0};
  std::atomic<std::int64_t> percent{0};

 private:
  LogoHeader header_;
  std::vector<std::uint8_t> image_;
  std::mutex mutex_;
  std::condition_variable posted_;
  std::optional<Outcome> outcome_;
};

TEST(UploadThread, TheWorkerReportsWhileTheOwnerReadsAndPostsItsOutcomeOnce) {
  sim::VirtualProjector projector;
  test::UploadScenario scenario(&projector);
  ThreadedOwner owner(MakeLogoHeader(test::SampleFields()),
                      test::MakeBmp(640, 480, test::Uniform(test::kColourA)));

  std::thread worker([&] { scenario.Upload(owner); });
  // The user-interface thread never waits for the worker; it keeps reading what it shows.
  std::int64_t lastSeen = 0;
  while (!owner.HasOutcome()) {
    const std::int64_t now = owner.percent.load();
    EXPECT_GE(now, lastSeen) << "the percentage only moves forward";
    lastSeen = now;
    std::this_thread::yield();
  }
  const ThreadedOwner::Outcome outcome = owner.WaitForOutcome();
  worker.join();

  EXPECT_EQ(outcome.textId, kTextUploadComplete);
  EXPECT_GE(outcome.code, 0);
  EXPECT_EQ(owner.steps.load(), owner.range.load()) << "the bar ends full";
  EXPECT_EQ(owner.percent.load(), 100);
  EXPECT_TRUE(projector.State().committed);
  EXPECT_TRUE(projector.Deviations().empty());
}

}  // namespace
}  // namespace lumetra
