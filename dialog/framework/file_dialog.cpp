#include "dialog/framework/file_dialog.h"

#include <algorithm>

#include "dialog/framework/app.h"

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCWSTR lpszDefExt, LPCWSTR lpszFileName,
                         DWORD dwFlags, LPCWSTR lpszFilter)
    : m_bOpenFileDialog(bOpenFileDialog) {
  if (lpszFilter != nullptr) {
    // The dialog wants each part ended by a null character where the caller wrote "|".
    m_strFilter = lpszFilter;
    std::replace(m_strFilter.begin(), m_strFilter.end(), L'|', L'\0');
  }
  if (lpszDefExt != nullptr) {
    m_strDefExt = lpszDefExt;
  }
  if (lpszFileName != nullptr) {
    lstrcpynW(m_szFileName.get(), lpszFileName, kMaxFileChars);
  }
  m_ofn.lStructSize = sizeof(m_ofn);
  m_ofn.hInstance = AfxGetInstanceHandle();
  m_ofn.lpstrFilter = m_strFilter.empty() ? nullptr : m_strFilter.c_str();
  m_ofn.lpstrDefExt = lpszDefExt != nullptr ? m_strDefExt.c_str() : nullptr;
  m_ofn.lpstrFile = m_szFileName.get();
  m_ofn.nMaxFile = kMaxFileChars;
  m_ofn.Flags = dwFlags | OFN_EXPLORER;
}

INT_PTR CFileDialog::DoModal() {
  if (AfxGetApp() != nullptr && AfxGetApp()->m_pMainWnd != nullptr) {
    m_ofn.hwndOwner = AfxGetApp()->m_pMainWnd->m_hWnd;
  }
  const BOOL chosen = m_bOpenFileDialog ? ::GetOpenFileNameW(&m_ofn) : ::GetSaveFileNameW(&m_ofn);
  return chosen ? IDOK : IDCANCEL;
}
