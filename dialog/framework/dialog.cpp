#include "dialog/framework/dialog.h"

#include "dialog/framework/app.h"
#include "dialog/framework/centre.h"

namespace {

// Messages whose result a dialog procedure returns itself instead of through DWLP_MSGRESULT.
bool ReturnsResultDirectly(UINT message) {
  switch (message) {
    case WM_CHARTOITEM:
    case WM_COMPAREITEM:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_INITDIALOG:
    case WM_QUERYDRAGICON:
    case WM_VKEYTOITEM:
      return true;
    default:
      return false;
  }
}

}  // namespace

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  if (rControl.m_hWnd == nullptr) {
    rControl.m_hWnd = ::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, nIDC);
  }
}

CDialog::CDialog(UINT nIDTemplate) : m_nIDTemplate(nIDTemplate) {}

CDialog::~CDialog() {
  if (m_hWnd != nullptr) {
    ::DestroyWindow(m_hWnd);
  }
}

INT_PTR CDialog::DoModal() {
  HWND owner = nullptr;
  if (AfxGetApp() != nullptr && AfxGetApp()->m_pMainWnd != nullptr) {
    owner = AfxGetApp()->m_pMainWnd->m_hWnd;
  }
  m_nModalResult = -1;
  m_bModalRunning = true;
  HWND hWnd = ::CreateDialogParamW(AfxGetInstanceHandle(), MakeIntResource(m_nIDTemplate), owner,
                                   DialogProc, reinterpret_cast<LPARAM>(this));
  if (hWnd == nullptr) {
    m_bModalRunning = false;
    return -1;
  }
  m_hModalOwner = owner;
  m_bOwnerDisabled = owner != nullptr && ::IsWindowEnabled(owner);
  if (m_bOwnerDisabled) {
    ::EnableWindow(owner, FALSE);
  }
  ::ShowWindow(hWnd, SW_SHOWNORMAL);

  MSG msg{};
  while (m_bModalRunning) {
    const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    if (got <= 0) {
      if (got == 0) {
        ::PostQuitMessage(static_cast<int>(msg.wParam));  // for the loop that runs this one
      }
      break;
    }
    if (!PreTranslateMessage(&msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }

  GiveOwnerBack();  // the loop may also have ended by WM_QUIT
  m_hModalOwner = nullptr;
  ::DestroyWindow(hWnd);
  m_hWnd = nullptr;
  return m_nModalResult;
}

void CDialog::EndDialog(int nResult) {
  m_nModalResult = nResult;
  m_bModalRunning = false;
  // Gone from the screen at once, as the platform's dialogs are, even when a nested modal loop
  // (a message box) keeps this dialog's own loop from ending for a while.
  if (m_hWnd != nullptr) {
    GiveOwnerBack();
    ::ShowWindow(m_hWnd, SW_HIDE);
  }
  PostMessage(WM_NULL);  // wakes the modal loop if this ran outside it
}

void CDialog::GiveOwnerBack() {
  // The owner is enabled before the dialog goes, so that it becomes the active window again.
  if (m_bOwnerDisabled) {
    ::EnableWindow(m_hModalOwner, TRUE);
    m_bOwnerDisabled = false;
  }
  if (m_hModalOwner != nullptr && ::GetActiveWindow() == m_hWnd) {
    ::SetActiveWindow(m_hModalOwner);
  }
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
  if (m_hWnd == nullptr) return FALSE;
  DefaultFollowsFocus();
  return ::IsDialogMessageW(m_hWnd, pMsg);
}

void CDialog::DefaultFollowsFocus() {
  const HWND focus = ::GetFocus();
  if (focus == m_hFocusSeen) return;
  m_hFocusSeen = focus;
  // Focus given by a click, SetFocus or the dialog's start does not move the default as Tab
  // does, and Enter would then press the default (or send IDOK) instead of the focused button.
  if (focus != nullptr && ::IsChild(m_hWnd, focus) &&
      (::SendMessageW(focus, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
    SendMessage(DM_SETDEFID, static_cast<WPARAM>(::GetDlgCtrlID(focus)));
  }
}

const CDialog::MessageMap* CDialog::GetMessageMap() const {
  static const MessageMapEntry kEntries[] = {
      OnClicked(IDOK, &CDialog::OnOK),
      OnClicked(IDCANCEL, &CDialog::OnCancel),
  };
  static const MessageMap kMap{nullptr, kEntries};
  return &kMap;
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::OnInitDialog() {
  CDataExchange dx{this};
  DoDataExchange(&dx);
  return TRUE;
}

void CDialog::OnOK() {
  EndDialog(IDOK);
}

void CDialog::OnCancel() {
  EndDialog(IDCANCEL);
}

LRESULT CDialog::Default() {
  m_bDefault = true;
  return 0;
}

const CDialog::MessageMapEntry* CDialog::FindEntry(UINT message, WPARAM wParam) const {
  for (const MessageMap* map = GetMessageMap(); map != nullptr; map = map->pBaseMap) {
    for (const MessageMapEntry& entry : map->entries) {
      if (entry.message != message) {
        continue;
      }
      if (message != WM_COMMAND ||
          (entry.notification == HIWORD(wParam) && entry.id == LOWORD(wParam))) {
        return &entry;
      }
    }
  }
  return nullptr;
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    ::SetWindowLongPtrW(hWnd, DWLP_USER, lParam);
    auto* dialog = reinterpret_cast<CDialog*>(lParam);
    dialog->m_hWnd = hWnd;
    RECT placed{};
    ::GetWindowRect(hWnd, &placed);
    const BOOL result = dialog->OnInitDialog();
    // Where the template put it, unless OnInitDialog moved it: centred, as Windows' dialogs are.
    RECT shown{};
    ::GetWindowRect(hWnd, &shown);
    if (shown.left == placed.left && shown.top == placed.top) {
      CentreWindow(hWnd, ::GetWindow(hWnd, GW_OWNER));
    }
    return result;
  }
  auto* dialog = reinterpret_cast<CDialog*>(::GetWindowLongPtrW(hWnd, DWLP_USER));
  if (dialog == nullptr) {
    return FALSE;  // messages before WM_INITDIALOG
  }
  const MessageMapEntry* entry = dialog->FindEntry(message, wParam);
  if (entry == nullptr) {
    return FALSE;
  }
  // Handlers may run nested message loops (a modal box), so the flag is saved per message.
  const bool outerDefault = dialog->m_bDefault;
  dialog->m_bDefault = false;
  LRESULT result = 0;
  if (entry->onCommand != nullptr) {
    (dialog->*entry->onCommand)();
  } else {
    result = (dialog->*entry->onMessage)(wParam, lParam);
  }
  const bool leaveToDefault = dialog->m_bDefault;
  dialog->m_bDefault = outerDefault;
  if (leaveToDefault) {
    return FALSE;
  }
  if (ReturnsResultDirectly(message)) {
    return static_cast<INT_PTR>(result);
  }
  ::SetWindowLongPtrW(hWnd, DWLP_MSGRESULT, result);
  return TRUE;
}
