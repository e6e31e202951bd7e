#include "dialog/lumetra_dlg.h"

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <utility>

// after windows.h (through lumetra_dlg.h), which it needs
#include <shellapi.h>

#include "engine/held_file_name.h"
#include "engine/upload_outcome.h"
#include "dialog/about_dlg.h"
#include "dialog/framework/app.h"
#include "dialog/framework/centre.h"
#include "dialog/load_text.h"
#include "dialog/lumetra_app.h"
#include "dialog/resource.h"
#include "dialog/single_copy.h"
#include "texts/text_table.h"

using namespace lumetra;

// What tells the two file choices apart.
struct CLumetraDlg::FileKind {
  UINT filterId;   // the filter's description
  UINT patternId;  // its pattern; the default extension is what follows its dot
  int editId;      // where the chosen path is shown
  void (CLumetraDlg::*setStatus)(int) const;
  UINT refusalId;  // the message when the file is read but refused
  UINT refusalStyle;
  std::wstring (*moreFilters)();  // after its own filter, or nullptr
  UINT titleId;                   // the file dialog's caption
  DWORD filterIndex;              // the filter it opens with, from 1
};

const CLumetraDlg::FileKind& CLumetraDlg::KindOf(HeldFile held) {
  // In the order of HeldFile.
  static const FileKind kKinds[] = {{.filterId = kTextHeaderFilter,
                                     .patternId = kTextHeaderPattern,
                                     .editId = IDC_HEADER_PATH,
                                     .setStatus = &CLumetraDlg::SetHeaderStatus,
                                     .refusalId = kTextBadFormat,
                                     .refusalStyle = MB_ICONERROR,
                                     .moreFilters = nullptr,
                                     .titleId = kTextChooseHeaderTitle,
                                     .filterIndex = 1},
                                    {.filterId = kTextImageFilter,
                                     .patternId = kTextImagePattern,
                                     .editId = IDC_IMAGE_PATH,
                                     .setStatus = &CLumetraDlg::SetImageStatus,
                                     .refusalId = kTextUnsupportedImage,
                                     .refusalStyle = MB_OK,
                                     .moreFilters = &PictureChoice::MoreFilters,
                                     // every picture it can read shown, not bitmaps alone
                                     .titleId = kTextChooseImageTitle,
                                     .filterIndex = 2}};
  return kKinds[static_cast<std::size_t>(held)];
}

namespace {

// Sent to the dialog by itself once it is shown, to choose the command line's files.
constexpr UINT WM_CHOOSE_START_FILES = WM_USER + 201;
// Posted by the dialog to itself after a change of DPI, once Windows has laid it out anew.
constexpr UINT WM_SHOW_LOGO = WM_USER + 202;

// A chosen file's bytes, read in one call: a read per byte freezes the window for seconds
// on a file of a few megabytes.
ChosenFile ReadWholeFile(const std::wstring& path) {
  ChosenFile file;
  CFile opened;
  // The held lengths are 32-bit counts.
  if (!opened.Open(path, CFile::modeRead | CFile::typeBinary) || opened.GetLength() > 0xFFFFFFFF) {
    return file;
  }
  file.length = static_cast<std::uint32_t>(opened.GetLength());
  file.bytes.reset(new (std::nothrow) std::uint8_t[file.length]());
  if (file.bytes) {
    file.read = opened.Read(file.bytes.get(), file.length);
  }
  return file;
}

// The paths an HDROP carries.
std::vector<std::wstring> DroppedFiles(HDROP hDrop) {
  std::vector<std::wstring> paths(::DragQueryFileW(hDrop, 0xFFFFFFFF, nullptr, 0));
  for (UINT i = 0; i < paths.size(); ++i) {
    paths[i].resize(::DragQueryFileW(hDrop, i, nullptr, 0));
    ::DragQueryFileW(hDrop, i, paths[i].data(), static_cast<UINT>(paths[i].size() + 1));
  }
  return paths;
}

// The upload worker: the engine's sequence on the dialog's session, with real waits.
UINT RunUploadWorker(LPVOID pDialog) {
  SleepingClock clock;
  auto& dialog = *static_cast<CLumetraDlg*>(pDialog);
  return dialog.Session().Run(dialog, clock);
}

UINT MessageBoxStyle(MessageStyle style) {
  switch (style) {
    case MessageStyle::kError:
      return MB_ICONERROR;
    case MessageStyle::kInformation:
      return MB_ICONINFORMATION;
    case MessageStyle::kPlain:
      break;
  }
  return MB_OK;
}

// "<file kind><tabs>Format : <verdict>".
std::wstring FileStatusLine(UINT kindId, const wchar_t* tabs, int nVerdictId) {
  std::wstring line = LoadText(kindId) + tabs + LoadText(kTextFormat);
  if (nVerdictId != CLumetraDlg::kNoVerdict) {
    line += LoadText(static_cast<UINT>(nVerdictId));
  }
  return line;
}

}  // namespace

