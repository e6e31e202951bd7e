#pragma once
// The common controls' progress bar, bound to a dialog control with DDX_Control.
#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include "dialog/framework/wnd.h"

class CProgressCtrl : public CWnd {
 public:
  void SetRange32(int nLower, int nUpper) const {
    SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(nLower), nUpper);
  }
  void GetRange(int& nLower, int& nUpper) const {
    PBRANGE range{};
    SendMessage(PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    nLower = range.iLow;
    nUpper = range.iHigh;
  }
  int SetPos(int nPos) const {
    return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(nPos), 0));
  }
  int GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
};
