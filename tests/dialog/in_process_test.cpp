// The resources and the main dialog in this process: the test program carries the same
// resources as Lumetra_EN.exe.
#include <windows.h>
// after windows.h, which they need
#include <commctrl.h>
#include <winver.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "dialog/dpi_art.h"
#include "dialog/framework/wnd.h"
#include "dialog/load_text.h"
#include "dialog/lumetra_dlg.h"
#include "dialog/preview_line.h"
#include "base/program_dir.h"
#include "dialog/resource.h"
#include "texts/text_table.h"
#include "sim/projector_rig.h"
#include "tests/case_table.h"
#include "tests/dialog/window_probe.h"
#include "tests/version_info.h"

namespace {

// The loop counter is a 32-bit UINT, so the inclusive bound 0xFFFF is reached and passed without
// wrapping to 0. ASSERT stops at the first differing id, where EXPECT could report up to 65,536
// failures.
TEST(LoadText, StringTableYieldsThePortableTableForEveryId) {
  for (UINT id = 0; id <= 0xFFFF; ++id) {
    ASSERT_EQ(LoadText(id), lumetra::TableText(id)) << "id " << id;
  }
  // The resource lookup knows only 16-bit ids; a larger one must not wrap onto text 126.
  EXPECT_EQ(LoadText(0x10000 + lumetra::kTextAppName), L"");
  // Line feeds arrive as real line feeds.
  EXPECT_EQ(LoadText(lumetra::kTextBadFormat),
            L"There is a problem with the file format.\n\nID-01");
}

// The preview's line: the room taken, and a fitted logo's likeness in words by the figure it
// shows, so that the words and the figure agree at each threshold.
struct PreviewLineCase {
  const char* name;
  // In order: width, height, bytes taken, bytes in the logo area, whether the logo was fitted, and
  // the likeness in dB. Without a dB value a fitted logo reads as identical to the picture, and
  // one kept as it is gets no words on likeness.
  PreviewFigures figures;
  const wchar_t* line;
};

const PreviewLineCase kPreviewLineCases[] = {
    {"FillsTheArea",
     {800, 600, 16384, 16384, true, 21.14},
     L"800 x 600 pixels, fills the logo area (16,384 bytes), visibly simplified (21.1 dB)"},
    {"UsesPartOfIt",
     {640, 480, 14032, 262144, false, std::nullopt},
     L"640 x 480 pixels, uses 14,032 of the 262,144 bytes of the logo area"},
    // A bitmap kept as it is, too large: both figures, not "fills".
    {"MoreThanTheArea",
     {800, 600, 36112, 16384, false, std::nullopt},
     L"800 x 600 pixels, uses 36,112 of the 16,384 bytes of the logo area"},
    {"FittedWithoutReduction",
     {800, 600, 9000, 16384, true, std::nullopt},
     L"800 x 600 pixels, uses 9,000 of the 16,384 bytes of the logo area, identical to the "
     L"picture"},
    {"ShownAs30IsClose",
     {800, 600, 100, 200, true, 29.96},
     L"800 x 600 pixels, uses 100 of the 200 bytes of the logo area, close to the picture "
     L"(30.0 dB)"},
    {"JustBelow30",
     {800, 600, 100, 200, true, 29.94},
     L"800 x 600 pixels, uses 100 of the 200 bytes of the logo area, visibly simplified "
     L"(29.9 dB)"},
    {"ShownAs15IsVisibly",
     {800, 600, 100, 200, true, 14.96},
     L"800 x 600 pixels, uses 100 of the 200 bytes of the logo area, visibly simplified "
     L"(15.0 dB)"},
    {"Below15IsHeavily",
     {800, 600, 200, 200, true, 11.2},
     L"800 x 600 pixels, fills the logo area (200 bytes), heavily simplified (11.2 dB): it "
     L"may be hard to recognise"},
};

class PreviewLineText : public testing::Test, public lumetra::test::WithCase<PreviewLineCase> {};

CASE_TEST(Figures, PreviewLineText, SaysTheRoomTakenAndTheLikenessInWords, kPreviewLineCases) {
  EXPECT_EQ(PreviewLine(GetParam().figures), GetParam().line);
}

TEST(Resources, IconHasItsSevenImages) {
  HMODULE module = ::GetModuleHandleW(nullptr);
  HRSRC group = ::FindResourceW(module, MakeIntResource(IDR_MAINFRAME), RT_GROUP_ICON);
  ASSERT_NE(group, nullptr);
  // The locked pointer refers to the module's own mapped image, so there is nothing to free or
  // unlock.
  const auto* dir = static_cast<const BYTE*>(::LockResource(::LoadResource(module, group)));
  ASSERT_NE(dir, nullptr);
  // GRPICONDIR: reserved, type, count; then 14-byte entries of width, height, ..., bit count.
  const WORD count = *reinterpret_cast<const WORD*>(dir + 4);
  std::vector<std::pair<int, int>> images;  // size, bits per pixel
  for (WORD i = 0; i < count; ++i) {
    // The header takes 6 bytes, so entry 0 starts at byte 6 and entry 2 at 6 + 28 = 34.
    const BYTE* entry = dir + 6 + 14 * i;
    // Width and height are single bytes, which cannot hold 256; the format writes that size as 0.
    const int size = entry[0] == 0 ? 256 : entry[0];
    ASSERT_EQ(entry[0], entry[1]) << "square images only";
    images.emplace_back(size, *reinterpret_cast<const WORD*>(entry + 6));
  }
  // The order of images in the group does not matter to this test. Pairs sort by size and then by
  // depth, so {16, 24} comes before {16, 32}, as in the expected list.
  std::sort(images.begin(), images.end());
  const std::vector<std::pair<int, int>> expected = {{16, 24}, {16, 32}, {32, 24}, {32, 32},
                                                     {48, 24}, {48, 32}, {256, 32}};
  EXPECT_EQ(images, expected);
}

TEST(Resources, LogoBitmapIs136By40At24Bits) {
  // Zero width and height without LR_DEFAULTSIZE keep the resource's own size. LR_CREATEDIBSECTION
  // keeps its own colour depth; without it the bitmap would be converted to the screen's format
  // and the 24-bit check would depend on the display.
  HANDLE image = ::LoadImageW(::GetModuleHandleW(nullptr), MakeIntResource(IDB_LOGO), IMAGE_BITMAP,
                              0, 0, LR_CREATEDIBSECTION);
  ASSERT_NE(image, nullptr);
  BITMAP bitmap{};
  ASSERT_NE(::GetObjectW(image, sizeof(bitmap), &bitmap), 0);
  EXPECT_EQ(bitmap.bmWidth, 136);
  EXPECT_EQ(bitmap.bmHeight, 40);
  EXPECT_EQ(bitmap.bmBitsPixel, 24);
  ::DeleteObject(image);
}

TEST(Resources, ManifestDeclaresWhatTheProgramIsMadeFor) {
  HMODULE module = ::GetModuleHandleW(nullptr);
  // Resource id 1 is where Windows looks for the manifest of an executable when it creates the
  // process.
  HRSRC found = ::FindResourceW(module, MakeIntResource(1), RT_MANIFEST);
  ASSERT_NE(found, nullptr);
  // Resource data has no terminating zero, so the length must come from SizeofResource.
  const std::string manifest(
      static_cast<const char*>(::LockResource(::LoadResource(module, found))),
      ::SizeofResource(module, found));
  const char* const expected[] = {
      "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
      "level=\"asInvoker\"",
      // Windows 7 and Windows 10 and 11, and the two between.
      "<supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>",
      "<supportedOS Id=\"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}\"/>",
      "<supportedOS Id=\"{1f676c76-80e1-4239-95bb-83d0f6d0da78}\"/>",
      "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",
      ">true/pm</dpiAware>",
      ">PerMonitorV2, PerMonitor</dpiAwareness>",
      ">true</longPathAware>",
  };
  // Each part is searched for as literal text, so reordering attributes or changing the spacing
  // inside one of them in the manifest fails here even if the XML means the same.
  for (const char* part : expected) {
    EXPECT_NE(manifest.find(part), std::string::npos) << part;
  }
}

TEST(Resources, VersionResourceOfTheProgram) {
  const lumetra::test::VersionInfo info(lumetra::test::ProgramFile());
  const VS_FIXEDFILEINFO* fixed = info.Fixed();
  ASSERT_NE(fixed, nullptr);
  // Each half packs two 16-bit numbers: 0x00010000 is 1.0 and 0x00000001 is 0.1, together version
  // 1.0.0.1.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00000001u);

  const std::pair<const wchar_t*, const wchar_t*> strings[] = {
      {L"FileDescription", L"ORVEL Projector LOGO Loader"},
      {L"ProductName", L"ORVEL Projector LOGO Loader"},
      {L"Comments", L"ORVEL Projector LOGO Loader"},
      {L"InternalName", L"Lumetra"},
      {L"OriginalFilename", L"Lumetra_EN.exe"},
  };
  for (const auto& [name, value] : strings) {
    EXPECT_EQ(info.String(name), value) << testing::PrintToString(std::wstring(name));
  }
}

// Runs the main dialog modally here; each step runs from a timer inside its modal loop, one
// step per tick, so a dialog that ended early leaves the later steps undone.
class InProcessDialog : public testing::Test {
 protected:
  // The window classes of the common controls, the progress bar among them, must be registered
  // before a dialog that contains them is created.
  void SetUp() override {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
  }

