// CxEdit: the edit field of every Cx dialog. Own text and background colours for three
// states (focused, enabled, disabled) that CxDialog applies through WM_CTLCOLOR*; with a
// maximum it limits typing to the number of integer digits the maximum has; with a spin
// partner at its right edge it steps its value between a minimum and a maximum.
//
// CxSpinButtonCtrl: the up-down control of such a pair. While the left button is held on
// it, it tells its edit to step up (upper half) or down (lower half): once at the press
// and then repeatedly from its timer.
#pragma once

#include <windows.h>

#include <memory>

#include "framework/gdi.h"
#include "framework/window.h"

class CxSpinButtonCtrl : public fw::Window {
  FW_DECLARE_RUNTIME_CLASS(CxSpinButtonCtrl)

 public:
  // The timer that repeats the steps while pressed.
  static constexpr UINT_PTR kTimerId = 0x4358;
  static constexpr UINT kTimerPeriod = 25;  // ms

  // The edit that receives the steps (WM_NOTIFY from this window, code = direction).
  void SetBuddyEdit(HWND edit) { buddy_ = edit; }
  // +1 while pressed in the upper half, -1 in the lower half, 0 when released.
  int Direction() const { return direction_; }
  WORD TimerId() const { return timerId_; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void NotifyBuddy();
  void OnTimer();

  HWND buddy_ = nullptr;
  WORD timerId_ = 0;
  int direction_ = 0;
  // Set at each press: the timer ticks before the first repeated step (15, about
  // 0.4 s), and the repeated steps taken at the slow pace of one each kSlowTicks ticks
  // (16) before the pace becomes one step each tick.
  static constexpr int kSlowTicks = 4;
  int delayTicks_ = 0;
  int slowSteps_ = 0;
};

class CxEdit : public fw::Window {
  FW_DECLARE_RUNTIME_CLASS(CxEdit)

 public:
  static constexpr COLORREF kFocusedText = 0x0A640A;     // RGB(10,100,10)
  static constexpr COLORREF kDisabledBack = 0xE0E0E0;    // RGB(224,224,224)
  static constexpr int kTextSize = 1024;
  static constexpr int kSpinWidth = 14;

  CxEdit();
  ~CxEdit() override;

  // The three colour states: text and background.
  void SetFocusedColors(COLORREF text, COLORREF back);
  void SetEnabledColors(COLORREF text, COLORREF back);
  void SetDisabledColors(COLORREF text, COLORREF back);
  // WM_CTLCOLOR* through the dialog: the state's colours on dc; returns the edit's brush
  // of the state's background (made anew, the previous one deleted).
  HBRUSH CtlColor(HDC dc);

  // Numeric input: typing is limited by the integer digits of maximum (when > 0); spin
  // steps go by step between minimum and maximum; decimals > 0 formats the value with
  // that many decimals, otherwise as an integer.
  void SetNumeric(double maximum, double minimum, double step, int decimals);
  double Maximum() const { return maximum_; }
  double Minimum() const { return minimum_; }
  double Step() const { return step_; }
  int Decimals() const { return decimals_; }

  // Creates the spin partner as a sibling at the right edge (owned by the edit,
  // destroyed with it). False when the edit has no parent or the control fails.
  bool CreateSpin(UINT id);
  CxSpinButtonCtrl* Spin() const { return spin_.get(); }

  virtual void SetChanged(BYTE changed) { changed_ = changed; }
  BYTE Changed() const { return changed_; }

 protected:
  void PreSubclassWindow() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // WM_NOTIFY from the spin partner: a step (code > 0 up, otherwise down). Any other
  // notification goes to default processing.
  virtual bool OnNotify(NMHDR* header, LRESULT& result);

 private:
  void StepUp();
  void StepDown();
  void StepBy(bool up);
  void PlaceSpin();
  // WM_CHAR of a digit: false when the digit limit refuses it.
  bool AcceptDigit();
  int ReadText(char* text) const;

  BYTE changed_ = 0;
  fw::Brush brush_;
  COLORREF enabledText_ = 0;
  COLORREF enabledBack_ = 0xFFFFFF;
  COLORREF focusedText_ = kFocusedText;
  COLORREF focusedBack_ = 0xFFFFFF;
  COLORREF disabledText_ = 0;
  COLORREF disabledBack_ = kDisabledBack;
  std::unique_ptr<CxSpinButtonCtrl> spin_;
  double maximum_ = 0.0;
  double minimum_ = 0.0;
  double step_ = 1.0;
  int decimals_ = 0;
  int savedStart_ = 0;
  int savedEnd_ = 0;
  char savedText_[kTextSize] = {};
};
