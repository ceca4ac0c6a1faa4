/*
 * Shows the watch-list groups as tabs over a quote grid and keeps both in step with the shared
 * table set. Tick drives the updates: it rereads the groups and reselects by name and kind when
 * they changed, and it rebuilds the board when the shown contracts changed. Otherwise it repaints
 * only the cells the board reports as changed or no longer flashing. Select places the chosen
 * group in the quote table and refills the grid from the board's rows. Grid clicks ask the order
 * module for an order, and the row menu edits the user's groups and then calls Tick so that the
 * tabs follow.
 */
#include "board_window.h"

#include <commctrl.h>
#include <windowsx.h>

#include <cstdio>
#include <cstring>

#include "bus/bus_texts.h"
#include "bus/contracts/global_data_commands.h"
#include "bus/param_list.h"
#include "framework/dialog.h"
#include "localdata/code_tables.h"
#include "localdata/fixed_text.h"
#include "messages/messages.h"
#include "modules/frame/core/watch_edit.h"
#include "modules/resources/resource_ids.h"
#include "requests/request_command.h"
#include "requests/request_record.h"
#include "vocabulary/table_columns.h"

namespace {

constexpr int kTabHeight = 24;
constexpr int kTextBytes = 32;  // field width of every column

// Compares names, kinds, exchange codes and item counts, then the item arrays byte for byte, so
// items differ when any byte of them differs.
bool SameGroups(const std::vector<frame_board::Group>& a, const std::vector<frame_board::Group>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].name != b[i].name || a[i].combination != b[i].combination || a[i].exchangeCode != b[i].exchangeCode ||
        a[i].items.size() != b[i].items.size())
      return false;
    if (!a[i].items.empty() &&
        std::memcmp(a[i].items.data(), b[i].items.data(), a[i].items.size() * sizeof(frame_board::WatchItem)) != 0)
      return false;
  }
  return true;
}

// The 加入自选组 items of the row menu: command kAddToGroupFirst + target index.
constexpr UINT kAddToGroupFirst = 1;

// Names a new group; the name is checked before the dialog ends.
class GroupNameDialog : public fw::Dialog {
 public:
  // The table set and the kind are kept so that OnOK can check the name against the existing
  // groups of that kind.
  GroupNameDialog(const localdata::GlobalTableSet* set, bool combination)
      : fw::Dialog(IDD_BOARD_GROUP_NAME), set_(set), combination_(combination) {}
  std::string name;

 protected:
  // The dialog ends only when GroupNameProblem returns an empty text. Otherwise the problem is
  // shown in the hint field and the whole name is selected for retyping, with name holding the
  // rejected text.
  void OnOK() override {
    char text[256] = "";
    ::GetDlgItemTextA(Handle(), IDC_BOARD_GROUP_NAME, text, sizeof text);
    name = text;
    const std::string problem = frame_board::GroupNameProblem(name, *set_, combination_);
    if (problem.empty()) {
      EndDialog(IDOK);
      return;
    }
    ::SetDlgItemTextA(Handle(), IDC_BOARD_GROUP_HINT, problem.c_str());
    HWND edit = ::GetDlgItem(Handle(), IDC_BOARD_GROUP_NAME);
    ::SetFocus(edit);
    ::SendMessageA(edit, EM_SETSEL, 0, -1);
  }

 private:
  const localdata::GlobalTableSet* set_;
  bool combination_;
};

}  // namespace

