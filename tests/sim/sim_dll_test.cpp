// The simulator build of Ovl_u.dll as Windows loads it: with LUMETRA_VIRTUAL_PROJECTOR set,
// the virtual projector of that directory answers behind device 0, and its state is saved
// back when the library is unloaded.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "sim/environment_projector.h"
#include "sim/projector_state.h"
#include "tests/temp_dir.h"
#include "usblib/ovl_u.h"

namespace {

template <class Function>
Function* Export(HMODULE module, const char* name) {
  return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// A command frame with a short payload, as the loader sends it.
std::vector<std::uint8_t> Frame(std::uint8_t code, const std::vector<std::uint8_t>& payload) {
  const auto counted = static_cast<std::uint8_t>(payload.size() + 2);
  std::vector<std::uint8_t> frame(payload.size() + 8);
  const std::array<std::uint8_t, 7> head{0x02, 0x14, 0x00, counted, 0x00, 0x34, code};
  std::copy(head.begin(), head.end(), frame.begin());
  std::copy(payload.begin(), payload.end(), frame.begin() + 7);
  frame.back() = static_cast<std::uint8_t>(std::accumulate(frame.begin() + 1, frame.end() - 1, 0u));
  return frame;
}

// The simulator build of Ovl_u.dll loaded with a fresh sample projector in a folder of its own.
class SimulatorDll : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(sim::SaveProjectorState(sim::FreshState(sim::SampleModel()), Dir(), error_),
              sim::StateAccess::kDone)
        << error_;
    ASSERT_EQ(_putenv_s(sim::kVirtualProjectorVariable, Dir().c_str()), 0);
    library_ = LoadLibraryW(L"Ovl_u.dll");  // the simulator build, beside this program
    ASSERT_NE(library_, nullptr);
    open = Export<decltype(OvlU_Open)>(library_, "OvlU_Open");
    close = Export<decltype(OvlU_Close)>(library_, "OvlU_Close");
    write = Export<decltype(OvlU_Write)>(library_, "OvlU_Write");
    read = Export<decltype(OvlU_Read)>(library_, "OvlU_Read");
    ASSERT_TRUE(open && close && write && read);
  }
  void TearDown() override {
    if (library_ != nullptr) FreeLibrary(library_);
    _putenv_s(sim::kVirtualProjectorVariable, "");
  }

  std::string Dir() const { return dir_.path().string(); }
  // The state as the folder holds it now.
  sim::ProjectorState Saved() {
    sim::ProjectorState saved;
    EXPECT_TRUE(sim::LoadProjectorState(Dir(), saved, error_)) << error_;
    return saved;
  }
  // Writes the frame on pipe 1 and reads its 6-byte answer on pipe 0 (data frames have none).
  void Send(const std::vector<std::uint8_t>& frame) {
    const auto length = static_cast<std::uint32_t>(frame.size());
    EXPECT_EQ(write(0, 1, frame.data(), length, 10), static_cast<std::int32_t>(length));
    std::array<std::uint8_t, 6> answer{};
    if (frame[6] != 0x25) {
      EXPECT_EQ(read(0, 0, answer.data(), answer.size(), 10), 6);
    }
  }

  decltype(OvlU_Open)* open = nullptr;
  decltype(OvlU_Close)* close = nullptr;
  decltype(OvlU_Write)* write = nullptr;
  decltype(OvlU_Read)* read = nullptr;

 private:
  lumetra::test::TempDir dir_;
  std::string error_;
  HMODULE library_ = nullptr;
};

TEST_F(SimulatorDll, UploadsReachTheVirtualProjectorOfTheVariable) {
  std::array<std::uint8_t, 256> info{};
  EXPECT_GT(open(0, info.data()), 1);
  EXPECT_EQ(info[0], 2 * sim::SampleModel().serial.size()) << "the serial number at open";
  // Erase block 0: SetAddress 0x100000, then EraseBlock.
  Send(Frame(0x29, {0x00, 0x00, 0x10}));
  Send(Frame(0x28, {0x01}));
  EXPECT_EQ(Saved().flash[0], 0x00) << "not saved while open";
  EXPECT_EQ(close(0), 0);
  const sim::ProjectorState saved = Saved();
  EXPECT_EQ(saved.flash[0], 0xFF) << "block 0 was erased and saved when closed";
  EXPECT_EQ(saved.flash[0xFFFF], 0xFF);
  EXPECT_EQ(saved.flash[0x10000], 0x00);
}

TEST_F(SimulatorDll, SavesALogoWhenItIsFinalized) {
  std::array<std::uint8_t, 256> info{};
  ASSERT_GT(open(0, info.data()), 1);

  const std::vector<std::uint8_t> data{1, 2, 3, 4};
  const std::vector<std::vector<std::uint8_t>> frames{
      Frame(0x29, {0x00, 0x00, 0x10}),
      Frame(0x28, {0x01}),
      Frame(0x29, {0x00, 0x00, 0x10}),
      Frame(0x2C, {0x04, 0x00, 0x00}),
      Frame(0x25, data),
      Frame(0x26, {0x01}),
      {0x02, 0x14, 0x00, 0x03, 0x00, 0x34, 0x30, 0x02, 0x7C}};  // FinalizeFlash, as it is sent
  for (const auto& frame : frames) Send(frame);

  // Still open: the program could be killed now and the logo must stay.
  const sim::ProjectorState saved = Saved();
  EXPECT_TRUE(saved.committed);
  EXPECT_EQ(saved.logoLength, 4u);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), saved.flash.begin()));
}

}  // namespace
