#pragma once
// The main dialog: the two file choices, their verdicts, the upload and its progress.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/upload_session.h"
#include "dialog/dpi_art.h"
#include "dialog/framework/dialog.h"
#include "dialog/framework/file.h"
#include "dialog/framework/file_dialog.h"
#include "dialog/framework/progress_ctrl.h"
#include "dialog/framework/shutdown_block.h"
#include "dialog/framework/thread.h"
#include "dialog/picture_choice.h"

// Posted by the upload worker: wParam the outcome's text id, lParam its code.
inline constexpr UINT WM_UPLOAD_COMPLETE = WM_USER + 200;

// The dialog owns the upload: the session holds the files and the flags that the worker
// shares, and the worker shows its progress and posts its outcome to the dialog's windows.
class CLumetraDlg : public CDialog, public lumetra::UploadOwner {
 public:
  // ovlu: the Ovl_u that uploads reach.
  explicit CLumetraDlg(const ovlu::Table& ovlu);
  // Waits for the last upload worker to return: it calls the dialog until its very end.
  ~CLumetraDlg() override;

  HICON m_hIcon;
  CProgressCtrl m_progress;
  // Files named on the command line, handed over by a second copy or dropped, chosen by their
  // name and content once the dialog is shown and no box of it is open.
  std::vector<std::wstring> m_startFiles;

  // What the dialog shares with its upload worker; tests look at it and stand in for it.
  lumetra::UploadSession& Session() { return m_session; }

  // Rewrite a file status line; kNoVerdict leaves the verdict off.
  static constexpr int kNoVerdict = -1;
  void SetHeaderStatus(int nVerdictId) const;
  void SetImageStatus(int nVerdictId) const;

  // The upload's owner, on the worker's thread: the session's files, progress and outcome.
  std::span<std::uint8_t> HeldHeader() override { return m_session.HeldHeader(); }
  std::span<const std::uint8_t> HeldImage() override {
    return m_session.Held(lumetra::HeldFile::kImage);
  }
  void SetStatusById(UINT nTextId) override;
  void SetProgressRange(std::int32_t upper) override;
  void StepProgress() override;
  void PostUploadComplete(unsigned textId, std::int32_t code) override;

  // Completion, on the dialog's thread.
  void SetStatusText(const std::wstring& text) const;
  void UpdatePercent() const;
  int ShowMessage(const std::wstring& text, UINT nType);
  LRESULT OnUploadComplete(WPARAM wParam, LPARAM lParam);

 protected:
  const MessageMap* GetMessageMap() const override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  // Where a file choice asks the user; tests answer in its place.
  virtual INT_PTR RunFileDialog(CFileDialog& dialog);
  // The upload's worker, started suspended; nullptr when it cannot be. Tests fail it here.
  virtual CWinThread* BeginWorker();

  void InitControlTexts() const;
  // The Choose buttons, one handler per kind of file.
  template <lumetra::HeldFile kKind>
  void OnChoose();
  // Files dropped on the dialog, chosen by their name and content; ignored while an upload
  // runs.
  LRESULT OnDropFiles(WPARAM hDrop, LPARAM);
  LRESULT OnChooseStartFiles(WPARAM, LPARAM);
  // Files a second copy of the program hands over: taken as if dropped.
  LRESULT OnCopyData(WPARAM, LPARAM pData);
  // No end of the session while the projector's flash is written.
  LRESULT OnQueryEndSession(WPARAM, LPARAM);
  LRESULT OnDpiChanged(WPARAM dpi, LPARAM);
  LRESULT OnShowLogo(WPARAM dpi, LPARAM);
  LRESULT OnDestroy(WPARAM, LPARAM);
  void OnUpload();
  LRESULT OnSysCommand(WPARAM nID, LPARAM lParam);
  LRESULT OnPaint(WPARAM, LPARAM);
  LRESULT OnQueryDragIcon(WPARAM, LPARAM);

 private:
  struct FileKind;
  static const FileKind& KindOf(lumetra::HeldFile held);

  // While it lives the dialog has a box open (a message, a question, the preview, a file
  // dialog, the About box): files that arrive meanwhile wait, and are chosen once the last
  // box has closed, so that no choice changes the held files under a box's caller.
  class BoxOpen {
   public:
    explicit BoxOpen(CLumetraDlg& dialog);
    ~BoxOpen();
    BoxOpen(const BoxOpen&) = delete;
    BoxOpen& operator=(const BoxOpen&) = delete;

   private:
    CLumetraDlg& m_dialog;
  };
  // Files to choose: now, or once the last box has closed.
  void TakeFiles(std::vector<std::wstring> paths);
  // The file dialog of a choice; false when it did not end with a file.
  bool AskForFile(const FileKind& kind, std::wstring& path);
  // Reads and judges a chosen file, replacing what was held of its kind, and tells the user.
  // asKind none: a recognised header is the header, any other file the image.
  void ChooseFile(std::optional<lumetra::HeldFile> asKind, const std::wstring& path);
  // One or two files, each chosen by its name and content; more is no choice and changes
  // nothing but a message.
  void ChooseFilesByContent(const std::vector<std::wstring>& paths);
  void ShowPath(const FileKind& kind, const std::wstring& path) const;
  // The Upload rule, and the preview's menu item, which follows it while no upload runs.
  void ApplyUploadRule() const;
  void EnablePreviewItem() const;
  void EnableButtons(BOOL bEnable) const;
  // The focus on the button of the next step after a choice of the kind: Upload when both
  // files are good, the image's Choose after a good header; else it stays where it is.
  void FocusNextStep(lumetra::HeldFile chosen) const;
  void FocusButton(int id) const;
  // When the focus is on no enabled button of the dialog (the one it was on has been
  // disabled), gives it to Upload, else the header's Choose, so that Enter never reaches OnOK
  // by accident.
  void KeepFocusOnAButton() const;

  lumetra::UploadSession m_session;
  PictureChoice m_pictures;
  CHandle m_hWorker;               // the last worker's thread, to wait for its end
  CShutdownBlock m_shutdownBlock;  // while the worker may write the flash
  CDpiLogo m_logo;
  int m_nBoxesOpen = 0;
};
