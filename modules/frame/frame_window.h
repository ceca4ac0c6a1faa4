// The main window: a menu bar (系统, 行情 with the watch-list groups, 帮助), the marquee
// line, the quote board, under it the query tabs of "_TabQuery" when that module is
// loaded (the bar between the two drags their border), the eight hint lines, a status
// bar (trading and quote connection state, the latest task-bar text) and the message
// loop that offers every message to the application's pre-translation hook. Its place,
// size, the board's group and the query tabs' height are kept in Frame.ini, section
// [QuoteBoard] (Left, Top, Width, Height, Maximized, Group, QueryHeight; FlashTime: how
// long a changed cell flashes, in milliseconds).
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>

#include "board_window.h"
#include "bus/bus_types.h"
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
  FrameWindow(HINSTANCE instance, StatusBoard& board, BusEntry bus);
  ~FrameWindow();
  FrameWindow(const FrameWindow&) = delete;
  FrameWindow& operator=(const FrameWindow&) = delete;

  // Creates and shows the window on the calling thread; false when it cannot. The menu
  // bar comes from the resource module (none when it has no such menu); the layout is
  // read from and, when the window closes, written to the INI file (none when empty).
  bool Create(const std::string& title, const FrameColors& colors, HINSTANCE resources,
              const std::string& iniPath);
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
  // The menu's 重新登录.
  std::function<void()> reloginHook;
  // A text for the order hint channel (the quote board's).
  std::function<void(const std::string& text)> orderHintHook;
  BoardWindow& Quotes() { return quotes_; }

  static void UnregisterClasses(HINSTANCE instance);

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  bool RegisterClasses();
  void CreateControls();
  void CreateToolbar();
  void Layout(int width, int height);
  void Log(int level, const std::string& text);
  LRESULT OnCopyData(const COPYDATASTRUCT* data);
  bool OnMenuCommand(int id);
  void FillGroupMenu();
  void SaveLayout();
  // Asks "_TabQuery" for its tabs as a child of the window; none when the module is not
  // loaded or refuses.
  void AttachQueryTabs(HWND hwnd);
  // The bar between the board and the query tabs, in client coordinates (empty without tabs).
  RECT SplitBar() const;
  bool OnSplitMouse(UINT message, LPARAM lParam);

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
  BoardWindow quotes_;
  HMENU menu_ = nullptr;
  std::string iniPath_;
  std::string title_;
  BusEntry bus_;
  HWND queryTabs_ = nullptr;
  HWND toolbar_ = nullptr;
  HINSTANCE resources_ = nullptr;
  int queryHeight_ = 0;       // wanted height of the query tabs
  int splitSpace_[2] = {};    // top and bottom of the space the board and the tabs share
  bool splitting_ = false;    // the bar is being dragged
};
