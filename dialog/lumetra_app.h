#pragma once
// The application object: single instance, the program's directory, the main dialog.
#include <string>

#include "dialog/framework/app.h"

class CLumetraApp : public CWinApp {
 public:
  BOOL InitInstance() override;
  int ExitInstance() override;

  CHandle m_hMutex;              // the single-instance guard
  std::wstring m_strProgramDir;  // no trailing backslash; read by the file choices
};

extern CLumetraApp theApp;
