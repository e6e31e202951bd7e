#pragma once
// Reading and driving windows as a user's tools see them, in this process or another: their
// texts, classes, message boxes, and screenshots.
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "base/program_dir.h"

namespace lumetra::test {

using namespace std::chrono_literals;

// The program under test, beside the test program.
inline std::wstring ProgramFile() {
  return lumetra::ProgramDir() + L"\\Lumetra_EN.exe";
}

// A window's text, also across processes; empty when the window does not answer in 5 s.
inline std::wstring TextOf(HWND hWnd) {
  DWORD_PTR length = 0;
  ::SendMessageTimeoutW(hWnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length);
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  ::SendMessageTimeoutW(hWnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                        SMTO_ABORTIFHUNG, 5000, &copied);
  text.resize(copied);
  return text;
}

inline std::wstring ClassOf(HWND hWnd) {
  wchar_t name[64] = {};
  ::GetClassNameW(hWnd, name, 64);
  return name;
}

// The visible top-level windows with the caption, of one process or (processId 0) of any.
inline std::vector<HWND> WindowsWithCaption(DWORD processId, const std::wstring& caption) {
  struct Search {
    DWORD processId;
    const std::wstring& caption;
    std::vector<HWND> found;
  } search{processId, caption, {}};
  ::EnumWindows(
      [](HWND hWnd, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(hWnd, &owner);
        if ((s->processId == 0 || owner == s->processId) && ::IsWindowVisible(hWnd) &&
            TextOf(hWnd) == s->caption) {
          s->found.push_back(hWnd);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

template <class Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds limit = 15s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) {
      return false;
    }
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// A message box: its caption, its text (control 0xFFFF) and the icon it shows (nullptr for
// none). The box shows the icon in a static icon control, empty when it has none.
struct MessageBoxView {
  std::wstring caption;
  std::wstring text;
  HICON icon = nullptr;
};

inline MessageBoxView ReadMessageBox(HWND box) {
  MessageBoxView view{TextOf(box), TextOf(::GetDlgItem(box, 0xFFFF)), nullptr};
  for (HWND child = ::GetWindow(box, GW_CHILD); child != nullptr;
       child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (ClassOf(child) == L"Static" &&
        (::GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
      view.icon = reinterpret_cast<HICON>(::SendMessageW(child, STM_GETICON, 0, 0));
    }
  }
  return view;
}

// The system's icon of a message box style (MB_ICONERROR, MB_ICONINFORMATION,
// MB_ICONQUESTION), or nullptr.
inline HICON SystemIconOf(UINT style) {
  switch (style & MB_ICONMASK) {
    case MB_ICONERROR:
      return ::LoadIconW(nullptr, IDI_HAND);
    case MB_ICONINFORMATION:
      return ::LoadIconW(nullptr, IDI_ASTERISK);
    case MB_ICONQUESTION:
      return ::LoadIconW(nullptr, IDI_QUESTION);
    default:
      return nullptr;
  }
}

// Presses a dialog's button as a click would.
inline void Press(HWND dialog, int buttonId) {
  ::PostMessageW(::GetDlgItem(dialog, buttonId), BM_CLICK, 0, 0);
}

// Keys pressed on the X server's keyboard (xdotool under Xvfb, where Wine runs the tests),
// with the X focus given to the window's top-level first: what the dialog manager gets from a
// real keyboard, not a posted message. keys: xdotool's names ("Return"). False when xdotool
// could not be run or the window has no X window.
inline bool PressKeys(HWND window, const std::wstring& keys) {
  const auto xWindow = reinterpret_cast<std::uintptr_t>(
      ::GetPropW(::GetAncestor(window, GA_ROOT), L"__wine_x11_whole_window"));
  if (xWindow == 0) return false;
  std::wstring command = L"start.exe /wait /unix /usr/bin/xdotool windowfocus --sync " +
                         std::to_wstring(xWindow) + L" key --delay 100 " + keys;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
    return false;
  }
  const bool ended = ::WaitForSingleObject(process.hProcess, 15000) == WAIT_OBJECT_0;
  DWORD code = 1;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return ended && code == 0;
}

// Writes what the screen shows of the window as a 24-bit bitmap file.
inline bool SaveScreenshot(HWND hWnd, const wchar_t* file) {
  RECT r{};
  ::GetWindowRect(hWnd, &r);
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  BITMAPINFOHEADER header{sizeof(header), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC screen = ::GetDC(nullptr);
  HDC memory = ::CreateCompatibleDC(screen);
  HBITMAP bitmap = ::CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header),
                                      DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = ::SelectObject(memory, bitmap);
  const BOOL copied = ::BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
  ::GdiFlush();
  const DWORD imageSize = static_cast<DWORD>(((width * 3 + 3) & ~3) * height);
  BITMAPFILEHEADER fileHeader{
      0x4D42, static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof(header) + imageSize), 0, 0,
      static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof(header))};
  bool written = false;
  HANDLE out = ::CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (copied && out != INVALID_HANDLE_VALUE) {
    DWORD n = 0;
    written = ::WriteFile(out, &fileHeader, sizeof(fileHeader), &n, nullptr) &&
              ::WriteFile(out, &header, sizeof(header), &n, nullptr) &&
              ::WriteFile(out, bits, imageSize, &n, nullptr);
  }
  if (out != INVALID_HANDLE_VALUE) {
    ::CloseHandle(out);
  }
  ::SelectObject(memory, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);
  return written;
}

}  // namespace lumetra::test
