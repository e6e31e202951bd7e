#pragma once
// Keeps the session from ending while work that must not be cut off runs: Windows shows the
// reason to a user who logs off or restarts, and the window answers WM_QUERYENDSESSION with
// FALSE while the block stands.
#include <windows.h>

#include <string>

class CShutdownBlock {
 public:
  CShutdownBlock() = default;
  ~CShutdownBlock() { Release(); }
  CShutdownBlock(const CShutdownBlock&) = delete;
  CShutdownBlock& operator=(const CShutdownBlock&) = delete;

  // Blocks the end of the session for hWnd's sake with the reason shown.
  void Block(HWND hWnd, const std::wstring& reason);
  void Release();
  bool Blocking() const { return m_hWnd != nullptr; }

 private:
  HWND m_hWnd = nullptr;
};
