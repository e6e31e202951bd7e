// Ovl_u's argument checks, device slots, open and close, and unloading.
#include <functional>
#include <string>

#include "tests/usblib/ovlu_fixture.h"

namespace lumetra::test {
namespace {

// One call with several faulty arguments: the first check in order decides, and nothing
// reaches the driver. Device 0 is open with 2 pipes, or closed when pipes is 0.
struct CheckCase {
  std::string name;
  std::uint32_t pipes;
  // Receives the start of a 256-byte sentinel buffer, which must come back unchanged because no
  // case gets as far as a transfer.
  std::function<std::int32_t(std::uint8_t*)> call;
  std::int32_t expected;
};

// Builds 42 cases: ten written out, five shared faults for each of the four pipe operations, two
// zero-length transfers, and five faults for each of the two descriptor calls.
std::vector<CheckCase> CheckCases() {
  // OvlU_Reset answers 0 even for a bad device or a closed slot, so for those two cases only the
  // test's empty request list shows that nothing was reset.
  std::vector<CheckCase> cases = {
      {"OpenDevice2", 0, [](std::uint8_t* b) { return OvlU_Open(2, b); }, USB_ERR_NO_DEVICE},
      {"OpenOfOpenSlot", 2, [](std::uint8_t* b) { return OvlU_Open(0, b); }, USB_ERR_ALREADY_OPEN},
      {"CloseDevice2", 2, [](std::uint8_t*) { return OvlU_Close(2); }, USB_ERR_NO_DEVICE},
      {"CloseClosedSlot", 0, [](std::uint8_t*) { return OvlU_Close(0); }, USB_ERR_NO_DEVICE},
      {"ResetDevice2", 2, [](std::uint8_t*) { return OvlU_Reset(2); }, 0},
      {"ResetClosedSlot", 0, [](std::uint8_t*) { return OvlU_Reset(0); }, 0},
      {"DevRequestDevice2", 2,
       [](std::uint8_t* b) { return OvlU_DevRequest(2, 0xC0, 1, 0, 0, 4, b); }, USB_ERR_NO_DEVICE},
      {"DevRequestClosedSlot", 0,
       [](std::uint8_t* b) { return OvlU_DevRequest(0, 0xC0, 1, 0, 0, 4, b); }, USB_ERR_NO_DEVICE},
      {"GetUsbStatusDevice2", 2, [](std::uint8_t*) { return OvlU_GetUsbStatus(2); },
       USB_ERR_NO_DEVICE},
      {"GetUsbStatusClosedSlot", 0, [](std::uint8_t*) { return OvlU_GetUsbStatus(0); },
       USB_ERR_NO_DEVICE},
  };

  // The four pipe operations share their checks: device, then pipe index, then length.
  const std::pair<const char*, std::function<std::int32_t(std::uint32_t, std::uint32_t,
                                                          std::uint8_t*, std::uint32_t)>>
      pipeCalls[] = {
          {"Read", [](auto d, auto p, auto b, auto n) { return OvlU_Read(d, p, b, n, 10); }},
          {"Write", [](auto d, auto p, auto b, auto n) { return OvlU_Write(d, p, b, n, 10); }},
          {"AbortPipe", [](auto d, auto p, auto, auto) { return OvlU_AbortPipe(d, p); }},
          {"ResetPipe", [](auto d, auto p, auto, auto) { return OvlU_ResetPipe(d, p); }},
      };
  for (const auto& [name, op] : pipeCalls) {
    // A std::string, because two character pointers cannot be joined with +. The lambdas below
    // copy op for a similar reason: the cases outlive the pipeCalls array.
    const std::string n = name;
    // Device, pipe and length are all unusable here. Checking the pipe first would give
    // USB_ERR_PIPE_INDEX instead of USB_ERR_NO_DEVICE.
    cases.push_back({n + "Device2BeforePipe", 2, [op](auto) { return op(2, 9, nullptr, 0); },
                     USB_ERR_NO_DEVICE});
    cases.push_back(
        {n + "ClosedSlot", 0, [op](auto b) { return op(0, 0, b, 4); }, USB_ERR_NO_DEVICE});
    // Index 1 is a slot the library has, but only device 0 is opened, so being in range is not
    // enough.
    cases.push_back(
        {n + "Device1NeverOpened", 2, [op](auto b) { return op(1, 0, b, 4); }, USB_ERR_NO_DEVICE});
    // With 2 pipes open the valid indices are 0 and 1, so 2 is the first bad one. For Read and
    // Write, testing the length first would return 0 and hide the bad index.
    cases.push_back({n + "PipeEqualToPipeCountBeforeLength", 2,
                     [op](auto) { return op(0, 2, nullptr, 0); }, USB_ERR_PIPE_INDEX});
    // As a signed number this index is -1 and would pass a plain "less than 2" comparison.
    cases.push_back({n + "PipeAllOnes", 2, [op](auto b) { return op(0, 0xFFFFFFFF, b, 4); },
                     USB_ERR_PIPE_INDEX});
  }
  // On a valid pipe a zero length is a success that ends before the buffer or the driver is
  // touched. Only Read and Write take a length, so these two cases stand outside the loop.
  cases.push_back(
      {"ReadLength0WithNullBuffer", 2, [](auto) { return OvlU_Read(0, 1, nullptr, 0, 10); }, 0});
  cases.push_back(
      {"WriteLength0WithNullBuffer", 2, [](auto) { return OvlU_Write(0, 1, nullptr, 0, 10); }, 0});

  // The descriptor calls: device, then slot, then length, then buffer.
  const std::pair<const char*,
                  std::function<std::int32_t(std::uint32_t, std::uint8_t*, std::int32_t)>>
      descriptorCalls[] = {
          {"GetDevDesc", [](auto d, auto b, auto n) { return OvlU_GetDevDesc(d, b, n); }},
          {"GetStrDesc", [](auto d, auto b, auto n) { return OvlU_GetStrDesc(d, 2, b, n); }},
      };
  for (const auto& [name, op] : descriptorCalls) {
    const std::string n = name;
    cases.push_back({n + "Device2BeforeLength", 2, [op](auto) { return op(2, nullptr, 0); },
                     USB_ERR_NO_DEVICE});
    cases.push_back({n + "ClosedSlotBeforeLength", 0, [op](auto) { return op(0, nullptr, 0); },
                     USB_ERR_NO_DEVICE});
    // Unlike Read and Write, the descriptor calls refuse a zero length, even with a usable buffer.
    cases.push_back(
        {n + "Length0WithBuffer", 2, [op](auto b) { return op(0, b, 0); }, USB_ERR_PARAM});
    // The length of 18 is acceptable, which leaves the null buffer as the only thing to refuse.
    cases.push_back(
        {n + "NullBuffer", 2, [op](auto) { return op(0, nullptr, 18); }, USB_ERR_PARAM});
    // The length parameter is signed; -1 has to be refused rather than reach the driver as a huge
    // unsigned size.
    cases.push_back(
        {n + "NegativeLength", 2, [op](auto b) { return op(0, b, -1); }, USB_ERR_PARAM});
  }
  return cases;
}

class ArgumentChecks : public OvlUTest, public lumetra::test::WithCase<CheckCase> {};

CASE_TEST(Exports, ArgumentChecks, FirstFailingCheckDecidesBeforeTheDriverIsAsked, CheckCases()) {
  const CheckCase& c = GetParam();
  if (c.pipes != 0) OpenPipes(c.pipes);
  // Taken after the setup, whose own opens are recorded too: with 2 pipes these are two accepted
  // opens and one refused. Only opens added by the call under test may count.
  const std::size_t opens = driver.Opens().size();
  auto buffer = Sentinel();

  EXPECT_EQ(c.call(buffer.data()), c.expected);

  // The setup opens with a null info buffer and so sends no descriptor requests; any request found
  // here would come from the call itself.
  EXPECT_TRUE(driver.Requests().empty());
  EXPECT_EQ(driver.Opens().size(), opens);
  // A refused open must not leave an extra handle, and a refused close must not release one.
  EXPECT_EQ(driver.OpenFiles(), c.pipes);
  EXPECT_EQ(buffer, Sentinel());
}

// Opens of device 0 when the driver accepts 0 to 4 (or any number of) opens of its path.
struct OpenCase {
  const char* name;
  // How many creations succeed before the driver refuses: opens of the device path in Opens,
  // events in EventsRunOut.
  std::size_t accepted;
  std::int32_t expected;
};

// Four and AnyNumber expect the same result for different reasons: in the first the driver would
// refuse a fifth open, in the second only the library's own limit of four stops it.
const OpenCase kOpenCases[] = {{"None", 0, 0}, {"One", 1, 1},
                               {"Two", 2, 2},  {"Three", 3, 3},
                               {"Four", 4, 4}, {"AnyNumber", sim::EmulatedDriver::kUnlimited, 4}};

class Opens : public OvlUTest, public lumetra::test::WithCase<OpenCase> {};

CASE_TEST(AcceptedOpens, Opens, OpenUsesEveryAcceptedHandleUpToFourAndCloseFreesThem, kOpenCases) {
  const OpenCase& c = GetParam();
  driver.SetOpenLimit(0, c.accepted);

  EXPECT_EQ(OvlU_Open(0, nullptr), c.expected);

  // The result of OvlU_Open is also the number of pipes, and each pipe owns one file handle and
  // one event.
  const auto pipes = static_cast<std::size_t>(c.expected);
  EXPECT_EQ(driver.OpenFiles(), pipes);
  EXPECT_EQ(driver.OpenEvents(), pipes);
  // It stops at the first refusal.
  ASSERT_EQ(driver.Opens().size(), pipes == 4 ? 4U : pipes + 1);
  // The list includes the refused attempt, so that one must have used the same path and flags as
  // well.
  for (const auto& open : driver.Opens()) {
    EXPECT_EQ(open.path, "\\\\.\\OrvelU-0");
    EXPECT_EQ(open.access, GENERIC_READ | GENERIC_WRITE);
    EXPECT_EQ(open.share, FILE_SHARE_READ | FILE_SHARE_WRITE);
    EXPECT_EQ(open.disposition, OPEN_EXISTING);
    EXPECT_EQ(open.flags, FILE_FLAG_OVERLAPPED);
  }

  // An open that got no handle leaves the slot closed, so closing it is an error, just as the
  // second close below is after a successful first one.
  EXPECT_EQ(OvlU_Close(0), pipes == 0 ? USB_ERR_NO_DEVICE : 0);
  EXPECT_EQ(driver.OpenFiles(), 0U);
  EXPECT_EQ(driver.OpenEvents(), 0U);
  EXPECT_EQ(OvlU_Close(0), USB_ERR_NO_DEVICE);
}

// A pipe whose event cannot be created is not opened: its handle is closed and the open
// stops there, so no pipe is left whose every transfer would time out at once.
const OpenCase kEventsLeft[] = {{"None", 0, 0}, {"One", 1, 1}, {"Three", 3, 3}};

class EventsRunOut : public OvlUTest, public lumetra::test::WithCase<OpenCase> {};

CASE_TEST(EventsLeft, EventsRunOut, PipeWithoutItsEventIsNotOpened, kEventsLeft) {
  const OpenCase& c = GetParam();
  driver.LimitEvents(c.accepted);

  EXPECT_EQ(OvlU_Open(0, nullptr), c.expected);

  const auto pipes = static_cast<std::size_t>(c.expected);
  // The file is opened before its event is created, so the failing pipe still counts as an open.
  // With one event left there are two opens, but only one file remains.
  EXPECT_EQ(driver.Opens().size(), pipes + 1) << "it stops at the pipe without an event";
  EXPECT_EQ(driver.OpenFiles(), pipes);
  EXPECT_EQ(driver.OpenEvents(), pipes);
  Bytes buffer(8);
  // Reads the pipe just past the last good one: with 3 pipes that is index 3. With none the slot
  // is closed, and the device check answers first.
  EXPECT_EQ(OvlU_Read(0, static_cast<std::uint32_t>(pipes), buffer.data(), 8, 10),
            pipes == 0 ? USB_ERR_NO_DEVICE : USB_ERR_PIPE_INDEX);
  EXPECT_TRUE(driver.RequestsWith(IOCTL_UDRV_READ_PIPE).empty());
  EXPECT_EQ(OvlU_Close(0), pipes == 0 ? USB_ERR_NO_DEVICE : 0);
  EXPECT_EQ(driver.OpenFiles(), 0U);
  EXPECT_EQ(driver.OpenEvents(), 0U);
}

TEST_F(OvlUTest, DeviceWithoutDriverOpensNothingAndDevice1HasItsOwnPath) {
  EXPECT_EQ(OvlU_Open(1, nullptr), 0);
  EXPECT_EQ(OvlU_Close(1), USB_ERR_NO_DEVICE);

  sim::ScriptedDevice second;
  driver.Plug(1, second);
  // No open limit is set for device 1, so it gets all four pipes.
  EXPECT_EQ(OvlU_Open(1, nullptr), 4);
  EXPECT_EQ(driver.Opens().back().path, "\\\\.\\OrvelU-1");
  EXPECT_EQ(OvlU_Close(1), 0);
}

// The serial number that an open with an info buffer delivers, for the length bytes that
// matter; the string descriptor is returned as the device gives it.
struct SerialCase {
  const char* name;
  Bytes descriptor;
  Bytes info;  // what the library writes at the start of a 256-byte buffer
};

// Counts upwards from first and wraps after 255: Repeated(300, 0) holds 0 to 255 and then 0 to 43.
Bytes Repeated(std::size_t count, std::uint8_t first) {
  Bytes bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
  return bytes;
}

// 300 bytes claimed with length byte 255: the driver returns 256, the library copies 254.
Bytes Oversized() {
  Bytes bytes = Repeated(300, 0);
  bytes[0] = 255;
  return bytes;
}
Bytes OversizedInfo() {
  // The data starts at the descriptor's third byte, whose value is 2, so info[1] is 2 and
  // info[254] is 255. The first byte is the claimed length less the two header bytes, 255 - 2 =
  // 253.
  Bytes info = Repeated(255, 1);
  info[0] = 253;
  return info;
}

// The first info byte comes from the descriptor's length byte, while the copy is also bounded by
// what the driver returned. "AB12" makes a 10-byte descriptor, giving 8 and eight bytes; {10, 3}
// also gives 8, but with no data returned nothing follows it.
const SerialCase kSerialCases[] = {
    {"Normal", sim::StringDescriptorOf(u"AB12"), {8, 'A', 0, 'B', 0, '1', 0, '2', 0}},
    {"LengthByte2CopiesNothing", {2, 3, 'X', 0}, {0}},
    {"LengthByte1FollowsReturnedCount", {1, 3, 'X', 0}, {254, 'X', 0}},
    {"LengthByte0FollowsReturnedCount", {0, 3, 'X', 0, 'Y', 0}, {254, 'X', 0, 'Y', 0}},
    {"OnlyTheHeaderReturned", {10, 3}, {8}},
    {"OversizedIsBoundedBy256Bytes", Oversized(), OversizedInfo()},
};

class SerialNumber : public OvlUTest, public lumetra::test::WithCase<SerialCase> {};

CASE_TEST(LengthBytes, SerialNumber, InfoHoldsLengthByteThenCodeUnits, kSerialCases) {
  const SerialCase& c = GetParam();
  device.strings[0] = {4, 3, 0x09, 0x04};
  device.strings[3] = c.descriptor;
  auto info = Sentinel();

  EXPECT_EQ(OvlU_Open(0, info.data()), 4);

  // Compares all 256 bytes, so a write past the expected ones shows as well.
  EXPECT_EQ(info, SentinelWith(c.info));
}

// What an open with an info buffer asks the driver, in order, on pipe 0's handle.
struct FetchCase {
  const char* name;
  std::optional<Bytes> deviceDescriptor;
  std::optional<Bytes> languages;
  // Each input is four bytes: the string index first, and the language id in the last two, low
  // byte first.
  std::vector<Bytes> stringRequests;  // their inputs
  Bytes info;
};

// In the first case 0x07, 0x04 is language 0x0407, the first of the two listed. With serial index
// 0 the second request fetches string 0 again, now as the serial number, so its 4 - 2 = 2 data
// bytes land in info.
const FetchCase kFetchCases[] = {
    {"SerialInDevicesFirstLanguage",
     sim::DeviceDescriptorWith(5),
     Bytes{6, 3, 0x07, 0x04, 0x09, 0x04},
     {{0, 0, 0, 0}, {5, 0, 0x07, 0x04}},
     {2, 'S', 0}},
    {"RefusedLanguageTableGives1033",
     sim::DeviceDescriptorWith(5),
     std::nullopt,
     {{0, 0, 0, 0}, {5, 0, 0x09, 0x04}},
     {2, 'S', 0}},
    {"SerialIndex0FetchesTheLanguageTable",
     sim::DeviceDescriptorWith(0),
     Bytes{4, 3, 0x09, 0x04},
     {{0, 0, 0, 0}, {0, 0, 0x09, 0x04}},
     {2, 0x09, 0x04}},
    {"RefusedSerialLeavesInfo",
     sim::DeviceDescriptorWith(6),
     Bytes{4, 3, 0x09, 0x04},
     {{0, 0, 0, 0}, {6, 0, 0x09, 0x04}},
     {}},
    {"RefusedDeviceDescriptorStopsThere", std::nullopt, Bytes{4, 3, 0x09, 0x04}, {}, {}},
};

class OpenFetches : public OvlUTest, public lumetra::test::WithCase<FetchCase> {};

CASE_TEST(Open, OpenFetches, DescriptorRequestsAndInfo, kFetchCases) {
  const FetchCase& c = GetParam();
  device.deviceDescriptor = c.deviceDescriptor;
  if (c.languages) device.strings[0] = *c.languages;
  // Set in every case; no case sets string 6, which is how the refused serial comes about.
  device.strings[5] = sim::StringDescriptorOf(u"S");
  auto info = Sentinel();

  // The result counts pipes only, so a refused descriptor does not make the open fail.
  EXPECT_EQ(OvlU_Open(0, info.data()), 4);

  const auto deviceRequests = driver.RequestsWith(IOCTL_UDRV_GET_DEVICE_DESCRIPTOR);
  ASSERT_EQ(deviceRequests.size(), 1U);
  EXPECT_EQ(deviceRequests[0].input.size(), 18U);
  EXPECT_EQ(deviceRequests[0].outputLength, 18U);
  std::vector<Bytes> stringInputs;
  for (const auto& request : driver.RequestsWith(IOCTL_UDRV_GET_STRING_DESCRIPTOR)) {
    EXPECT_EQ(request.file, 0U);
    EXPECT_EQ(request.outputLength, 256U);
    EXPECT_TRUE(request.overlapped);
    stringInputs.push_back(request.input);
  }
  EXPECT_EQ(stringInputs, c.stringRequests);
  EXPECT_EQ(info, SentinelWith(c.info));
}

TEST_F(OvlUTest, LanguageIdSurvivesCloseAndReopenUntilTheNextLoad) {
  device.strings[0] = {4, 3, 0x07, 0x04};
  device.strings[2] = sim::StringDescriptorOf(u"P");
  device.strings[3] = sim::StringDescriptorOf(u"S");
  auto buffer = Sentinel();
  // Requests string 2 and returns the language id the library sent with it, which is the only view
  // the test has of the value kept in the slot.
  const auto stringLanguage = [&](std::uint32_t dev) {
    EXPECT_EQ(OvlU_GetStrDesc(dev, 2, buffer.data(), 256), 0);
    return LastLangId();
  };

  // A null-info open fetches nothing: the slot's language is still the one of the load.
  ASSERT_EQ(OvlU_Open(0, nullptr), 4);
  EXPECT_EQ(stringLanguage(0), 0);
  ASSERT_EQ(OvlU_Close(0), 0);

  ASSERT_EQ(OvlU_Open(0, buffer.data()), 4);
  ASSERT_EQ(OvlU_Close(0), 0);
  ASSERT_EQ(OvlU_Open(0, nullptr), 4);
  EXPECT_EQ(stringLanguage(0), 0x0407);

  // A failed device descriptor leaves it as it was.
  ASSERT_EQ(OvlU_Close(0), 0);
  // The table now offers 0x040C. Without a device descriptor the open stops before reading it, so
  // the next request must still carry 0x0407.
  device.strings[0] = {4, 3, 0x0C, 0x04};
  device.deviceDescriptor.reset();
  ASSERT_EQ(OvlU_Open(0, buffer.data()), 4);
  EXPECT_EQ(stringLanguage(0), 0x0407);

  // Each slot has its own.
  sim::ScriptedDevice second;
  second.strings[2] = sim::StringDescriptorOf(u"Q");
  driver.Plug(1, second);
  ASSERT_EQ(OvlU_Open(1, nullptr), 4);
  EXPECT_EQ(stringLanguage(1), 0);

  // Both slots are open at this point. That the open below succeeds, rather than reporting an open
  // slot, shows that the detach closed them.
  ovlu::ProcessDetach();
  ovlu::ProcessAttach();
  ASSERT_EQ(OvlU_Open(0, nullptr), 4);
  EXPECT_EQ(stringLanguage(0), 0);
}

TEST_F(OvlUTest, UnloadingClosesTheEventsAndHandlesOfOpenSlots) {
  sim::ScriptedDevice second;
  driver.Plug(1, second);
  // Slot 0 is only partly filled, so the unload has to release 2 pipes there and 4 in slot 1, six
  // events in all.
  driver.SetOpenLimit(0, 2);
  ASSERT_EQ(OvlU_Open(0, nullptr), 2);
  ASSERT_EQ(OvlU_Open(1, nullptr), 4);
  ASSERT_EQ(driver.OpenEvents(), 6U);

  ovlu::ProcessDetach();

  EXPECT_EQ(driver.OpenFiles(), 0U);
  EXPECT_EQ(driver.OpenEvents(), 0U);
  ovlu::ProcessAttach();
  // After loading again, neither slot may still count as open with handles that are already
  // closed.
  EXPECT_EQ(OvlU_Close(0), USB_ERR_NO_DEVICE);
  EXPECT_EQ(OvlU_Close(1), USB_ERR_NO_DEVICE);
}

}  // namespace
}  // namespace lumetra::test
