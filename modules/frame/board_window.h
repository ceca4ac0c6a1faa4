// The quote board of the main window: a strip of tabs, one per watch-list group, over a
// CxGrid with one row per contract of the chosen group. The main window's timer calls
// Tick, which collects the changed quote records from "_GlobalData" ("_GetChangedQuotes")
// and repaints only the cells that changed; a changed cell flashes for a moment. A click
// on a bid or ask price asks "_PopupOrder" for its order window ("_ShowOrder").
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "bus/bus_types.h"
#include "controls/win32/cx_grid.h"
#include "frame_colors.h"
#include "modules/frame/core/quote_board.h"

// The board's grid. A plain click on a cell is reported as it happens: the grid's own
// click command is posted, and read later it would find the current cell of a later click.
class BoardGrid : public CxGrid {
 public:
  std::function<void(int row, int key)> cellClicked;
  // A right click on a row (its place in the grid, the point on the screen).
  std::function<void(int row, POINT screen)> rowMenu;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class BoardWindow {
 public:
  static constexpr int kTabsId = 1100;
  static constexpr int kGridId = 1101;
  static constexpr UINT_PTR kTimerId = 0x4251;  // of the main window
  static constexpr UINT kTimerMilliseconds = 250;

  explicit BoardWindow(BusEntry bus) : bus_(bus) {}
  BoardWindow(const BoardWindow&) = delete;
  BoardWindow& operator=(const BoardWindow&) = delete;

  // Makes the tabs and the grid as children of parent and shows the group of that name
  // (the first one when no group has it). False when a child could not be made.
  bool Create(HWND parent, const FrameColors& colors, HFONT font, const std::string& groupName,
              uint32_t flashMilliseconds);
  void Move(int x, int y, int width, int height);
  // The timer's work: groups, rows and changed cells brought up to date.
  void Tick();
  // A tab change (WM_NOTIFY) or a command of the grid (WM_COMMAND); false for others.
  bool OnNotify(const NMHDR* header);
  bool OnCommand(WPARAM wParam, LPARAM lParam);
  // Shows group index (the watch-list's contract groups, then its combination groups).
  void Select(int index);
  // The row menu: add the row's contract to one of the user's groups or to a new one,
  // remove it from the shown group, delete the shown group. Texts from resources.
  void ShowRowMenu(int row, POINT screen);
  void SetResources(HINSTANCE resources) { resources_ = resources; }

  int Selected() const { return selected_; }
  std::string SelectedName() const;
  // 1 when the shown (or wanted) group is a combination group, 0 when a contract group,
  // -1 when unknown. An exchange has a contract and a combination group of one name.
  int SelectedKind() const;
  // The kind of the group named at Create (the kind of the last session; -1 unknown).
  void WantKind(int kind) { wantedKind_ = kind; }
  const std::vector<frame_board::Group>& Groups() const { return groups_; }
  HWND Grid() const { return grid_.Handle(); }
  // The order ticket as it was left (the 下单 command, as F4); a refusal goes to the hint.
  void AskForTicket();

  // A text for the order hint channel; a log line.
  std::function<void(const std::string& text)> hintHook;
  std::function<void(int level, const std::string& text)> logHook;
  // The groups changed (the 行情 menu follows them).
  std::function<void()> groupsChangedHook;

 private:
  localdata::GlobalTableSet* TableSet() const;
  bool ReadGroupsAgain(const localdata::GlobalTableSet& set);
  void FillTabs();
  void FillGrid();
  void PaintCell(int row, int column);
  int DecimalsOf(const char* code) const;
  void AskForOrder(int row, int column);
  void ShowOrder(ParamList* items, const std::string& what);
  void RunRowCommand(UINT command, int row, const std::vector<int>& targets);
  // The watch-list table a group of the board lives in.
  localdata::GroupTable* TableOf(bool combination) const;
  void Tell(const std::string& text);
  // Every contract of the contract table ("_GlobalData" "_GetContractInfo").
  std::vector<frame_board::WatchItem> AllContracts() const;

  BusEntry bus_;
  HWND tabs_ = nullptr;
  BoardGrid grid_;
  frame_board::Board board_;
  std::vector<frame_board::Group> groups_;
  int selected_ = -1;
  frame_board::Group shown_;  // the selected group as the board shows it
  std::string wantedName_;  // the group to show once the watch-list has it
  int wantedKind_ = -1;     // and its kind (SelectedKind)
  FrameColors colors_{};
  uint32_t flashMilliseconds_ = frame_board::Board::kFlashMilliseconds;
  HINSTANCE resources_ = nullptr;
};
