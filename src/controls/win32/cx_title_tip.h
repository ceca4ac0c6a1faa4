// ZTitleTip: a tooltip of one or more lines that appears below the cursor once the
// mouse has rested over its owner window for a given delay. The owner hands it every
// message it pre-translates (RelayEvent); a mouse move or a button press hides it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "framework/window.h"

class ZTitleTip : public fw::Window {
 public:
  static constexpr COLORREF kTextColor = 0x000000;
  static constexpr COLORREF kBackColor = 0xE0FFFF;  // RGB(255,255,224)
  static constexpr UINT_PTR kTimerId = 1;
  // The tip's top-left corner lies this far below the cursor.
  static constexpr int kCursorOffset = 24;

  // Registers the window class "ZTitleTip" when it is missing.
  ZTitleTip();
  ~ZTitleTip() override;

  // Store the owner and delay (milliseconds), replace the lines and create the hidden
  // popup window (topmost tool window, owned by the owner's window). A text holding
  // "\n" gives one line per part.
  BOOL Create(fw::Window* owner, const char* text, int delay);
  BOOL Create(fw::Window* owner, const std::vector<std::string>& lines, int delay);
  // Kills the timer, then destroys the window.
  bool DestroyWindow();

  // Every message the owner pre-translates: mouse moves arm the delay and hide the tip,
  // button presses and releases hide it. Nothing while the tip has no window.
  void RelayEvent(const MSG* msg);

  const std::vector<std::string>& Lines() const { return lines_; }
  int Delay() const { return delay_; }
  int ShownCount() const { return shownCount_; }
  bool Shown() const { return shown_; }
  bool TimerRunning() const { return timerId_ != 0; }
  const LOGFONTA& TipFont() const { return font_; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  BOOL CreateTipWindow();
  void OnTimer();
  void ShowAt(POINT cursor);
  void Hide();
  void KillTipTimer();
  void Paint(HDC dc);
  std::string JoinedText() const;

  fw::Window* owner_ = nullptr;
  std::vector<std::string> lines_;
  LOGFONTA font_{};
  COLORREF textColor_ = kTextColor;
  COLORREF backColor_ = kBackColor;
  int delay_ = 0;
  UINT_PTR timerId_ = 0;
  DWORD lastMoveTime_ = 0;
  POINT lastCursor_{-1, -1};
  int shownCount_ = 0;
  bool shown_ = false;
  bool keepOnce_ = false;
};