CLumetraDlg::CLumetraDlg(const ovlu::Table& ovlu)
    : CDialog(IDD_LUMETRA_DIALOG),
      m_hIcon(::LoadIconW(AfxGetInstanceHandle(), MakeIntResource(IDR_MAINFRAME))),
      m_session(ovlu),
      m_pictures(m_session) {}

CLumetraDlg::BoxOpen::BoxOpen(CLumetraDlg& dialog) : m_dialog(dialog) {
  ++m_dialog.m_nBoxesOpen;
}

CLumetraDlg::BoxOpen::~BoxOpen() {
  if (--m_dialog.m_nBoxesOpen == 0 && !m_dialog.m_startFiles.empty()) {
    m_dialog.PostMessage(WM_CHOOSE_START_FILES);
  }
}

CLumetraDlg::~CLumetraDlg() {
  if (m_hWorker != nullptr) {
    ::WaitForSingleObject(m_hWorker, INFINITE);
  }
}

const CDialog::MessageMap* CLumetraDlg::GetMessageMap() const {
  static const MessageMapEntry kEntries[] = {
      OnMessage(WM_SYSCOMMAND, &CLumetraDlg::OnSysCommand),
      OnMessage(WM_PAINT, &CLumetraDlg::OnPaint),
      OnMessage(WM_QUERYDRAGICON, &CLumetraDlg::OnQueryDragIcon),
      OnClicked(IDC_CHOOSE_HEADER, &CLumetraDlg::OnChoose<HeldFile::kHeader>),
      OnClicked(IDC_CHOOSE_IMAGE, &CLumetraDlg::OnChoose<HeldFile::kImage>),
      OnClicked(IDC_UPLOAD, &CLumetraDlg::OnUpload),
      OnMessage(WM_UPLOAD_COMPLETE, &CLumetraDlg::OnUploadComplete),
      OnMessage(WM_DROPFILES, &CLumetraDlg::OnDropFiles),
      OnMessage(WM_CHOOSE_START_FILES, &CLumetraDlg::OnChooseStartFiles),
      OnMessage(WM_COPYDATA, &CLumetraDlg::OnCopyData),
      OnMessage(WM_QUERYENDSESSION, &CLumetraDlg::OnQueryEndSession),
      OnMessage(WM_DPICHANGED, &CLumetraDlg::OnDpiChanged),
      OnMessage(WM_SHOW_LOGO, &CLumetraDlg::OnShowLogo),
      OnMessage(WM_DESTROY, &CLumetraDlg::OnDestroy),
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
    // The preview before the Version item, which stays last.
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, MF_STRING | MF_GRAYED, IDM_PREVIEW, LoadText(kTextPreviewLogo).c_str());
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, MF_STRING, IDM_ABOUTBOX, item.c_str());
  }
  SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
  InitControlTexts();
  m_logo.Show(PictureControl(m_hWnd, SS_BITMAP), DpiOf(m_hWnd));
  ::DragAcceptFiles(m_hWnd, TRUE);
  MarkAsRunningCopy(m_hWnd);
  if (!m_startFiles.empty()) {
    PostMessage(WM_CHOOSE_START_FILES);  // once shown, so that any message box has its owner
  }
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
  if (!m_session.Busy()) {
    CDialog::OnOK();
  }
}

void CLumetraDlg::OnCancel() {
  if (!m_session.Busy()) {
    CDialog::OnCancel();
  }
}

