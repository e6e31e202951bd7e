#pragma once
// The main dialog: the two file choices, their verdicts, the upload and its progress.
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "loader/engine/upload.h"
#include "loader/ui/framework/dialog.h"
#include "loader/ui/framework/file.h"
#include "loader/ui/framework/file_dialog.h"
#include "loader/ui/framework/progress_ctrl.h"
#include "loader/ui/framework/thread.h"

// Posted by the upload worker: wParam the outcome's text id, lParam its code.
inline constexpr UINT WM_UPLOAD_COMPLETE = WM_USER + 200;

// The dialog is also the upload's owner: the worker reads the held files through it and
// reports its progress and outcome to it.
class CLumetraDlg : public CDialog, public lumetra::UploadOwner {
 public:
  CLumetraDlg();
  // Waits for the last upload worker to return: it calls the dialog until its very end.
  ~CLumetraDlg() override;

  // Shared with the upload worker, which gets the dialog as its argument. The two that both
  // threads touch are atomic.
  HICON m_hIcon;
  std::atomic<BOOL> m_bBusy = FALSE;
  BOOL m_bImageValid = FALSE;
  BOOL m_bHeaderValid = FALSE;
  CWinThread* m_pUploadThread = nullptr;  // not owned: it deletes itself
  std::unique_ptr<BYTE[]> m_pImage;
  std::unique_ptr<BYTE[]> m_pHeader;
  UINT m_nImageLength = 0;
  UINT m_nHeaderLength = 0;
  std::atomic<INT32> m_nStepCount = 0;
  CProgressCtrl m_progress;
  // Files named on the command line, chosen by their content once the dialog is shown.
  std::vector<std::wstring> m_startFiles;

  // Rewrite a file status line; kNoVerdict leaves the verdict off.
  static constexpr int kNoVerdict = -1;
  void SetHeaderStatus(int nVerdictId) const;
  void SetImageStatus(int nVerdictId) const;

  // Progress and completion; SetStatusById and StepProgress run on the worker's thread.
  void SetStatusById(UINT nTextId) override;
  void SetStatusText(const std::wstring& text) const;
  void StepProgress() override;
  void UpdatePercent() const;
  int ShowMessage(const std::wstring& text, UINT nType) const;
  LRESULT OnUploadComplete(WPARAM wParam, LPARAM lParam);

  // The rest of what the upload worker needs of its owner.
  std::span<std::uint8_t> HeldHeader() override;
  std::span<const std::uint8_t> HeldImage() override;
  // Only raises the flag: OnUploadComplete clears it on this dialog's own thread, since a
  // clear from a worker that has already posted its outcome may come after the next upload
  // has begun.
  void SetBusy(bool busy) override;
  void SetProgressRange(std::int32_t upper) override;
  void PostUploadComplete(unsigned textId, std::int32_t code) override;

 protected:
  const MessageMap* GetMessageMap() const override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  // Where a file choice asks the user; tests answer in its place.
  virtual INT_PTR RunFileDialog(CFileDialog& dialog);

  void InitControlTexts() const;
  void OnChooseHeader();
  void OnChooseImage();
  // Files dropped on the dialog, chosen by their content; ignored while an upload runs.
  LRESULT OnDropFiles(WPARAM hDrop, LPARAM);
  LRESULT OnChooseStartFiles(WPARAM, LPARAM);
  void OnUpload();
  LRESULT OnSysCommand(WPARAM nID, LPARAM lParam);
  LRESULT OnPaint(WPARAM, LPARAM);
  LRESULT OnQueryDragIcon(WPARAM, LPARAM);

 private:
  struct FileKind;
  static const FileKind kHeaderFile;
  static const FileKind kImageFile;
  // The file dialog of a choice; false when it did not end with a file.
  bool AskForFile(const FileKind& kind, std::wstring& path);
  // Reads and judges a chosen file, replacing what was held of its kind, and tells the user.
  // kind nullptr: a recognised header is the header, any other file the image.
  void ChooseFile(const FileKind* kind, const std::wstring& path);
  // One or two files, each chosen by its content; more is no choice and changes nothing.
  void ChooseFilesByContent(const std::vector<std::wstring>& paths);
  void ShowPath(const FileKind& kind, const std::wstring& path) const;
  // A chosen file that cannot be opened or held: no verdict, and the user told.
  void CannotHold(const FileKind& kind);
  // The verdict on the status line, the Upload rule and the refusal message if refused.
  void ShowVerdict(const FileKind& kind, BOOL bValid);
  void ApplyUploadRule() const;
  void EnableButtons(BOOL bEnable) const;

  CHandle m_hWorker;  // the last worker's thread, to wait for its end
};
