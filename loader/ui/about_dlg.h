#pragma once
// The About box: the program's name, version and the maker's copyright notice.
#include "loader/ui/framework/dialog.h"

class CAboutDlg : public CDialog {
 public:
  CAboutDlg();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
};
