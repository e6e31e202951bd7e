// Lumetra_EN.exe as the user meets it: started as its own process, with files on its command
// line or none, and driven by window messages. Screenshots of its windows go to the working
// folder (main_dialog.bmp, about_box.bmp).
#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/program_dir.h"
#include "dialog/dpi_art.h"
#include "dialog/resource.h"
#include "texts/text_table.h"
#include "tests/case_table.h"
#include "tests/temp_dir.h"
#include "tests/dialog/dialog_fixtures.h"
#include "tests/dialog/placement.h"
#include "tests/dialog/user_dpi.h"
#include "tests/dialog/window_probe.h"

namespace {

using namespace std::chrono_literals;
using lumetra::test::CentredOn;
using lumetra::test::ClassOf;
using lumetra::test::ProgramFile;
using lumetra::test::SaveScreenshot;
using lumetra::test::TextOf;
using lumetra::test::UserDpi;
using lumetra::test::WaitUntil;
using lumetra::test::WindowRect;
using lumetra::test::WindowsWithCaption;

const wchar_t kMainCaption[] = L"ORVEL Projector LOGO Loader";
const wchar_t kAboutCaption[] = L"Version Information";

// One run of the program; ended by force if a test leaves it running.
class Program {
 public:
  // arguments follow the program's quoted path; folder: its working folder, empty for ours.
  explicit Program(const std::wstring& arguments = L"", const std::wstring& folder = L"",
                   const std::wstring& program = ProgramFile()) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    // Wine once refused a start while the sanitizer runs loaded the machine: a few tries, and
    // the last error kept for the failure's message.
    for (int attempt = 0; attempt < kStartAttempts && !started_; ++attempt) {
      if (attempt > 0) std::this_thread::sleep_for(200ms);
      started_ =
          ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                           folder.empty() ? nullptr : folder.c_str(), &startup, &process_) != FALSE;
      if (!started_) startError_ = ::GetLastError();
    }
  }
  ~Program() {
    if (started_) {
      if (Running()) {
        ::TerminateProcess(process_.hProcess, 1);
        ::WaitForSingleObject(process_.hProcess, 5000);
      }
      ::CloseHandle(process_.hThread);
      ::CloseHandle(process_.hProcess);
    }
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool Started() const { return started_; }
  DWORD StartError() const { return startError_; }
  DWORD Id() const { return process_.dwProcessId; }
  DWORD ThreadId() const { return process_.dwThreadId; }
  bool Running() const { return ::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }
  bool Ends(DWORD ms = 10000) const {
    return ::WaitForSingleObject(process_.hProcess, ms) == WAIT_OBJECT_0;
  }
  DWORD ExitCode() const {
    DWORD code = STILL_ACTIVE;
    ::GetExitCodeProcess(process_.hProcess, &code);
    return code;
  }
  // The window with the caption once the program shows it, else nullptr.
  HWND WaitForWindow(const wchar_t* caption) const {
    HWND found = nullptr;
    WaitUntil([&] {
      auto windows = WindowsWithCaption(Id(), caption);
      found = windows.empty() ? nullptr : windows.front();
      return found != nullptr;
    });
    return found;
  }
  // The program's message boxes and questions open now.
  std::size_t MessageBoxes() const {
    std::size_t boxes = 0;
    for (HWND w : WindowsWithCaption(Id(), kMainCaption))
      boxes += ::GetDlgItem(w, 0xFFFF) != nullptr;
    return boxes;
  }
  HWND Focus() const {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    return ::GetGUIThreadInfo(ThreadId(), &info) ? info.hwndFocus : nullptr;
  }

 private:
  static constexpr int kStartAttempts = 3;

  PROCESS_INFORMATION process_{};
  bool started_ = false;
  DWORD startError_ = 0;
};

