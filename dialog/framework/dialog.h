#pragma once
// Dialogs from templates, run modally by a message loop of their own so that
// PreTranslateMessage sees every message. Each dialog class lists the messages it handles in a
// message map: a static table of {message, notification, id, handler} entries that chains to
// its base class's table.
#include <span>

#include "dialog/framework/wnd.h"

// Binds template controls to member objects (DoDataExchange).
struct CDataExchange {
  CWnd* m_pDlgWnd;
};

// Attaches rControl to the dialog's control nIDC.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

class CDialog : public CWnd {
 public:
  // The application's main window, if there is one, owns the dialog.
  explicit CDialog(UINT nIDTemplate);
  ~CDialog() override;
  CDialog(const CDialog&) = delete;
  CDialog& operator=(const CDialog&) = delete;

  // Creates the dialog, disables its owner and runs until EndDialog; returns EndDialog's
  // result, or -1 when the dialog cannot be created.
  virtual INT_PTR DoModal();
  void EndDialog(int nResult);
  // TRUE when the message has been handled and must not be dispatched.
  virtual BOOL PreTranslateMessage(MSG* pMsg);

 protected:
  using MessageHandler = LRESULT (CDialog::*)(WPARAM, LPARAM);
  using CommandHandler = void (CDialog::*)();

  struct MessageMapEntry {
    UINT message;
    UINT notification;  // WM_COMMAND entries only
    UINT id;            // WM_COMMAND entries only
    MessageHandler onMessage;
    CommandHandler onCommand;
  };
  struct MessageMap {
    const MessageMap* pBaseMap;
    std::span<const MessageMapEntry> entries;
  };

  // A window message; the handler's result is the message's result.
  template <class TDialog>
  static MessageMapEntry OnMessage(UINT message, LRESULT (TDialog::*handler)(WPARAM, LPARAM)) {
    return {message, 0, 0, static_cast<MessageHandler>(handler), nullptr};
  }
  // A click on the button (or a command) with the given id.
  template <class TDialog>
  static MessageMapEntry OnClicked(UINT id, void (TDialog::*handler)()) {
    return {WM_COMMAND, BN_CLICKED, id, nullptr, static_cast<CommandHandler>(handler)};
  }

  virtual const MessageMap* GetMessageMap() const;
  virtual void DoDataExchange(CDataExchange* pDX);
  // Binds the controls (DoDataExchange); TRUE lets the dialog focus its first tab stop.
  virtual BOOL OnInitDialog();
  // IDOK and IDCANCEL: end the dialog with that result.
  virtual void OnOK();
  virtual void OnCancel();
  // Inside a handler: leave the current message to the platform's dialog handling.
  LRESULT Default();

 private:
  static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
  const MessageMapEntry* FindEntry(UINT message, WPARAM wParam) const;
  // Enables the owner if DoModal disabled it and hands it the activation.
  void GiveOwnerBack();
  // Makes the push button with the focus the default, so that Enter presses it.
  void DefaultFollowsFocus();

  UINT m_nIDTemplate;
  bool m_bModalRunning = false;
  HWND m_hModalOwner = nullptr;
  bool m_bOwnerDisabled = false;  // by DoModal, until given back
  INT_PTR m_nModalResult = -1;
  bool m_bDefault = false;
  HWND m_hFocusSeen = nullptr;  // by DefaultFollowsFocus
};
