#pragma once
// The About box: the program's name, version and the maker's copyright notice.
#include "dialog/dpi_art.h"
#include "dialog/framework/dialog.h"

class CAboutDlg : public CDialog {
 public:
  CAboutDlg();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;

 private:
  CDpiIcon m_icon;  // the application icon at the box's DPI
};