LRESULT CLumetraDlg::OnSysCommand(WPARAM nID, LPARAM) {
  const BoxOpen box(*this);
  if ((nID & 0xFFF0) == IDM_PREVIEW) {
    // The item is greyed then, but a command may still come.
    if (m_session.CanUpload() && !m_session.Busy()) {
      m_pictures.ShowPreview();
    }
    return 0;
  }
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

INT_PTR CLumetraDlg::RunFileDialog(CFileDialog& dialog) {
  return dialog.DoModal();
}

bool CLumetraDlg::AskForFile(const FileKind& kind, std::wstring& path) {
  const std::wstring pattern = LoadText(kind.patternId);
  std::wstring filter = LoadText(kind.filterId) + L"|" + pattern + L"|";
  if (kind.moreFilters != nullptr) {
    filter += kind.moreFilters();
  }
  // The dialog wants the extension alone ("oph"), to append to a name typed without one.
  const std::wstring extension = pattern.substr(pattern.find_last_of(L'.') + 1);
  CFileDialog dialog(TRUE, extension.c_str(), L"", OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                     filter.c_str());
  dialog.m_ofn.lpstrInitialDir = theApp.m_strProgramDir.c_str();
  dialog.m_ofn.Flags |= OFN_ENABLESIZING;
  const std::wstring title = LoadText(kind.titleId);
  dialog.m_ofn.lpstrTitle = title.c_str();
  dialog.m_ofn.nFilterIndex = kind.filterIndex;
  const BoxOpen box(*this);
  if (RunFileDialog(dialog) != IDOK) {
    return false;
  }
  path = dialog.GetPathName();
  return true;
}

void CLumetraDlg::ShowPath(const FileKind& kind, const std::wstring& path) const {
  const CWnd edit = GetDlgItem(kind.editId);
  edit.SetWindowText(path);
  // Selects the whole path with the caret at its start, scrolled into view.
  const auto length = static_cast<DWORD>(path.size());
  edit.SendMessage(EM_SETSEL, LOWORD(length), HIWORD(length));
  edit.SendMessage(EM_SCROLLCARET);
}

void CLumetraDlg::ApplyUploadRule() const {
  GetDlgItem(IDC_UPLOAD).EnableWindow(m_session.CanUpload());
  EnablePreviewItem();
  KeepFocusOnAButton();
}

void CLumetraDlg::EnablePreviewItem() const {
  // While an upload runs the worker may write the held header.
  const bool previewable = m_session.CanUpload() && !m_session.Busy();
  ::EnableMenuItem(GetSystemMenu(FALSE), IDM_PREVIEW,
                   static_cast<UINT>(MF_BYCOMMAND | (previewable ? MF_ENABLED : MF_GRAYED)));
}

void CLumetraDlg::FocusNextStep(HeldFile chosen) const {
  if (m_session.CanUpload()) {
    FocusButton(IDC_UPLOAD);
  } else if (chosen == HeldFile::kHeader && m_session.Valid(HeldFile::kHeader)) {
    FocusButton(IDC_CHOOSE_IMAGE);
  }
}

void CLumetraDlg::FocusButton(int id) const {
  SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(id).m_hWnd), TRUE);
}

void CLumetraDlg::KeepFocusOnAButton() const {
  const HWND focus = ::GetFocus();
  // Lost: on a disabled button, on the dialog itself, or on what the dialog fell back to when
  // its focus came back to it with every button disabled (a group box). Another window's
  // focus (a message box's) is not this dialog's to move.
  const bool onAButton = ::IsChild(m_hWnd, focus) && ::IsWindowEnabled(focus) &&
                         (::GetWindowLongW(focus, GWL_STYLE) & WS_TABSTOP) != 0;
  const bool lost = focus == nullptr ? ::GetActiveWindow() == m_hWnd
                                     : focus == m_hWnd || (::IsChild(m_hWnd, focus) && !onAButton);
  if (!lost) return;
  for (int id : {IDC_UPLOAD, IDC_CHOOSE_HEADER}) {
    if (::IsWindowEnabled(GetDlgItem(id).m_hWnd)) {
      FocusButton(id);
      return;
    }
  }
}

