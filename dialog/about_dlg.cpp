#include "dialog/about_dlg.h"

#include "dialog/load_text.h"
#include "dialog/resource.h"
#include "texts/text_table.h"

using namespace lumetra;

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}

void CAboutDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
}

BOOL CAboutDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(LoadText(kTextVersionInformation));
  GetDlgItem(IDC_APP_NAME).SetWindowText(LoadText(kTextAppName));
  // The version line is the version text from the table, never the version resource.
  GetDlgItem(IDC_VERSION).SetWindowText(LoadText(kTextVersion) + LoadText(kTextVersionNumber));
  GetDlgItem(IDC_COPYRIGHT).SetWindowText(LoadText(kTextCopyright));
  GetDlgItem(IDOK).SetWindowText(LoadText(kTextOk));
  m_icon.Show(PictureControl(m_hWnd, SS_ICON), DpiOf(m_hWnd));
  return TRUE;
}
