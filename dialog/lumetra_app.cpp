#include "dialog/lumetra_app.h"

// after windows.h (through lumetra_app.h), which they need
#include <commctrl.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "dialog/lumetra_dlg.h"
#include "dialog/ovlu_check.h"
#include "dialog/single_copy.h"
#include "base/program_dir.h"
#include "usblib/ovl_u_table.h"

CLumetraApp theApp;

namespace {

// The full path of a file named on the command line, as the file dialog would give it.
std::wstring FullPath(const wchar_t* path) {
  const DWORD size = ::GetFullPathNameW(path, 0, nullptr, nullptr);
  std::wstring full(size, L'\0');
  const DWORD length = ::GetFullPathNameW(path, size, full.data(), nullptr);
  if (length == 0 || length >= size) {
    return path;
  }
  full.resize(length);
  return full;
}

// The files named after the program on its command line (a double-clicked file among them).
std::vector<std::wstring> CommandLineFiles() {
  std::vector<std::wstring> files;
  int count = 0;
  if (LPWSTR* args = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
    for (int i = 1; i < count; ++i) {
      files.push_back(FullPath(args[i]));
    }
    ::LocalFree(args);
  }
  return files;
}

}  // namespace

BOOL CLumetraApp::InitInstance() {
  BindOvlUOrExplain();
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
  ::InitCommonControlsEx(&controls);
  CWinApp::InitInstance();

  // A second copy in the same logon hands its files to the running copy and ends, silently.
  m_hMutex.Attach(::CreateMutexW(nullptr, FALSE, L"ORVEL COMPUTER - ORVEL Projector LOGO Loader"));
  if (::GetLastError() == ERROR_ALREADY_EXISTS) {
    HandFilesToRunningCopy(CommandLineFiles());
    return FALSE;
  }

  m_strProgramDir = lumetra::ProgramDir();

  // The Ovl_u this program links through its import library.
  CLumetraDlg dlg(ovlu::LinkedTable());
  dlg.m_startFiles = CommandLineFiles();
  m_pMainWnd = &dlg;
  dlg.DoModal();
  m_pMainWnd = nullptr;
  return FALSE;
}

int CLumetraApp::ExitInstance() {
  m_hMutex.Close();
  return CWinApp::ExitInstance();
}