LRESULT BoardGrid::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A right click on a row opens the row menu with the absolute row (the visible row plus the top
  // row) and the point in screen coordinates. A click outside the rows falls through to the grid.
  if (message == WM_RBUTTONUP && rowMenu) {
    const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    const int displayRow = HitTestRow(x, y);
    if (displayRow >= 0) {
      POINT screen{x, y};
      ::ClientToScreen(Handle(), &screen);
      rowMenu(displayRow + GetTopRow(), screen);
      return 0;
    }
  }
  // Only a plain left press while the grid's mouse is idle is treated as a cell click; a press
  // with Shift or Ctrl, or during another mouse action, goes to the grid unchanged.
  if (message != WM_LBUTTONDOWN || (wParam & (MK_SHIFT | MK_CONTROL)) != 0 || GetMouseMode() != kMouseIdle)
    return CxGrid::WindowProc(message, wParam, lParam);
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  // The row and column are taken before the grid handles the press, so they name the cell under
  // the pointer as the press found it. The callback runs after the grid has handled it.
  const int displayRow = HitTestRow(x, y), column = HitTestColumn(x, y);
  const int row = displayRow >= 0 ? displayRow + GetTopRow() : -1;
  const CxGridColumn* clicked = column >= 0 ? GetColumn(column) : nullptr;
  const LRESULT result = CxGrid::WindowProc(message, wParam, lParam);
  if (row >= 0 && clicked != nullptr && cellClicked) cellClicked(row, clicked->fieldKey);
  return result;
}

bool BoardWindow::Create(HWND parent, const FrameColors& colors, HFONT font, const std::string& groupName,
                         uint32_t flashMilliseconds) {
  // A new session of the main window starts from the watch-list as it is now.
  colors_ = colors;
  // wantedName_ picks the first tab to show: SelectedName falls back to it while no group is
  // selected.
  wantedName_ = groupName;
  groups_.clear();
  selected_ = -1;
  shown_ = frame_board::Group();
  flashMilliseconds_ = flashMilliseconds;
  board_ = frame_board::Board(flashMilliseconds);
  // The grid row's item data maps it to a board row; -1 stays -1, which AskForOrder and
  // ShowRowMenu reject.
  grid_.cellClicked = [this](int row, int key) { AskForOrder(row >= 0 ? grid_.GetRowItemData(row) : -1, key); };
  grid_.rowMenu = [this](int row, POINT screen) { ShowRowMenu(row >= 0 ? grid_.GetRowItemData(row) : -1, screen); };
  INITCOMMONCONTROLSEX common{sizeof common, ICC_TAB_CLASSES};
  ::InitCommonControlsEx(&common);
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(::GetWindowLongPtrA(parent, GWLP_HINSTANCE));
  tabs_ = ::CreateWindowExA(0, WC_TABCONTROLA, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TCS_FOCUSNEVER, 0, 0,
                            10, kTabHeight, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTabsId)), instance,
                            nullptr);
  if (tabs_ == nullptr) return false;
  ::SendMessageA(tabs_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

  RECT rect{0, kTabHeight, 10, kTabHeight + 10};
  // Fails without a grid window, and the tab control already made stays in place.
  if (!grid_.Create(frame_board::kColumnCount, 2, rect, parent, kGridId)) return false;
  grid_.SetRowColours(0, colors_.gridText, colors_.gridBack, colors_.gridBack);
  grid_.SetHeaderColours(colors_.headerBack, colors_.headerText, RGB(255, 255, 255), RGB(96, 96, 96));
  // A clicked row keeps its cells' colours (no current-row highlight).
  grid_.DisableCurrentRowSelection();
  grid_.SetGridLineColours(colors_.gridLine, colors_.gridLine);
  grid_.SetEmptyAreaColour(colors_.gridBack);
  // Rows stay in the group's order: the board finds a row's contract by its place.
  grid_.SetSortOnHeaderClick(FALSE);
  for (int c = 0; c < frame_board::kColumnCount; ++c) {
    const frame_board::BoardColumn& column = frame_board::kColumns[c];
    grid_.AddColumn(column.title, kTextBytes, column.rightAligned ? 1 : 0, column.width, 'C', 0, c);
  }
  // The first Tick reads the groups and selects one, so the grid is filled before the first timer.
  Tick();
  return true;
}

void BoardWindow::Move(int x, int y, int width, int height) {
  if (tabs_ == nullptr) return;
  ::MoveWindow(tabs_, x, y, width, kTabHeight, TRUE);
  if (grid_.Handle() != nullptr)
    ::MoveWindow(grid_.Handle(), x, y + kTabHeight, width, height > kTabHeight ? height - kTabHeight : 0, TRUE);
}

localdata::GlobalTableSet* BoardWindow::TableSet() const { return localdata::globalTableSet(bus_); }

