// The two file choices of the main dialog on its real windows: what the user sees after each
// outcome, the Upload rule, cancelling, and a file that cannot be opened after a good one.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "loader/engine/logo_header.h"
#include "loader/ui/lumetra_app.h"
#include "loader/ui/resource.h"
#include "tests/ui/dialog_script.h"
#include "tests/ui/ui_fixtures.h"

namespace {

using namespace ui_script;
using lumetra::TableText;

const std::wstring kHeaderLine = L"LOGO Header File\tFormat : ";
const std::wstring kImageLine = L"Image File\t\tFormat : ";

std::wstring TextOf(const ScriptedDialog& dlg, int id) {
  return ui_probe::TextOf(dlg.GetDlgItem(id).m_hWnd);
}

bool UploadEnabled(const ScriptedDialog& dlg) {
  return ::IsWindowEnabled(dlg.GetDlgItem(IDC_UPLOAD).m_hWnd) != FALSE;
}

std::vector<std::uint8_t> Held(const std::unique_ptr<BYTE[]>& bytes, UINT length) {
  return bytes ? std::vector<std::uint8_t>(bytes.get(), bytes.get() + length)
               : std::vector<std::uint8_t>{};
}

std::vector<std::uint8_t> Descrambled(std::vector<std::uint8_t> bytes) {
  for (std::uint8_t& b : bytes) b = lumetra::ScrambleHeaderByte(b);
  return bytes;
}

enum class Kind { kHeader, kImage };

struct ChoiceCase {
  const char* name;
  Kind kind;
  std::vector<std::uint8_t> bytes;
  bool exists;             // false: the path names no file
  bool heldByAnother;      // another program has it open (for reading, sharing everything)
  const wchar_t* verdict;  // nullptr: the status line carries none
  UINT messageId;          // 0: no message
  UINT style;
};

std::vector<std::uint8_t> BadMagicHeader() {
  std::vector<std::uint8_t> bytes = ui_fixtures::SampleHeaderFile(0);
  bytes[3] = lumetra::ScrambleHeaderByte('N');
  return bytes;
}

const ChoiceCase kChoiceCases[] = {
    {"GoodHeader", Kind::kHeader, ui_fixtures::SampleHeaderFile(2), true, false, L"OK", 0, 0},
    {"HeaderWithWrongMagic", Kind::kHeader, BadMagicHeader(), true, false, L"Illegal",
     lumetra::kTextBadFormat, MB_ICONERROR},
    {"EmptyHeaderFile",
     Kind::kHeader,
     {},
     true,
     false,
     L"Illegal",
     lumetra::kTextBadFormat,
     MB_ICONERROR},
    {"MissingHeaderFile",
     Kind::kHeader,
     {},
     false,
     false,
     nullptr,
     lumetra::kTextCannotOpen,
     MB_OK},
    {"HeaderOpenElsewhere", Kind::kHeader, ui_fixtures::SampleHeaderFile(2), true, true, nullptr,
     lumetra::kTextCannotOpen, MB_OK},
    {"GoodImage", Kind::kImage, ui_fixtures::BitmapFile(640, 480), true, false, L"OK", 0, 0},
    {"ImageTooNarrow", Kind::kImage, ui_fixtures::BitmapFile(639, 480), true, false, L"Illegal",
     lumetra::kTextUnsupportedImage, MB_OK},
    {"MissingImageFile", Kind::kImage, {}, false, false, nullptr, lumetra::kTextCannotOpen, MB_OK},
    {"ImageOpenElsewhere", Kind::kImage, ui_fixtures::BitmapFile(640, 480), true, true, nullptr,
     lumetra::kTextCannotOpen, MB_OK},
};

class FileChoice : public DialogScript, public testing::WithParamInterface<ChoiceCase> {};

TEST_P(FileChoice, ShowsThePathTheVerdictAndTheMessage) {
  const ChoiceCase& c = GetParam();
  const bool header = c.kind == Kind::kHeader;
  const std::string name = header ? "chosen.oph" : "chosen.bmp";
  const std::wstring path = c.exists ? File(name, c.bytes) : MissingFile(name);
  HANDLE other = INVALID_HANDLE_VALUE;
  if (c.heldByAnother) {
    other = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
  }
  theApp.m_strProgramDir = L"C:\\Program Files\\Lumetra";
  dlg_.answers = {path};
  const int edit = header ? IDC_HEADER_PATH : IDC_IMAGE_PATH;
  const int status = header ? IDC_HEADER_STATUS : IDC_IMAGE_STATUS;
  const std::wstring line = header ? kHeaderLine : kImageLine;

  std::vector<Step> steps{Click(header ? IDC_CHOOSE_HEADER : IDC_CHOOSE_IMAGE)};
  if (c.messageId != 0) {
    steps.push_back(ExpectMessage(c.messageId, c.style, [&](ScriptedDialog& dlg) {
      // The box comes last: everything else is in place while it is open.
      EXPECT_EQ(TextOf(dlg, status), line + (c.verdict ? c.verdict : L""));
      EXPECT_FALSE(UploadEnabled(dlg));
    }));
  } else {
    steps.push_back(ExpectNoMessage());
  }
  steps.push_back(Do([&](ScriptedDialog& dlg) {
    EXPECT_EQ(TextOf(dlg, edit), path);
    DWORD start = 1;
    DWORD end = 1;
    dlg.GetDlgItem(edit).SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                                     reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, path.size()) << "the whole path is selected";
    EXPECT_EQ(TextOf(dlg, status), line + (c.verdict ? c.verdict : L""));
    EXPECT_FALSE(UploadEnabled(dlg)) << "the other file is not chosen";

    const bool good = c.verdict != nullptr && std::wstring(c.verdict) == L"OK";
    const std::vector<std::uint8_t> expected = !c.verdict ? std::vector<std::uint8_t>{}
                                               : header   ? Descrambled(c.bytes)
                                                          : c.bytes;
    if (header) {
      EXPECT_EQ(dlg.m_bHeaderValid, good);
      EXPECT_EQ(Held(dlg.m_pHeader, dlg.m_nHeaderLength), expected);
      EXPECT_EQ(dlg.m_nHeaderLength, expected.size());
    } else {
      EXPECT_EQ(dlg.m_bImageValid, good);
      EXPECT_EQ(Held(dlg.m_pImage, dlg.m_nImageLength), expected);
      EXPECT_EQ(dlg.m_nImageLength, expected.size());
    }

    ASSERT_EQ(dlg.requests.size(), 1u);
    const FileDialogRequest& asked = dlg.requests.front();
    const UINT filterId = header ? lumetra::kTextHeaderFilter : lumetra::kTextImageFilter;
    const UINT patternId = header ? lumetra::kTextHeaderPattern : lumetra::kTextImagePattern;
    EXPECT_EQ(asked.filter, (std::vector<std::wstring>{TableText(filterId), TableText(patternId)}));
    EXPECT_EQ(asked.defaultExtension, TableText(patternId));
    EXPECT_EQ(asked.initialFile, L"");
    EXPECT_EQ(asked.initialDir, L"C:\\Program Files\\Lumetra");
    EXPECT_EQ(asked.flags & ~DWORD{OFN_EXPLORER},
              DWORD{OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_ENABLESIZING});
    dlg.PostMessage(WM_CLOSE);
  }));
  Run(steps);
  if (other != INVALID_HANDLE_VALUE) ::CloseHandle(other);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, FileChoice, testing::ValuesIn(kChoiceCases),
                         [](const testing::TestParamInfo<ChoiceCase>& p) {
                           return std::string(p.param.name);
                         });

