// Lumetra_EN.exe end to end, as a user runs it: the program and the simulator build of
// Ovl_u.dll in a folder of their own, a virtual projector made by lumetra-cli.exe and named by
// LUMETRA_VIRTUAL_PROJECTOR, the sample files chosen in the real file-open dialogs, and the
// projector's saved state looked at after the program has ended.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "loader/image/bitmap_layout.h"
#include "loader/image/logo_data.h"
#include "loader/image/picture.h"
#include "base/program_dir.h"
#include "loader/ui/resource.h"
#include "loader/texts/text_table.h"
#include "sim/environment_projector.h"
#include "sim/logo_preview.h"
#include "sim/projector_state.h"
#include "tests/case_table.h"
#include "tests/process_run.h"
#include "tests/temp_dir.h"
#include "tests/ui/loader_session.h"

namespace {

using namespace std::chrono_literals;
using lumetra::TableText;

std::wstring Here() {
  return lumetra::ProgramDir();
}

using ToolRun = lumetra_test::ProcessRun;

// lumetra-cli.exe from this folder, with what it printed on its standard output.
ToolRun Cli(const std::wstring& arguments) {
  return lumetra_test::RunProcess(L"\"" + Here() + L"\\lumetra-cli.exe\" " + arguments);
}

std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The picture of a 24-bit bottom-up bitmap file.
lumetra::Picture PictureOf(const std::vector<std::uint8_t>& bmp) {
  const auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(bmp[at] | bmp[at + 1] << 8 | bmp[at + 2] << 16 |
                                      bmp[at + 3] << 24);
  };
  lumetra::Picture picture{u32(18), u32(22), {}};
  const std::size_t stride = (picture.width * 3 + 3) / 4 * 4;
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    const std::size_t row = u32(10) + (picture.height - 1 - y) * stride;
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      const std::uint8_t* p = &bmp[row + 3 * x];
      picture.pixels.push_back({p[0], p[1], p[2]});
    }
  }
  return picture;
}

// The projector's saved flash holds the image's logo data, finalized, decoding to its picture.
void ExpectFlashHolds(const std::wstring& projector, const std::wstring& image) {
  sim::ProjectorState state;
  std::string error;
  ASSERT_TRUE(sim::LoadProjectorState(std::filesystem::path(projector).string(), state, error))
      << error;
  EXPECT_TRUE(state.committed);
  const std::vector<std::uint8_t> bmp = ReadAll(image);
  const lumetra::LogoData logo = lumetra::EncodeLogoData(bmp.data());
  ASSERT_TRUE(logo);
  EXPECT_EQ(state.logoLength, logo.bytes().size());
  const std::size_t at = state.model.logoAddress - state.model.layout.blockStarts.front();
  ASSERT_GE(state.flash.size(), at + logo.bytes().size());
  EXPECT_TRUE(std::equal(logo.bytes().begin(), logo.bytes().end(),
                         state.flash.begin() + static_cast<std::ptrdiff_t>(at)));
  const auto decoded = sim::DecodeLogo(state);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->picture, PictureOf(bmp));
}

class EndToEnd : public testing::Test {
 protected:
  // As the file dialog wants it: backslashes only (a test's name may hold a slash).
  std::wstring Dir(const char* name) const {
    return (temp_.path() / name).make_preferred().wstring();
  }
  std::wstring Sample(const wchar_t* name) const { return Here() + L"\\" + name; }

  // A virtual projector's state made by the tool; extra options for init.
  std::wstring Projector(std::wstring_view options = {}) {
    const std::wstring dir = Dir("projector");
    EXPECT_EQ(Cli(L"virtual-projector init \"" + dir + L"\" " + std::wstring(options)).code, 0u);
    return dir;
  }

  // One run of the program with the variable set to projector (or unset): chooses the files,
  // uploads the given number of times and closes; the completion messages' texts.
  std::vector<std::wstring> Run(const std::optional<std::wstring>& projector,
                                const std::wstring& header, const std::wstring& image,
                                int uploads = 1) {
    ::SetEnvironmentVariableW(L"LUMETRA_VIRTUAL_PROJECTOR",
                              projector ? projector->c_str() : nullptr);
    std::vector<std::wstring> messages;
    ui_driver::LoaderSession session(Here() + L"\\Lumetra_EN.exe");
    EXPECT_NE(session.WaitForDialog(), nullptr);
    if (session.Dialog() == nullptr) return messages;
    EXPECT_TRUE(session.Choose(IDC_CHOOSE_HEADER, header));
    EXPECT_TRUE(session.Choose(IDC_CHOOSE_IMAGE, image));
    EXPECT_EQ(session.ItemText(IDC_HEADER_PATH), header);
    EXPECT_EQ(session.ItemText(IDC_IMAGE_PATH), image);
    for (int i = 0; i < uploads; ++i) {
      EXPECT_TRUE(ui_probe::WaitUntil([&] { return session.ItemEnabled(IDC_UPLOAD); }, 5s));
      session.Press(IDC_UPLOAD);
      const auto message = session.TakeMessage(60s);
      EXPECT_TRUE(message.has_value()) << "no completion message";
      if (!message) break;
      EXPECT_EQ(message->caption, ui_driver::ProgramCaption());
      messages.push_back(message->text);
      EXPECT_TRUE(ui_probe::WaitUntil([&] { return session.ItemEnabled(IDC_CHOOSE_HEADER); }));
      const UINT final = message->text == TableText(lumetra::kTextUploadComplete)
                             ? lumetra::kTextComplete
                             : lumetra::kTextAborting;
      EXPECT_EQ(session.ItemText(IDC_UPLOAD_STATUS),
                TableText(lumetra::kTextStatus) + TableText(final));
    }
    EXPECT_TRUE(session.Close());
    EXPECT_EQ(session.ExitCode(), 0u);
    return messages;
  }

