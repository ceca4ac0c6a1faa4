

#include <cmath>
#include <cstring>

#include "controls/cx_pixels.h"
#include "controls/win32/cx_controls.h"
#include "framework/gdi.h"

FW_IMPLEMENT_RUNTIME_CLASS(CxButton, fw::Window)

void CxButton::SetColors(COLORREF text, COLORREF face, COLORREF pressedText, COLORREF gloss) {
  textColor_ = text;
  faceColor_ = face;
  pressedTextColor_ = pressedText;
  glossColor_ = gloss;
  Repaint();
}

void CxButton::PreSubclassWindow() {
  ModifyStyle(0, BS_OWNERDRAW);
  ULONG_PTR classStyle = ::GetClassLongPtrA(hwnd_, GCL_STYLE);
  ::SetClassLongPtrA(hwnd_, GCL_STYLE, static_cast<LONG_PTR>(classStyle & ~ULONG_PTR{CS_DBLCLKS}));
}

void CxButton::Repaint() {
  if (hwnd_ != nullptr) ::InvalidateRect(hwnd_, nullptr, FALSE);
}

bool CxButton::CursorInside(LPARAM lParam) const {
  POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  ::ClientToScreen(hwnd_, &point);
  RECT rect;
  ::GetWindowRect(hwnd_, &rect);
  return ::PtInRect(&rect, point) != FALSE;
}

LRESULT CxButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDOWN: {
      LRESULT result = Default();
      pressed_ = 1;
      Repaint();
      return result;
    }
    case WM_LBUTTONUP: {
      LRESULT result = Default();
      if (hwnd_ == nullptr) return result;  // the click destroyed the button
      pressed_ = 0;
      if (::IsWindowEnabled(hwnd_) && CursorInside(lParam)) {
        hover_ = 1;
        ::SetCapture(hwnd_);
      } else {
        hover_ = 0;
        if (::GetCapture() == hwnd_) ::ReleaseCapture();
      }
      Repaint();
      return result;
    }
    case WM_MOUSEMOVE: {
      bool inside = CursorInside(lParam);
      if (inside && !hover_) {
        hover_ = 1;
        ::SetCapture(hwnd_);
        Repaint();
      } else if (!inside && hover_) {
        hover_ = 0;
        if (!pressed_ && ::GetCapture() == hwnd_) ::ReleaseCapture();
        Repaint();
      }
      return Default();
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      LRESULT result = Default();
      Repaint();
      return result;
    }
    default:
      return fw::Window::WindowProc(message, wParam, lParam);
  }
}

bool CxButton::DrawItem(DRAWITEMSTRUCT* item) {
  RECT client;
  ::GetClientRect(hwnd_, &client);
  PaintFace(item->hDC, item->rcItem.left, item->rcItem.top, client.right - client.left,
            client.bottom - client.top);
  return true;
}

void CxButton::PaintFace(HDC dc, int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return;
  // The face is painted off screen in a 32-bit top-down DIB and copied in one piece.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  fw::Bitmap bitmap(::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  HDC memory = ::CreateCompatibleDC(dc);
  if (!bitmap || bits == nullptr || memory == nullptr) {
    if (memory != nullptr) ::DeleteDC(memory);
    return;
  }
  HGDIOBJ oldBitmap = ::SelectObject(memory, bitmap);
  ::GdiFlush();
  CxPixelBuffer pixels{static_cast<std::uint32_t*>(bits), w, h, w};
  const CxPixelRect whole{0, 0, w, h};
  CxFillPixels(pixels, faceColor_);

  COLORREF text = textColor_;
  if (::IsWindowEnabled(hwnd_)) {
    int c = w / 2;
    int r = static_cast<int>(std::floor(std::sqrt(double(h) * h + double(c) * c) + 0.5));
    int big = 3 * r;
    if (pressed_) {
      CxGlowPixels(pixels, glossColor_, c, 2 * h - big, big);
      CxFrame3dPixels(pixels, whole, 0x000000, kDarkFrame);
      text = pressedTextColor_;
    } else {
      int centre = hover_ ? 3 * h / 2 : h;
      CxGlowPixels(pixels, glossColor_, c, centre - big, big);
      CxFrame3dPixels(pixels, whole, kDarkFrame, 0x000000);
    }
  } else {
    CxFrame3dPixels(pixels, whole, 0x000000, 0x000000);
  }

  // The label, transparently over the face, in the button's font.
  char label[1024] = {};
  ::GetWindowTextA(hwnd_, label, sizeof label);
  LOGFONTA logFont{};
  HFONT current = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
  if (current == nullptr || !::GetObjectA(current, sizeof logFont, &logFont))
    ::GetObjectA(::GetStockObject(DEFAULT_GUI_FONT), sizeof logFont, &logFont);
  fw::Font font(logFont);
  {
    fw::SelectGuard selectFont(memory, font);
    ::SetBkMode(memory, TRANSPARENT);
    ::SetTextColor(memory, text);
    RECT area{0, 0, w, h};
    UINT format = std::strchr(label, '\n') ? (DT_CENTER | DT_VCENTER)
                                           : (DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ::DrawTextA(memory, label, -1, &area, format);
  }
  if (::GetFocus() == hwnd_) {
    RECT focus{3, 3, w - 3, h - 3};
    ::FrameRect(memory, &focus, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  }
  ::BitBlt(dc, x, y, w, h, memory, 0, 0, SRCCOPY);
  ::SelectObject(memory, oldBitmap);
  ::DeleteDC(memory);
}