int BoardWindow::DecimalsOf(const char* code) const { return localdata::priceDecimals(bus_, code); }

std::string BoardWindow::SelectedName() const {
  // Falls back to the name asked for when no group is selected, such as before the groups are
  // first read.
  return selected_ >= 0 && selected_ < static_cast<int>(groups_.size()) ? groups_[selected_].name : wantedName_;
}

int BoardWindow::SelectedKind() const {
  // 1 for a combination group, 0 for a contract group, otherwise the kind asked for; a negative
  // kind matches either.
  if (selected_ >= 0 && selected_ < static_cast<int>(groups_.size())) return groups_[selected_].combination ? 1 : 0;
  return wantedKind_;
}

// True when the groups changed; the shown group is kept by its name and kind.
bool BoardWindow::ReadGroupsAgain(const localdata::GlobalTableSet& set) {
  // The groups are compared before any state changes, so an unchanged list costs no tab refill.
  std::vector<frame_board::Group> groups = frame_board::ReadGroups(set);
  if (SameGroups(groups, groups_)) return false;
  const std::string name = SelectedName();
  const int kind = SelectedKind();
  groups_ = std::move(groups);
  selected_ = -1;
  for (std::size_t i = 0; i < groups_.size(); ++i) {
    // The first group with the old name and kind wins. With groups A (contracts) and A
    // (combinations) and kind 1, the second is chosen.
    if (groups_[i].name == name && (kind < 0 || groups_[i].combination == (kind == 1))) {
      selected_ = static_cast<int>(i);
      break;
    }
  }
  // When the old group is gone, the first group takes its place; with no groups the selection
  // stays -1.
  if (selected_ < 0 && !groups_.empty()) selected_ = 0;
  FillTabs();
  if (groupsChangedHook) groupsChangedHook();
  return true;
}

std::vector<frame_board::WatchItem> BoardWindow::AllContracts() const {
  namespace col = vocabulary::contract_column;
  std::vector<frame_board::WatchItem> all;
  void* head = nullptr;
  // The empty filter is passed to get every contract, and a failed call gives an empty list.
  if (!gdata::GetContractInfo(bus_, "", &head)) return all;
  auto* rows = static_cast<requests::FieldRow*>(head);
  for (const requests::FieldRow* row = rows; row != nullptr; row = row->next) {
    // Rows too short to hold the contract slot are skipped, and so are rows whose contract code is
    // empty.
    if (row->slotCount <= col::kContract) continue;
    frame_board::WatchItem item{};
    localdata::copyFixedText(item.exchange, sizeof item.exchange, requests::SlotOf(row, col::kExchangeCode),
                             requests::kSlotSize);
    localdata::copyFixedText(item.code, sizeof item.code, requests::SlotOf(row, col::kContract), requests::kSlotSize);
    if (item.code[0] != '\0') all.push_back(item);
  }
  // The rows come from the bus and are handed back to it after copying.
  requests::freeRows(bus_, rows);
  return all;
}

