// The query tabs: a child window of the main window with a strip of five tabs (委托,
// 成交, 持仓, 资金, 条件单), the buttons of the shown tab, a hint line and one CxGrid per
// tab. The order, deal, position and conditional-order grids show the global-data
// module's tables; the fund grid the back end's answer to "查询资金". Nothing is read on
// a timer: the module reads the tables again when the host (or, for the conditional
// orders, the global-data module that keeps them) says they changed (Refresh), asks for
// the funds when the host says they may have (QueryFunds), and asks the back end for
// the conditional orders ("查询条件单", stored in the global-data module) when the
// window is made, the gateway connects, a day starts, the stop window made some, and on
// the user's 刷新 (QueryTerms).
//
// Orders: 撤单 (or a double click) cancels the chosen open order, 全撤 every open order
// after a confirmation; the back end's refusal is shown on the hint line. Positions: 平仓
// (or a double click) opens the order ticket filled to close the chosen position,
// 止损止盈 the stop window ("_ProfitAndLossOrder") for it. Keys in a grid: Delete cancels,
// Enter closes, F5 reads again, Ctrl+Tab and Ctrl+Shift+Tab change the tab. Conditional
// orders: 撤单, Delete or a double click cancel the chosen waiting one ("条件单撤单").
#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "bus/bus_types.h"
#include "controls/win32/cx_grid.h"
// The request layer's out-buffer type shares its name with a Windows macro.
#undef TextOut
#include "modules/tab_query/core/query_tabs.h"

class QueryWindow {
 public:
  static constexpr const char kClassName[] = "QvQueryTabs";
  static constexpr int kTabsId = 1200;
  static constexpr int kGridIdFirst = 1201;  // + the tab's number
  static constexpr int kCancelId = 1210;
  static constexpr int kCancelAllId = 1211;
  static constexpr int kCloseId = 1212;
  static constexpr int kStopsId = 1213;
  static constexpr int kRefreshId = 1214;
  static constexpr int kHintId = 1215;
  // What a refresh reads again (bits).
  static constexpr unsigned kOrders = 1, kDeals = 2, kPositions = 4, kFunds = 8;
  static constexpr unsigned kTerms = 16;      // the conditional-order table
  static constexpr unsigned kTermQuery = 32;  // the back end asked for it first
  static constexpr unsigned kTables = kOrders | kDeals | kPositions;
  static constexpr COLORREF kRefusalColor = 0x0000FF;  // red
  static constexpr COLORREF kAnswerColor = 0x7A3A10;   // dark blue

  QueryWindow(BusEntry bus, HINSTANCE instance);
  ~QueryWindow();
  QueryWindow(const QueryWindow&) = delete;
  QueryWindow& operator=(const QueryWindow&) = delete;

  // Makes the window as a child of parent (hidden until the parent lays it out and
  // shows it is not needed: it is made visible) and reads every tab once; the funds are
  // asked for once the window's thread is idle. Null when it cannot be made.
  HWND Create(HWND parent);
  HWND Handle() const { return hwnd_; }

  // Reads the tables of the bits again (kFunds asks the back end). From another thread
  // the work is posted to the window's thread.
  void Refresh(unsigned what);
  // The same once the window's thread is back in its message loop, the bits of several
  // calls meanwhile read once (for notifications sent while a table is being written).
  void RefreshLater(unsigned what);

  // The shown tab.
  void Select(tabquery::Tab tab);
  tabquery::Tab Selected() const { return selected_; }
  const std::string& Hint() const { return hint_; }

  // The buttons' work, also for the tests' and the keyboard's use.
  void CancelChosen();
  void CancelAll();
  void CloseChosen();
  void StopsForChosen();
  void CancelChosenTerm();

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  bool MakeChildren();
  void Layout();
  void Print(HDC dc);
  void ShowButtons();
  bool OnGridKey(int tab, UINT key);  // true when the key was used
  void ReadTable(tabquery::Tab tab);
  void QueryFunds();
  void QueryTerms();
  // Shows the tab's rows; the row whose key is keepKey becomes the chosen one.
  void FillGrid(tabquery::Tab tab, const std::string& keepKey);
  // The chosen row of a tab's grid as an index into its rows, -1 when none.
  int Chosen(tabquery::Tab tab) const;
  std::string RowKey(tabquery::Tab tab, const tabquery::Row& row) const;
  bool CancelOne(const tabquery::Row& order, std::string* refusal);
  // Sends the module the items made of the chosen position; the failure text (a format
  // with the bus error) when it refuses or is missing.
  void OpenForChosen(const char* module, const char* command,
                     std::vector<std::string> (*itemsOf)(const tabquery::Holding&), int failureText);
  void ShowHint(const std::string& text, bool refusal);
  std::string Text(int stringId) const;
  std::string Format(int stringId, const std::string& a, const std::string& b = "") const;
  int DecimalsOf(const std::string& code) const;

  BusEntry bus_;
  HINSTANCE instance_;
  HWND hwnd_ = nullptr;
  HWND tabs_ = nullptr;
  int tabsWidth_ = 0;  // the strip's width, made to hold every tab
  HWND hintText_ = nullptr;
  HWND buttons_[5] = {};
  std::atomic<unsigned> later_{0};  // bits RefreshLater collected, not yet read
  HFONT font_ = nullptr;
  HBRUSH back_ = nullptr;
  CxGrid grids_[tabquery::kTabCount];
  std::vector<tabquery::Row> rows_[tabquery::kTabCount];
  tabquery::Tab selected_ = tabquery::Tab::kOrders;
  std::string hint_;
  COLORREF hintColor_ = kAnswerColor;
  DWORD thread_ = 0;
};
