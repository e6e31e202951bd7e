#pragma once
// What the projector will show: the logo data's picture, scaled down to fit the screen (never
// up), with one line about its size and how close it is to the picture.
#include <windows.h>

#include <string>

#include "logo/picture.h"
#include "dialog/framework/dialog.h"

class CPreviewDlg : public CDialog {
 public:
  CPreviewDlg(lumetra::Picture picture, std::wstring line);
  ~CPreviewDlg() override;

 protected:
  BOOL OnInitDialog() override;

 private:
  lumetra::Picture m_picture;
  std::wstring m_line;
  HBITMAP m_hBitmap = nullptr;  // shown by the picture control, owned here
};
