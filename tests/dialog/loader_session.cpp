/*
 * Drives one run of a program from outside, through its windows. The constructor starts the
 * process, and WaitForDialog finds the main window and keeps its handle in dialog_, which the
 * later calls rely on, so it has to come first. File dialogs and message boxes are then found by
 * OwnDialogWith, which tells windows apart by the control ids they hold. The waiting methods poll
 * that search, act on the window found and wait for it to close before the next step.
 */
#include "tests/dialog/loader_session.h"

#include <vector>

#include "texts/text_table.h"

namespace lumetra::test {
namespace {

// The file name box of the file-open dialog (cmb13).
constexpr int kFileNameBox = 0x47C;
// A message box's text.
constexpr int kMessageText = 0xFFFF;

}  // namespace

std::wstring ProgramCaption() {
  return lumetra::TableText(lumetra::kTextAppName);
}

LoaderSession::LoaderSession(const std::wstring& program) {
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  // The quotes keep a path with spaces as one argument. The string is a local, non-const one
  // because CreateProcessW may write into the command line buffer.
  std::wstring commandLine = L"\"" + program + L"\"";
  started_ = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              nullptr, &startup, &process_) != FALSE;
}

LoaderSession::~LoaderSession() {
  // After a failed start there are no process or thread handles to close.
  if (!started_) return;
  if (Running()) {
    ::TerminateProcess(process_.hProcess, 1);
    ::WaitForSingleObject(process_.hProcess, 5000);
  }
  ::CloseHandle(process_.hThread);
  ::CloseHandle(process_.hProcess);
}

HWND LoaderSession::WaitForDialog() {
  if (!started_) return nullptr;
  lumetra::test::WaitUntil([&] {
    for (HWND hWnd : lumetra::test::WindowsWithCaption(process_.dwProcessId, ProgramCaption())) {
      // Message boxes carry the same caption as the main dialog, so a window with a message text
      // control is passed over and the wait goes on.
      if (::GetDlgItem(hWnd, kMessageText) == nullptr) dialog_ = hWnd;
    }
    return dialog_ != nullptr;
  });
  if (dialog_ != nullptr) {
    // It has taken its first messages once it answers one.
    DWORD_PTR ignored = 0;
    ::SendMessageTimeoutW(dialog_, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
  }
  return dialog_;
}

// Matches visible top-level windows by process and control id. The main dialog is excluded only
// once dialog_ is set.
HWND LoaderSession::OwnDialogWith(int controlId) const {
  struct Search {
    DWORD processId;
    HWND dialog;
    int controlId;
    HWND found;
  } search{process_.dwProcessId, dialog_, controlId, nullptr};
  ::EnumWindows(
      [](HWND hWnd, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(hWnd, &owner);
        if (owner == s->processId && hWnd != s->dialog && ::IsWindowVisible(hWnd) &&
            ::GetDlgItem(hWnd, s->controlId) != nullptr) {
          s->found = hWnd;
          // FALSE ends the enumeration, so the first match is the one returned.
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool LoaderSession::Choose(int buttonId, const std::wstring& path) {
  Press(buttonId);
  HWND fileDialog = nullptr;
  if (!lumetra::test::WaitUntil(
          [&] { return (fileDialog = OwnDialogWith(kFileNameBox)) != nullptr; })) {
    return false;
  }
  // The text is sent, not posted, so that the box has handled it before the OK command arrives.
  DWORD_PTR ignored = 0;
  ::SendMessageTimeoutW(::GetDlgItem(fileDialog, kFileNameBox), WM_SETTEXT, 0,
                        reinterpret_cast<LPARAM>(path.c_str()), SMTO_ABORTIFHUNG, 5000, &ignored);
  ::PostMessageW(fileDialog, WM_COMMAND, IDOK, 0);
  return lumetra::test::WaitUntil([&] { return !::IsWindow(fileDialog); });
}

HWND LoaderSession::MessageBoxWindow() const {
  return OwnDialogWith(kMessageText);
}

std::optional<lumetra::test::MessageBoxView> LoaderSession::TakeMessage(
    std::chrono::milliseconds limit, const wchar_t* screenshot) {
  return Answer(IDOK, limit, screenshot);
}

HWND LoaderSession::WaitForWindowWith(int controlId, std::chrono::milliseconds limit) const {
  HWND found = nullptr;
  lumetra::test::WaitUntil([&] { return (found = OwnDialogWith(controlId)) != nullptr; }, limit);
  return found;
}

// Posts to the focused control of the program's first thread. In the key-up's lParam the two top
// bits mark a key that was down and is now released; the low 1 is the repeat count.
void LoaderSession::Key(UINT virtualKey) const {
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  if (!::GetGUIThreadInfo(process_.dwThreadId, &info)) return;
  ::PostMessageW(info.hwndFocus, WM_KEYDOWN, virtualKey, 0x00000001);
  ::PostMessageW(info.hwndFocus, WM_KEYUP, virtualKey, static_cast<LPARAM>(0xC0000001));
}

std::optional<lumetra::test::MessageBoxView> LoaderSession::Answer(int button,
                                                                   std::chrono::milliseconds limit,
                                                                   const wchar_t* screenshot) {
  // A box with that button and a text: a file dialog just closed may still hold a static.
  HWND box = nullptr;
  if (!lumetra::test::WaitUntil(
          [&] {
            // Searched afresh on each poll, since the window found last time may be one that is
            // closing.
            box = OwnDialogWith(button);
            return box != nullptr && ::GetDlgItem(box, kMessageText) != nullptr;
          },
          limit)) {
    return std::nullopt;
  }
  // Read before the button is pressed, while the box still exists.
  const lumetra::test::MessageBoxView view = lumetra::test::ReadMessageBox(box);
  if (screenshot != nullptr) {
    lumetra::test::SaveScreenshot(::GetDesktopWindow(), screenshot);
  }
  lumetra::test::Press(box, button);
  // Otherwise the next call could find this same box again.
  lumetra::test::WaitUntil([&] { return !::IsWindow(box); });
  return view;
}

bool LoaderSession::Close() {
  ::PostMessageW(dialog_, WM_CLOSE, 0, 0);
  return ::WaitForSingleObject(process_.hProcess, 15000) == WAIT_OBJECT_0;
}

bool LoaderSession::Running() const {
  // A zero timeout only polls: WAIT_TIMEOUT means the process has not ended.
  return started_ && ::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT;
}

DWORD LoaderSession::ExitCode() const {
  // STILL_ACTIVE is also what a running process reports, so the code means something only after
  // the program has ended.
  DWORD code = STILL_ACTIVE;
  ::GetExitCodeProcess(process_.hProcess, &code);
  return code;
}

}  // namespace lumetra::test
