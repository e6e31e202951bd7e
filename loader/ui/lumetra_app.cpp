#include "loader/ui/lumetra_app.h"

// after windows.h (through lumetra_app.h), which it needs
#include <commctrl.h>

#include "loader/ui/lumetra_dlg.h"
#include "loader/ui/program_dir.h"

CLumetraApp theApp;

BOOL CLumetraApp::InitInstance() {
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
  ::InitCommonControlsEx(&controls);
  CWinApp::InitInstance();

  // A second copy in the same logon ends at once, silently.
  m_hMutex.Attach(::CreateMutexW(nullptr, FALSE, L"ORVEL COMPUTER - ORVEL Projector LOGO Loader"));
  if (::GetLastError() == ERROR_ALREADY_EXISTS) {
    return FALSE;
  }

  m_strProgramDir = lumetra::ProgramDir();

  CLumetraDlg dlg;
  m_pMainWnd = &dlg;
  dlg.DoModal();
  m_pMainWnd = nullptr;
  return FALSE;
}

int CLumetraApp::ExitInstance() {
  m_hMutex.Close();
  return CWinApp::ExitInstance();
}
