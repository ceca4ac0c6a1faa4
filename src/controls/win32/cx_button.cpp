

/*
 * Owner-drawn push button that paints its face off screen in a CxBitmap: fill, glow from a large
 * circle above, a 3-D frame whose colours swap when pressed, the window text drawn transparently
 * and a focus frame, then one copy to the target DC. WindowProc keeps pressed_ and hover_ current
 * from mouse messages, capturing the mouse while the cursor is over the button so the move that
 * leaves it still arrives, and repaints on each change. PreSubclassWindow turns on owner drawing
 * and clears double clicks.
 */
#include <cmath>
#include <cstring>

#include "controls/win32/cx_bitmap.h"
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
  // With BS_OWNERDRAW the control draws no face itself; PaintFace supplies it.
  ModifyStyle(0, BS_OWNERDRAW);
  // The class style changes, so every window of the class loses CS_DBLCLKS and quick second clicks
  // arrive as WM_LBUTTONDOWN.
  ULONG_PTR classStyle = ::GetClassLongPtrA(hwnd_, GCL_STYLE);
  ::SetClassLongPtrA(hwnd_, GCL_STYLE, static_cast<LONG_PTR>(classStyle & ~ULONG_PTR{CS_DBLCLKS}));
}

void CxButton::Repaint() {
  if (hwnd_ != nullptr) ::InvalidateRect(hwnd_, nullptr, FALSE);
}

bool CxButton::CursorInside(LPARAM lParam) const {
  // Signed shorts keep the negative client coordinates a captured mouse reports left of or above
  // the window.
  POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  ::ClientToScreen(hwnd_, &point);
  RECT rect;
  ::GetWindowRect(hwnd_, &rect);
  // Screen coordinates against the window rectangle, which includes any border.
  return ::PtInRect(&rect, point) != FALSE;
}

LRESULT CxButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDOWN: {
      // Default runs first so the control's own press handling precedes the redraw.
      LRESULT result = Default();
      pressed_ = 1;
      Repaint();
      return result;
    }
    case WM_LBUTTONUP: {
      LRESULT result = Default();
      if (hwnd_ == nullptr) return result;  // the click destroyed the button
      pressed_ = 0;
      // Still over the enabled button after release: capture stays so leaving it is seen.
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
        // Capture stays while the button is held, so the release still reaches this window.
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
  // The face takes the client size but is placed at rcItem's top-left corner.
  PaintFace(item->hDC, item->rcItem.left, item->rcItem.top, client.right - client.left,
            client.bottom - client.top);
  return true;
}

void CxButton::PaintFace(HDC dc, int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return;
  // The face is painted off screen in a bitmap as large as the client area and copied
  // in one piece; the bitmap goes with the call.
  CxBitmap face;
  if (!face.Create(w, h)) return;
  const RECT whole{0, 0, w, h};
  face.Fill(faceColor_);

  COLORREF text = textColor_;
  if (::IsWindowEnabled(hwnd_)) {
    // A circle far above the face whose lower edge reaches into it: the face brightens
    // towards its top, more when hovered (the centre moves down by h / 2), most when
    // pressed.
    int c = w / 2;
    // r is the rounded distance from the top centre to a bottom corner; e.g. w 80, h 30: c 40, r
    // 50, big 150.
    int r = static_cast<int>(std::floor(std::sqrt(double(h) * h + double(c) * c) + 0.5));
    int big = 3 * r;
    if (pressed_) {
      // With h 30 and big 150 the centre lies at y -90 here, -105 hovered and -120 normally, so
      // light reaches down to rows 60, 45 and 30.
      face.Glow(glossColor_, c, 2 * h - big, big);
      face.Frame3d(whole, RGB(0, 0, 0), kDarkFrame);
      text = pressedTextColor_;
    } else {
      int centre = hover_ ? 3 * h / 2 : h;
      face.Glow(glossColor_, c, centre - big, big);
      face.Frame3d(whole, kDarkFrame, RGB(0, 0, 0));
    }
  } else {
    // Disabled: no glow, a black frame on all sides, and the text keeps textColor_.
    face.Frame3d(whole, RGB(0, 0, 0), RGB(0, 0, 0));
  }

  // The label over the face in the button's font; several lines when it has a line feed.
  char label[1024] = {};
  ::GetWindowTextA(hwnd_, label, sizeof label);
  LOGFONTA logFont{};
  // The stock GUI font stands in when the button has no font or GetObject fails.
  HFONT current = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
  if (current == nullptr || !::GetObjectA(current, sizeof logFont, &logFont))
    ::GetObjectA(::GetStockObject(DEFAULT_GUI_FONT), sizeof logFont, &logFont);
  UINT format = std::strchr(label, '\n') ? (DT_CENTER | DT_VCENTER)
                                         : (DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  face.DrawTextTransparent(label, whole, logFont, text, format);

  // The focus frame is black on all sides, inset by 3 pixels.
  if (::GetFocus() == hwnd_) face.Frame3d({3, 3, w - 3, h - 3}, RGB(0, 0, 0), RGB(0, 0, 0));

  // The finished face is copied to dc in one BitBlt.
  HDC memory = ::CreateCompatibleDC(dc);
  if (memory == nullptr) return;
  HGDIOBJ oldBitmap = ::SelectObject(memory, face.Get());
  ::BitBlt(dc, x, y, w, h, memory, 0, 0, SRCCOPY);
  ::SelectObject(memory, oldBitmap);
  ::DeleteDC(memory);
}
