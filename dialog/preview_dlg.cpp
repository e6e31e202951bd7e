#include "dialog/preview_dlg.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "picture/convert_picture.h"
#include "texts/text_table.h"
#include "dialog/framework/centre.h"
#include "dialog/load_text.h"
#include "dialog/resource.h"

using namespace lumetra;

namespace {

// A 24-bit top-down DIB section of the picture; nullptr when it cannot be made.
HBITMAP BitmapOf(const Picture& picture) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = static_cast<LONG>(picture.width);
  info.bmiHeader.biHeight = -static_cast<LONG>(picture.height);
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr) return nullptr;
  const std::size_t stride = (std::size_t{picture.width} * 3 + 3) / 4 * 4;
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    std::memcpy(static_cast<std::uint8_t*>(bits) + y * stride, &picture.At(0, y),
                std::size_t{picture.width} * 3);
  }
  return bitmap;
}

// The text on one line in the control's font.
SIZE TextSize(HWND control, const std::wstring& text) {
  RECT r{};
  HDC dc = ::GetDC(control);
  const HGDIOBJ old =
      ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)));
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
              DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  ::SelectObject(dc, old);
  ::ReleaseDC(control, dc);
  return {r.right - r.left, r.bottom - r.top};
}

int Width(const RECT& r) {
  return r.right - r.left;
}
int Height(const RECT& r) {
  return r.bottom - r.top;
}

}  // namespace

CPreviewDlg::CPreviewDlg(Picture picture, std::wstring line)
    : CDialog(IDD_PREVIEW), m_picture(std::move(picture)), m_line(std::move(line)) {}

CPreviewDlg::~CPreviewDlg() {
  if (m_hBitmap != nullptr) ::DeleteObject(m_hBitmap);
}

BOOL CPreviewDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(LoadText(kTextAppName));
  GetDlgItem(IDC_PREVIEW_LINE).SetWindowText(m_line);
  GetDlgItem(IDOK).SetWindowText(LoadText(kTextOk));

  // The window's frame and the controls below the picture, as the template lays them out.
  RECT window{};
  RECT client{};
  RECT picture{};
  ::GetWindowRect(m_hWnd, &window);
  ::GetClientRect(m_hWnd, &client);
  ::GetWindowRect(GetDlgItem(IDC_PREVIEW_PICTURE).m_hWnd, &picture);
  ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&picture), 2);
  const int margin = picture.left;
  const int below = Height(client) - picture.bottom;
  const int frameWidth = Width(window) - Width(client);
  const int frameHeight = Height(window) - Height(client);

  // Scaled down to fit the work area of the monitor the dialog is on, never up.
  MONITORINFO monitor{sizeof(monitor), {}, {}, 0};
  ::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &monitor);
  const double room[2] = {
      static_cast<double>(Width(monitor.rcWork) - frameWidth - 2 * margin),
      static_cast<double>(Height(monitor.rcWork) - frameHeight - margin - below)};
  const double scale = std::min({1.0, room[0] / m_picture.width, room[1] / m_picture.height});
  const picture::Size shown{std::max(1u, static_cast<std::uint32_t>(m_picture.width * scale)),
                            std::max(1u, static_cast<std::uint32_t>(m_picture.height * scale))};
  std::optional<Picture> scaled;
  if (shown != picture::Size{m_picture.width, m_picture.height}) {
    scaled = picture::ScalePicture(m_picture, shown);
  }
  m_hBitmap = BitmapOf(scaled ? *scaled : m_picture);
  const int w = static_cast<int>(scaled ? scaled->width : m_picture.width);
  const int h = static_cast<int>(scaled ? scaled->height : m_picture.height);
  const CWnd control = GetDlgItem(IDC_PREVIEW_PICTURE);
  ::SetWindowPos(control.m_hWnd, nullptr, margin, margin, w, h, SWP_NOZORDER);
  control.SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(m_hBitmap));

  // The line and the button keep their places below the picture; the button stays right. The
  // line is as wide as its text in the dialog's font at this scale, which the template's
  // width is not at every scale, so that it never wraps into a clipped second line.
  const int grow = margin + h - picture.bottom;
  RECT line{};
  ::GetWindowRect(GetDlgItem(IDC_PREVIEW_LINE).m_hWnd, &line);
  ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&line), 2);
  const SIZE text = TextSize(GetDlgItem(IDC_PREVIEW_LINE).m_hWnd, m_line);
  const int clientWidth =
      std::max({static_cast<int>(Width(client)), w + 2 * margin,
                static_cast<int>(text.cx + line.left + (Width(client) - line.right))});
  for (int id : {IDC_PREVIEW_LINE, IDOK}) {
    RECT item{};
    const HWND hItem = GetDlgItem(id).m_hWnd;
    ::GetWindowRect(hItem, &item);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&item), 2);
    const int x = id == IDOK ? clientWidth - (Width(client) - item.left) : item.left;
    const int width =
        id == IDOK ? Width(item) : clientWidth - item.left - (Width(client) - item.right);
    const int height = id == IDOK
                           ? Height(item)
                           : std::max(static_cast<int>(Height(item)), static_cast<int>(text.cy));
    ::SetWindowPos(hItem, nullptr, x, item.top + grow, width, height, SWP_NOZORDER);
  }
  const int windowWidth = clientWidth + frameWidth;
  const int windowHeight = Height(client) + grow + frameHeight;
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, windowWidth, windowHeight, SWP_NOMOVE | SWP_NOZORDER);
  // On the dialog, as every box is, inside the work area it was scaled for.
  CentreWindow(m_hWnd, ::GetWindow(m_hWnd, GW_OWNER));
  return TRUE;
}
