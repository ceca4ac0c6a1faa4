/*
 * Shows a popup over a grid cell whose text is wider than the cell. Show measures the text, padded
 * with a space on each side, and gives up when it fits. Otherwise it places the popup at the cell
 * in screen coordinates and takes the mouse capture. Mouse and key input reach HandleInput from
 * PreTranslateMessage or WindowProc. HandleInput hides the tip and posts the input on: mouse input
 * goes to the window under the cursor, through PassMouse, which picks the client or non-client
 * message by hit test, and keys go to the owner. Losing the capture also hides it.
 */
#include "controls/win32/cx_grid_title_tip.h"

#include <cstring>

#include "framework/gdi.h"

FW_IMPLEMENT_RUNTIME_CLASS(CxGridTitleTip, fw::Window)

namespace {

POINT PointOf(LPARAM lParam) {
  // The short casts keep negative coordinates, which captured mouse messages carry when the cursor
  // is left of or above the tip.
  return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

bool IsButtonDown(UINT message) {
  return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
}

UINT NonClientButton(UINT message) {
  switch (message) {
    case WM_LBUTTONDOWN:
      return WM_NCLBUTTONDOWN;
    case WM_LBUTTONDBLCLK:
      return WM_NCLBUTTONDBLCLK;
    case WM_RBUTTONDOWN:
      return WM_NCRBUTTONDOWN;
    default:
      return WM_NCMBUTTONDOWN;
  }
}

}  // namespace

CxGridTitleTip::CxGridTitleTip() {
  fw::RegisterFrameworkClass(kClassName, CS_SAVEBITS, nullptr,
                             reinterpret_cast<HBRUSH>(COLOR_INFOBK + 1));
  // The double-click time is read once and used by HandleInput to turn a quick second left press
  // into a double click.
  doubleClickTime_ = ::GetDoubleClickTime();
}

CxGridTitleTip::~CxGridTitleTip() { Destroy(); }

bool CxGridTitleTip::Create(HWND owner) {
  if (created_ && hwnd_ != nullptr) return true;
  owner_ = owner;
  created_ = CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kClassName, "", WS_POPUP | WS_BORDER,
                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr);
  return created_;
}

bool CxGridTitleTip::Destroy() {
  created_ = false;
  if (hwnd_ == nullptr) return false;
  // The capture Show took is released before the window goes.
  if (::GetCapture() == hwnd_) ::ReleaseCapture();
  return DestroyWindow();
}

void CxGridTitleTip::PostNcDestroy() { created_ = false; }

bool CxGridTitleTip::Show(const RECT& cellRect, const char* text, int offset,
                          const RECT* hoverRect, const LOGFONTA* font, COLORREF textColor,
                          COLORREF backColor) {
  if (hwnd_ == nullptr || owner_ == nullptr || ::IsRectEmpty(&cellRect)) return false;
  // GetFocus is null when no window of this thread has the focus, so no tip is shown for an
  // inactive application.
  if (IsShown() || ::GetFocus() == nullptr) return false;

  // PtInRect excludes the right and bottom edges, so the default widens the cell by one pixel. For
  // example, cell {10,20,110,40} becomes hover {10,20,111,41}.
  hover_ = hoverRect != nullptr
               ? *hoverRect
               : RECT{cellRect.left, cellRect.top, cellRect.right + 1, cellRect.bottom + 1};
  ::MapWindowPoints(owner_, nullptr, reinterpret_cast<POINT*>(&hover_), 2);

  const std::size_t length = text != nullptr ? std::strlen(text) : 0;
  // For example, "abc" becomes " abc ", five characters, with the text copied in after the leading
  // space.
  text_.assign(length + 2, ' ');
  if (length > 0) std::memcpy(&text_[1], text, length);
  font_.Reset(font != nullptr ? ::CreateFontIndirectA(font) : nullptr);
  // kDefaultColor has its high byte set, which no RGB colour has, so it can only mean "use the
  // system info colour".
  textColor_ = textColor == kDefaultColor ? ::GetSysColor(COLOR_INFOTEXT) : textColor;
  backColor_ = backColor == kDefaultColor ? ::GetSysColor(COLOR_INFOBK) : backColor;

  SIZE size{};
  TEXTMETRICA metrics{};
  {
    fw::ClientDC dc(hwnd_);
    fw::SelectGuard select(dc, TipFont());
    ::GetTextExtentPoint32A(dc, text_.c_str(), static_cast<int>(text_.size()), &size);
    ::GetTextMetricsA(dc, &metrics);
  }
  // For example, a text extent of 120, no overhang and offset 2 give 124. That is shown over a
  // 100-pixel cell and refused over a 130-pixel cell.
  const int width = size.cx + metrics.tmOverhang + 2 * offset;
  if (width <= cellRect.right - cellRect.left) return false;  // the text fits the cell

  RECT place = cellRect;
  ::MapWindowPoints(owner_, nullptr, reinterpret_cast<POINT*>(&place), 2);
  // As wide as the text (the border included) and as high as the cell.
  ::SetWindowPos(hwnd_, HWND_TOPMOST, place.left + offset, place.top, size.cx + 3,
                 place.bottom - place.top, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  ::InvalidateRect(hwnd_, nullptr, FALSE);
  ::UpdateWindow(hwnd_);
  ::SetCapture(hwnd_);
  return true;
}

void CxGridTitleTip::Hide() {
  if (hwnd_ == nullptr) return;
  if (::GetCapture() == hwnd_) ::ReleaseCapture();
  if (::IsWindowVisible(hwnd_)) ::ShowWindow(hwnd_, SW_HIDE);
}

void CxGridTitleTip::Paint(HDC dc) {
  RECT client;
  ::GetClientRect(hwnd_, &client);
  fw::FillSolid(dc, client, backColor_);
  fw::SelectGuard select(dc, TipFont());
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, textColor_);
  ::TextOutA(dc, 0, 0, text_.c_str(), static_cast<int>(text_.size()));
}

