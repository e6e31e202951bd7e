#pragma once
// A file opened by path, closed by Close or at destruction.
#include <windows.h>

#include <string>

class CFile {
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    shareCompat = 0x0000,
    shareDenyWrite = 0x0020,
    shareDenyNone = 0x0040,
    typeBinary = 0x8000,  // files are always untranslated; accepted for the callers' sake
  };

  CFile() = default;
  ~CFile() { Close(); }
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // Opens an existing file for reading. No share flag (shareCompat) lets other programs read
  // the file meanwhile but not write it, as shareDenyWrite: what a reader needs, so that a file
  // another program has open only to read it can still be chosen.
  BOOL Open(const std::wstring& path, UINT nOpenFlags);
  ULONGLONG GetLength() const;
  // The number of bytes read; 0 at the end of the file or on a read error.
  UINT Read(void* lpBuf, UINT nCount);
  void Close();

 private:
  HANDLE m_hFile = INVALID_HANDLE_VALUE;
};
