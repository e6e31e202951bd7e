#include "loader/ui/lumetra_dlg.h"

#include <string>

#include "loader/ui/about_dlg.h"
#include "loader/ui/framework/app.h"
#include "loader/ui/load_text.h"
#include "loader/ui/resource.h"
#include "loader/ui/text_table.h"

using namespace lumetra;

namespace {

// "<file kind><tabs>Format : <verdict>".
std::wstring FileStatusLine(UINT kindId, const wchar_t* tabs, int nVerdictId) {
  std::wstring line = LoadText(kindId) + tabs + LoadText(kTextFormat);
  if (nVerdictId != CLumetraDlg::kNoVerdict) {
    line += LoadText(static_cast<UINT>(nVerdictId));
  }
  return line;
}

}  // namespace

CLumetraDlg::CLumetraDlg()
    : CDialog(IDD_LUMETRA_DIALOG),
      m_hIcon(::LoadIconW(AfxGetInstanceHandle(), MakeIntResource(IDR_MAINFRAME))) {}

const CDialog::MessageMap* CLumetraDlg::GetMessageMap() const {
  static const MessageMapEntry kEntries[] = {
      OnMessage(WM_SYSCOMMAND, &CLumetraDlg::OnSysCommand),
      OnMessage(WM_PAINT, &CLumetraDlg::OnPaint),
      OnMessage(WM_QUERYDRAGICON, &CLumetraDlg::OnQueryDragIcon),
  };
  static const MessageMap kMap{CDialog::GetMessageMap(), kEntries};
  return &kMap;
}

void CLumetraDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PROGRESS, m_progress);
}

BOOL CLumetraDlg::PreTranslateMessage(MSG* pMsg) {
  // Escape never ends this dialog, so it must not reach the dialog's keyboard handling.
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) {
    return FALSE;
  }
  return CDialog::PreTranslateMessage(pMsg);
}

BOOL CLumetraDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (HMENU menu = GetSystemMenu(FALSE)) {
    const std::wstring item = L"&" + LoadText(kTextVersion);
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, MF_STRING, IDM_ABOUTBOX, item.c_str());
  }
  SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
  InitControlTexts();
  return TRUE;
}

void CLumetraDlg::InitControlTexts() const {
  SetWindowText(LoadText(kTextAppName));
  GetDlgItem(IDC_GROUP_FILES).SetWindowText(LoadText(kTextLogoDataFile));
  SetHeaderStatus(kNoVerdict);
  SetImageStatus(kNoVerdict);
  GetDlgItem(IDC_CHOOSE_HEADER).SetWindowText(LoadText(kTextChoose) + L"...");
  GetDlgItem(IDC_CHOOSE_IMAGE).SetWindowText(LoadText(kTextChoose) + L"...");
  GetDlgItem(IDC_GROUP_LOADER).SetWindowText(LoadText(kTextLogoLoader));
  GetDlgItem(IDC_UPLOAD_STATUS).SetWindowText(LoadText(kTextStatus));
  GetDlgItem(IDC_UPLOAD).SetWindowText(LoadText(kTextUpload));
  GetDlgItem(IDC_UPLOAD).EnableWindow(FALSE);
}

void CLumetraDlg::SetHeaderStatus(int nVerdictId) const {
  GetDlgItem(IDC_HEADER_STATUS)
      .SetWindowText(FileStatusLine(kTextLogoHeaderFile, L"\t", nVerdictId));
}

void CLumetraDlg::SetImageStatus(int nVerdictId) const {
  GetDlgItem(IDC_IMAGE_STATUS).SetWindowText(FileStatusLine(kTextImageFile, L"\t\t", nVerdictId));
}

void CLumetraDlg::OnOK() {
  if (!m_bBusy) {
    CDialog::OnOK();
  }
}

void CLumetraDlg::OnCancel() {
  if (!m_bBusy) {
    CDialog::OnCancel();
  }
}

LRESULT CLumetraDlg::OnSysCommand(WPARAM nID, LPARAM) {
  if ((nID & 0xFFF0) != IDM_ABOUTBOX) {
    return Default();
  }
  CAboutDlg about;
  about.DoModal();
  return 0;
}

LRESULT CLumetraDlg::OnPaint(WPARAM, LPARAM) {
  if (!IsIconic()) {
    return Default();
  }
  CPaintDC dc(*this);
  SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  const int x = (client.right - client.left - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
  const int y = (client.bottom - client.top - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
  ::DrawIcon(dc.GetSafeHdc(), x, y, m_hIcon);
  return 0;
}

LRESULT CLumetraDlg::OnQueryDragIcon(WPARAM, LPARAM) {
  return reinterpret_cast<LRESULT>(m_hIcon);
}
