#pragma once
// The program's pictures at the DPI of the monitor a window is on: the logo bitmap and the
// application icon drawn at their size for that scale, rather than at their 96-DPI pixels.
#include <windows.h>

// The DPI a window is drawn at: its monitor's where Windows knows it (10 1607 and later),
// else the system's.
UINT DpiOf(HWND hWnd);

// The logo bitmap a static picture control shows, at a DPI; owns the bitmaps it makes.
class CDpiLogo {
 public:
  CDpiLogo() = default;
  ~CDpiLogo();
  CDpiLogo(const CDpiLogo&) = delete;
  CDpiLogo& operator=(const CDpiLogo&) = delete;

  // Shows the logo at dpi in the picture control, which takes the bitmap's size.
  void Show(HWND picture, UINT dpi);

 private:
  HBITMAP m_hBitmap = nullptr;
};

// The application icon at the size of a large icon at dpi; owns it.
class CDpiIcon {
 public:
  CDpiIcon() = default;
  ~CDpiIcon();
  CDpiIcon(const CDpiIcon&) = delete;
  CDpiIcon& operator=(const CDpiIcon&) = delete;

  // Shows the icon at dpi in the static icon control, which takes the icon's size.
  void Show(HWND iconControl, UINT dpi);

 private:
  HICON m_hIcon = nullptr;
};

// The first static picture control of the given type (SS_BITMAP, SS_ICON) in a dialog.
HWND PictureControl(HWND dialog, LONG type);