  // Blocks until the dialog ends, so the last step has to close it or DoModal never returns.
  // Returns the dialog's result code.
  INT_PTR Run(std::vector<std::function<void(CLumetraDlg&)>> steps) {
    steps_ = std::move(steps);
    stepsDone_ = 0;
    current_ = this;
    // Set before DoModal because that call blocks. With no window the timer belongs to this
    // thread, its messages are dispatched by the dialog's modal loop, and the returned id is the
    // one KillTimer needs.
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, OnTick);
    const INT_PTR result = dlg_.DoModal();
    ::KillTimer(nullptr, timer);
    current_ = nullptr;
    EXPECT_NE(result, -1) << "the dialog was not created";
    EXPECT_EQ(stepsDone_, steps_.size()) << "the dialog ended before its last step";
    return result;
  }

  // A timer callback carries no pointer of ours, so the running fixture is found through current_.
  // Ticks that come before the window exists, or after the last step, do nothing.
  static void CALLBACK OnTick(HWND, UINT, UINT_PTR, DWORD) {
    InProcessDialog* self = current_;
    if (self == nullptr || self->dlg_.m_hWnd == nullptr ||
        self->stepsDone_ >= self->steps_.size()) {
      return;
    }
    // The count goes up before the step is called, so a tick arriving while a step still runs
    // would go on to the next step and not repeat this one.
    self->steps_[self->stepsDone_++](self->dlg_);
  }

