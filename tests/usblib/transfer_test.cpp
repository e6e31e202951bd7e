// Ovl_u's pipe transfers and time-outs, and the pipe requests.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "tests/usblib/ovlu_fixture.h"

namespace lumetra::test {
namespace {

using State = sim::Transfer::State;

// What the driver makes of the abort that follows a time-out.
enum class Abort {
  kEnds,     // the aborted transfer completes
  kRefused,  // the abort request fails
  kIgnored,  // it succeeds but the transfer goes on
};

// How the device answers a transfer of 64 bytes, and what the caller and the driver see.
// After the abort the library waits 3 s for the transfer to end, then cancels it.
struct TransferCase {
  const char* name;
  State state;
  std::size_t bytes;  // a read's bytes or a write's count
  std::uint32_t delayMs;
  std::uint32_t pendMs;   // the driver holds the request back this long before the device
  std::uint32_t timeout;  // seconds
  Abort abort;
  std::int32_t expected;
  std::uint64_t endsAtMs;
  std::optional<std::uint64_t> abortAtMs;
  std::optional<std::uint64_t> cancelAtMs;
};

constexpr TransferCase kTransferCases[] = {
    {"CompletesAtOnceWithFewerBytes", State::kDone, 9, 0, 0, 10, Abort::kEnds, 9, 0, {}, {}},
    {"CompletesAtOnceInFull", State::kDone, 64, 0, 0, 10, Abort::kEnds, 64, 0, {}, {}},
    {"CompletesWithinTheTimeOut", State::kDone, 9, 9999, 0, 10, Abort::kEnds, 9, 9999, {}, {}},
    {"DriverPendsItFirst", State::kDone, 9, 0, 700, 10, Abort::kEnds, 9, 700, {}, {}},
    {"RefusedAtOnceWithoutWaiting",
     State::kRefused,
     0,
     0,
     0,
     10,
     Abort::kEnds,
     USB_ERR_IO,
     0,
     {},
     {}},
    {"NeverCompletesAbortedAfter10s",
     State::kPending,
     0,
     0,
     0,
     10,
     Abort::kEnds,
     USB_ERR_TIMEOUT,
     10000,
     10000,
     {}},
    {"TimeOutCountsInSeconds",
     State::kPending,
     0,
     0,
     0,
     1,
     Abort::kEnds,
     USB_ERR_TIMEOUT,
     1000,
     1000,
     {}},
    {"CompletesAfterTheTimeOut",
     State::kDone,
     9,
     15000,
     0,
     10,
     Abort::kEnds,
     USB_ERR_TIMEOUT,
     10000,
     10000,
     {}},
    {"DataCameDespiteTheAbort",
     State::kDone,
     9,
     12000,
     0,
     10,
     Abort::kRefused,
     USB_ERR_TIMEOUT,
     12000,
     10000,
     {}},
    {"DataCameBeforeTheIgnoredAbortRanOut",
     State::kDone,
     9,
     12999,
     0,
     10,
     Abort::kIgnored,
     USB_ERR_TIMEOUT,
     12999,
     10000,
     {}},
    {"AbortRefusedThenCancelled", State::kPending, 0, 0, 0, 10, Abort::kRefused, USB_ERR_TIMEOUT,
     13000, 10000, 13000},
    {"AbortIgnoredThenCancelled", State::kPending, 0, 0, 0, 10, Abort::kIgnored, USB_ERR_TIMEOUT,
     13000, 10000, 13000},
    {"AbortIgnoredDataTooLateThenCancelled", State::kDone, 9, 15000, 0, 10, Abort::kIgnored,
     USB_ERR_TIMEOUT, 13000, 10000, 13000},
    {"TimeOut0WaitsAsLongAsItTakes",
     State::kDone,
     9,
     600000,
     0,
     0,
     Abort::kEnds,
     9,
     600000,
     {},
     {}},
};

enum class Direction { kRead, kWrite };

// A case in one direction, named after both.
struct TransferRun {
  std::string name;
  TransferCase c;
  Direction direction;
};

std::vector<TransferRun> TransferRuns() {
  std::vector<TransferRun> runs;
  for (const TransferCase& c : kTransferCases) {
    runs.push_back({std::string(c.name) + "Read", c, Direction::kRead});
    runs.push_back({std::string(c.name) + "Write", c, Direction::kWrite});
  }
  return runs;
}

class Transfers : public OvlUTest, public lumetra::test::WithCase<TransferRun> {
 protected:
  static Bytes Pattern(std::size_t n) {
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(0x40 + i);
    return bytes;
  }

