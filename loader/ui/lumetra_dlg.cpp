#include "loader/ui/lumetra_dlg.h"

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <new>
#include <string>
#include <utility>

// after windows.h (through lumetra_dlg.h), which it needs
#include <shellapi.h>

#include "loader/engine/logo_header.h"
#include "loader/image/image_acceptance.h"
#include "loader/ui/about_dlg.h"
#include "loader/ui/framework/app.h"
#include "loader/ui/load_text.h"
#include "loader/ui/lumetra_app.h"
#include "loader/ui/resource.h"
#include "loader/texts/text_table.h"

using namespace lumetra;

// What tells the two file choices apart.
struct CLumetraDlg::FileKind {
  UINT filterId;   // the filter's description
  UINT patternId;  // its pattern; the default extension is what follows its dot
  int editId;      // where the chosen path is shown
  void (CLumetraDlg::*setStatus)(int) const;
  UINT refusalId;  // the message when the file is read but refused
  UINT refusalStyle;
  // What is held of this kind.
  std::unique_ptr<BYTE[]> CLumetraDlg::*held;
  UINT CLumetraDlg::*length;
  BOOL CLumetraDlg::*valid;
};

const CLumetraDlg::FileKind CLumetraDlg::kHeaderFile{.filterId = kTextHeaderFilter,
                                                     .patternId = kTextHeaderPattern,
                                                     .editId = IDC_HEADER_PATH,
                                                     .setStatus = &CLumetraDlg::SetHeaderStatus,
                                                     .refusalId = kTextBadFormat,
                                                     .refusalStyle = MB_ICONERROR,
                                                     .held = &CLumetraDlg::m_pHeader,
                                                     .length = &CLumetraDlg::m_nHeaderLength,
                                                     .valid = &CLumetraDlg::m_bHeaderValid};
const CLumetraDlg::FileKind CLumetraDlg::kImageFile{.filterId = kTextImageFilter,
                                                    .patternId = kTextImagePattern,
                                                    .editId = IDC_IMAGE_PATH,
                                                    .setStatus = &CLumetraDlg::SetImageStatus,
                                                    .refusalId = kTextUnsupportedImage,
                                                    .refusalStyle = MB_OK,
                                                    .held = &CLumetraDlg::m_pImage,
                                                    .length = &CLumetraDlg::m_nImageLength,
                                                    .valid = &CLumetraDlg::m_bImageValid};

namespace {

// Sent to the dialog by itself once it is shown, to choose the command line's files.
constexpr UINT WM_CHOOSE_START_FILES = WM_USER + 201;

// A chosen file's bytes, read in one call: a read per byte freezes the window for seconds
// on a file of a few megabytes.
struct FileBytes {
  std::unique_ptr<BYTE[]> bytes;  // none: the file cannot be opened or held
  UINT length = 0;                // what the file reports; a shorter read leaves the rest zero
  UINT read = 0;
};

FileBytes ReadWholeFile(const std::wstring& path) {
  FileBytes file;
  CFile opened;
  // The held lengths are 32-bit counts.
  if (!opened.Open(path, CFile::modeRead | CFile::typeBinary) || opened.GetLength() > 0xFFFFFFFF) {
    return file;
  }
  file.length = static_cast<UINT>(opened.GetLength());
  file.bytes.reset(new (std::nothrow) BYTE[file.length]());
  if (file.bytes) {
    file.read = opened.Read(file.bytes.get(), file.length);
  }
  return file;
}

// The header reader's view of a file already read.
class FileBytesSource final : public ByteSource {
 public:
  explicit FileBytesSource(const FileBytes& file) : m_file(file) {}
  bool IsOpen() const override { return true; }
  std::uint64_t Length() override { return m_file.length; }
  bool ReadByte(std::uint8_t& byte) override {
    if (m_next >= m_file.read) {
      return false;
    }
    byte = m_file.bytes[m_next++];
    return true;
  }