void BoardWindow::FillTabs() {
  ::SendMessageA(tabs_, TCM_DELETEALLITEMS, 0, 0);
  for (std::size_t i = 0; i < groups_.size(); ++i) {
    std::string text = frame_board::GroupLabel(groups_[i]);
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    // SendMessage finishes before text goes out of scope, so the tab control copies the text while
    // it is still valid.
    item.pszText = text.data();
    ::SendMessageA(tabs_, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
  }
  if (selected_ >= 0) ::SendMessageA(tabs_, TCM_SETCURSEL, selected_, 0);
}

void BoardWindow::Select(int index) {
  if (index < 0 || index >= static_cast<int>(groups_.size())) return;
  selected_ = index;
  wantedName_ = groups_[index].name;
  wantedKind_ = groups_[index].combination ? 1 : 0;
  ::SendMessageA(tabs_, TCM_SETCURSEL, index, 0);
  const frame_board::Group& group = groups_[index];
  // A plain group with no items of its own but an exchange code shows every contract of that
  // exchange, listed from the contract table.
  const bool exchangeContracts = group.items.empty() && !group.combination && !group.exchangeCode.empty();
  shown_ = exchangeContracts ? frame_board::ShownGroup(group, AllContracts()) : group;
  if (localdata::GlobalTableSet* set = TableSet()) {
    // The quote table now holds this group's contracts: the host renews the subscription.
    if (frame_board::PlaceGroup(set->watchList, shown_))
      ::PostThreadMessageA(::GetCurrentThreadId(), messages::thread::kResubscribe, 0, 0);
    // The board is built from the watch list after placing, so the rows follow the order the group
    // now has in the quote table.
    board_.Show(set->watchList, shown_, [this](const char* code) { return DecimalsOf(code); });
  } else {
    // Without a table set the board is emptied, and FillGrid shows no rows.
    board_ = frame_board::Board(flashMilliseconds_);
  }
  FillGrid();
  if (groupsChangedHook) groupsChangedHook();
}

void BoardWindow::FillGrid() {
  grid_.DeleteAllRows();
  const auto& rows = board_.Rows();
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // The board row index goes to AddRow; the click and menu callbacks read it back with
    // GetRowItemData.
    grid_.AddRow(static_cast<int>(r));
    for (int c = 0; c < frame_board::kColumnCount; ++c) PaintCell(static_cast<int>(r), c);
  }
  grid_.UpdateScrollBars();
  grid_.RepaintAll();
}

void BoardWindow::PaintCell(int row, int column) {
  const auto& rows = board_.Rows();
  if (row < 0 || row >= static_cast<int>(rows.size())) return;
  const frame_board::Cell& cell = rows[row].cells[column];
  COLORREF text = colors_.gridText;
  // Rises and falls take their colours, but the code and name columns always use the window text
  // colour.
  if (cell.tone == frame_board::Tone::kUp) text = colors_.riseText;
  if (cell.tone == frame_board::Tone::kDown) text = colors_.fallText;
  if (column == frame_board::kCode || column == frame_board::kName) text = colors_.windowText;
  const COLORREF back = board_.Flashing(row, column) ? colors_.selectBack : colors_.gridBack;
  grid_.SetCellText(row, column, cell.text.c_str());
  grid_.SetCellColours(row, column, back, text);  // repaints the cell when it is on screen
}

void BoardWindow::Tick() {
  localdata::GlobalTableSet* set = TableSet();
  if (set == nullptr) return;
  // After a change of groups Select rebuilds everything, so the rest of this Tick is skipped.
  if (ReadGroupsAgain(*set)) {
    if (selected_ >= 0) {
      Select(selected_);
    } else {  // no group left to show
      shown_ = frame_board::Group();
      board_ = frame_board::Board(flashMilliseconds_);
      FillGrid();
    }
    return;
  }
  if (selected_ < 0) return;
  auto decimals = [this](const char* code) { return DecimalsOf(code); };
  // When the quote table no longer holds the contracts the board shows, the board is rebuilt
  // instead of refreshed.
  if (!board_.Shows(frame_board::GroupContracts(set->watchList, shown_))) {
    board_.Show(set->watchList, shown_, decimals);
    FillGrid();
    return;
  }
  uint64_t changed = 0;
  char err[1024] = "";
  // The board's own change bits (other windows may read theirs); without them every row
  // is read again.
  ParamList reader(2);
  reader.Add(bus_name::kHub);
  // A failed call to the data module sets readAll, and Refresh then reads every row again.
  const bool readAll = !bus_(bus_name::kGlobalData, "_GetChangedQuotes", &reader, &changed, sizeof changed, err,
                             sizeof err);
  const uint32_t now = ::GetTickCount();
  // Only the cells Refresh reports are repainted, and then the cells whose flash has run past its
  // time.
  for (const auto& cell : board_.Refresh(set->watchList, changed, readAll, decimals, now))
    PaintCell(cell.row, cell.column);
  for (const auto& cell : board_.EndedFlashes(now)) PaintCell(cell.row, cell.column);
}

bool BoardWindow::OnNotify(const NMHDR* header) {
  if (header == nullptr || header->hwndFrom != tabs_ || header->code != TCN_SELCHANGE) return false;
  // The tab control has already moved its selection, so Select follows the new one.
  Select(static_cast<int>(::SendMessageA(tabs_, TCM_GETCURSEL, 0, 0)));
  return true;
}