// The main dialog of a freshly started program.
class MainDialog : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(program_.Started()) << "cannot start " << testing::PrintToString(ProgramFile())
                                    << ", error " << program_.StartError();
    dlg_ = program_.WaitForWindow(kMainCaption);
    ASSERT_NE(dlg_, nullptr) << "no main dialog";
    // The dialog has taken its first messages once it answers one.
    DWORD_PTR ignored = 0;
    ::SendMessageTimeoutW(dlg_, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
  }

  HWND Item(int id) const { return ::GetDlgItem(dlg_, id); }

  Program program_;
  HWND dlg_ = nullptr;
};

struct ControlCase {
  int id;
  const wchar_t* kind;  // window class
  const wchar_t* text;  // nullptr: the picture, whose text names its bitmap
  bool tabStop;
  bool enabled;
};

TEST_F(MainDialog, ShowsItsTextsAfterStartUp) {
  // Template order, which is also the order of the dialog's child windows.
  const ControlCase controls[] = {
      {1003, L"Button", L"LOGO Data File", false, true},
      {1006, L"Static", L"LOGO Header File\tFormat : ", false, true},
      {1004, L"Edit", L"", false, true},
      {1005, L"Button", L"Choose...", true, true},
      {1007, L"Static", L"Image File\t\tFormat : ", false, true},
      {1008, L"Edit", L"", false, true},
      {1009, L"Button", L"Choose...", true, true},
      {1010, L"Button", L"LOGO Loader", false, true},
      {1011, L"Static", L"Status : ", false, true},
      {1012, L"msctls_progress32", L"", false, true},
      {1013, L"Button", L"Upload", true, false},
      {-1, L"Static", nullptr, false, true},
      {1014, L"Static", L"0%", false, true},
  };
  EXPECT_EQ(TextOf(dlg_), kMainCaption);
  HWND child = ::GetWindow(dlg_, GW_CHILD);
  for (const ControlCase& c : controls) {
    ASSERT_NE(child, nullptr) << "missing control " << c.id;
    EXPECT_EQ(static_cast<int>(static_cast<short>(::GetDlgCtrlID(child))), c.id);
    EXPECT_EQ(ClassOf(child), c.kind) << "control " << c.id;
    const LONG style = ::GetWindowLongW(child, GWL_STYLE);
    if (c.text != nullptr) {
      EXPECT_EQ(TextOf(child), c.text) << "control " << c.id;
    } else {
      EXPECT_EQ(style & SS_TYPEMASK, SS_BITMAP);
    }
    EXPECT_EQ((style & WS_TABSTOP) != 0, c.tabStop) << "control " << c.id;
    EXPECT_EQ(::IsWindowEnabled(child) != FALSE, c.enabled) << "control " << c.id;
    child = ::GetWindow(child, GW_HWNDNEXT);
  }
  EXPECT_EQ(child, nullptr) << "more controls than the template has";

  EXPECT_TRUE(::GetWindowLongW(Item(1004), GWL_STYLE) & ES_READONLY);
  EXPECT_EQ(::SendMessageW(Item(1012), PBM_GETPOS, 0, 0), 0);
  const LONG style = ::GetWindowLongW(dlg_, GWL_STYLE);
  EXPECT_TRUE((style & WS_MINIMIZEBOX) && (style & WS_SYSMENU));
  EXPECT_TRUE(::GetWindowLongW(dlg_, GWL_EXSTYLE) & WS_EX_APPWINDOW);

  EXPECT_TRUE(SaveScreenshot(dlg_, L"main_dialog.bmp"));
}

TEST_F(MainDialog, FocusStartsOnTheHeaderButtonAndTabsBetweenTheEnabledButtons) {
  EXPECT_EQ(program_.Focus(), Item(1005));
  // Upload is a tab stop but disabled, so Tab moves only between the two Choose buttons.
  EXPECT_EQ(::GetNextDlgTabItem(dlg_, Item(1005), FALSE), Item(1009));
  EXPECT_EQ(::GetNextDlgTabItem(dlg_, Item(1009), FALSE), Item(1005));
  EXPECT_EQ(::GetNextDlgTabItem(dlg_, Item(1005), TRUE), Item(1009));
}

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Enter from the keyboard, through the dialog manager: it presses the button with the focus,
// the header's Choose after start-up, the image's once a header is held (a double-clicked
// .oph), and never ends the program.
struct EnterCase {
  const char* name;
  bool headerOnTheCommandLine;
  UINT titleId;  // of the file dialog that Enter opens
};

