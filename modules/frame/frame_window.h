// The main window: a hint area (marquee line and eight hint lines), a status bar
// (trading and quote connection state, the latest task-bar text) and the message loop
// that offers every message to the application's pre-translation hook.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>

#include "frame_colors.h"
#include "framework/window.h"

namespace fw {
class Application;
}

// Texts of the status area, kept while no window exists and set from any thread.
class StatusBoard {
 public:
  StatusBoard();
  ~StatusBoard();
  StatusBoard(const StatusBoard&) = delete;
  StatusBoard& operator=(const StatusBoard&) = delete;

  void Set(int controlId, const std::string& text);
  std::string Get(int controlId) const;
  void Clear();

  static bool IsControl(int controlId);
  static const int kControls[];
  static const int kControlCount;

 private:
  static int Slot(int controlId);
  mutable CRITICAL_SECTION lock_;
  std::string texts_[12];
};

class FrameWindow {
 public:
  FrameWindow(HINSTANCE instance, StatusBoard& board);
  ~FrameWindow();
  FrameWindow(const FrameWindow&) = delete;
  FrameWindow& operator=(const FrameWindow&) = delete;

  // Creates and shows the window on the calling thread; false when it cannot.
  bool Create(const std::string& title, const FrameColors& colors);
  // The message loop; returns when the window is gone (or WM_QUIT was not consumed, in
  // which case the window is destroyed here).
  void RunLoop(fw::Application* app);
  // Shows a stored text of the board in its control, from any thread.
  void Refresh(int controlId);
  // Closes the window from any thread.
  void Close();

  HWND Handle() const { return hwnd_.load(); }
  // The framework's object of the main window (bound while the window exists), so that
  // other modules can use it as the parent of their windows.
  fw::Window* Object() { return &object_; }
  // Window log lines go through this hook (the hub's log).
  std::function<void(int level, const std::string& text)> logHook;
  // A click on a connection indicator (gateway 0 trading, 1 quote).
  std::function<void(int gateway)> indicatorClickHook;

  static void UnregisterClasses(HINSTANCE instance);

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  bool RegisterClasses();
  void CreateControls();
  void Layout(int width, int height);
  void Log(int level, const std::string& text);
  LRESULT OnCopyData(const COPYDATASTRUCT* data);

  HINSTANCE instance_;
  StatusBoard& board_;
  std::atomic<HWND> hwnd_{nullptr};
  HWND creating_ = nullptr;
  fw::Window object_;
  FrameColors colors_{};
  HFONT font_ = nullptr;
  HBRUSH windowBrush_ = nullptr;
  HBRUSH hintBrush_ = nullptr;
  HBRUSH statusBrush_ = nullptr;
};
