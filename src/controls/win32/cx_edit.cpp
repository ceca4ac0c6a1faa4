/*
 * Implements the numeric edit with its own state colours and its auto-repeating spin partner.
 * While its left button is held, the spin control sends its buddy edit a WM_NOTIFY whose code is
 * +1 or -1. The edit's WindowProc passes that to OnNotify, which steps the text by step_ between
 * minimum_ and maximum_ and marks it changed. Separately, WM_KEYDOWN records the selection, and
 * the text when something is selected, so that AcceptDigit, called from WM_CHAR, can refuse a
 * digit past the maximum's whole digits and restore what a selection held. CtlColor is called by
 * the dialog's OnCtlColor.
 */
#include "controls/win32/cx_edit.h"

#include <commctrl.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

FW_IMPLEMENT_RUNTIME_CLASS(CxSpinButtonCtrl, fw::Window)
FW_IMPLEMENT_RUNTIME_CLASS(CxEdit, fw::Window)

// ---------------------------------------------------------------------------
// CxSpinButtonCtrl

void CxSpinButtonCtrl::NotifyBuddy() {
  // No step is sent without a buddy, with the button released, or once the buddy window is gone.
  if (buddy_ == nullptr || direction_ == 0 || !::IsWindow(buddy_)) return;
  NMHDR header{};
  header.hwndFrom = hwnd_;
  header.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(hwnd_));
  // The direction travels in the notification code as +1 or -1 cast to UINT, and CxEdit::OnNotify
  // reads it back as a signed int.
  header.code = static_cast<UINT>(direction_);
  ::SendMessageA(buddy_, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

void CxSpinButtonCtrl::OnTimer() {
  // A tick that arrives with no direction stops the timer.
  if (direction_ == 0) {
    ::KillTimer(hwnd_, timerId_);
    timerId_ = 0;
    return;
  }
  // After a press, delayTicks_ 15 swallows the first 15 ticks, and the 16th tick steps (16 x 25 ms
  // = 400 ms). Each of the next 16 steps resets delayTicks_ to 3, giving a step every 4th tick
  // (100 ms). Once slowSteps_ reaches 0, every tick steps (25 ms).
  if (delayTicks_ > 0) {
    --delayTicks_;
    return;
  }
  NotifyBuddy();
  if (slowSteps_ > 0) {
    --slowSteps_;
    delayTicks_ = kSlowTicks - 1;
  }
}

LRESULT CxSpinButtonCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDOWN: {
      RECT client;
      ::GetClientRect(hwnd_, &client);
      const int y = static_cast<short>(HIWORD(lParam));
      // A press below the midline steps down (-1); any other press, the midline included, steps up
      // (+1). For example, with a client height of 20, y 10 steps up and y 11 steps down.
      direction_ = y > (client.bottom - client.top) / 2 ? -1 : 1;
      delayTicks_ = 15;
      slowSteps_ = 16;
      // Default processing runs before the first step. hwnd_ is checked again because the window
      // may be gone when Default returns.
      LRESULT result = Default();
      if (hwnd_ == nullptr) return result;
      NotifyBuddy();
      // A press while the timer already runs keeps that timer; the counters above restart the
      // delay either way.
      if (timerId_ == 0)
        timerId_ = static_cast<WORD>(::SetTimer(hwnd_, kTimerId, kTimerPeriod, nullptr));
      return result;
    }
    case WM_LBUTTONUP:
      direction_ = 0;
      if (timerId_ != 0) {
        ::KillTimer(hwnd_, timerId_);
        timerId_ = 0;
      }
      return Default();
    case WM_TIMER:
      if (wParam == kTimerId) {
        OnTimer();
        return 0;
      }
      break;
    case WM_DESTROY:
      // The timer belongs to this window, so it is killed before the window goes.
      if (timerId_ != 0) {
        ::KillTimer(hwnd_, timerId_);
        timerId_ = 0;
      }
      direction_ = 0;
      break;
    default:
      break;
  }
  return fw::Window::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// CxEdit

CxEdit::CxEdit() = default;

CxEdit::~CxEdit() {
  // The spin partner goes with the edit.
  if (spin_ != nullptr) spin_->DestroyWindow();
}

// A brush of the enabled background exists from the start; CtlColor replaces it on each call.
void CxEdit::PreSubclassWindow() { brush_.CreateSolid(enabledBack_); }

