// The simulator build of Ovl_u.dll as Windows loads it: with LUMETRA_VIRTUAL_PROJECTOR set,
// the virtual projector of that directory answers behind device 0, and its state is saved
// back when the library is unloaded.
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sim/environment_projector.h"
#include "sim/virtual_projector.h"
#include "tests/temp_dir.h"
#include "usblib/ovl_u.h"

namespace {

template <class Function>
Function* Export(HMODULE module, const char* name) {
  return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

TEST(SimulatorDll, UploadsReachTheVirtualProjectorOfTheVariable) {
  lumetra_test::TempDir dir;
  std::string error;
  ASSERT_TRUE(sim::SaveProjectorState(sim::FreshState(sim::SampleModel()), dir.path(), error))
      << error;
  ASSERT_EQ(_putenv_s(sim::kVirtualProjectorVariable, dir.path().string().c_str()), 0);

  HMODULE library = LoadLibraryW(L"Ovl_u.dll");  // the simulator build, beside this program
  ASSERT_NE(library, nullptr);
  auto* open = Export<decltype(OvlU_Open)>(library, "OvlU_Open");
  auto* close = Export<decltype(OvlU_Close)>(library, "OvlU_Close");
  auto* write = Export<decltype(OvlU_Write)>(library, "OvlU_Write");
  auto* read = Export<decltype(OvlU_Read)>(library, "OvlU_Read");
  ASSERT_TRUE(open && close && write && read);

  std::array<std::uint8_t, 256> info{};
  EXPECT_GT(open(0, info.data()), 1);
  EXPECT_EQ(info[0], 2 * sim::SampleModel().serial.size()) << "the serial number at open";
  // Erase block 0: SetAddress 0x100000, then EraseBlock, each with its 6-byte answer.
  const std::array<std::uint8_t, 11> setAddress{0x02, 0x14, 0x00, 0x05, 0x00, 0x34,
                                                0x29, 0x00, 0x00, 0x10, 0x86};
  const std::array<std::uint8_t, 9> erase{0x02, 0x14, 0x00, 0x03, 0x00, 0x34, 0x28, 0x01, 0x74};
  std::array<std::uint8_t, 6> answer{};
  EXPECT_EQ(write(0, 1, setAddress.data(), setAddress.size(), 10), 11);
  EXPECT_EQ(read(0, 0, answer.data(), answer.size(), 10), 6);
  EXPECT_EQ(write(0, 1, erase.data(), erase.size(), 10), 9);
  EXPECT_EQ(read(0, 0, answer.data(), answer.size(), 10), 6);
  EXPECT_EQ(close(0), 0);
  FreeLibrary(library);
  _putenv_s(sim::kVirtualProjectorVariable, "");

  sim::ProjectorState saved;
  ASSERT_TRUE(sim::LoadProjectorState(dir.path(), saved, error)) << error;
  EXPECT_EQ(saved.flash[0], 0xFF) << "block 0 was erased and saved at unload";
  EXPECT_EQ(saved.flash[0xFFFF], 0xFF);
  EXPECT_EQ(saved.flash[0x10000], 0x00);
}

}  // namespace