bool BoardWindow::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The grid's own commands (its click among them, see BoardGrid) need nothing more.
  return LOWORD(wParam) == kGridId && reinterpret_cast<HWND>(lParam) == grid_.Handle();
}

void BoardWindow::AskForOrder(int row, int column) {
  const auto& rows = board_.Rows();
  if (row < 0 || row >= static_cast<int>(rows.size())) return;
  frame_board::OrderAsk ask;
  if (!frame_board::OrderFromClick(rows[row], column, &ask)) return;
  ParamList items(10);
  items.Add(ask.code.c_str());
  items.Add(ask.direction.c_str());
  items.Add(ask.price.c_str());
  // The code, direction and price travel as separate items; the joined text is used only in the
  // log line if the order window cannot be opened.
  ShowOrder(&items, ask.code + "|" + ask.direction + "|" + ask.price);
}

// No items: the order window opens with nothing filled in.
void BoardWindow::AskForTicket() { ShowOrder(nullptr, ""); }

void BoardWindow::ShowOrder(ParamList* items, const std::string& what) {
  char err[1024] = "";
  // On success nothing more is done. On failure the hint shows the module's error, or a fixed text
  // when the error is empty, and the same text goes to the log at level 1.
  if (bus_(bus_name::kPopupOrder, "_ShowOrder", items, nullptr, 0, err, sizeof err)) return;
  const std::string text = std::string("不能打开下单窗口：") + (err[0] ? err : "下单模块没有响应！");
  if (hintHook) hintHook(text);
  if (logHook) logHook(1, "_ShowOrder " + what + "：" + text);
}

localdata::GroupTable* BoardWindow::TableOf(bool combination) const {
  localdata::GlobalTableSet* set = TableSet();
  if (set == nullptr) return nullptr;
  // Contract and combination groups live in separate tables of the watch list, and the row's kind
  // picks the table.
  return combination ? set->watchList.combinationGroups : set->watchList.contractGroups;
}

void BoardWindow::Tell(const std::string& text) {
  if (hintHook) hintHook(text);
}

void BoardWindow::ShowRowMenu(int row, POINT screen) {
  const auto& rows = board_.Rows();
  if (row < 0 || row >= static_cast<int>(rows.size())) return;
  // Without the resource module or its menu, nothing is shown and the lack is logged.
  HMENU bar = resources_ != nullptr ? ::LoadMenuA(resources_, MAKEINTRESOURCEA(IDR_BOARD_MENU)) : nullptr;
  if (bar == nullptr) {
    if (logHook) logHook(1, "资源模块中没有行情报价表的菜单。");
    return;
  }
  HMENU popup = ::GetSubMenu(bar, 0);
  // The first submenu of the popup lists the target groups. Its placeholder item is removed as
  // soon as there is at least one target.
  HMENU addTo = ::GetSubMenu(popup, 0);
  // The user's groups of the row's kind (contracts or combinations) other than the shown one.
  const bool combination = rows[row].combination;
  // Only the user's own groups of the row's kind, other than the one shown, can take the row.
  std::vector<int> targets;
  for (int i = 0; i < static_cast<int>(groups_.size()); ++i)
    if (i != selected_ && groups_[i].combination == combination && frame_board::IsUserGroup(groups_[i]))
      targets.push_back(i);
  if (!targets.empty()) ::DeleteMenu(addTo, ID_BOARD_NO_GROUP, MF_BYCOMMAND);
  for (std::size_t k = 0; k < targets.size(); ++k)
    ::AppendMenuA(addTo, MF_STRING, kAddToGroupFirst + k, frame_board::GroupLabel(groups_[targets[k]]).c_str());
  // Removing a row and deleting the group are possible only while a user group is shown.
  const bool ownGroup = selected_ >= 0 && selected_ < static_cast<int>(groups_.size()) &&
                        frame_board::IsUserGroup(groups_[selected_]);
  ::EnableMenuItem(popup, ID_BOARD_REMOVE, MF_BYCOMMAND | (ownGroup ? MF_ENABLED : MF_GRAYED));
  ::EnableMenuItem(popup, ID_BOARD_DELETE_GROUP, MF_BYCOMMAND | (ownGroup ? MF_ENABLED : MF_GRAYED));
  // TPM_RETURNCMD returns the chosen command instead of posting it, so the menu can be destroyed
  // at once and the command run here.
  const UINT command = static_cast<UINT>(::TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY,
                                                          screen.x, screen.y, 0, ::GetParent(grid_.Handle()),
                                                          nullptr));
  ::DestroyMenu(bar);
  if (command != 0) RunRowCommand(command, row, targets);
}