void CxEdit::SetFocusedColors(COLORREF text, COLORREF back) {
  focusedText_ = text;
  focusedBack_ = back;
  if (hwnd_ != nullptr) ::InvalidateRect(hwnd_, nullptr, TRUE);
}

void CxEdit::SetEnabledColors(COLORREF text, COLORREF back) {
  enabledText_ = text;
  enabledBack_ = back;
  if (hwnd_ != nullptr) ::InvalidateRect(hwnd_, nullptr, TRUE);
}

void CxEdit::SetDisabledColors(COLORREF text, COLORREF back) {
  disabledText_ = text;
  disabledBack_ = back;
  if (hwnd_ != nullptr) ::InvalidateRect(hwnd_, nullptr, TRUE);
}

HBRUSH CxEdit::CtlColor(HDC dc) {
  COLORREF text, back;
  // Focus takes precedence over the enabled state. An edit without a window gets the disabled
  // colours.
  if (hwnd_ != nullptr && ::GetFocus() == hwnd_) {
    text = focusedText_;
    back = focusedBack_;
  } else if (hwnd_ != nullptr && ::IsWindowEnabled(hwnd_)) {
    text = enabledText_;
    back = enabledBack_;
  } else {
    text = disabledText_;
    back = disabledBack_;
  }
  ::SetTextColor(dc, text);
  ::SetBkColor(dc, back);
  brush_.CreateSolid(back);  // the previous brush is deleted
  return brush_.Get();
}

// Nothing is checked here. A zero step makes StepBy do nothing, and a maximum_ above 0 turns on
// the digit limit in WindowProc.
void CxEdit::SetNumeric(double maximum, double minimum, double step, int decimals) {
  maximum_ = maximum;
  minimum_ = minimum;
  step_ = step;
  decimals_ = decimals;
}

bool CxEdit::CreateSpin(UINT id) {
  // A second spin is refused, as is a spin for an edit without a window.
  if (hwnd_ == nullptr || spin_ != nullptr) return false;
  HWND parent = ::GetParent(hwnd_);
  if (parent == nullptr) return false;
  INITCOMMONCONTROLSEX init{sizeof init, ICC_UPDOWN_CLASS};
  ::InitCommonControlsEx(&init);
  auto spin = std::make_unique<CxSpinButtonCtrl>();
  // The spin is created at a placeholder size; PlaceSpin moves it beside the edit once the buddy
  // is set.
  RECT none{0, 0, kSpinWidth, 10};
  if (!spin->Create(UPDOWN_CLASSA, nullptr, WS_CHILD | WS_VISIBLE, none,
                    fw::Window::FromHandle(parent), id))
    return false;
  spin->SetBuddyEdit(hwnd_);
  // spin_ takes the object only after Create succeeds; on failure the local unique_ptr frees it.
  spin_ = std::move(spin);
  PlaceSpin();
  return true;
}

void CxEdit::PlaceSpin() {
  if (spin_ == nullptr || !spin_->IsWindow() || hwnd_ == nullptr) return;
  RECT rect;
  ::GetWindowRect(hwnd_, &rect);
  ::MapWindowPoints(nullptr, ::GetParent(hwnd_), reinterpret_cast<POINT*>(&rect), 2);
  // The spin sits against the edit's right edge, one pixel higher and one pixel taller. For
  // example, an edit at (10,20)-(110,41) gets a spin at x 110, y 19, 14 wide and 22 high.
  spin_->MoveWindow(rect.right, rect.top - 1, kSpinWidth, rect.bottom - rect.top + 1, true);
}

int CxEdit::ReadText(char* text) const {
  // The caller's buffer must hold kTextSize chars. The last char is forced to a terminator so that
  // strlen stops inside the buffer.
  text[0] = '\0';
  ::GetWindowTextA(hwnd_, text, kTextSize);
  text[kTextSize - 1] = '\0';
  return static_cast<int>(std::strlen(text));
}