  lumetra_test::TempDir temp_;
};

TEST_F(EndToEnd, SampleLogoUploadsTwiceWithoutChoosingAgainAndLandsInTheFlash) {
  const std::wstring projector = Projector();
  const std::wstring header = Sample(L"sample.oph");
  const std::wstring image = Sample(L"logo.bmp");
  EXPECT_EQ(Run(projector, header, image, 2),
            std::vector<std::wstring>(2, TableText(lumetra::kTextUploadComplete)));

  const ToolRun show = Cli(L"virtual-projector show \"" + projector + L"\"");
  EXPECT_EQ(show.code, 0u);
  EXPECT_NE(show.out.find("finalized"), std::string::npos) << show.out;
  EXPECT_NE(show.out.find("800 x 600"), std::string::npos) << show.out;

  ExpectFlashHolds(projector, image);
}

// lumetra-cli.exe without --virtual goes through the Ovl_u.dll beside it: here the simulator
// build, which plugs in the projector the variable names (its own emulated Ovl_u has none).
TEST_F(EndToEnd, CliUploadsThroughTheOvlUDllBesideIt) {
  const std::wstring projector = Projector();
  const std::wstring image = Sample(L"logo.bmp");
  ::SetEnvironmentVariableW(L"LUMETRA_VIRTUAL_PROJECTOR", projector.c_str());
  const ToolRun upload = Cli(L"upload \"" + Sample(L"sample.oph") + L"\" \"" + image + L"\"");
  ::SetEnvironmentVariableW(L"LUMETRA_VIRTUAL_PROJECTOR", nullptr);
  EXPECT_EQ(upload.code, 0u) << upload.out;
  EXPECT_NE(upload.out.find("Uploading is complete."), std::string::npos) << upload.out;
  ExpectFlashHolds(projector, image);
}

struct RefusalCase {
  const char* name;
  enum { kNone, kNowhere, kSample, kOtherModel } projector;
  bool smallArea;  // a header whose logo area cannot hold the sample logo
  UINT messageId;
};

const RefusalCase kRefusalCases[] = {
    {"NoProjector", RefusalCase::kNone, false, lumetra::kTextNoConnection},
    {"ProjectorDirectoryMissing", RefusalCase::kNowhere, false, lumetra::kTextNoConnection},
    {"OtherModel", RefusalCase::kOtherModel, false, lumetra::kTextDifferentModel},
    {"LogoTooLargeForTheArea", RefusalCase::kSample, true, lumetra::kTextTooLarge}};

class EndToEndRefusal : public EndToEnd, public lumetra_test::WithCase<RefusalCase> {};

CASE_TEST(Outcomes, EndToEndRefusal, EndsWithItsMessageAndLeavesTheFlashWithoutALogo,
          kRefusalCases) {
  const RefusalCase& c = GetParam();
  std::optional<std::wstring> projector;
  if (c.projector == RefusalCase::kNowhere) projector = Dir("no-such-projector");
  if (c.projector == RefusalCase::kSample) projector = Projector();
  if (c.projector == RefusalCase::kOtherModel) {
    projector = Projector(L"--model \"ORVEL LX-9000 Projector\"");
  }
  std::wstring header = Sample(L"sample.oph");
  if (c.smallArea) {
    header = Dir("small.oph");
    ASSERT_EQ(Cli(L"make-header \"" + header +
                  L"\" --model \"ORVEL LX-8100 Projector\" --mask 1 --address 0x100000 --wait 0 "
                  L"--end 0x101000 --blocks 0x100000")
                  .code,
              0u);
  }
  EXPECT_EQ(Run(projector, header, Sample(L"logo.bmp")),
            std::vector<std::wstring>{TableText(c.messageId)});
  if (c.projector == RefusalCase::kSample || c.projector == RefusalCase::kOtherModel) {
    sim::ProjectorState state;
    std::string error;
    ASSERT_TRUE(sim::LoadProjectorState(std::filesystem::path(*projector).string(), state, error))
        << error;
    EXPECT_FALSE(state.committed);
  }
}

}  // namespace
