#include "dialog/framework/shutdown_block.h"

void CShutdownBlock::Block(HWND hWnd, const std::wstring& reason) {
  Release();
  m_hWnd = hWnd;
  // Without the reason Windows still asks the window, whose FALSE keeps the session.
  ::ShutdownBlockReasonCreate(hWnd, reason.c_str());
}

void CShutdownBlock::Release() {
  if (m_hWnd != nullptr) {
    ::ShutdownBlockReasonDestroy(m_hWnd);
    m_hWnd = nullptr;
  }
}
