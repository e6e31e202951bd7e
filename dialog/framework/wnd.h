#pragma once
// The window layer under the dialogs: a non-owning window handle with the few operations the
// program needs, a paint scope and an owned kernel handle.
#include <windows.h>

#include <string>

// A resource id as the resource functions take it (the MAKEINTRESOURCE rule, without its cast).
inline LPCWSTR MakeIntResource(UINT id) {
  return reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(id)));
}

// A window reached by handle; copying it copies the handle, never the window.
class CWnd {
 public:
  CWnd() = default;
  explicit CWnd(HWND hWnd) : m_hWnd(hWnd) {}
  virtual ~CWnd() = default;

  CWnd GetDlgItem(int nID) const { return CWnd(::GetDlgItem(m_hWnd, nID)); }
  void SetWindowText(const std::wstring& text) const { ::SetWindowTextW(m_hWnd, text.c_str()); }
  BOOL EnableWindow(BOOL bEnable) const { return ::EnableWindow(m_hWnd, bEnable); }
  BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
  HMENU GetSystemMenu(BOOL bRevert) const { return ::GetSystemMenu(m_hWnd, bRevert); }
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
  }
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::PostMessageW(m_hWnd, message, wParam, lParam);
  }

  HWND m_hWnd = nullptr;
};

// BeginPaint for the life of the object; EndPaint on every way out.
class CPaintDC {
 public:
  explicit CPaintDC(const CWnd& wnd) : m_hWnd(wnd.m_hWnd), m_hDC(::BeginPaint(m_hWnd, &m_ps)) {}
  ~CPaintDC() { ::EndPaint(m_hWnd, &m_ps); }
  CPaintDC(const CPaintDC&) = delete;
  CPaintDC& operator=(const CPaintDC&) = delete;

  HDC GetSafeHdc() const { return m_hDC; }

 private:
  HWND m_hWnd;
  PAINTSTRUCT m_ps{};
  HDC m_hDC;
};

// A kernel object handle with one owner: closed by Close or at destruction.
class CHandle {
 public:
  CHandle() = default;
  ~CHandle() { Close(); }
  CHandle(const CHandle&) = delete;
  CHandle& operator=(const CHandle&) = delete;

  void Attach(HANDLE h) {
    Close();
    m_h = h;
  }
  void Close() {
    if (m_h != nullptr) {
      ::CloseHandle(m_h);
      m_h = nullptr;
    }
  }
  operator HANDLE() const { return m_h; }

 private:
  HANDLE m_h = nullptr;
};