const EnterCase kEnterCases[] = {
    {"AfterStartUp", false, lumetra::kTextChooseHeaderTitle},
    {"AfterAHeaderOnTheCommandLine", true, lumetra::kTextChooseImageTitle},
};

class EnterKey : public testing::Test, public lumetra::test::WithCase<EnterCase> {};

CASE_TEST(Starts, EnterKey, OpensTheFocusedButtonsFileDialogAndTheProgramStays, kEnterCases) {
  const EnterCase& c = GetParam();
  lumetra::test::TempDir dir;
  const std::filesystem::path header = dir.path() / "double-clicked.oph";
  WriteBytes(header, lumetra::test::SampleHeaderFile(2));
  Program program(c.headerOnTheCommandLine ? L"\"" + header.wstring() + L"\"" : L"");
  const HWND dlg = program.WaitForWindow(kMainCaption);
  ASSERT_NE(dlg, nullptr);
  if (c.headerOnTheCommandLine) {
    ASSERT_TRUE(WaitUntil([&] {
      return TextOf(::GetDlgItem(dlg, IDC_HEADER_STATUS)) == L"LOGO Header File\tFormat : OK";
    }));
  }
  ASSERT_TRUE(lumetra::test::PressKeys(dlg, L"Return")) << "xdotool did not run";
  const HWND fileDialog = program.WaitForWindow(lumetra::TableText(c.titleId).c_str());
  EXPECT_NE(fileDialog, nullptr) << "no file dialog";
  EXPECT_TRUE(program.Running()) << "Enter ended the program";
  if (fileDialog != nullptr) {
    ::PostMessageW(fileDialog, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(WaitUntil([&] { return !::IsWindow(fileDialog); }));
  }
  ::PostMessageW(dlg, WM_CLOSE, 0, 0);
  EXPECT_TRUE(program.Ends());
}

TEST_F(MainDialog, EscapeNeverEndsIt) {
  // As the keyboard would deliver it: to the control with the focus, and to the dialog.
  ::PostMessageW(program_.Focus(), WM_KEYDOWN, VK_ESCAPE, 0x00010001);
  ::PostMessageW(program_.Focus(), WM_KEYUP, VK_ESCAPE, static_cast<LPARAM>(0xC0010001));
  ::PostMessageW(dlg_, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
  EXPECT_FALSE(program_.Ends(1500));
  EXPECT_TRUE(::IsWindowVisible(dlg_));

  ::PostMessageW(dlg_, WM_CLOSE, 0, 0);  // still answering, and still closable
  EXPECT_TRUE(program_.Ends());
}

struct CloseCase {
  const char* name;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

constexpr CloseCase kCloseCases[] = {{"CloseBox", WM_CLOSE, 0, 0},
                                     {"SystemMenuClose", WM_SYSCOMMAND, SC_CLOSE, 0},
                                     {"AltF4", WM_SYSKEYDOWN, VK_F4, 1 << 29},
                                     {"Enter", WM_COMMAND, IDOK, 0},
                                     {"Cancel", WM_COMMAND, IDCANCEL, 0}};

class ClosingWhenIdle : public MainDialog, public lumetra::test::WithCase<CloseCase> {};

CASE_TEST(Ways, ClosingWhenIdle, EndsTheProgram, kCloseCases) {
  const CloseCase& c = GetParam();
  ::PostMessageW(dlg_, c.message, c.wParam, c.lParam);
  ASSERT_TRUE(program_.Ends()) << c.name;
  EXPECT_EQ(program_.ExitCode(), 0u);
}

TEST_F(MainDialog, SystemCommands16To31OpenTheAboutBoxAndEscapeClosesIt) {
  for (WPARAM command = 16; command <= 31; ++command) {
    ::PostMessageW(dlg_, WM_SYSCOMMAND, command, 0);
    HWND about = program_.WaitForWindow(kAboutCaption);
    ASSERT_NE(about, nullptr) << "command " << command;
    EXPECT_EQ(::GetWindow(about, GW_OWNER), dlg_);
    EXPECT_FALSE(::IsWindowEnabled(dlg_)) << "the About box is modal";
    if (command == 16) {
      EXPECT_EQ(TextOf(::GetDlgItem(about, 1001)), L"ORVEL Projector LOGO Loader");
      EXPECT_EQ(TextOf(::GetDlgItem(about, 1002)), L"Version 1. 0. 0");
      EXPECT_EQ(TextOf(::GetDlgItem(about, 1000)), lumetra::TableText(lumetra::kTextCopyright));
      EXPECT_EQ(TextOf(::GetDlgItem(about, IDOK)), L"OK");
      EXPECT_EQ(program_.Focus(), ::GetDlgItem(about, IDOK));
      EXPECT_TRUE(SaveScreenshot(about, L"about_box.bmp"));
    }
    ::PostMessageW(program_.Focus(), WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    ASSERT_TRUE(WaitUntil([&] { return !::IsWindow(about); })) << "command " << command;
    EXPECT_TRUE(WaitUntil([&] { return ::IsWindowEnabled(dlg_) != FALSE; }));
  }
  EXPECT_TRUE(program_.Running());
}

// As Windows' own dialogs are placed: the main dialog in the middle of its monitor's work
// area, the About box over the middle of the main dialog.
TEST_F(MainDialog, IsCentredOnTheWorkAreaAndTheAboutBoxOnIt) {
  RECT work{};
  ASSERT_TRUE(::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_TRUE(CentredOn(dlg_, work));
  ::PostMessageW(dlg_, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
  HWND about = program_.WaitForWindow(kAboutCaption);
  ASSERT_NE(about, nullptr);
  EXPECT_TRUE(CentredOn(about, WindowRect(dlg_)));
  ::PostMessageW(about, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(WaitUntil([&] { return !::IsWindow(about); }));
}

TEST_F(MainDialog, OtherSystemCommandsOpenNoAboutBox) {
  for (WPARAM command : {WPARAM{15}, WPARAM{32}}) {
    ::PostMessageW(dlg_, WM_SYSCOMMAND, command, 0);
  }
  EXPECT_FALSE(
      WaitUntil([&] { return !WindowsWithCaption(program_.Id(), kAboutCaption).empty(); }, 1500ms));
  EXPECT_TRUE(::IsWindowEnabled(dlg_));
}

TEST(SingleInstance, SecondCopyHandsItsFilesToTheFirstAndEndsAndTheNextStartWorks) {
  auto first = std::make_unique<Program>();
  HWND dlg = first->WaitForWindow(kMainCaption);
  ASSERT_NE(dlg, nullptr);
  lumetra::test::TempDir dir;
  const std::filesystem::path header = dir.path() / "sample.oph";
  WriteBytes(header, lumetra::test::SampleHeaderFile(2));
  for (const bool withFile : {false, true}) {
    Program second(withFile ? L"\"" + header.wstring() + L"\"" : L"");
    ASSERT_TRUE(second.Started());
    ASSERT_TRUE(second.Ends()) << "the second copy keeps running";
    EXPECT_EQ(second.ExitCode(), 0u);
    EXPECT_EQ(WindowsWithCaption(second.Id(), kMainCaption), std::vector<HWND>{}) << withFile;
    if (!withFile) {
      EXPECT_EQ(TextOf(::GetDlgItem(dlg, IDC_HEADER_PATH)), L"");
    }
  }
  // The running copy holds the file as if it had been dropped on it.
  EXPECT_TRUE(WaitUntil([&] {
    return TextOf(::GetDlgItem(dlg, IDC_HEADER_STATUS)) == L"LOGO Header File\tFormat : OK";
  }));
  EXPECT_EQ(TextOf(::GetDlgItem(dlg, IDC_HEADER_PATH)), header.wstring());
  EXPECT_TRUE(first->Running());
  EXPECT_EQ(WindowsWithCaption(0, kMainCaption), std::vector<HWND>{dlg});

  ::PostMessageW(dlg, WM_CLOSE, 0, 0);
  ASSERT_TRUE(first->Ends());
  first.reset();

  Program third;
  EXPECT_NE(third.WaitForWindow(kMainCaption), nullptr);
}

// Without a usable Ovl_u.dll beside it the program says so in a box that names the DLL and the
// remedy, then ends, rather than never appearing.
struct LibraryCase {
  const char* name;
  const char* content;  // of the Ovl_u.dll beside the program; nullptr: there is none
};

const LibraryCase kLibraryCases[] = {{"Missing", nullptr}, {"TextFile", "not a library\r\n"}};

class BrokenLibrary : public testing::Test, public lumetra::test::WithCase<LibraryCase> {};

CASE_TEST(Libraries, BrokenLibrary, IsExplainedAndTheProgramEnds, kLibraryCases) {
  const LibraryCase& c = GetParam();
  lumetra::test::TempDir dir;
  const std::filesystem::path program = dir.path() / "Lumetra_EN.exe";
  std::filesystem::copy_file(ProgramFile(), program);
  if (c.content != nullptr) std::ofstream(dir.path() / "Ovl_u.dll") << c.content;
  // Its own folder as the working folder too: the one beside the tests holds a good DLL.
  Program run(L"", dir.path().wstring(), program.wstring());
  ASSERT_TRUE(run.Started());
  HWND box = run.WaitForWindow(kMainCaption);
  ASSERT_NE(box, nullptr) << "nothing shown";
  ASSERT_NE(::GetDlgItem(box, 0xFFFF), nullptr) << "a message, not the main dialog";
  const lumetra::test::MessageBoxView view = lumetra::test::ReadMessageBox(box);
  EXPECT_EQ(view.text, lumetra::TableText(lumetra::kTextLibraryMissing));
  EXPECT_NE(view.text.find(L"Ovl_u.dll"), std::wstring::npos);
  EXPECT_NE(view.text.find(L"Reinstall"), std::wstring::npos);
  EXPECT_NE(view.icon, nullptr) << "the error icon";
  lumetra::test::Press(box, IDOK);
  ASSERT_TRUE(run.Ends());
  EXPECT_NE(run.ExitCode(), 0u);
}

struct DpiCase {
  const char* name;
  DWORD dpi;
};

const DpiCase kDpiCases[] = {{"At100Percent", 96}, {"At200Percent", 192}};

class Scale : public testing::Test, public lumetra::test::WithCase<DpiCase> {};

// The logo as the screen shows it: its frame (one pixel at 100 %) at the edges of a bitmap of
// its size for the scale, and the About box's icon at the size of a large icon there.
CASE_TEST(Dpi, Scale, DrawsTheLogoAndTheIconAtTheirSizeForIt, kDpiCases) {
  const DWORD dpi = GetParam().dpi;
  const int scale = static_cast<int>(dpi / 96);
  // Coordinates as the program's own, in the screen's pixels.
  const DPI_AWARENESS_CONTEXT awareness =
      ::SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  UserDpi userDpi(dpi);
  Program program;
  HWND dlg = program.WaitForWindow(kMainCaption);
  ASSERT_NE(dlg, nullptr);
  HWND logo = PictureControl(dlg, SS_BITMAP);
  ASSERT_NE(logo, nullptr);
  const RECT r = WindowRect(logo);
  EXPECT_EQ(r.right - r.left, 136 * scale);
  EXPECT_EQ(r.bottom - r.top, 40 * scale);

  HDC screen = ::GetDC(nullptr);
  const auto pixel = [&](LONG x, LONG y) { return ::GetPixel(screen, x, y); };
  const COLORREF frame = RGB(170, 178, 190);
  const LONG middle = (r.top + r.bottom) / 2;
  EXPECT_TRUE(WaitUntil([&] { return pixel(r.left + scale - 1, middle) == frame; }, 5s))
      << "the logo is drawn";
  const std::wstring shot = L"main_dialog_" + std::to_wstring(dpi) + L"dpi.bmp";
  EXPECT_TRUE(SaveScreenshot(dlg, shot.c_str()));
  EXPECT_EQ(pixel(r.left, r.top), frame);
  EXPECT_EQ(pixel(r.right - 1, r.bottom - 1), frame);
  EXPECT_EQ(pixel(r.left + scale - 1, middle), frame) << "a frame as wide as the scale";
  EXPECT_EQ(pixel(r.left + scale, middle), RGB(255, 255, 255));
  EXPECT_NE(pixel(r.right, middle), frame) << "nothing of the logo beyond its width";
  ::ReleaseDC(nullptr, screen);

  ::PostMessageW(dlg, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
  HWND about = program.WaitForWindow(kAboutCaption);
  ASSERT_NE(about, nullptr);
  RECT icon{};
  ::GetClientRect(PictureControl(about, SS_ICON), &icon);
  EXPECT_EQ(icon.right, 32 * scale);
  EXPECT_EQ(icon.bottom, 32 * scale);
  ::SetThreadDpiAwarenessContext(awareness);
}

// Files on the command line, as a double-click or "Open with" passes them: chosen by their
// content, whatever their order, as the Choose buttons would choose them.
class CommandLine : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder_);
    WriteBytes(folder_ / "my logo.oph", lumetra::test::SampleHeaderFile(2));
    WriteBytes(folder_ / "my logo.bmp", lumetra::test::BitmapFile(640, 480));
    WriteBytes(folder_ / "narrow.bmp", lumetra::test::BitmapFile(639, 480));
  }
  // As the program shows it, with the separators Windows prefers.
  std::wstring PathOf(const char* name) const {
    return std::filesystem::path(folder_ / name).make_preferred().wstring();
  }

  lumetra::test::TempDir dir_;
  const std::filesystem::path folder_ = dir_.path() / "with space";
};

TEST_F(CommandLine, ImageAndHeaderByRelativeNamesAreBothChosen) {
  Program program(L"\"my logo.bmp\" \"my logo.oph\"", folder_.wstring());
  HWND dlg = program.WaitForWindow(kMainCaption);
  ASSERT_NE(dlg, nullptr);
  const auto item = [&](int id) { return ::GetDlgItem(dlg, id); };
  ASSERT_TRUE(WaitUntil([&] { return ::IsWindowEnabled(item(IDC_UPLOAD)) != FALSE; }));
  EXPECT_EQ(TextOf(item(IDC_HEADER_PATH)), PathOf("my logo.oph")) << "the full path";
  EXPECT_EQ(TextOf(item(IDC_IMAGE_PATH)), PathOf("my logo.bmp"));
  EXPECT_EQ(TextOf(item(IDC_HEADER_STATUS)), L"LOGO Header File\tFormat : OK");
  EXPECT_EQ(TextOf(item(IDC_IMAGE_STATUS)), L"Image File\t\tFormat : OK");
  EXPECT_EQ(WindowsWithCaption(program.Id(), kMainCaption), std::vector<HWND>{dlg})
      << "no message box";
  ::PostMessageW(dlg, WM_CLOSE, 0, 0);
  EXPECT_TRUE(program.Ends());
}

// A file refused from the command line: told by its name and content as a drop is, its message
// shown over the dialog and centred on it, and what is held of the other kind kept.
struct RefusalCase {
  const char* name;
  std::vector<const char*> files;
  UINT messageId;
  UINT style;
  const char* headerFile;  // what the header box shows, nullptr for nothing
  const wchar_t* headerVerdict;
  const char* imageFile;
  const wchar_t* imageVerdict;
  const wchar_t* asked;  // a picture the library reads: the question to convert it, answered No
};

const RefusalCase kRefusalCases[] = {
    // Declined in the question: refused without a second box.
    {"RefusedImage",
     {"narrow.bmp"},
     0,
     MB_OK,
     nullptr,
     L"",
     "narrow.bmp",
     L"Illegal",
     L"narrow.bmp"},
    {"DamagedHeader",
     {"damaged.oph"},
     lumetra::kTextBadFormat,
     MB_ICONERROR,
     "damaged.oph",
     L"Illegal",
     nullptr,
     L"",
     nullptr},
    {"MissingHeaderBesideAGoodImage",
     {"my logo.bmp", "gone.oph"},
     lumetra::kTextCannotOpen,
     MB_OK,
     "gone.oph",
     L"",
     "my logo.bmp",
     L"OK",
     nullptr},
};

class CommandLineRefusal : public CommandLine, public lumetra::test::WithCase<RefusalCase> {};

CASE_TEST(Files, CommandLineRefusal, ShowsItsMessageCentredOverTheDialog, kRefusalCases) {
  const RefusalCase& c = GetParam();
  std::vector<std::uint8_t> damaged = lumetra::test::SampleHeaderFile(2);
  damaged[3] ^= 0xFF;  // in the magic
  WriteBytes(folder_ / "damaged.oph", damaged);
  std::wstring arguments;
  for (const char* file : c.files) arguments += L"\"" + PathOf(file) + L"\" ";
  Program program(arguments);
  // The program's box with that button.
  const auto boxWith = [&](int button) {
    HWND found = nullptr;
    WaitUntil([&] {
      for (HWND w : WindowsWithCaption(program.Id(), kMainCaption)) {
        if (::GetDlgItem(w, 0xFFFF) != nullptr && ::GetDlgItem(w, button) != nullptr) found = w;
      }
      return found != nullptr;
    });
    return found;
  };
  HWND dlg = nullptr;
  if (c.asked) {
    const HWND question = boxWith(IDNO);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(
        lumetra::test::ReadMessageBox(question).text.rfind(c.asked + std::wstring(L" is a BMP"), 0),
        0u);
    dlg = ::GetWindow(question, GW_OWNER);
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(CentredOn(question, WindowRect(dlg))) << "as every box is";
    lumetra::test::Press(question, IDNO);
    ASSERT_TRUE(WaitUntil([&] { return !::IsWindow(question); }));
  }
  HWND box = nullptr;
  if (c.messageId != 0) {
    box = boxWith(IDOK);
    ASSERT_NE(box, nullptr);
    const lumetra::test::MessageBoxView view = lumetra::test::ReadMessageBox(box);
    EXPECT_EQ(view.text, lumetra::TableText(c.messageId));
    // The system's icons are this process's own handles: only whether there is one compares.
    EXPECT_EQ(view.icon != nullptr, (c.style & MB_ICONMASK) != 0);
    dlg = ::GetWindow(box, GW_OWNER);
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(::IsWindowVisible(dlg)) << "the dialog is shown before the message";
    EXPECT_TRUE(CentredOn(box, WindowRect(dlg)));
  } else {
    EXPECT_FALSE(WaitUntil([&] { return program.MessageBoxes() > 0; }, 1500ms)) << "no box";
  }
  const auto item = [&](int id) { return TextOf(::GetDlgItem(dlg, id)); };
  EXPECT_EQ(item(IDC_HEADER_PATH), c.headerFile ? PathOf(c.headerFile) : L"");
  EXPECT_EQ(item(IDC_HEADER_STATUS),
            std::wstring(L"LOGO Header File\tFormat : ") + c.headerVerdict);
  EXPECT_EQ(item(IDC_IMAGE_PATH), c.imageFile ? PathOf(c.imageFile) : L"");
  EXPECT_EQ(item(IDC_IMAGE_STATUS), std::wstring(L"Image File\t\tFormat : ") + c.imageVerdict);
  if (box != nullptr) {
    lumetra::test::Press(box, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !::IsWindow(box); }));
  }
  ::PostMessageW(dlg, WM_CLOSE, 0, 0);
  EXPECT_TRUE(program.Ends());
}

}  // namespace