// Both files good, chosen in either order: Upload is enabled by the second choice only.
class UploadRule : public DialogScript, public testing::WithParamInterface<bool> {};

TEST_P(UploadRule, EnablesUploadOnceBothFilesAreGood) {
  const bool headerFirst = GetParam();
  const std::wstring header = File("good.oph", ui_fixtures::SampleHeaderFile(2));
  const std::wstring image = File("good.bmp", ui_fixtures::BitmapFile(800, 600));
  dlg_.answers = {headerFirst ? header : image, headerFirst ? image : header};
  Run({Click(headerFirst ? IDC_CHOOSE_HEADER : IDC_CHOOSE_IMAGE), ExpectNoMessage(),
       Do([](ScriptedDialog& d) { EXPECT_FALSE(UploadEnabled(d)); }),
       Click(headerFirst ? IDC_CHOOSE_IMAGE : IDC_CHOOSE_HEADER), ExpectNoMessage(),
       Do([](ScriptedDialog& d) {
         EXPECT_TRUE(d.m_bHeaderValid && d.m_bImageValid);
         EXPECT_TRUE(UploadEnabled(d));
         d.PostMessage(WM_CLOSE);
       })});
}

INSTANTIATE_TEST_SUITE_P(Orders, UploadRule, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& p) {
                           return std::string(p.param ? "HeaderFirst" : "ImageFirst");
                         });

