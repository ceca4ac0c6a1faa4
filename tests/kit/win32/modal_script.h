// Driving modal dialogs from inside their own loops, as a user would: a script of steps
// that the application object runs one at a time whenever the running loop is idle (its
// queue empty), in order. A step posts what a user causes (keys, characters, clicks) or
// checks what it sees; the next step runs once those messages have been handled, also
// inside a dialog that a step opened. A safety timer fails the test and ends the open
// dialogs when no step has run for several seconds, so that a dialog the code under test
// fails to close cannot hang the test.
//
// The system's own message boxes run a loop without idle calls; StandardBoxAnswerer
// answers them.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "framework/application.h"
#include "framework/dialog.h"

class ScriptApp : public fw::Application {
 public:
  ScriptApp();
  ~ScriptApp() override;

  void Then(std::function<void()> step) { steps_.push_back(std::move(step)); }
  bool Done() const { return steps_.empty(); }
  // Dialogs the safety timer had to end.
  int Stranded() const { return stranded_; }

  bool OnIdle(long count) override;

 private:
  static constexpr long kModalCheckCount = 100;  // CxDialog's idle call of every loop turn
  static void CALLBACK SafetyTick(HWND, UINT, UINT_PTR, DWORD);

  std::deque<std::function<void()>> steps_;
  UINT_PTR timer_ = 0;
  int ticksSinceStep_ = 0;
  int stranded_ = 0;
};

// The visible dialog of this thread whose object is of the class (or derived), or null.
fw::Dialog* FindOpenDialog(const fw::RuntimeClass* runtimeClass);
template <typename T>
T* FindOpen() {
  return static_cast<T*>(FindOpenDialog(FW_RUNTIME_CLASS(T)));
}

// What a user does, as posted messages.
void TypeText(HWND edit, const std::string& text);  // WM_CHAR for every byte
void PressKey(HWND target, UINT vk);                // WM_KEYDOWN and WM_KEYUP
void ClickButton(HWND button);                      // left button down and up in the middle

// The text of a window (up to 4095 bytes).
std::string WindowText(HWND hwnd);

// Answers the system's message boxes that this thread opens: records each one's caption,
// text and icon, and presses the next queued button (IDOK when none is queued).
class StandardBoxAnswerer {
 public:
  struct Seen {
    std::string caption;
    std::string text;
    bool hasIcon = false;
  };

  StandardBoxAnswerer();
  ~StandardBoxAnswerer();
  StandardBoxAnswerer(const StandardBoxAnswerer&) = delete;
  StandardBoxAnswerer& operator=(const StandardBoxAnswerer&) = delete;

  std::deque<int> answers;
  std::vector<Seen> seen;

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
  HHOOK hook_ = nullptr;
};