  CLumetraDlg dlg_{sim::EmulatedOvlU()};
  std::vector<std::function<void(CLumetraDlg&)>> steps_;
  std::size_t stepsDone_ = 0;
  static inline InProcessDialog* current_ = nullptr;
};

TEST_F(InProcessDialog, SystemMenuEndsWithSeparatorAndVersionItem) {
  Run({[](CLumetraDlg& dlg) {
    // FALSE fetches the window's own copy of the menu, with the dialog's additions; TRUE would
    // reset it to the standard one.
    HMENU menu = ::GetSystemMenu(dlg.m_hWnd, FALSE);
    ASSERT_NE(menu, nullptr);
    const int count = ::GetMenuItemCount(menu);
    ASSERT_GE(count, 2);
    EXPECT_EQ(::GetMenuItemID(menu, count - 1), static_cast<UINT>(IDM_ABOUTBOX));
    wchar_t text[64] = {};
    ::GetMenuStringW(menu, static_cast<UINT>(count - 1), text, 64, MF_BYPOSITION);
    EXPECT_STREQ(text, L"&Version");
    EXPECT_TRUE(::GetMenuState(menu, static_cast<UINT>(count - 2), MF_BYPOSITION) & MF_SEPARATOR);
    // Posted, not sent, so the dialog closes only after this step has returned to the message
    // loop.
    dlg.PostMessage(WM_CLOSE);
  }});
}

