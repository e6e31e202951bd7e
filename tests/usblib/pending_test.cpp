// Ovl_u against a driver that pends its requests before completing them, as a real driver
// may on handles opened for overlapped I/O: every export gives what it gives when the driver
// completes at once, each request carries a record of its own, and no event is left behind.
#include <string>

#include "tests/usblib/ovlu_fixture.h"

namespace lumetra::test {
namespace {

constexpr std::uint32_t kPendMs = 700;

// The library loaded over a driver with one scripted device; one at a time, as the library
// and the installed driver are process-wide.
struct Rig {
  Rig() {
    driver.Plug(0, device);
    device.strings[0] = {4, 3, 0x09, 0x04};
    device.strings[3] = sim::StringDescriptorOf(u"SN-0042");
    device.controlAnswer = Bytes{0xA1, 0xA2, 0xA3, 0xA4};
    driver.SetUsbStatus(0, 0x12345678);
  }

  sim::EmulatedDriver driver;
  sim::ScriptedDevice device;
  sim::DriverInstall install{driver};
  ovlu::ScopedLoad load;
};

// What a caller and the device can see of one call.
struct Outcome {
  std::int32_t result;
  std::array<std::uint8_t, 256> buffer;
  int resets;
  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* os) {
  *os << "result " << o.result << ", buffer starting " << int{o.buffer[0]} << " "
      << int{o.buffer[1]} << " " << int{o.buffer[2]} << ", resets " << o.resets;
}

struct PendCase {
  const char* name;
  DWORD code;  // the requests the driver pends
  bool opensItself;
  std::int32_t (*call)(std::uint8_t* buffer);
};

const PendCase kPendCases[] = {
    {"GetDevDesc", IOCTL_UDRV_GET_DEVICE_DESCRIPTOR, false,
     [](std::uint8_t* b) { return OvlU_GetDevDesc(0, b, 18); }},
    {"GetStrDesc", IOCTL_UDRV_GET_STRING_DESCRIPTOR, false,
     [](std::uint8_t* b) { return OvlU_GetStrDesc(0, 3, b, 256); }},
    {"DevRequestIn", IOCTL_UDRV_DEVICE_REQUEST, false,
     [](std::uint8_t* b) { return OvlU_DevRequest(0, 0xC0, 1, 0, 0, 4, b); }},
    {"GetUsbStatus", IOCTL_UDRV_GET_USB_STATUS, false,
     [](std::uint8_t*) { return OvlU_GetUsbStatus(0); }},
    {"Reset", IOCTL_UDRV_RESET_DEVICE, false, [](std::uint8_t*) { return OvlU_Reset(0); }},
    {"AbortPipe", IOCTL_UDRV_ABORT_PIPE, false, [](std::uint8_t*) { return OvlU_AbortPipe(0, 1); }},
    {"ResetPipe", IOCTL_UDRV_RESET_PIPE, false, [](std::uint8_t*) { return OvlU_ResetPipe(0, 1); }},
    {"OpenDeviceDescriptor", IOCTL_UDRV_GET_DEVICE_DESCRIPTOR, true,
     [](std::uint8_t* b) { return OvlU_Open(0, b); }},
    {"OpenStrings", IOCTL_UDRV_GET_STRING_DESCRIPTOR, true,
     [](std::uint8_t* b) { return OvlU_Open(0, b); }},
};

class PendingRequests : public ::testing::Test, public lumetra::test::WithCase<PendCase> {
 protected:
  // One call, with the driver pending the case's requests for pendMs (0: completing at once).
  static Outcome Run(const PendCase& c, std::uint32_t pendMs) {
    Rig rig;
    if (pendMs != 0) rig.driver.Pend(c.code, pendMs);
    if (!c.opensItself) {
      EXPECT_EQ(OvlU_Open(0, nullptr), 4);
    }
    Outcome outcome{0, Sentinel(), 0};
    outcome.result = c.call(outcome.buffer.data());
    outcome.resets = rig.device.resets;

    const auto requests = rig.driver.RequestsWith(c.code);
    EXPECT_FALSE(requests.empty());
    for (const auto& request : requests) EXPECT_TRUE(request.overlapped) << "a record of its own";
    EXPECT_EQ(rig.driver.NowMs(), pendMs * requests.size()) << "each waited for to its end";
    EXPECT_EQ(rig.driver.OpenEvents(), 4U) << "only the pipes' events remain";
    EXPECT_EQ(OvlU_Close(0), 0);
    return outcome;
  }
};

CASE_TEST(EveryRequest, PendingRequests, GiveWhatTheyGiveWhenCompletedAtOnce, kPendCases) {
  const PendCase& c = GetParam();
  const Outcome atOnce = Run(c, 0);
  EXPECT_EQ(Run(c, kPendMs), atOnce);
}

}  // namespace
}  // namespace lumetra::test
