/*
 * Shows a topmost popup of one or more text lines below the cursor once the mouse has rested over
 * the owner for the delay. Create stores the lines, owner and delay and makes the hidden window
 * once. RelayEvent, fed the owner's messages, starts a 1 ms timer on mouse moves and hides the tip
 * on moves and button events. On each tick OnTimer checks that the cursor has not moved and lies
 * inside the owner's window rectangle; after the delay it shows the tip, sized to the widest line.
 * A cursor that left or moved without a relayed move stops the timer.
 */
#include "controls/win32/cx_title_tip.h"

#include <cstring>

#include "controls/win32/cx_fonts.h"
#include "controls/win32/cx_window_class.h"
#include "framework/gdi.h"

namespace {

constexpr const char kTipClass[] = "ZTitleTip";

// Splits at each line feed: a trailing line feed gives a last empty line, an empty text one empty
// line, and null no lines.
std::vector<std::string> SplitLines(const char* text) {
  std::vector<std::string> lines;
  if (text == nullptr) return lines;
  const char* start = text;
  for (const char* p = text;; ++p) {
    if (*p == '\n' || *p == '\0') {
      lines.emplace_back(start, p);
      if (*p == '\0') break;
      start = p + 1;
    }
  }
  return lines;
}

}  // namespace

ZTitleTip::ZTitleTip() {
  // The class brush erases with the system tooltip colour; Paint then fills the client with
  // backColor_.
  CxRegisterWindowClass(kTipClass, CS_SAVEBITS, reinterpret_cast<HBRUSH>(COLOR_INFOBK + 1));
  font_ = CxSongFont(14);
}

ZTitleTip::~ZTitleTip() {
  // Calls this class's DestroyWindow, which kills the timer before the window goes.
  if (hwnd_ != nullptr) DestroyWindow();
}

BOOL ZTitleTip::Create(fw::Window* owner, const char* text, int delay) {
  // A list that cannot be made (out of memory) leaves the previous lines in place.
  try {
    std::vector<std::string> made = SplitLines(text);
    lines_.swap(made);
  } catch (...) {
  }
  // On a tip whose window already exists, a second Create only swaps in the lines, owner and delay
  // (see CreateTipWindow).
  owner_ = owner;
  delay_ = delay;
  return CreateTipWindow();
}

BOOL ZTitleTip::Create(fw::Window* owner, const std::vector<std::string>& lines, int delay) {
  try {
    std::vector<std::string> copy(lines);
    lines_.swap(copy);
  } catch (...) {
  }
  owner_ = owner;
  delay_ = delay;
  return CreateTipWindow();
}

BOOL ZTitleTip::CreateTipWindow() {
  if (hwnd_ != nullptr) return TRUE;  // already made: new lines and delay only
  // Without an owner the popup is unowned.
  HWND ownerWindow = owner_ != nullptr ? owner_->Handle() : nullptr;
  return CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kTipClass, nullptr, WS_POPUP | WS_BORDER,
                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, ownerWindow,
                  nullptr)
             ? TRUE
             : FALSE;
}

bool ZTitleTip::DestroyWindow() {
  KillTipTimer();
  shown_ = false;
  return fw::Window::DestroyWindow();
}

void ZTitleTip::KillTipTimer() {
  // timerId_ is zeroed even without a window, so TimerRunning turns false.
  if (timerId_ != 0 && hwnd_ != nullptr) ::KillTimer(hwnd_, timerId_);
  timerId_ = 0;
}

void ZTitleTip::Hide() {
  if (hwnd_ != nullptr) ::ShowWindow(hwnd_, SW_HIDE);
  shown_ = false;
}

void ZTitleTip::RelayEvent(const MSG* msg) {
  // IsWindow also catches a handle whose window was destroyed without going through this object.
  if (msg == nullptr || hwnd_ == nullptr || !::IsWindow(hwnd_)) return;
  switch (msg->message) {
    case WM_MOUSEMOVE:
      ::GetCursorPos(&lastCursor_);
      // The timer is started once and then polls the cursor every tick until the cursor leaves or
      // a button is used.
      if (timerId_ == 0) timerId_ = ::SetTimer(hwnd_, kTimerId, 1, nullptr);
      // Clearing shownCount_ lets the next rest show the tip again.
      shownCount_ = 0;
      // Showing the tip makes the system send a mouse move of its own: the first move
      // after showing leaves the tip up.
      if (keepOnce_) keepOnce_ = false;
      else Hide();
      // The delay counts from this move.
      lastMoveTime_ = ::GetTickCount();
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      KillTipTimer();
      Hide();
      break;
    default:
      break;
  }
}