  // Scripts the device's next answer in the direction under test.
  void Answer(Direction direction, State state, std::size_t bytes, std::uint32_t delayMs) {
    sim::Transfer answer = direction == Direction::kRead ? sim::Transfer::Read(Pattern(bytes))
                                                         : sim::Transfer::Wrote(bytes);
    answer.state = state;
    answer.delayMs = delayMs;
    (direction == Direction::kRead ? device.reads : device.writes).push_back(std::move(answer));
  }

  // Reads on pipe 0 or writes on pipe 1, 64 bytes.
  static std::int32_t Move(Direction direction, Bytes& buffer, std::uint32_t timeout) {
    return direction == Direction::kRead ? OvlU_Read(0, 0, buffer.data(), 64, timeout)
                                         : OvlU_Write(0, 1, buffer.data(), 64, timeout);
  }
};

CASE_TEST(DeviceAnswers, Transfers, ResultClockAndAbort, TransferRuns()) {
  const TransferCase& c = GetParam().c;
  const Direction direction = GetParam().direction;
  const std::uint32_t pipe = direction == Direction::kRead ? 0 : 1;
  const DWORD code = direction == Direction::kRead ? IOCTL_UDRV_READ_PIPE : IOCTL_UDRV_WRITE_PIPE;
  OpenPipes(4);
  if (c.abort == Abort::kRefused) driver.Refuse(IOCTL_UDRV_ABORT_PIPE);
  if (c.abort == Abort::kIgnored) driver.IgnoreAborts();
  if (c.pendMs != 0) driver.Pend(code, c.pendMs);
  Answer(direction, c.state, c.bytes, c.delayMs);
  Bytes buffer = direction == Direction::kRead ? Bytes(64, kUntouched) : Pattern(64);

  EXPECT_EQ(Move(direction, buffer, c.timeout), c.expected);
  EXPECT_EQ(driver.NowMs(), c.endsAtMs);

  const auto transfers = driver.RequestsWith(code);
  ASSERT_EQ(transfers.size(), 1U);
  EXPECT_EQ(transfers[0].file, pipe);  // the pipe's own handle
  EXPECT_EQ(transfers[0].input, Le32(pipe));
  EXPECT_TRUE(transfers[0].output);
  EXPECT_EQ(transfers[0].outputLength, 64U);
  EXPECT_TRUE(transfers[0].overlapped);
  if (direction == Direction::kRead && c.expected > 0) {
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + c.expected), Pattern(c.bytes));
  }
  if (direction == Direction::kWrite) {
    ASSERT_EQ(device.written.size(), 1U);
    EXPECT_EQ(device.written[0], Pattern(64));
  }

  const auto aborts = driver.RequestsWith(IOCTL_UDRV_ABORT_PIPE);
  ASSERT_EQ(aborts.size(), c.abortAtMs ? 1U : 0U);
  if (c.abortAtMs) {
    EXPECT_EQ(aborts[0].atMs, *c.abortAtMs);
    EXPECT_EQ(aborts[0].file, pipe);
    EXPECT_EQ(aborts[0].input, Le32(pipe));
    EXPECT_FALSE(aborts[0].output);
    EXPECT_TRUE(aborts[0].overlapped);
  }
  const auto cancels = driver.CancelsAtMs();
  ASSERT_EQ(cancels.size(), c.cancelAtMs ? 1U : 0U);
  if (c.cancelAtMs) {
    EXPECT_EQ(cancels[0], *c.cancelAtMs);
  }
  EXPECT_EQ(driver.OpenEvents(), 4U) << "the abort's own event is closed again";

  // The pipe stays open and its next transfer starts afresh.
  Answer(direction, State::kDone, 3, 500);
  EXPECT_EQ(Move(direction, buffer, 10), 3);
  EXPECT_EQ(driver.NowMs(), c.endsAtMs + c.pendMs + 500);
}