void CLumetraDlg::ChooseFile(std::optional<HeldFile> asKind, const std::wstring& path) {
  const BoxOpen box(*this);
  UploadSession::Choice choice = m_session.Choose(asKind, ReadWholeFile(path));
  const FileKind& kind = KindOf(choice.kind);
  ShowPath(kind, path);
  choice.verdict = m_pictures.AfterChoice(m_hWnd, choice, path);
  const bool held = choice.verdict != FileVerdict::kCannotHold;
  const bool accepted = choice.verdict == FileVerdict::kAccepted;
  // A file that cannot be held gets no verdict: what was held of its kind is gone.
  (this->*kind.setStatus)(!held      ? kNoVerdict
                          : accepted ? static_cast<int>(kTextOk)
                                     : static_cast<int>(kTextIllegal));
  ApplyUploadRule();
  FocusNextStep(choice.kind);
  if (!held) {
    ShowMessage(LoadText(kTextCannotOpen), MB_OK);
  } else if (!accepted && !m_pictures.TakeDeclined()) {
    // A picture the user has just declined to convert needs no box to say it is refused.
    ShowMessage(LoadText(kind.refusalId), kind.refusalStyle);
  }
  if (m_pictures.TakePreviewDue() && m_session.CanUpload()) {
    m_pictures.ShowPreview();
  }
}

void CLumetraDlg::ChooseFilesByContent(const std::vector<std::wstring>& paths) {
  if (paths.size() > 2) {
    ShowMessage(LoadText(kTextTooManyFiles), MB_OK);
    return;
  }
  for (const std::wstring& path : paths) {
    ChooseFile(KindByName(path), path);
  }
}

template <HeldFile kKind>
void CLumetraDlg::OnChoose() {
  std::wstring path;
  if (AskForFile(KindOf(kKind), path)) {
    ChooseFile(kKind, path);
  }
}

LRESULT CLumetraDlg::OnDropFiles(WPARAM hDrop, LPARAM) {
  const auto drop = reinterpret_cast<HDROP>(hDrop);
  // As the Choose buttons are, drops are off while an upload runs (its completion box aside).
  std::vector<std::wstring> paths =
      m_session.Busy() && m_nBoxesOpen == 0 ? std::vector<std::wstring>{} : DroppedFiles(drop);
  ::DragFinish(drop);
  if (!paths.empty()) TakeFiles(std::move(paths));
  return 0;
}

void CLumetraDlg::TakeFiles(std::vector<std::wstring> paths) {
  m_startFiles = std::move(paths);
  if (m_nBoxesOpen == 0) PostMessage(WM_CHOOSE_START_FILES);
}

LRESULT CLumetraDlg::OnChooseStartFiles(WPARAM, LPARAM) {
  if (m_nBoxesOpen > 0) return 0;  // chosen when the last box closes
  const std::vector<std::wstring> paths = std::exchange(m_startFiles, {});
  if (paths.empty()) return 0;
  // Handed over by a second copy while the held files are in use: the user is told.
  if (m_session.Busy()) {
    ShowMessage(LoadText(kTextBusyWithUpload), MB_OK);
    return 0;
  }
  ChooseFilesByContent(paths);
  return 0;
}

LRESULT CLumetraDlg::OnCopyData(WPARAM, LPARAM pData) {
  std::optional<std::vector<std::wstring>> files =
      HandedFiles(*reinterpret_cast<const COPYDATASTRUCT*>(pData));
  if (!files) return FALSE;
  // Chosen after the second copy has been answered, which must not wait for message boxes.
  TakeFiles(std::move(*files));
  if (IsIconic()) ::ShowWindow(m_hWnd, SW_RESTORE);
  // The About box or a message box, when one is open, is what comes to the front.
  ::SetForegroundWindow(::GetLastActivePopup(m_hWnd));
  return TRUE;
}

LRESULT CLumetraDlg::OnQueryEndSession(WPARAM, LPARAM) {
  return m_shutdownBlock.Blocking() ? FALSE : TRUE;
}

LRESULT CLumetraDlg::OnDpiChanged(WPARAM dpi, LPARAM) {
  PostMessage(WM_SHOW_LOGO, LOWORD(dpi));
  return Default();  // Windows scales the dialog's layout and fonts itself
}

