#pragma once
// Worker threads: AfxBeginThread starts a procedure on a thread object that deletes itself
// (and closes its handle) when the procedure returns.
#include <windows.h>

using AFX_THREADPROC = UINT (*)(LPVOID);

class CWinThread {
 public:
  CWinThread(const CWinThread&) = delete;
  CWinThread& operator=(const CWinThread&) = delete;

  // Lets a thread started with CREATE_SUSPENDED run. The object may be gone once it returns.
  DWORD ResumeThread() { return ::ResumeThread(m_hThread); }

  HANDLE m_hThread = nullptr;

 private:
  friend CWinThread* AfxBeginThread(AFX_THREADPROC, LPVOID, int, UINT, DWORD,
                                    LPSECURITY_ATTRIBUTES);
  CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam)
      : m_pfnThreadProc(pfnThreadProc), m_pParam(pParam) {}
  ~CWinThread();
  static unsigned __stdcall ThreadEntry(void* pThread);

  AFX_THREADPROC m_pfnThreadProc;
  LPVOID m_pParam;
};

// nullptr when the thread cannot be created. dwCreateFlags may hold CREATE_SUSPENDED.
CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam,
                           int nPriority = THREAD_PRIORITY_NORMAL, UINT nStackSize = 0,
                           DWORD dwCreateFlags = 0,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