 private:
  const FileBytes& m_file;
  UINT m_next = 0;
};

// The paths an HDROP carries.
std::vector<std::wstring> DroppedFiles(HDROP hDrop) {
  std::vector<std::wstring> paths(::DragQueryFileW(hDrop, 0xFFFFFFFF, nullptr, 0));
  for (UINT i = 0; i < paths.size(); ++i) {
    paths[i].resize(::DragQueryFileW(hDrop, i, nullptr, 0));
    ::DragQueryFileW(hDrop, i, paths[i].data(), static_cast<UINT>(paths[i].size() + 1));
  }
  return paths;
}

// The upload worker: the engine's sequence with the dialog as its owner and real waits.
UINT RunUploadWorker(LPVOID pParam) {
  SleepingClock clock;
  return lumetra::UploadThreadProc(*static_cast<CLumetraDlg*>(pParam), clock);
}

struct CompletionMessage {
  UINT textId;
  UINT style;
};

// The message for an upload's outcome. Text id 0 is a failed step whatever its code: the
// connection message, also for a code the upload never posts.
CompletionMessage CompletionMessageFor(UINT textId) {
  switch (textId) {
    case kTextUploadComplete:
      return {textId, MB_ICONINFORMATION};
    case kTextTooLarge:
    case kTextDifferentModel:
      return {textId, MB_OK};
    case 0:
      return {kTextNoConnection, MB_ICONERROR};
    default:
      return {textId, MB_ICONERROR};
  }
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

CLumetraDlg::CLumetraDlg()
    : CDialog(IDD_LUMETRA_DIALOG),
      m_hIcon(::LoadIconW(AfxGetInstanceHandle(), MakeIntResource(IDR_MAINFRAME))) {}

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
      OnClicked(IDC_CHOOSE_HEADER, &CLumetraDlg::OnChooseHeader),
      OnClicked(IDC_CHOOSE_IMAGE, &CLumetraDlg::OnChooseImage),
      OnClicked(IDC_UPLOAD, &CLumetraDlg::OnUpload),
      OnMessage(WM_UPLOAD_COMPLETE, &CLumetraDlg::OnUploadComplete),
      OnMessage(WM_DROPFILES, &CLumetraDlg::OnDropFiles),
      OnMessage(WM_CHOOSE_START_FILES, &CLumetraDlg::OnChooseStartFiles),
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
  ::DragAcceptFiles(m_hWnd, TRUE);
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

INT_PTR CLumetraDlg::RunFileDialog(CFileDialog& dialog) {
  return dialog.DoModal();
}

bool CLumetraDlg::AskForFile(const FileKind& kind, std::wstring& path) {
  const std::wstring pattern = LoadText(kind.patternId);
  const std::wstring filter = LoadText(kind.filterId) + L"|" + pattern + L"|";
  // The dialog wants the extension alone ("oph"), to append to a name typed without one.
  const std::wstring extension = pattern.substr(pattern.find_last_of(L'.') + 1);
  CFileDialog dialog(TRUE, extension.c_str(), L"", OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                     filter.c_str());
  dialog.m_ofn.lpstrInitialDir = theApp.m_strProgramDir.c_str();
  dialog.m_ofn.Flags |= OFN_ENABLESIZING;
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

void CLumetraDlg::CannotHold(const FileKind& kind) {
  // What was held of this kind is gone, and no verdict belongs to the new file.
  (this->*kind.setStatus)(kNoVerdict);
  ApplyUploadRule();
  ShowMessage(LoadText(kTextCannotOpen), MB_OK);
}

void CLumetraDlg::ShowVerdict(const FileKind& kind, BOOL bValid) {
  (this->*kind.setStatus)(bValid ? kTextOk : kTextIllegal);
  ApplyUploadRule();
  if (!bValid) {
    ShowMessage(LoadText(kind.refusalId), kind.refusalStyle);
  }
}

void CLumetraDlg::ApplyUploadRule() const {
  GetDlgItem(IDC_UPLOAD).EnableWindow(m_bImageValid && m_bHeaderValid);
}

void CLumetraDlg::ChooseFile(const FileKind* kind, const std::wstring& path) {
  FileBytes file = ReadWholeFile(path);
  HeaderRead header;  // kCannotOpen unless the file is read as a header
  if (file.bytes && kind != &kImageFile) {
    FileBytesSource source(file);
    header = ReadLogoHeader(source);
  }
  if (kind == nullptr) {
    kind = header.outcome == HeaderReadOutcome::kRecognised ? &kHeaderFile : &kImageFile;
  }
  // Whatever the outcome, what was held of this kind is gone.
  (this->*kind->held).reset();
  this->*kind->length = 0;
  this->*kind->valid = FALSE;
  ShowPath(*kind, path);

  BOOL bValid = FALSE;
  if (kind == &kHeaderFile) {
    // What is held is the reader's descrambled copy; the reader refuses a length it cannot
    // hold as a file it cannot open.
    file.bytes.reset();
    if (header.outcome != HeaderReadOutcome::kCannotOpen) {
      file.length = static_cast<UINT>(header.header.size());
      file.bytes.reset(new (std::nothrow) BYTE[file.length]);
    }
    if (file.bytes) {
      std::copy(header.header.begin(), header.header.end(), file.bytes.get());
    }
    // A header whose block table or wait count cannot be trusted is refused as it is chosen.
    bValid = header.outcome == HeaderReadOutcome::kRecognised &&
             IsUsableHeader(LogoHeaderView(header.header));
  } else if (file.bytes) {
    bValid = IsSupportedImage(file.bytes.get(), file.length);
  }
  if (!file.bytes) {
    CannotHold(*kind);
    return;
  }
  this->*kind->held = std::move(file.bytes);
  this->*kind->length = file.length;
  this->*kind->valid = bValid;
  ShowVerdict(*kind, bValid);
}

void CLumetraDlg::ChooseFilesByContent(const std::vector<std::wstring>& paths) {
  if (paths.size() > 2) {
    return;
  }
  for (const std::wstring& path : paths) {
    ChooseFile(nullptr, path);
  }
}

void CLumetraDlg::OnChooseHeader() {
  std::wstring path;
  if (AskForFile(kHeaderFile, path)) {
    ChooseFile(&kHeaderFile, path);
  }
}

void CLumetraDlg::OnChooseImage() {
  std::wstring path;
  if (AskForFile(kImageFile, path)) {
    ChooseFile(&kImageFile, path);
  }
}

LRESULT CLumetraDlg::OnDropFiles(WPARAM hDrop, LPARAM) {
  const auto drop = reinterpret_cast<HDROP>(hDrop);
  // As the Choose buttons are, drops are off while an upload runs.
  const std::vector<std::wstring> paths =
      m_bBusy ? std::vector<std::wstring>{} : DroppedFiles(drop);
  ::DragFinish(drop);
  ChooseFilesByContent(paths);
  return 0;
}

LRESULT CLumetraDlg::OnChooseStartFiles(WPARAM, LPARAM) {
  ChooseFilesByContent(std::exchange(m_startFiles, {}));
  return 0;
}

void CLumetraDlg::EnableButtons(BOOL bEnable) const {
  for (int id : {IDC_CHOOSE_IMAGE, IDC_CHOOSE_HEADER, IDC_UPLOAD}) {
    GetDlgItem(id).EnableWindow(bEnable);
  }
}

void CLumetraDlg::OnUpload() {
  m_pUploadThread =
      AfxBeginThread(RunUploadWorker, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED, nullptr);
  if (m_pUploadThread == nullptr) {
    // Nothing has changed yet: the buttons are still there to try again.
    ShowMessage(LoadText(kTextNoConnection), MB_ICONERROR);
    return;
  }
  HANDLE worker = nullptr;
  ::DuplicateHandle(::GetCurrentProcess(), m_pUploadThread->m_hThread, ::GetCurrentProcess(),
                    &worker, SYNCHRONIZE, FALSE, 0);
  m_hWorker.Attach(worker);
  EnableButtons(FALSE);
  // Busy before the worker runs, so that no close request slips in before its first step.
  m_bBusy = TRUE;
  m_pUploadThread->ResumeThread();
}

std::span<std::uint8_t> CLumetraDlg::HeldHeader() {
  return {m_pHeader.get(), m_nHeaderLength};
}

std::span<const std::uint8_t> CLumetraDlg::HeldImage() {
  return {m_pImage.get(), m_nImageLength};
}

void CLumetraDlg::SetBusy(bool busy) {
  if (busy) {
    m_bBusy = TRUE;
  }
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
  m_progress.SetPos(++m_nStepCount);
  UpdatePercent();
}

void CLumetraDlg::UpdatePercent() const {
  int lower = 0;
  int upper = 0;
  m_progress.GetRange(lower, upper);
  const INT32 steps = m_nStepCount;
  // Wide enough for any count; an empty range reads as 0 rather than dividing by zero.
  const long long percent =
      steps == 0 || upper == 0 ? 0 : static_cast<long long>(steps) * 100 / upper;
  wchar_t figure[24] = {};
  std::swprintf(figure, std::size(figure), L"%lld", percent);
  GetDlgItem(IDC_PERCENT).SetWindowText(figure + LoadText(kTextPercent));
}

int CLumetraDlg::ShowMessage(const std::wstring& text, UINT nType) const {
  return ::MessageBoxW(m_hWnd, text.c_str(), LoadText(kTextAppName).c_str(), nType);
}

LRESULT CLumetraDlg::OnUploadComplete(WPARAM wParam, LPARAM) {
  const auto textId = static_cast<UINT>(wParam);
  const CompletionMessage message = CompletionMessageFor(textId);
  ShowMessage(LoadText(message.textId), message.style);
  SetStatusText(LoadText(textId == kTextUploadComplete ? kTextComplete : kTextAborting));
  m_bBusy = FALSE;
  EnableButtons(TRUE);
  m_progress.SetPos(0);
  m_nStepCount = 0;
  UpdatePercent();
  return 0;
}