LRESULT CLumetraDlg::OnShowLogo(WPARAM dpi, LPARAM) {
  m_logo.Show(PictureControl(m_hWnd, SS_BITMAP), static_cast<UINT>(dpi));
  return 0;
}

LRESULT CLumetraDlg::OnDestroy(WPARAM, LPARAM) {
  UnmarkRunningCopy(m_hWnd);
  return Default();
}

void CLumetraDlg::EnableButtons(BOOL bEnable) const {
  for (int id : {IDC_CHOOSE_IMAGE, IDC_CHOOSE_HEADER, IDC_UPLOAD}) {
    GetDlgItem(id).EnableWindow(bEnable);
  }
  EnablePreviewItem();
  KeepFocusOnAButton();
}

CWinThread* CLumetraDlg::BeginWorker() {
  return AfxBeginThread(RunUploadWorker, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED,
                        nullptr);
}

void CLumetraDlg::OnUpload() {
  // The thread object deletes itself when the worker returns: not kept past ResumeThread.
  CWinThread* thread = BeginWorker();
  if (thread == nullptr) {
    // Nothing has changed yet: the buttons are still there to try again.
    ShowMessage(LoadText(kTextCannotStartUpload), MB_ICONERROR);
    return;
  }
  HANDLE worker = nullptr;
  ::DuplicateHandle(::GetCurrentProcess(), thread->m_hThread, ::GetCurrentProcess(), &worker,
                    SYNCHRONIZE, FALSE, 0);
  m_hWorker.Attach(worker);
  m_session.BeginUpload();
  EnableButtons(FALSE);
  m_shutdownBlock.Block(m_hWnd, LoadText(kTextShutdownBlocked));
  thread->ResumeThread();
}

void CLumetraDlg::SetProgressRange(std::int32_t upper) {
  m_progress.SetRange32(0, upper);
}

void CLumetraDlg::PostUploadComplete(unsigned textId, std::int32_t code) {
  PostMessage(WM_UPLOAD_COMPLETE, textId, code);
}

void CLumetraDlg::SetStatusById(UINT nTextId) {
  SetStatusText(LoadText(nTextId));
}

void CLumetraDlg::SetStatusText(const std::wstring& text) const {
  GetDlgItem(IDC_UPLOAD_STATUS).SetWindowText(LoadText(kTextStatus) + text);
}

void CLumetraDlg::StepProgress() {
  m_progress.SetPos(m_session.CountStep());
  UpdatePercent();
}

void CLumetraDlg::UpdatePercent() const {
  int lower = 0;
  int upper = 0;
  m_progress.GetRange(lower, upper);
  wchar_t figure[24] = {};
  std::swprintf(figure, std::size(figure), L"%lld",
                static_cast<long long>(ProgressPercent(m_session.Steps(), upper)));
  GetDlgItem(IDC_PERCENT).SetWindowText(figure + LoadText(kTextPercent));
}

int CLumetraDlg::ShowMessage(const std::wstring& text, UINT nType) {
  const BoxOpen box(*this);
  return CentredMessageBox(m_hWnd, text.c_str(), LoadText(kTextAppName).c_str(), nType);
}

LRESULT CLumetraDlg::OnUploadComplete(WPARAM wParam, LPARAM lParam) {
  // Files handed over during the box are taken once the upload's end is handled.
  const BoxOpen box(*this);
  // The worker has ended: the flash is written no more.
  m_shutdownBlock.Release();
  // The box reads the same whatever stage a failed step stopped at.
  const OutcomeReport& report =
      ReportOf(OutcomeOf(static_cast<UINT>(wParam), static_cast<std::int32_t>(lParam), 0));
  ShowMessage(LoadText(MessageIdOf(report, static_cast<UINT>(wParam))),
              MessageBoxStyle(report.style));
  SetStatusText(LoadText(report.finalStatusId));
  m_session.EndUpload();
  EnableButtons(TRUE);
  // Where the dialog starts: one Enter too many must not erase the flash again.
  FocusButton(IDC_CHOOSE_HEADER);
  m_progress.SetPos(0);
  UpdatePercent();
  return 0;
}