HWND CxGridTitleTip::TargetAt(POINT screen) const {
  HWND target = ::WindowFromPoint(screen);
  // The tip itself, or no window at all, falls back to the owner.
  if (target == nullptr || target == hwnd_) target = owner_;
  return target;
}

void CxGridTitleTip::PassMouse(HWND target, UINT clientMessage, UINT ncMessage, WPARAM wParam,
                               POINT screen, bool post) {
  if (target == nullptr) return;
  // WM_NCHITTEST takes screen coordinates. Client messages need the point converted to client
  // coordinates, while non-client messages carry the hit code in wParam and keep the screen point.
  const LRESULT hit = ::SendMessageA(target, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
  UINT message;
  WPARAM w;
  POINT at = screen;
  if (hit == HTCLIENT) {
    ::ScreenToClient(target, &at);
    message = clientMessage;
    w = wParam;
  } else {
    message = ncMessage;
    w = static_cast<WPARAM>(hit);
  }
  const LPARAM l = MAKELPARAM(at.x, at.y);
  // Posting delivers the message after the tip has finished hiding.
  if (post) ::PostMessageA(target, message, w, l);
  else ::SendMessageA(target, message, w, l);
}

bool CxGridTitleTip::HandleInput(UINT message, WPARAM wParam, LPARAM lParam, POINT screen,
                                 DWORD time) {
  if (!IsShown()) return false;
  if (message == WM_MOUSEMOVE) {
    // Movement inside the hover rectangle is consumed and the tip stays up.
    if (::PtInRect(&hover_, screen)) return true;
    Hide();
    PassMouse(TargetAt(screen), WM_MOUSEMOVE, WM_NCMOUSEMOVE, wParam, screen, true);
    return true;
  }
  if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) {
    Hide();
    if (owner_ != nullptr) ::PostMessageA(owner_, message, wParam, lParam);
    return true;
  }
  if (IsButtonDown(message)) {
    Hide();
    UINT clientMessage = message;
    if (message == WM_LBUTTONDOWN) {
      // A second press within the double-click time is the double click the grid would
      // have seen without the tip in between.
      if (haveLastLeftDown_ && time - lastLeftDown_ <= doubleClickTime_) {
        clientMessage = WM_LBUTTONDBLCLK;
        haveLastLeftDown_ = false;
      } else {
        lastLeftDown_ = time;
        haveLastLeftDown_ = true;
      }
    }
    // NonClientButton maps left press, left double click and right press to their non-client
    // forms, and any other button to the middle one.
    PassMouse(TargetAt(screen), clientMessage, NonClientButton(clientMessage), wParam, screen, true);
    return true;
  }
  return false;
}

bool CxGridTitleTip::PreTranslateMessage(MSG* msg) {
  if (hwnd_ == nullptr || msg->hwnd != hwnd_ || !IsShown()) return false;
  POINT screen = msg->pt;
  if (msg->message == WM_MOUSEMOVE || IsButtonDown(msg->message)) {
    // Mouse messages carry tip client coordinates, while msg->pt is kept for other messages.
    screen = PointOf(msg->lParam);
    ::ClientToScreen(hwnd_, &screen);
  }
  if (HandleInput(msg->message, msg->wParam, msg->lParam, screen, msg->time)) return true;
  // Input that is not taken while the thread has lost the focus still hides the tip.
  if (::GetFocus() == nullptr) Hide();
  return false;
}

LRESULT CxGridTitleTip::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      POINT screen = PointOf(lParam);
      ::ClientToScreen(hwnd_, &screen);
      if (HandleInput(message, wParam, lParam, screen, static_cast<DWORD>(::GetMessageTime())))
        return 0;
      break;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // Key handling ignores the point, so a zero point is passed.
      if (HandleInput(message, wParam, lParam, POINT{0, 0}, static_cast<DWORD>(::GetMessageTime())))
        return 0;
      break;
    case WM_CAPTURECHANGED:
      // Without the capture the tip would never see the mouse leave.
      if (reinterpret_cast<HWND>(lParam) != hwnd_ && IsShown()) ::ShowWindow(hwnd_, SW_HIDE);
      break;
    case WM_ERASEBKGND:
      // The background is not erased here because Paint fills the whole client area.
      return TRUE;
    case WM_PAINT: {
      fw::PaintDC dc(hwnd_);
      Paint(dc);
      return 0;
    }
    case WM_MOUSEACTIVATE:
      // Clicks on the tip never activate it, so the focus stays where it was.
      return MA_NOACTIVATE;
    default:
      break;
  }
  return fw::Window::WindowProc(message, wParam, lParam);
}
