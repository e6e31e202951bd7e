#include "dialog/framework/thread.h"

#include <process.h>

CWinThread::~CWinThread() {
  if (m_hThread != nullptr) {
    ::CloseHandle(m_hThread);
  }
}

unsigned __stdcall CWinThread::ThreadEntry(void* pThread) {
  auto* thread = static_cast<CWinThread*>(pThread);
  const UINT result = thread->m_pfnThreadProc(thread->m_pParam);
  delete thread;
  return result;
}

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority,
                           UINT nStackSize, DWORD dwCreateFlags,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
  auto* thread = new CWinThread(pfnThreadProc, pParam);
  // Always created suspended, so that the object is complete before the procedure runs.
  const uintptr_t handle = _beginthreadex(lpSecurityAttrs, nStackSize, CWinThread::ThreadEntry,
                                          thread, CREATE_SUSPENDED, nullptr);
  if (handle == 0) {
    delete thread;
    return nullptr;
  }
  thread->m_hThread = reinterpret_cast<HANDLE>(handle);
  ::SetThreadPriority(thread->m_hThread, nPriority);
  if ((dwCreateFlags & CREATE_SUSPENDED) == 0) {
    thread->ResumeThread();
  }
  return thread;
}
