#pragma once
// The application object: one static instance, driven by the program's entry point.
#include "dialog/framework/wnd.h"

class CWinApp {
 public:
  // Registers this object as the application; there is exactly one.
  CWinApp();
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // TRUE runs the message loop until WM_QUIT; FALSE ends the application at once.
  virtual BOOL InitInstance();
  // Its result is the process exit code.
  virtual int ExitInstance();
  // The message loop after a successful InitInstance; ends with ExitInstance.
  virtual int Run();

  HINSTANCE m_hInstance = nullptr;
  CWnd* m_pMainWnd = nullptr;
};

// The application object, or nullptr in a program that has none (a test).
CWinApp* AfxGetApp();
// The module that holds the program's resources.
HINSTANCE AfxGetInstanceHandle();
// What the entry point runs: InitInstance, then Run or ExitInstance.
int AfxWinMain(HINSTANCE hInstance);