TEST_F(InProcessDialog, IconsAndDragIconAreTheApplicationIcon) {
  Run({[](CLumetraDlg& dlg) {
    ASSERT_NE(dlg.m_hIcon, nullptr);
    EXPECT_EQ(reinterpret_cast<HICON>(dlg.SendMessage(WM_GETICON, ICON_BIG)), dlg.m_hIcon);
    EXPECT_EQ(reinterpret_cast<HICON>(dlg.SendMessage(WM_GETICON, ICON_SMALL)), dlg.m_hIcon);
    EXPECT_EQ(reinterpret_cast<HICON>(dlg.SendMessage(WM_QUERYDRAGICON)), dlg.m_hIcon);
    // The progress bar is bound and empty.
    EXPECT_EQ(dlg.m_progress.m_hWnd, ::GetDlgItem(dlg.m_hWnd, IDC_PROGRESS));
    EXPECT_EQ(dlg.m_progress.GetPos(), 0);
    dlg.PostMessage(WM_CLOSE);
  }});
}

TEST_F(InProcessDialog, BusyDialogRefusesEveryWayOfClosing) {
  const INT_PTR result = Run({
      [](CLumetraDlg& dlg) {
        // While the session is uploading, none of the requests below may end the dialog. The proof
        // is that the second step still runs: had one succeeded, Run would report one step done
        // out of two.
        dlg.Session().BeginUpload();
        dlg.SendMessage(WM_COMMAND, IDOK);
        dlg.SendMessage(WM_COMMAND, IDCANCEL);
        dlg.SendMessage(WM_CLOSE);
        dlg.SendMessage(WM_SYSCOMMAND, SC_CLOSE);
        // Bit 29 of the key message says that Alt is held down.
        dlg.SendMessage(WM_SYSKEYDOWN, VK_F4, 1 << 29);  // Alt+F4
      },
      [](CLumetraDlg& dlg) {
        // Still running: now idle, the same request ends it.
        dlg.Session().EndUpload();
        dlg.PostMessage(WM_COMMAND, IDOK);
      },
  });
  EXPECT_EQ(result, IDOK);
}

// Moved to a monitor of another scale, the logo is drawn anew at that scale's size.
TEST_F(InProcessDialog, LogoFollowsAChangeOfDpi) {
  const auto logoSize = [](const CLumetraDlg& dlg) {
    RECT client{};
    ::GetClientRect(PictureControl(dlg.m_hWnd, SS_BITMAP), &client);
    // A client rectangle starts at 0, 0, so right and bottom are the width and height.
    return std::pair{client.right, client.bottom};
  };
  const auto moveTo = [](CLumetraDlg& dlg, UINT dpi) {
    RECT window{};
    ::GetWindowRect(dlg.m_hWnd, &window);
    // Windows passes a suggested window rectangle with this message; handing over the present one
    // asks for no move. The pointer to the local stays valid because SendMessage returns only
    // after the message is handled.
    dlg.SendMessage(WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&window));
  };
  UINT own = 0;
  Run({[&](CLumetraDlg& dlg) {
         own = DpiOf(dlg.m_hWnd);
         // The test machine may run at any scale, so the first size is computed: at 120 dpi it
         // would be 136 * 120 / 96 = 170 by 40 * 120 / 96 = 50.
         EXPECT_EQ(logoSize(dlg), (std::pair<LONG, LONG>(::MulDiv(136, static_cast<int>(own), 96),
                                                         ::MulDiv(40, static_cast<int>(own), 96))));
         moveTo(dlg, 192);
       },
       [&](CLumetraDlg& dlg) {
         EXPECT_EQ(logoSize(dlg), std::pair(272L, 80L)) << "the 200 % bitmap";
         moveTo(dlg, 144);
       },
       [&](CLumetraDlg& dlg) {
         EXPECT_EQ(logoSize(dlg), std::pair(204L, 60L)) << "scaled down from 200 %";
         moveTo(dlg, 96);
       },
       [&](CLumetraDlg& dlg) {
         EXPECT_EQ(logoSize(dlg), std::pair(136L, 40L));
         dlg.PostMessage(WM_CLOSE);
       }});
}

}  // namespace
