#pragma once
// The common file-open (or save) dialog.
#include <windows.h>
// after windows.h, which it needs
#include <commdlg.h>

#include <memory>
#include <string>

class CFileDialog {
 public:
  // lpszFilter: "description|pattern|" pairs; lpszDefExt is passed on as given. m_ofn may be
  // changed (initial directory, more flags) between construction and DoModal.
  explicit CFileDialog(BOOL bOpenFileDialog, LPCWSTR lpszDefExt = nullptr,
                       LPCWSTR lpszFileName = nullptr,
                       DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       LPCWSTR lpszFilter = nullptr);
  CFileDialog(const CFileDialog&) = delete;
  CFileDialog& operator=(const CFileDialog&) = delete;

  // IDOK when the user chose a file, else IDCANCEL.
  INT_PTR DoModal();
  // The chosen file's full path.
  std::wstring GetPathName() const { return m_szFileName.get(); }

  // Room for the longest path Windows allows (32,767 characters and the terminating null).
  static constexpr DWORD kMaxFileChars = 32768;

  OPENFILENAMEW m_ofn{};

 private:
  BOOL m_bOpenFileDialog;
  std::wstring m_strFilter;
  std::wstring m_strDefExt;
  std::unique_ptr<wchar_t[]> m_szFileName = std::make_unique<wchar_t[]>(kMaxFileChars);
};
