#pragma once
// Ovl_u loaded over an emulated driver with a scripted device behind device 0.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "sim/emulated_driver.h"
#include "usblib/driver_interface.h"
#include "usblib/module.h"
#include "usblib/ovl_u.h"
#include "tests/case_table.h"
#include "tests/sim/scripted_device.h"

namespace lumetra::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Le32(std::uint32_t value) {
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

// A buffer filled with a byte that the library never writes, so that untouched bytes show.
inline constexpr std::uint8_t kUntouched = 0xEE;
inline std::array<std::uint8_t, 256> Sentinel() {
  std::array<std::uint8_t, 256> buffer;
  buffer.fill(kUntouched);
  return buffer;
}
// What a sentinel buffer should hold after the library wrote `written` at its start.
inline std::array<std::uint8_t, 256> SentinelWith(const Bytes& written) {
  auto buffer = Sentinel();
  std::copy(written.begin(), written.end(), buffer.begin());
  return buffer;
}

// Cases print as their names in failure messages.
template <class Case>
requires requires(const Case& c) {
  c.name;
}
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class OvlUTest : public ::testing::Test {
 protected:
  OvlUTest() { driver.Plug(0, device); }

  // Opens device 0 with the given number of pipes and no info buffer.
  void OpenPipes(std::uint32_t pipes) {
    driver.SetOpenLimit(0, pipes);
    ASSERT_EQ(OvlU_Open(0, nullptr), static_cast<std::int32_t>(pipes));
  }

  // The language id of the last string descriptor request.
  std::uint16_t LastLangId() const {
    const auto requests = driver.RequestsWith(IOCTL_UDRV_GET_STRING_DESCRIPTOR);
    EXPECT_FALSE(requests.empty()) << "no string request";
    if (requests.empty()) return 0xFFFF;
    const Bytes& input = requests.back().input;
    return static_cast<std::uint16_t>(input[2] | input[3] << 8);
  }

  sim::EmulatedDriver driver;
  sim::ScriptedDevice device;
  sim::DriverInstall install{driver};
  ovlu::ScopedLoad load;  // after the driver, so that unloading still reaches it
};

}  // namespace lumetra::test
