// Ovl_u's device-wide requests: descriptors, control requests, status and reset.
#include <string>

#include "tests/usblib/ovlu_fixture.h"

namespace lumetra::test {
namespace {

// Runs the device-wide exports against a scripted device and checks both ends: what the caller
// gets back, and which request the simulated driver logged. The table-driven tests script one
// answer on the fixture's device, make a single call on slot 0, then compare the result and the
// logged request with the case. Descriptor buffers start out filled with a sentinel and are
// compared whole, so a write past the expected bytes fails the test too.
Bytes Descriptor() {
  return {18, 1, 0x00, 0x02, 0xFF, 0, 0, 64, 0x34, 0x12, 0x78, 0x56, 0x00, 0x01, 1, 2, 3, 1};
}
// Takes the first count bytes; count must not exceed the size of bytes, as the iterator range is
// not checked.
Bytes Prefix(const Bytes& bytes, std::size_t count) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
}

// The device descriptor: the smaller of the caller's length and the bytes returned.
struct DevDescCase {
  const char* name;
  std::size_t returned;
  std::int32_t length;
  std::size_t copied;
};

constexpr DevDescCase kDevDescCases[] = {{"Length8", 18, 8, 8},
                                         {"Length18", 18, 18, 18},
                                         {"Length64", 18, 64, 18},
                                         {"ShortAnswer", 12, 64, 12}};

class DevDesc : public OvlUTest, public lumetra::test::WithCase<DevDescCase> {};

CASE_TEST(Lengths, DevDesc, CopiesTheSmallerOfLengthAndReturnedBytes, kDevDescCases) {
  const DevDescCase& c = GetParam();
  OpenPipes(2);
  device.deviceDescriptor = Prefix(Descriptor(), c.returned);
  auto buffer = Sentinel();

  EXPECT_EQ(OvlU_GetDevDesc(0, buffer.data(), c.length), 0);

  // A case such as ShortAnswer has room for 64 bytes but gets 12, so everything from the 13th byte
  // on must still hold the sentinel.
  EXPECT_EQ(buffer, SentinelWith(Prefix(Descriptor(), c.copied)));
  const auto requests = driver.RequestsWith(IOCTL_UDRV_GET_DEVICE_DESCRIPTOR);
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_EQ(requests[0].file, 0U);
  EXPECT_EQ(requests[0].input.size(), 18U);
  // The driver is asked for the full 18 bytes even when the caller wants 8; the library does the
  // trimming when it copies.
  EXPECT_EQ(requests[0].outputLength, 18U);
  EXPECT_TRUE(requests[0].overlapped);
}

// A string descriptor: the length byte, then at most length - 1 bytes of the string.
struct StrDescCase {
  const char* name;
  // What the device returns. Its first byte need not match its size, which lets cases set the
  // claimed length against the returned count.
  Bytes descriptor;
  std::int32_t length;
  Bytes written;
};

Bytes Twelve() {
  return sim::StringDescriptorOf(u"LX8100ABCDEF");
}
// Despite its name, units counts bytes of string data, not characters. The 2-byte header shrinks
// to one length byte: dropping the first byte leaves the type byte in front, and 24 (26 - 2)
// overwrites it. So 5 gives 6 bytes, the last character cut in half.
Bytes TwelveWritten(std::size_t units) {
  Bytes bytes = Prefix(Twelve(), 2 + units);
  bytes.erase(bytes.begin());
  bytes[0] = 24;
  return bytes;
}

// The length byte is the descriptor's first byte minus 2 in 8-bit arithmetic, so 0 wraps to 254,
// yet just the 2 bytes that came after the header are copied. A result of 0 means no string. With
// a single byte returned there is nothing past the header, but 26 still yields 24. Cutting the
// string does not lower the length byte: length 6 still reports 24.
const StrDescCase kStrDescCases[] = {
    {"TwelveCharacters", Twelve(), 256, TwelveWritten(24)},
    {"Length1WritesOnlyTheLengthByte", Twelve(), 1, {24}},
    {"Length6CutsTheString", Twelve(), 6, TwelveWritten(5)},
    {"LengthByte0FollowsReturnedCount", {0, 3, 'X', 0}, 256, {254, 'X', 0}},
    {"LengthByte2", {2, 3}, 256, {0}},
    {"OnlyTheLengthByteReturned", {26}, 256, {24}},
};

class StrDesc : public OvlUTest, public lumetra::test::WithCase<StrDescCase> {};

CASE_TEST(Strings, StrDesc, WritesLengthByteThenCodeUnits, kStrDescCases) {
  const StrDescCase& c = GetParam();
  OpenPipes(2);
  // Stored under 0x34 while the call asks for 0x1234, so the test passes only if the high byte of
  // the index is dropped.
  device.strings[0x34] = c.descriptor;
  auto buffer = Sentinel();

  EXPECT_EQ(OvlU_GetStrDesc(0, 0x1234, buffer.data(), c.length), 0);

  EXPECT_EQ(buffer, SentinelWith(c.written));
  // Only the low 8 bits of the index, in the slot's language (0 when never fetched).
  const auto requests = driver.RequestsWith(IOCTL_UDRV_GET_STRING_DESCRIPTOR);
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_EQ(requests[0].input, (Bytes{0x34, 0, 0, 0}));
  EXPECT_EQ(requests[0].outputLength, 256U);
}

TEST_F(OvlUTest, RefusedDescriptorsGiveIoErrorAndLeaveTheBuffer) {
  OpenPipes(2);
  device.deviceDescriptor.reset();
  auto buffer = Sentinel();

  // The error must come back before anything is copied, since both calls share one buffer that is
  // checked once at the end.
  EXPECT_EQ(OvlU_GetDevDesc(0, buffer.data(), 18), USB_ERR_IO);
  EXPECT_EQ(OvlU_GetStrDesc(0, 9, buffer.data(), 256), USB_ERR_IO);

  EXPECT_EQ(buffer, Sentinel());
}

// The request block for request types of each kind: request 0x1AB, value 0x12345 and index
// 0xABCDE, of which the low 8, 16 and 16 bits go.
struct BlockCase {
  const char* name;
  std::uint32_t requestType;
  Bytes block;
};

// The block holds direction (bit 7), type (bits 5-6), recipient (bits 0-4) and a zero, then
// request, value and index as little-endian 16-bit fields. Types 0 and 3 both go out as 2: 0x7F
// splits into direction 0, type 3 and recipient 0x1F, giving 0, 2, 0x1F. Value 0x12345 keeps
// 0x2345 and is stored as 0x45, 0x23.
const BlockCase kBlockCases[] = {
    {"VendorIn0xC0", 0xC0, {1, 2, 0, 0, 0xAB, 0, 0x45, 0x23, 0xDE, 0xBC}},
    {"ClassOutInterface0x21", 0x21, {0, 1, 1, 0, 0xAB, 0, 0x45, 0x23, 0xDE, 0xBC}},
    {"StandardIn0x80IsType2", 0x80, {1, 2, 0, 0, 0xAB, 0, 0x45, 0x23, 0xDE, 0xBC}},
    {"ReservedTypeIsType2", 0x7F, {0, 2, 0x1F, 0, 0xAB, 0, 0x45, 0x23, 0xDE, 0xBC}},
};

class DevRequestBlock : public OvlUTest, public lumetra::test::WithCase<BlockCase> {};

CASE_TEST(RequestTypes, DevRequestBlock, CarriesDirectionTypeRecipientRequestValueIndex,
          kBlockCases) {
  const BlockCase& c = GetParam();
  OpenPipes(2);
  // Shorter than the 4 bytes requested, so an IN result of 2 shows that the returned count is
  // reported, not the length asked for.
  device.controlAnswer = Bytes{0xA1, 0xA2};
  Bytes buffer(4, kUntouched);

  const std::int32_t result =
      OvlU_DevRequest(0, c.requestType, 0x1AB, 0x12345, 0xABCDE, 4, buffer.data());

  const auto requests = driver.RequestsWith(IOCTL_UDRV_DEVICE_REQUEST);
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_EQ(requests[0].file, 0U);
  EXPECT_EQ(requests[0].input, c.block);
  // Both directions pass the caller's buffer as the driver's output buffer; for an OUT request the
  // device takes its data from there.
  EXPECT_TRUE(requests[0].output);
  EXPECT_EQ(requests[0].outputLength, 4U);
  EXPECT_TRUE(requests[0].overlapped);
  // The device moved its answer in, or took the buffer out.
  if ((c.requestType & 0x80) != 0) {
    EXPECT_EQ(result, 2);
    EXPECT_EQ(buffer, (Bytes{0xA1, 0xA2, kUntouched, kUntouched}));
  } else {
    EXPECT_EQ(result, 4);
    ASSERT_EQ(device.controls.size(), 1U);
    EXPECT_EQ(device.controls[0].data, Bytes(4, kUntouched));
  }
}

TEST_F(OvlUTest, DevRequestOfLength0PassesNoBufferAndRefusalIsIoError) {
  OpenPipes(2);
  Bytes buffer(4, kUntouched);

  // The buffer pointer is valid here, so it is the zero length alone that keeps it from the
  // driver.
  EXPECT_EQ(OvlU_DevRequest(0, 0x40, 1, 0, 0, 0, buffer.data()), 0);
  ASSERT_EQ(driver.Requests().size(), 1U);
  EXPECT_FALSE(driver.Requests()[0].output);
  EXPECT_EQ(driver.Requests()[0].outputLength, 0U);

  // No answer scripted: the device stalls.
  EXPECT_EQ(OvlU_DevRequest(0, 0xC0, 1, 0, 0, 4, buffer.data()), USB_ERR_IO);
  EXPECT_EQ(buffer, Bytes(4, kUntouched));
}

TEST_F(OvlUTest, UsbStatusIsTheDriversValueOrMinus1) {
  sim::ScriptedDevice second;
  driver.Plug(1, second);
  // With a null info, opening fetches no descriptors, so the status request is the first one
  // logged.
  ASSERT_EQ(OvlU_Open(1, nullptr), 4);
  driver.SetUsbStatus(1, 0x89ABCDEF);

  // The top bit is set, so the value comes back negative: a negative status is not in itself a
  // failure.
  EXPECT_EQ(OvlU_GetUsbStatus(1), static_cast<std::int32_t>(0x89ABCDEF));
  ASSERT_EQ(driver.Requests().size(), 1U);
  EXPECT_EQ(driver.Requests()[0].code, IOCTL_UDRV_GET_USB_STATUS);
  EXPECT_EQ(driver.Requests()[0].file, 0U);
  EXPECT_EQ(driver.Requests()[0].input, Le32(1));  // the device index
  EXPECT_EQ(driver.Requests()[0].outputLength, 4U);

  driver.Refuse(IOCTL_UDRV_GET_USB_STATUS);
  EXPECT_EQ(OvlU_GetUsbStatus(1), -1);
  // Closed while the device still lives: the driver tells it of its last handle's close.
  EXPECT_EQ(OvlU_Close(1), 0);
}

// Each request needs an event of its own: without one it fails before it reaches the driver.
TEST_F(OvlUTest, RequestsWithoutAnEventOfTheirOwnFailBeforeTheDriver) {
  OpenPipes(2);
  driver.LimitEvents(2);  // the pipes' own
  auto buffer = Sentinel();

  EXPECT_EQ(OvlU_GetDevDesc(0, buffer.data(), 18), USB_ERR_IO);
  EXPECT_EQ(OvlU_GetStrDesc(0, 0, buffer.data(), 256), USB_ERR_IO);
  EXPECT_EQ(OvlU_GetUsbStatus(0), -1);
  // The abort returns 0 even though its request was never sent, so the empty request log below is
  // what shows the failure.
  EXPECT_EQ(OvlU_AbortPipe(0, 1), 0);
  EXPECT_EQ(buffer, Sentinel());
  EXPECT_TRUE(driver.Requests().empty());
  EXPECT_EQ(driver.OpenEvents(), 2U);
}

// Reset returns 0 on an open and on a closed slot alike, so the return value cannot tell them
// apart; the request log and the device's reset count do.
TEST_F(OvlUTest, ResetReachesTheDeviceOnlyOnAnOpenSlot) {
  OpenPipes(2);

  EXPECT_EQ(OvlU_Reset(0), 0);
  ASSERT_EQ(driver.Requests().size(), 1U);
  EXPECT_EQ(driver.Requests()[0].code, IOCTL_UDRV_RESET_DEVICE);
  EXPECT_EQ(driver.Requests()[0].file, 0U);
  EXPECT_TRUE(driver.Requests()[0].input.empty());
  EXPECT_FALSE(driver.Requests()[0].output);
  EXPECT_EQ(device.resets, 1);

  ASSERT_EQ(OvlU_Close(0), 0);
  EXPECT_EQ(OvlU_Reset(0), 0);
  // Still the one request from before the close: neither the close nor the second reset added
  // another.
  EXPECT_EQ(driver.Requests().size(), 1U);
  EXPECT_EQ(device.resets, 1);
}

}  // namespace
}  // namespace lumetra::test