// Both good; a cancelled file dialog changes nothing, and a file that cannot be opened then
// takes away what was held of its kind and the Upload button.
TEST_F(DialogScript, CancelKeepsEverythingAndAnUnopenableFileDisablesUpload) {
  const std::wstring header = File("good.oph", ui_fixtures::SampleHeaderFile(2));
  const std::wstring image = File("good.bmp", ui_fixtures::BitmapFile(640, 480));
  const std::wstring missingHeader = MissingFile("gone.oph");
  const std::wstring missingImage = MissingFile("gone.bmp");
  dlg_.answers = {header, image, std::nullopt, std::nullopt, missingHeader, header, missingImage};
  const BYTE* heldHeader = nullptr;
  const BYTE* heldImage = nullptr;
  Run({
      Click(IDC_CHOOSE_HEADER),
      Click(IDC_CHOOSE_IMAGE),
      Do([&](ScriptedDialog& d) {
        ASSERT_TRUE(UploadEnabled(d));
        heldHeader = d.m_pHeader.get();
        heldImage = d.m_pImage.get();
      }),
      Click(IDC_CHOOSE_HEADER),  // cancelled
      Click(IDC_CHOOSE_IMAGE),   // cancelled
      ExpectNoMessage(),
      Do([&](ScriptedDialog& d) {
        EXPECT_EQ(d.requests.size(), 4u);
        EXPECT_EQ(TextOf(d, IDC_HEADER_PATH), header);
        EXPECT_EQ(TextOf(d, IDC_IMAGE_PATH), image);
        EXPECT_EQ(TextOf(d, IDC_HEADER_STATUS), kHeaderLine + L"OK");
        EXPECT_EQ(TextOf(d, IDC_IMAGE_STATUS), kImageLine + L"OK");
        EXPECT_EQ(d.m_pHeader.get(), heldHeader);
        EXPECT_EQ(d.m_pImage.get(), heldImage);
        EXPECT_TRUE(d.m_bHeaderValid && d.m_bImageValid);
        EXPECT_TRUE(UploadEnabled(d));
      }),
      Click(IDC_CHOOSE_HEADER),  // missing
      ExpectMessage(lumetra::kTextCannotOpen, MB_OK),
      Do([&](ScriptedDialog& d) {
        EXPECT_EQ(TextOf(d, IDC_HEADER_PATH), missingHeader);
        EXPECT_EQ(TextOf(d, IDC_HEADER_STATUS), kHeaderLine);
        EXPECT_EQ(d.m_pHeader, nullptr);
        EXPECT_EQ(d.m_nHeaderLength, 0u);
        EXPECT_FALSE(d.m_bHeaderValid);
        EXPECT_FALSE(UploadEnabled(d));
        EXPECT_TRUE(d.m_bImageValid) << "the image is not touched";
      }),
      Click(IDC_CHOOSE_HEADER),  // good again
      Do([](ScriptedDialog& d) { EXPECT_TRUE(UploadEnabled(d)); }),
      Click(IDC_CHOOSE_IMAGE),  // missing
      ExpectMessage(lumetra::kTextCannotOpen, MB_OK),
      Do([&](ScriptedDialog& d) {
        EXPECT_EQ(TextOf(d, IDC_IMAGE_PATH), missingImage);
        EXPECT_EQ(TextOf(d, IDC_IMAGE_STATUS), kImageLine);
        EXPECT_EQ(d.m_pImage, nullptr);
        EXPECT_EQ(d.m_nImageLength, 0u);
        EXPECT_FALSE(UploadEnabled(d));
        d.PostMessage(WM_CLOSE);
      }),
  });
}

}  // namespace