void ZTitleTip::OnTimer() {
  POINT cursor{};
  ::GetCursorPos(&cursor);
  RECT ownerRect{};
  // Resting means the cursor is where the last relayed move left it and inside the owner's window
  // rectangle, both in screen coordinates.
  bool resting = owner_ != nullptr && owner_->IsWindow() &&
                 cursor.x == lastCursor_.x && cursor.y == lastCursor_.y;
  if (resting) {
    owner_->GetWindowRect(&ownerRect);
    resting = ::PtInRect(&ownerRect, cursor) != FALSE;
  }
  if (resting) {
    // A zero shownCount_ limits showing to once per rest; the unsigned subtraction stays right
    // across a GetTickCount wrap. Example: delay 500, last move at tick 1000, a tick at 1500 shows
    // the tip.
    if (shownCount_ == 0 && ::GetTickCount() - lastMoveTime_ >= static_cast<DWORD>(delay_)) {
      ShowAt(cursor);
    }
  } else {
    // With the timer stopped, the next relayed move starts it again.
    KillTipTimer();
    Hide();
  }
}

std::string ZTitleTip::JoinedText() const {
  std::string text;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (i != 0) text += '\n';
    text += lines_[i];
  }
  return text;
}

void ZTitleTip::ShowAt(POINT cursor) {
  // A tip already visible is neither moved nor resized.
  if (hwnd_ == nullptr || IsWindowVisible()) return;
  // Set before SetWindowPos shows the window, so the mouse move the system sends then is ignored
  // by RelayEvent.
  keepOnce_ = true;
  int widest = 0;
  int height = 0;
  {
    fw::ClientDC dc(hwnd_);
    fw::Font font(font_);
    fw::SelectGuard keep(dc, font);
    for (const std::string& line : lines_) {
      SIZE extent{0, 0};
      // An empty line still takes a line's height.
      const char* text = line.empty() ? " " : line.c_str();
      ::GetTextExtentPoint32A(dc, text, line.empty() ? 1 : static_cast<int>(line.size()), &extent);
      // Empty lines add height but never width.
      if (!line.empty() && extent.cx > widest) widest = extent.cx;
      height += extent.cy;
    }
  }
  ::SetWindowPos(hwnd_, HWND_TOPMOST, cursor.x, cursor.y + kCursorOffset, widest + 12, height + 8,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
  shown_ = true;
  {
    fw::ClientDC dc(hwnd_);
    // Painting now and then validating keeps the WM_PAINT that follows the show from drawing the
    // lines a second time.
    Paint(dc);
  }
  ::ValidateRect(hwnd_, nullptr);
  ++shownCount_;
}

void ZTitleTip::Paint(HDC dc) {
  RECT client{};
  GetClientRect(&client);
  fw::FillSolid(dc, client, backColor_);
  fw::Font font(font_);
  fw::SelectGuard keep(dc, font);
  int oldMode = ::SetBkMode(dc, TRANSPARENT);
  COLORREF oldColor = ::SetTextColor(dc, textColor_);
  std::string text = JoinedText();
  // The text starts 6 pixels from the left and 4 from the top, inside the 12 and 8 pixels ShowAt
  // added to the text's size.
  RECT textRect{6, 4, client.right, client.bottom};
  ::DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &textRect, DT_LEFT | DT_NOPREFIX);
  ::SetTextColor(dc, oldColor);
  ::SetBkMode(dc, oldMode);
}

LRESULT ZTitleTip::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      // Other timer ids go straight to the default handling.
      if (wParam == kTimerId) OnTimer();
      return Default();
    case WM_PAINT: {
      // A tip uncovered while shown paints its lines again.
      fw::PaintDC dc(hwnd_);
      Paint(dc);
      return 0;
    }
    case WM_DESTROY:
      // A window destroyed by any path still stops the timer and clears the shown flag.
      KillTipTimer();
      shown_ = false;
      break;
    default:
      break;
  }
  return fw::Window::WindowProc(message, wParam, lParam);
}