void BoardWindow::RunRowCommand(UINT command, int row, const std::vector<int>& targets) {
  // The row is copied because Tick at the end may rebuild the board's rows.
  const frame_board::Row chosen = board_.Rows()[row];
  const std::string code = chosen.contract.code;
  localdata::GlobalTableSet* set = TableSet();
  // table can be null when the set is missing, but the set check that follows returns before it is
  // used.
  localdata::GroupTable* table = TableOf(chosen.combination);
  if (set == nullptr) return;
  auto report = [&](frame_board::EditResult result, const std::string& done) {
    Tell(result == frame_board::EditResult::kDone ? done : frame_board::EditMessage(result));
  };
  // Commands from kAddToGroupFirst up to one past the last target map back to targets[command -
  // 1].
  if (command >= kAddToGroupFirst && command < kAddToGroupFirst + targets.size()) {
    const frame_board::Group& target = groups_[targets[command - kAddToGroupFirst]];
    report(frame_board::AddToGroup(table, target.tableIndex, chosen.contract),
           code + "已加入自选组：" + frame_board::GroupLabel(target));
  } else if (command == ID_BOARD_NEW_GROUP) {
    GroupNameDialog dialog(set, chosen.combination);
    if (dialog.DoModal() != IDOK) return;
    char err[1024] = "";
    // A result other than 1 is a failure, and the error text is shown.
    if (localdata::AddWatchGroup(bus_, chosen.combination ? localdata::kCombinationGroups : localdata::kContractGroups,
                                 dialog.name.c_str(), err, sizeof err) != 1) {
      Tell(err);
      return;
    }
    int index = -1;
    // The new group's table index is found again by kind and name, since the add call does not
    // return it.
    for (const frame_board::Group& group : frame_board::ReadGroups(*set))
      if (group.combination == chosen.combination && group.name == dialog.name) index = group.tableIndex;
    report(frame_board::AddToGroup(TableOf(chosen.combination), index, chosen.contract),
           code + "已加入新的自选组：" + dialog.name);
  } else if (command == ID_BOARD_REMOVE && selected_ >= 0) {
    const frame_board::Group& shown = groups_[selected_];
    report(frame_board::RemoveFromGroup(TableOf(shown.combination), shown.tableIndex, chosen.contract),
           code + "已从自选组删除：" + frame_board::GroupLabel(shown));
  } else if (command == ID_BOARD_DELETE_GROUP && selected_ >= 0) {
    // Copied, so the label stays at hand for the message after the delete.
    const frame_board::Group shown = groups_[selected_];
    char format[256] = "";
    // Without the question text in the resources, nothing is deleted.
    if (::LoadStringA(resources_, IDS_BOARD_DELETE_GROUP, format, sizeof format) <= 0) return;
    char question[512] = "";
    std::snprintf(question, sizeof question, format, frame_board::GroupLabel(shown).c_str());
    HWND owner = ::GetParent(grid_.Handle());
    char title[256] = "";
    ::GetWindowTextA(owner, title, sizeof title);
    // Nothing is deleted unless the user confirms with OK.
    if (::MessageBoxA(owner, question, title, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
    if (frame_board::DeleteGroup(TableOf(shown.combination), shown.tableIndex))
      Tell("已删除自选组：" + frame_board::GroupLabel(shown));
  } else {
    return;
  }
  // After Cancel or an unknown command the function has already returned, so Tick runs only after
  // an edit was tried.
  Tick();  // the groups as they are now; the shown group keeps its name or gives way
}
