#include "dialog/framework/centre.h"

#include <algorithm>

namespace {

RECT WorkAreaOf(HWND hWnd) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  ::GetMonitorInfoW(::MonitorFromWindow(hWnd, MONITOR_DEFAULTTONEAREST), &monitor);
  return monitor.rcWork;
}

// The owner of the message box being opened on this thread, for the hook to centre it on.
thread_local HWND t_boxOwner = nullptr;
thread_local HHOOK t_boxHook = nullptr;

void Unhook() {
  if (t_boxHook != nullptr) {
    ::UnhookWindowsHookEx(t_boxHook);
    t_boxHook = nullptr;
  }
}

// The box is the first window the message box call activates: centred then, before it is
// first drawn, and the hook goes at once so that no later window of the thread is moved.
LRESULT CALLBACK CentreOnActivation(int code, WPARAM wParam, LPARAM lParam) {
  const HHOOK hook = t_boxHook;
  if (code == HCBT_ACTIVATE) {
    CentreWindow(reinterpret_cast<HWND>(wParam), t_boxOwner);
    Unhook();
  }
  return ::CallNextHookEx(hook, code, wParam, lParam);
}

}  // namespace

void CentreWindow(HWND hWnd, HWND hOwner) {
  const RECT area = WorkAreaOf(hOwner != nullptr ? hOwner : hWnd);
  RECT around = area;
  if (hOwner != nullptr && !::IsIconic(hOwner)) {
    ::GetWindowRect(hOwner, &around);
  }
  RECT window{};
  ::GetWindowRect(hWnd, &window);
  const LONG width = window.right - window.left;
  const LONG height = window.bottom - window.top;
  LONG x = around.left + (around.right - around.left - width) / 2;
  LONG y = around.top + (around.bottom - around.top - height) / 2;
  // Inside the work area, its top-left corner first, so that a caption is never out of reach.
  x = std::max(area.left, std::min(x, area.right - width));
  y = std::max(area.top, std::min(y, area.bottom - height));
  ::SetWindowPos(hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int CentredMessageBox(HWND hOwner, LPCWSTR text, LPCWSTR caption, UINT type) {
  // A box opened from inside another box's call (a posted message served by its loop) comes
  // after the outer box has been centred and its hook removed.
  t_boxOwner = hOwner;
  t_boxHook = ::SetWindowsHookExW(WH_CBT, CentreOnActivation, nullptr, ::GetCurrentThreadId());
  const int result = ::MessageBoxW(hOwner, text, caption, type);
  Unhook();
  return result;
}
