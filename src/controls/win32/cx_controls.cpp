/*
 * Implements the hover and focus highlight shared by the static, radio, check and group controls.
 * Each class's WindowProc passes mouse moves, and for the three button classes focus changes, to
 * CxHighlightControl. That code flips colors_.highlight and invalidates the control, so the
 * dialog's WM_CTLCOLOR handling picks the other colour on the next paint. The static handles only
 * mouse moves; its focus messages go to the base WindowProc.
 */
#include "controls/win32/cx_controls.h"



FW_IMPLEMENT_RUNTIME_CLASS(CxHighlightControl, fw::Window)
FW_IMPLEMENT_RUNTIME_CLASS(CxStatic, CxHighlightControl)
FW_IMPLEMENT_RUNTIME_CLASS(CxRadioBox, CxHighlightControl)
FW_IMPLEMENT_RUNTIME_CLASS(CxCheckBox, CxHighlightControl)
FW_IMPLEMENT_RUNTIME_CLASS(CxStaticGroup, CxHighlightControl)

void CxHighlightControl::SetTextColors(COLORREF normal, COLORREF highlighted, bool redraw) {
  colors_.normal = normal;
  colors_.highlighted = highlighted;
  // Before the window exists, redraw does nothing, but the stored colours are still the ones
  // Current returns later.
  if (redraw && hwnd_ != nullptr) Repaint();
}

void CxHighlightControl::Repaint() {
  if (hwnd_ != nullptr) ::InvalidateRect(hwnd_, nullptr, TRUE);
}

LRESULT CxHighlightControl::OnMouseMove(LPARAM lParam) {
  // The coordinates are cast to signed shorts, so a point left of or above the client area, seen
  // while the mouse is captured, stays negative. It is then moved to screen coordinates to compare
  // with the window rectangle, which includes the non-client area.
  POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  ::ClientToScreen(hwnd_, &point);
  RECT rect;
  ::GetWindowRect(hwnd_, &rect);
  bool inside = ::PtInRect(&rect, point) != FALSE;
  // Only a change of state acts. Entering sets the flag and captures the mouse so that later moves
  // outside still arrive. Leaving clears the flag and releases the capture only if this window
  // still holds it.
  if (inside && !colors_.highlight) {
    colors_.highlight = 1;
    ::SetCapture(hwnd_);
    Repaint();
  } else if (!inside && colors_.highlight) {
    colors_.highlight = 0;
    if (::GetCapture() == hwnd_) ::ReleaseCapture();
    Repaint();
  }
  // Default processing runs for every move, whether or not the state changed.
  return Default();
}

LRESULT CxHighlightControl::OnFocus(bool gained) {
  colors_.highlight = gained ? 1 : 0;
  Repaint();
  return Default();
}

void CxStatic::PreSubclassWindow() { ModifyStyle(0, SS_NOTIFY); }

LRESULT CxStatic::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MOUSEMOVE) return OnMouseMove(lParam);
  return CxHighlightControl::WindowProc(message, wParam, lParam);
}

// Returns false for every other message, so the caller passes it on to the base WindowProc.
bool CxHighlightControl::HandleButtonHighlight(UINT message, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_MOUSEMOVE:
      result = OnMouseMove(lParam);
      return true;
    case WM_SETFOCUS:
      result = OnFocus(true);
      return true;
    case WM_KILLFOCUS:
      result = OnFocus(false);
      return true;
    default:
      return false;
  }
}

LRESULT CxRadioBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (HandleButtonHighlight(message, lParam, result)) return result;
  return CxHighlightControl::WindowProc(message, wParam, lParam);
}

LRESULT CxCheckBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (HandleButtonHighlight(message, lParam, result)) return result;
  return CxHighlightControl::WindowProc(message, wParam, lParam);
}

LRESULT CxStaticGroup::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (HandleButtonHighlight(message, lParam, result)) return result;
  return CxHighlightControl::WindowProc(message, wParam, lParam);
}