void CxEdit::StepBy(bool up) {
  if (step_ == 0.0) return;
  char text[kTextSize];
  ReadText(text);
  char out[kTextSize];
  if (decimals_ > 0) {
    // Text that is not a number reads as 0. A step that would pass the bound keeps the value
    // instead of clamping it: value 9.5, step 1, maximum 10 stays 9.5, only reformatted.
    double value = std::atof(text);
    const double next = up ? value + step_ : value - step_;
    if (up ? next <= maximum_ : next >= minimum_) value = next;
    std::snprintf(out, sizeof out, "%.*f", decimals_, value);
  } else {
    long value = std::atol(text);
    const double next = up ? value + step_ : value - step_;
    // A step that would leave the range of the integer keeps the value as well.
    const bool inRange = next <= static_cast<double>(LONG_MAX) && next >= static_cast<double>(LONG_MIN);
    // In integer mode the step may be fractional and the result is truncated. For example, value 5
    // with step 2.5 gives 7.5, stored as 7 when within the maximum.
    if (inRange && (up ? next <= maximum_ : next >= minimum_)) value = static_cast<long>(next);
    std::snprintf(out, sizeof out, "%ld", value);
  }
  ::SetWindowTextA(hwnd_, out);
  // The caret to the end, one step right per character.
  for (std::size_t i = 0, n = std::strlen(out); i < n; ++i)
    SendMessage(WM_KEYDOWN, VK_RIGHT, 0x004D0001);
  // The mark goes through the virtual setter, so a derived class also sees spin steps.
  SetChanged(1);
}

void CxEdit::StepUp() { StepBy(true); }

void CxEdit::StepDown() { StepBy(false); }

bool CxEdit::OnNotify(NMHDR* header, LRESULT& result) {
  // Only notifications from its own spin partner are taken. The code is read as signed, so
  // anything not positive steps down.
  if (header == nullptr || spin_ == nullptr || header->hwndFrom != spin_->Handle()) return false;
  if (static_cast<int>(header->code) > 0) StepUp();
  else StepDown();
  result = TRUE;
  return true;
}

bool CxEdit::AcceptDigit() {
  char text[kTextSize];
  const int n = ReadText(text);
  // An empty field accepts any digit.
  if (n == 0) return true;
  DWORD start = 0, end = 0;
  SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  if (decimals_ > 0) {
    // The characters before the decimal point of the formatted maximum.
    const int limit = std::snprintf(nullptr, 0, "%.*f", decimals_, maximum_) - decimals_ - 1;
    if (const char* point = std::strchr(text, '.')) {
      const int p = static_cast<int>(point - text);
      if (static_cast<int>(end) > p) return true;  // digits after the point are free
      // With the caret in the whole part, a digit goes in only while that part is shorter than
      // limit.
      return p < limit;
    }
    // Without a point, the whole text counts as the whole part.
    if (n < limit) return true;
    if (savedEnd_ > savedStart_) {
      // The key-down saw a selection: the text and the selection as they were then.
      ::SetWindowTextA(hwnd_, savedText_);
      SendMessage(EM_SETSEL, static_cast<WPARAM>(savedStart_), savedEnd_);
      SendMessage(EM_SCROLLCARET);
    }
    return false;
  }
  // A maximum beyond the int range counts the digits of the largest int.
  const int whole = maximum_ >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(maximum_);
  // For example, maximum 500 gives a limit of 3, so a fourth digit is refused. The count is the
  // whole text length, a minus sign included, whatever is selected.
  const int limit = std::snprintf(nullptr, 0, "%d", whole);
  return n < limit;
}

LRESULT CxEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      ::InvalidateRect(hwnd_, nullptr, TRUE);
      return Default();
    case WM_SIZE:
    case WM_MOVE: {
      // The spin follows the edit after every move or resize.
      LRESULT result = Default();
      PlaceSpin();
      return result;
    }
    case WM_KEYDOWN: {
      DWORD start = 0, end = 0;
      SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
      savedStart_ = static_cast<int>(start);
      savedEnd_ = static_cast<int>(end);
      // The text is copied only when a selection exists, the only case in which AcceptDigit uses
      // it.
      if (end > start) {
        std::memset(savedText_, 0, sizeof savedText_);
        ReadText(savedText_);
      }
      return Default();
    }
    case WM_CHAR:
      // Only digits are filtered, and only with a positive maximum; '.', '-' and all other
      // characters pass.
      if (maximum_ > 0.0 && wParam >= '0' && wParam <= '9' && !AcceptDigit()) return 0;
      return Default();
    case WM_NOTIFY: {
      LRESULT result = 0;
      if (OnNotify(reinterpret_cast<NMHDR*>(lParam), result)) return result;
      return Default();
    }
    case WM_DESTROY:
      // The spin partner is a sibling: it goes with the edit's window.
      if (spin_ != nullptr) spin_->DestroyWindow();
      return Default();
    default:
      return fw::Window::WindowProc(message, wParam, lParam);
  }
}