// A device pulled out while a transfer is under way: the transfer fails at once without an
// abort, the device never saw it, and the slot still closes cleanly.
class PulledOut : public Transfers {};

const TransferRun kPulledOutRuns[] = {{"Read", kTransferCases[0], Direction::kRead},
                                      {"Write", kTransferCases[0], Direction::kWrite}};

CASE_TEST(MidTransfer, PulledOut, TransferFailsAndTheSlotStillCloses, kPulledOutRuns) {
  const Direction direction = GetParam().direction;
  OpenPipes(2);
  Answer(direction, State::kDone, 9, 0);
  driver.UnplugDuring(direction == Direction::kRead ? IOCTL_UDRV_READ_PIPE : IOCTL_UDRV_WRITE_PIPE,
                      1);
  Bytes buffer(64);
  EXPECT_EQ(Move(direction, buffer, 10), USB_ERR_IO);
  EXPECT_EQ(driver.NowMs(), 0U) << "no time-out is waited for";
  EXPECT_TRUE(driver.RequestsWith(IOCTL_UDRV_ABORT_PIPE).empty());
  EXPECT_TRUE(device.written.empty());
  EXPECT_EQ(device.reads.size() + device.writes.size(), 1U) << "the device was not asked";
  std::array<std::uint8_t, 18> descriptor{};
  EXPECT_EQ(OvlU_GetDevDesc(0, descriptor.data(), 18), USB_ERR_IO) << "the device stays gone";
  EXPECT_EQ(OvlU_Close(0), 0);
  EXPECT_EQ(driver.OpenFiles(), 0U);
  EXPECT_EQ(driver.OpenEvents(), 0U);
}

// Abort and reset go on the pipe's own handle and return 0 whatever the driver answers.
struct PipeRequestCase {
  const char* name;
  decltype(&OvlU_AbortPipe) call;
  DWORD code;
  bool refused;
};

// A driver that neither honours the abort nor ends it: the abort is cancelled when its own limit
// runs out, then the transfer when its grace does; the caller still hears of a time-out.
TEST_F(OvlUTest, AnAbortThatNeverEndsIsCancelledAndSoIsTheTransfer) {
  OpenPipes(4);
  driver.IgnoreAborts();
  driver.Pend(IOCTL_UDRV_ABORT_PIPE, 600000);
  device.reads.push_back(sim::Transfer::Pending());
  Bytes buffer(64, kUntouched);

  EXPECT_EQ(OvlU_Read(0, 0, buffer.data(), 64, 10), USB_ERR_TIMEOUT);
  EXPECT_EQ(driver.CancelsAtMs(), (std::vector<std::uint64_t>{13000, 16000}));
  EXPECT_EQ(driver.NowMs(), 16000U);
  EXPECT_EQ(driver.OpenEvents(), 4U) << "the abort's own event is closed again";
}

const PipeRequestCase kPipeRequestCases[] = {
    {"Abort", OvlU_AbortPipe, IOCTL_UDRV_ABORT_PIPE, false},
    {"AbortRefused", OvlU_AbortPipe, IOCTL_UDRV_ABORT_PIPE, true},
    {"Reset", OvlU_ResetPipe, IOCTL_UDRV_RESET_PIPE, false},
    {"ResetRefused", OvlU_ResetPipe, IOCTL_UDRV_RESET_PIPE, true},
};

class PipeRequests : public OvlUTest, public lumetra::test::WithCase<PipeRequestCase> {};

CASE_TEST(Pipe3, PipeRequests, ReturnZeroWhateverTheDriverAnswers, kPipeRequestCases) {
  const PipeRequestCase& c = GetParam();
  OpenPipes(4);
  if (c.refused) driver.Refuse(c.code);

  EXPECT_EQ(c.call(0, 3), 0);

  ASSERT_EQ(driver.Requests().size(), 1U);
  const auto& request = driver.Requests()[0];
  EXPECT_EQ(request.code, c.code);
  EXPECT_EQ(request.file, 3U);
  EXPECT_EQ(request.input, Le32(3));
  EXPECT_FALSE(request.output);
  EXPECT_TRUE(request.overlapped);
}

}  // namespace
}  // namespace lumetra::test
