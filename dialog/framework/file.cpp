#include "dialog/framework/file.h"

BOOL CFile::Open(const std::wstring& path, UINT nOpenFlags) {
  Close();
  DWORD share = 0;
  switch (nOpenFlags & 0x70) {
    case shareCompat:
    case shareDenyWrite:
      share = FILE_SHARE_READ;
      break;
    case shareDenyNone:
      share = FILE_SHARE_READ | FILE_SHARE_WRITE;
      break;
    default:
      break;
  }
  m_hFile = ::CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
  return m_hFile != INVALID_HANDLE_VALUE;
}

ULONGLONG CFile::GetLength() const {
  LARGE_INTEGER size{};
  if (m_hFile == INVALID_HANDLE_VALUE || !::GetFileSizeEx(m_hFile, &size)) {
    return 0;
  }
  return static_cast<ULONGLONG>(size.QuadPart);
}

UINT CFile::Read(void* lpBuf, UINT nCount) {
  DWORD read = 0;
  if (m_hFile == INVALID_HANDLE_VALUE || !::ReadFile(m_hFile, lpBuf, nCount, &read, nullptr)) {
    return 0;
  }
  return read;
}

void CFile::Close() {
  if (m_hFile != INVALID_HANDLE_VALUE) {
    ::CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
  }
}
