#include "dialog/dpi_art.h"

#include "dialog/framework/app.h"
#include "dialog/resource.h"

namespace {

constexpr UINT kBaseDpi = USER_DEFAULT_SCREEN_DPI;  // the scale of the 100 % pictures
constexpr int kLogoWidth = 136;
constexpr int kLogoHeight = 40;
constexpr int kIconSize = 32;  // a large icon at 100 %

HBITMAP LoadLogo(UINT id) {
  return static_cast<HBITMAP>(::LoadImageW(AfxGetInstanceHandle(), MakeIntResource(id),
                                           IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

// The logo drawn at its size for dpi: the bitmap of that scale where there is one, else the
// nearest larger one (the 100 % one below it) scaled with halftone filtering, which averages
// the pixels each target pixel covers instead of dropping rows and columns.
HBITMAP LogoAt(UINT dpi) {
  const UINT sourceId = dpi <= kBaseDpi ? IDB_LOGO : IDB_LOGO_200;
  const int width = ::MulDiv(kLogoWidth, static_cast<int>(dpi), kBaseDpi);
  const int height = ::MulDiv(kLogoHeight, static_cast<int>(dpi), kBaseDpi);
  HBITMAP source = LoadLogo(sourceId);
  BITMAP size{};
  if (source == nullptr || ::GetObjectW(source, sizeof(size), &size) == 0 ||
      (size.bmWidth == width && size.bmHeight == height)) {
    return source;
  }
  HDC screen = ::GetDC(nullptr);
  HDC from = ::CreateCompatibleDC(screen);
  HDC to = ::CreateCompatibleDC(screen);
  HBITMAP scaled = ::CreateCompatibleBitmap(screen, width, height);
  if (scaled != nullptr) {
    HGDIOBJ oldFrom = ::SelectObject(from, source);
    HGDIOBJ oldTo = ::SelectObject(to, scaled);
    ::SetStretchBltMode(to, HALFTONE);
    ::SetBrushOrgEx(to, 0, 0, nullptr);
    ::StretchBlt(to, 0, 0, width, height, from, 0, 0, size.bmWidth, size.bmHeight, SRCCOPY);
    ::SelectObject(to, oldTo);
    ::SelectObject(from, oldFrom);
  }
  ::DeleteDC(to);
  ::DeleteDC(from);
  ::ReleaseDC(nullptr, screen);
  ::DeleteObject(source);
  return scaled;
}

// A function of a system DLL that older Windows (or MinGW's import libraries) lack.
template <class Function>
Function Lookup(const wchar_t* dll, const char* name) {
  return reinterpret_cast<Function>(
      reinterpret_cast<void (*)()>(::GetProcAddress(::GetModuleHandleW(dll), name)));
}

// The application icon at size pixels: drawn down from the nearest larger image by the common
// controls where they can (never stretched up from a smaller one), else as Windows picks it.
HICON IconOfSize(int size) {
  using LoadIconWithScaleDownFn = HRESULT(WINAPI*)(HINSTANCE, PCWSTR, int, int, HICON*);
  static const auto scaleDown =
      Lookup<LoadIconWithScaleDownFn>(L"comctl32.dll", "LoadIconWithScaleDown");
  HICON icon = nullptr;
  if (scaleDown != nullptr &&
      SUCCEEDED(
          scaleDown(AfxGetInstanceHandle(), MakeIntResource(IDR_MAINFRAME), size, size, &icon))) {
    return icon;
  }
  return static_cast<HICON>(::LoadImageW(AfxGetInstanceHandle(), MakeIntResource(IDR_MAINFRAME),
                                         IMAGE_ICON, size, size, 0));
}

}  // namespace

UINT DpiOf(HWND hWnd) {
  // Looked up, not imported: Windows 7 and 8 have no such function.
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow = Lookup<GetDpiForWindowFn>(L"user32.dll", "GetDpiForWindow");
  if (getDpiForWindow != nullptr) {
    if (const UINT dpi = getDpiForWindow(hWnd); dpi != 0) return dpi;
  }
  HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : kBaseDpi;
}

HWND PictureControl(HWND dialog, LONG type) {
  for (HWND child = ::GetWindow(dialog, GW_CHILD); child != nullptr;
       child = ::GetWindow(child, GW_HWNDNEXT)) {
    if ((::GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == type) return child;
  }
  return nullptr;
}

CDpiLogo::~CDpiLogo() {
  if (m_hBitmap != nullptr) ::DeleteObject(m_hBitmap);
}

void CDpiLogo::Show(HWND picture, UINT dpi) {
  HBITMAP bitmap = LogoAt(dpi);
  if (picture == nullptr || bitmap == nullptr) {
    if (bitmap != nullptr) ::DeleteObject(bitmap);
    return;
  }
  // What the control showed before is ours, or the one it loaded from the template; either
  // way nothing else frees it.
  if (auto old = reinterpret_cast<HBITMAP>(
          ::SendMessageW(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)))) {
    ::DeleteObject(old);
  }
  m_hBitmap = bitmap;
}

CDpiIcon::~CDpiIcon() {
  if (m_hIcon != nullptr) ::DestroyIcon(m_hIcon);
}

void CDpiIcon::Show(HWND iconControl, UINT dpi) {
  if (iconControl == nullptr) return;
  HICON icon = IconOfSize(::MulDiv(kIconSize, static_cast<int>(dpi), kBaseDpi));
  if (icon == nullptr) return;
  ::SendMessageW(iconControl, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
  if (m_hIcon != nullptr) ::DestroyIcon(m_hIcon);
  m_hIcon = icon;
}
