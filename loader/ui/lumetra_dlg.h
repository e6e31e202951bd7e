#pragma once
// The main dialog: the two file choices, their verdicts, the upload and its progress.
#include <memory>

#include "loader/ui/framework/dialog.h"
#include "loader/ui/framework/progress_ctrl.h"
#include "loader/ui/framework/thread.h"

class CLumetraDlg : public CDialog {
 public:
  CLumetraDlg();

  // Shared with the upload worker, which gets the dialog as its argument.
  HICON m_hIcon;
  BOOL m_bBusy = FALSE;
  BOOL m_bImageValid = FALSE;
  BOOL m_bHeaderValid = FALSE;
  CWinThread* m_pUploadThread = nullptr;  // not owned: it deletes itself
  std::unique_ptr<BYTE[]> m_pImage;
  std::unique_ptr<BYTE[]> m_pHeader;
  UINT m_nImageLength = 0;
  UINT m_nHeaderLength = 0;
  INT32 m_nStepCount = 0;
  CProgressCtrl m_progress;

  // Rewrite a file status line; kNoVerdict leaves the verdict off.
  static constexpr int kNoVerdict = -1;
  void SetHeaderStatus(int nVerdictId) const;
  void SetImageStatus(int nVerdictId) const;

 protected:
  const MessageMap* GetMessageMap() const override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  void InitControlTexts() const;
  LRESULT OnSysCommand(WPARAM nID, LPARAM lParam);
  LRESULT OnPaint(WPARAM, LPARAM);
  LRESULT OnQueryDragIcon(WPARAM, LPARAM);
};
