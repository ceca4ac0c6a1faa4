/*
 * Hosts the query tabs in one child window: a strip with the tab control, the action buttons and a
 * hint line, and one grid per tab beneath it, all laid out by Layout. Refresh reads the orders,
 * deals, positions and conditional orders from the global-data module and asks the back end for
 * funds and conditional orders; calls from another thread, and RefreshLater, are posted to the
 * window's thread as kRefreshMessage. Each read replaces rows_ for the tab, and FillGrid redraws
 * that tab's grid while keeping the chosen row. The cancel, close and stop-window actions read the
 * chosen row back through Chosen and report results through ShowHint.
 */
#include "modules/tab_query/query_window.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <iterator>

#include "bus/contracts/global_data_commands.h"
#include "bus/param_list.h"
#include "framework/application.h"
#include "localdata/code_tables.h"
#include "requests/request_command.h"
#include "requests/request_record.h"
#include "vocabulary/table_columns.h"
#include "modules/resources/resource_ids.h"
#include "framework/texts.h"

namespace {

using tabquery::Tab;

// Work handed to the window's thread: wParam = the refresh bits.
constexpr UINT kRefreshMessage = WM_APP + 0x51;
// Height of the top strip; the buttons and the hint line are 4 pixels shorter and sit 2 pixels
// down, and the grids start below it.
constexpr int kStripHeight = 26;
constexpr int kTabsWidth = 290;  // at least; as wide as the tabs of the language need
constexpr int kButtonGap = 4;
// Every grid column is added with this field width, whatever its pixel width.
constexpr int kTextBytes = 64;  // field width of every column
// Buy direction texts are drawn in red, sell texts in green (FillGrid).
constexpr COLORREF kBuyText = RGB(200, 0, 0);
constexpr COLORREF kSellText = RGB(0, 128, 0);

// These four tables are indexed by the tab's enum value; the static_assert below keeps each one
// kTabCount long.
constexpr Tab kTabs[] = {Tab::kOrders, Tab::kDeals, Tab::kPositions, Tab::kFunds, Tab::kTerms};
constexpr int kTabNames[] = {IDS_QUERY_TAB_ORDERS, IDS_QUERY_TAB_DEALS, IDS_QUERY_TAB_POSITIONS, IDS_QUERY_TAB_FUNDS,
                             IDS_QUERY_TAB_TERMS};
constexpr int kColumnTitles[] = {IDS_QUERY_ORDER_COLUMNS, IDS_QUERY_DEAL_COLUMNS, IDS_QUERY_POSITION_COLUMNS,
                                 IDS_QUERY_FUND_COLUMNS, IDS_QUERY_TERM_COLUMNS};
const char* const kTabFallback[] = {"委托", "成交", "持仓", "资金", "条件单"};
static_assert(std::size(kTabs) == tabquery::kTabCount && std::size(kTabNames) == tabquery::kTabCount &&
              std::size(kColumnTitles) == tabquery::kTabCount && std::size(kTabFallback) == tabquery::kTabCount);

// One strip button: its control id, its resource string, the Chinese text used when the resource
// gives none, and its width in pixels.
struct ButtonSpec {
  int id;
  int text;
  const char* fallback;
  int width;
};
// The order here is the index into buttons_ and into the shown[] flags of ShowButtons, so the
// three must change together.
constexpr ButtonSpec kButtons[] = {{QueryWindow::kCancelId, IDS_QUERY_CANCEL, "撤单", 64},
                                   {QueryWindow::kCancelAllId, IDS_QUERY_CANCEL_ALL, "全撤", 64},
                                   {QueryWindow::kCloseId, IDS_QUERY_CLOSE, "平仓", 64},
                                   {QueryWindow::kStopsId, IDS_QUERY_STOPS, "止损止盈", 76},
                                   {QueryWindow::kRefreshId, IDS_QUERY_REFRESH, "刷新", 64}};

// Tab values run from 0 to kTabCount - 1, so the enum value serves as the index into grids_, rows_
// and the tables above.
int IndexOf(Tab tab) { return static_cast<int>(tab); }

// What 刷新 and F5 read again on a tab: the funds and the conditional orders are asked of
// the back end, the other tables read from the global-data module.
unsigned RefreshOf(Tab tab) {
  // The funds and the conditional orders need a back-end round trip; kTermQuery also rereads the
  // terms table afterwards (QueryTerms).
  if (tab == Tab::kFunds) return QueryWindow::kFunds;
  if (tab == Tab::kTerms) return QueryWindow::kTermQuery;
  return QueryWindow::kTables;
}

// The column of a tab that shows the direction, -1 when none.
int DirectionColumn(Tab tab) {
  // These column indexes must match the order of tabquery::ColumnsOf for each tab; FillGrid
  // colours only the cell at this index.
  switch (tab) {
    case Tab::kOrders: return 2;
    case Tab::kDeals: return 3;
    case Tab::kPositions: return 1;
    case Tab::kTerms: return 2;
    case Tab::kFunds: break;
  }
  return -1;
}

// Copies every slot of the linked rows into strings, so the caller can release the list with
// freeRows straight afterwards.
std::vector<tabquery::Row> RowsOf(requests::FieldRow* head) {
  std::vector<tabquery::Row> rows;
  for (const requests::FieldRow* row = head; row != nullptr; row = row->next) {
    tabquery::Row texts;
    for (int k = 0; k < row->slotCount; ++k) texts.emplace_back(requests::SlotOf(row, k));
    rows.push_back(std::move(texts));
  }
  return rows;
}

}  // namespace

QueryWindow::QueryWindow(BusEntry bus, HINSTANCE instance) : bus_(bus), instance_(instance) {}

// The window is destroyed before the font and brush it and its children use are deleted;
// WM_NCDESTROY has already cleared hwnd_ if the window went first.
QueryWindow::~QueryWindow() {
  if (hwnd_ != nullptr) ::DestroyWindow(hwnd_);
  if (font_ != nullptr) ::DeleteObject(font_);
  if (back_ != nullptr) ::DeleteObject(back_);
}

std::string QueryWindow::Text(int stringId) const { return fw::ResourceString(stringId); }

// The resource text is the printf format, with a and b as its %s arguments; the result is cut at
// 1023 bytes.
std::string QueryWindow::Format(int stringId, const std::string& a, const std::string& b) const {
  char text[1024] = "";
  std::snprintf(text, sizeof text, Text(stringId).c_str(), a.c_str(), b.c_str());
  return text;
}

int QueryWindow::DecimalsOf(const std::string& code) const { return localdata::priceDecimals(bus_, code.c_str()); }

// Returns nullptr without a parent or when the window already exists, so each object hosts at most
// one window.
HWND QueryWindow::Create(HWND parent) {
  if (hwnd_ != nullptr || parent == nullptr) return nullptr;
  WNDCLASSEXA cls{};
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = &QueryWindow::WindowProc;
  cls.hInstance = instance_;
  cls.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
  cls.lpszClassName = kClassName;
  // A second QueryWindow finds the class already registered, which is not a failure.
  if (!::RegisterClassExA(&cls) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
  if (font_ == nullptr)
    font_ = ::CreateFontA(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_DONTCARE, "宋体");
  if (back_ == nullptr) back_ = ::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
  // Refresh compares the calling thread with this one and posts its work here when they differ.
  thread_ = ::GetCurrentThreadId();
  // Passing this lets WM_NCCREATE store the object and set hwnd_ before CreateWindowExA returns,
  // which MakeChildren relies on.
  HWND hwnd = ::CreateWindowExA(WS_EX_CONTROLPARENT, kClassName, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                                100, 100, parent, nullptr, instance_, this);
  if (hwnd == nullptr) return nullptr;
  // DestroyWindow sends WM_NCDESTROY, which resets hwnd_ and the child handles, so a failed Create
  // leaves the object able to try again.
  if (!MakeChildren()) {
    ::DestroyWindow(hwnd);
    return nullptr;
  }
  // The tables are read at once; the funds and the conditional-order query are posted and run when
  // the message loop reaches them.
  Select(Tab::kOrders);
  Refresh(kTables);
  ::PostMessageA(hwnd_, kRefreshMessage, kFunds | kTermQuery, 0);
  return hwnd_;
}

// Creates the tab strip, the five buttons (hidden until ShowButtons), the hint line and one hidden
// grid per tab, all parented to hwnd_; any failed creation returns false.
bool QueryWindow::MakeChildren() {
  INITCOMMONCONTROLSEX common{sizeof common, ICC_TAB_CLASSES};
  ::InitCommonControlsEx(&common);
  tabs_ = ::CreateWindowExA(0, WC_TABCONTROLA, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TCS_FOCUSNEVER, 0, 0,
                            kTabsWidth, kStripHeight, hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTabsId)),
                            instance_, nullptr);
  if (tabs_ == nullptr) return false;
  // Starts at the minimum width and may grow below once the tab texts are measured.
  tabsWidth_ = kTabsWidth;
  ::SendMessageA(tabs_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  for (int i = 0; i < tabquery::kTabCount; ++i) {
    std::string name = Text(kTabNames[i]);
    if (name.empty()) name = kTabFallback[i];
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = name.data();
    ::SendMessageA(tabs_, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
  }
  // Every tab shown without the strip's scroll arrows.
  RECT last{};
  // Example: if the last tab ends at 310, the strip becomes 314 wide and every button moves right
  // with it.
  if (::SendMessageA(tabs_, TCM_GETITEMRECT, tabquery::kTabCount - 1, reinterpret_cast<LPARAM>(&last)) &&
      last.right + 4 > tabsWidth_)
    tabsWidth_ = last.right + 4;
  for (int i = 0; i < 5; ++i) {
    std::string text = Text(kButtons[i].text);
    if (text.empty()) text = kButtons[i].fallback;
    buttons_[i] = ::CreateWindowExA(0, "BUTTON", text.c_str(), WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, 0, 0,
                                    kButtons[i].width, kStripHeight - 4, hwnd_,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButtons[i].id)), instance_, nullptr);
    if (buttons_[i] == nullptr) return false;
    ::SendMessageA(buttons_[i], WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  }
  // The hint line takes the rest of the strip; its text colour comes from WM_CTLCOLORSTATIC.
  hintText_ = ::CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_CENTERIMAGE,
                                0, 0, 10, kStripHeight - 4, hwnd_,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kHintId)), instance_, nullptr);
  if (hintText_ == nullptr) return false;
  ::SendMessageA(hintText_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);

  for (Tab tab : kTabs) {
    CxGrid& grid = grids_[IndexOf(tab)];
    const std::vector<tabquery::Column>& columns = tabquery::ColumnsOf(tab);
    // Placeholder size; Layout gives each grid the full width below the strip.
    RECT rect{0, kStripHeight, 100, 100};
    if (!grid.Create(static_cast<int>(columns.size()), 1, rect, hwnd_, kGridIdFirst + IndexOf(tab),
                     WS_CHILD | WS_CLIPSIBLINGS))
      return false;
    grid.SetRowColours(1, RGB(0, 0, 0), RGB(255, 255, 255), RGB(240, 244, 250));
    grid.SetSelectionColours(RGB(255, 255, 255), RGB(49, 106, 197));
    grid.SetEmptyAreaColour(RGB(255, 255, 255));
    // TitlesOf returns one title per column, so titles[c] is in range for every column index.
    const std::vector<std::string> titles = tabquery::TitlesOf(tab, Text(kColumnTitles[IndexOf(tab)]));
    for (std::size_t c = 0; c < columns.size(); ++c)
      grid.AddColumn(titles[c].c_str(), kTextBytes, columns[c].rightAligned ? 1 : 0, columns[c].width, 'C', 0,
                     static_cast<int>(c));
  }
  return true;
}

// Lays the strip out left to right: tabs, the visible buttons packed with gaps, then the hint
// line; each grid fills the rest. Example on the orders tab: x = 298 + 68 + 68 + 68 = 502, so in
// an 800-pixel client the hint starts at 510 and is 286 wide.
void QueryWindow::Layout() {
  if (hwnd_ == nullptr) return;
  RECT client;
  ::GetClientRect(hwnd_, &client);
  const int width = client.right, height = client.bottom;
  ::MoveWindow(tabs_, 0, 0, tabsWidth_, kStripHeight, TRUE);
  int x = tabsWidth_ + 8;
  for (int i = 0; i < 5; ++i) {
    // The button's own flag: the main window may not be shown yet.
    if ((::GetWindowLongA(buttons_[i], GWL_STYLE) & WS_VISIBLE) == 0) continue;
    ::MoveWindow(buttons_[i], x, 2, kButtons[i].width, kStripHeight - 4, TRUE);
    x += kButtons[i].width + kButtonGap;
  }
  ::MoveWindow(hintText_, x + 8, 2, width > x + 12 ? width - x - 12 : 0, kStripHeight - 4, TRUE);
  // All grids get the same rectangle; only the selected one is visible.
  for (CxGrid& grid : grids_)
    if (grid.Handle() != nullptr)
      ::MoveWindow(grid.Handle(), 0, kStripHeight, width, height > kStripHeight ? height - kStripHeight : 0, TRUE);
}

// 撤单 shows on the orders and conditional-order tabs, 全撤 on the orders tab, 平仓 and 止损止盈 on the
// positions tab, and 刷新 on every tab.
void QueryWindow::ShowButtons() {
  const bool orders = selected_ == Tab::kOrders, positions = selected_ == Tab::kPositions;
  const bool terms = selected_ == Tab::kTerms;
  const bool shown[5] = {orders || terms, orders, positions, positions, true};
  for (int i = 0; i < 5; ++i) ::ShowWindow(buttons_[i], shown[i] ? SW_SHOWNA : SW_HIDE);
  // Layout runs after the visibility change because it skips hidden buttons when placing the rest.
  Layout();
}

// Syncs the tab control, shows the tab's grid, hides the others and updates the buttons; it does
// not reread the tab's data.
void QueryWindow::Select(Tab tab) {
  if (hwnd_ == nullptr) return;
  selected_ = tab;
  ShowHint("", false);  // a hint belongs to the tab it was given on
  ::SendMessageA(tabs_, TCM_SETCURSEL, IndexOf(tab), 0);
  for (Tab each : kTabs) ::ShowWindow(grids_[IndexOf(each)].Handle(), each == tab ? SW_SHOWNA : SW_HIDE);
  ShowButtons();
}

// Each bit reads one source; several bits may come together, for example kFunds | kTermQuery from
// Create.
void QueryWindow::Refresh(unsigned what) {
  if (hwnd_ == nullptr) return;
  if (::GetCurrentThreadId() != thread_) {
    ::PostMessageA(hwnd_, kRefreshMessage, what, 0);
    return;
  }
  if (what & kOrders) ReadTable(Tab::kOrders);
  if (what & kDeals) ReadTable(Tab::kDeals);
  if (what & kPositions) ReadTable(Tab::kPositions);
  if (what & kFunds) QueryFunds();
  // kTermQuery includes a reread of the terms table, so kTerms is only read on its own when no
  // query was asked for.
  if (what & kTermQuery) {
    QueryTerms();
  } else if (what & kTerms) {
    ReadTable(Tab::kTerms);
  }
}

// Bits from any thread collect in later_; only the call that finds it empty posts a message, so a
// burst of calls costs one refresh, and the handler takes and clears all collected bits.
void QueryWindow::RefreshLater(unsigned what) {
  if (hwnd_ == nullptr || what == 0) return;
  if (later_.fetch_or(what) == 0) ::PostMessageA(hwnd_, kRefreshMessage, 0, 0);
}

// A failed read returns early and leaves the tab's rows and grid as they were.
void QueryWindow::ReadTable(Tab tab) {
  void* head = nullptr;
  char err[1024] = "";
  if (!gdata::GetTableRecord(bus_, tabquery::TableOf(tab), nullptr, 0, &head, err, sizeof err)) return;
  auto* rows = static_cast<requests::FieldRow*>(head);
  std::vector<tabquery::Row> read = RowsOf(rows);
  requests::freeRows(bus_, rows);
  switch (tab) {
    case Tab::kOrders: read = tabquery::OrdersNewestFirst(std::move(read)); break;
    case Tab::kDeals: read = tabquery::DealsNewestFirst(std::move(read)); break;
    // Only rows IsShownPosition accepts are kept, so rows_ for positions holds only rows HoldingOf
    // can turn into a Holding.
    case Tab::kPositions: {
      std::vector<tabquery::Row> shown;
      for (tabquery::Row& row : read)
        if (tabquery::IsShownPosition(row)) shown.push_back(std::move(row));
      read = std::move(shown);
      break;
    }
    case Tab::kTerms: read = tabquery::TermsNewestFirst(std::move(read)); break;
    case Tab::kFunds: break;
  }
  // The chosen row's key is taken from the old rows before they are replaced, so FillGrid can find
  // the same record among the new ones.
  const int chosen = Chosen(tab);
  const std::string keep = chosen >= 0 ? RowKey(tab, rows_[IndexOf(tab)][chosen]) : "";
  rows_[IndexOf(tab)] = std::move(read);
  FillGrid(tab, keep);
}

void QueryWindow::QueryFunds() {
  std::vector<std::string> fund;
  char err[1024] = "";
  // On failure the previous funds row stays shown and the reason goes to the hint line in the
  // refusal colour.
  if (!requests::queryFunds(bus_, &fund, err, sizeof err)) {
    ShowHint(Format(IDS_QUERY_FUNDS_FAILED, err), true);
    return;
  }
  // The funds tab always holds a single row.
  rows_[IndexOf(Tab::kFunds)] = {fund};
  FillGrid(Tab::kFunds, "");
}

// The back end's conditional orders replace the global-data module's table; what it held
// is shown when the back end cannot be asked.
void QueryWindow::QueryTerms() {
  char err[1024] = "";
  if (!requests::queryConditionalOrders(bus_, err, sizeof err)) ShowHint(Format(IDS_QUERY_TERMS_FAILED, err), true);
  ReadTable(Tab::kTerms);
}

// The key that identifies a record across rereads. An order is its number, exchange and trading
// day joined by "|", for example "123|SHFE|20240105"; a position is contract, trading code, side
// and hedge. Funds have no key, so no funds row is kept chosen.
std::string QueryWindow::RowKey(Tab tab, const tabquery::Row& row) const {
  // A short row reads as empty in the missing columns instead of going out of range.
  auto at = [&](int column) { return column < static_cast<int>(row.size()) ? row[column] : std::string(); };
  switch (tab) {
    case Tab::kOrders:
      return at(vocabulary::order_column::kOrderNumber) + "|" + at(vocabulary::order_column::kExchangeCode) + "|" +
             at(vocabulary::order_column::kTradingDay);
    case Tab::kDeals: return at(vocabulary::deal_column::kDealNumber);
    case Tab::kPositions: {
      namespace pc = vocabulary::position_column;
      return at(pc::kContract) + "|" + at(pc::kTradingCode) + "|" + at(pc::kSide) + "|" + at(pc::kHedge);
    }
    case Tab::kTerms: return at(vocabulary::term_column::kNumber);
    case Tab::kFunds: break;
  }
  return "";
}

// Rebuilds the whole grid from rows_; the value passed to AddRow is the row's index in rows_,
// which Chosen reads back.
void QueryWindow::FillGrid(Tab tab, const std::string& keepKey) {
  CxGrid& grid = grids_[IndexOf(tab)];
  if (grid.Handle() == nullptr) return;
  const std::vector<tabquery::Row>& rows = rows_[IndexOf(tab)];
  grid.DeleteAllRows();
  auto decimals = [this](const std::string& code) { return DecimalsOf(code); };
  const int direction = DirectionColumn(tab);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    std::vector<std::string> texts;
    switch (tab) {
      case Tab::kOrders: texts = tabquery::OrderTexts(rows[r], decimals); break;
      case Tab::kDeals: texts = tabquery::DealTexts(rows[r], decimals); break;
      case Tab::kPositions: texts = tabquery::PositionTexts(rows[r], decimals); break;
      case Tab::kFunds: texts = tabquery::FundTexts(rows[r]); break;
      case Tab::kTerms: texts = tabquery::TermTexts(rows[r], decimals); break;
    }
    const int row = grid.AddRow(static_cast<int>(r));
    for (std::size_t c = 0; c < texts.size(); ++c) grid.SetCellText(row, static_cast<int>(c), texts[c].c_str());
    if (direction >= 0 && direction < static_cast<int>(texts.size())) {
      const std::string& side = texts[direction];
      // Both the code table's direction text and the position wording "多头"/"空头" count; any other
      // text keeps the default colour.
      const bool buy = side == localdata::directionText("0") || side == "多头";
      const bool sell = side == localdata::directionText("1") || side == "空头";
      if (buy || sell) grid.SetCellColours(row, direction, kCxGridDefaultColor, buy ? kBuyText : kSellText);
    }
  }
  // The chosen row stays chosen when the table is read again.
  if (!keepKey.empty()) {
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (RowKey(tab, rows[r]) == keepKey) {
        // Grid rows were added in rows_ order, so the matching index r is also the grid row.
        grid.SetCurrentRow(static_cast<int>(r));
        break;
      }
    }
  }
  grid.UpdateScrollBars();
  grid.RepaintAll();
}

// Returns the index into rows_ of the chosen grid row, or -1 when none is chosen or its stored
// index no longer fits the current rows.
int QueryWindow::Chosen(Tab tab) const {
  const CxGrid& grid = grids_[IndexOf(tab)];
  const int row = grid.GetCurrentRow();
  if (row < 0 || row >= grid.GetRecordCount()) return -1;
  const int index = grid.GetRowItemData(row);
  return index >= 0 && index < static_cast<int>(rows_[IndexOf(tab)].size()) ? index : -1;
}

// The text and colour are stored even before the hint control exists; the colour is applied when
// the static asks for it in WM_CTLCOLORSTATIC.
void QueryWindow::ShowHint(const std::string& text, bool refusal) {
  hint_ = text;
  hintColor_ = refusal ? kRefusalColor : kAnswerColor;
  if (hintText_ == nullptr) return;
  ::SetWindowTextA(hintText_, text.c_str());
  ::InvalidateRect(hintText_, nullptr, TRUE);
}

// A nonzero result from cancelOrder counts as sent; otherwise refusal receives the reason text.
// Whether the order is actually cancelled shows only in a later reread.
bool QueryWindow::CancelOne(const tabquery::Row& order, std::string* refusal) {
  const requests::OrderCancel cancel = tabquery::CancelOf(order);
  char number[64] = "";
  char err[1024] = "";
  if (requests::cancelOrder(bus_, cancel, {number, sizeof number}, err, sizeof err) != 0) return true;
  *refusal = tabquery::CancelRefusalText(cancel.orderNumber, err);
  return false;
}

void QueryWindow::CancelChosen() {
  const int index = Chosen(Tab::kOrders);
  if (index < 0) {
    ShowHint(Text(IDS_QUERY_NO_ORDER), true);
    return;
  }
  // The row is copied so the action works on a stable row while the cancel is sent.
  const tabquery::Row order = rows_[IndexOf(Tab::kOrders)][index];
  const requests::OrderCancel cancel = tabquery::CancelOf(order);
  // Orders that are no longer open are not sent; the hint shows the order number and the row's
  // fifth column text.
  if (!tabquery::IsOpenOrder(order)) {
    const std::vector<std::string> texts = tabquery::OrderTexts(order, nullptr);
    ShowHint(Format(IDS_QUERY_NOT_OPEN, cancel.orderNumber, texts[4]), true);
    return;
  }
  std::string refusal;
  if (CancelOne(order, &refusal)) {
    ShowHint(Format(IDS_QUERY_CANCEL_SENT, cancel.orderNumber), false);
  } else {
    ShowHint(refusal, true);
  }
}

// Works on the orders as last read, not a fresh read, and asks for confirmation with their count
// first.
void QueryWindow::CancelAll() {
  std::vector<tabquery::Row> open;
  for (const tabquery::Row& order : rows_[IndexOf(Tab::kOrders)])
    if (tabquery::IsOpenOrder(order)) open.push_back(order);
  if (open.empty()) {
    ShowHint(Text(IDS_QUERY_NO_OPEN_ORDERS), false);
    return;
  }
  char question[512] = "";
  std::snprintf(question, sizeof question, Text(IDS_QUERY_CANCEL_ALL_TEXT).c_str(), static_cast<int>(open.size()));
  if (::MessageBoxA(::GetAncestor(hwnd_, GA_ROOT), question, Text(IDS_QUERY_CANCEL_ALL_CAPTION).c_str(),
                    MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
    return;
  // Every open order is tried, and a refusal does not stop the rest. Example: 5 open, 4 sent gives
  // the summary for 4 and 1 followed by the first refusal, in the refusal colour.
  int sent = 0;
  std::string firstRefusal;
  for (const tabquery::Row& order : open) {
    std::string refusal;
    if (CancelOne(order, &refusal)) {
      ++sent;
    } else if (firstRefusal.empty()) {
      firstRefusal = refusal;
    }
  }
  char summary[512] = "";
  std::snprintf(summary, sizeof summary, Text(IDS_QUERY_CANCEL_ALL_SENT).c_str(), sent,
                static_cast<int>(open.size()) - sent);
  ShowHint(firstRefusal.empty() ? summary : std::string(summary) + " " + firstRefusal, !firstRefusal.empty());
}

// A waiting conditional order is cancelled; one already triggered or cancelled is not
// sent. Its new status comes with the back end's push, through the global-data module.
void QueryWindow::CancelChosenTerm() {
  const int index = Chosen(Tab::kTerms);
  if (index < 0) {
    ShowHint(Text(IDS_QUERY_NO_TERM), true);
    return;
  }
  const tabquery::Row term = rows_[IndexOf(Tab::kTerms)][index];
  const std::string number = tabquery::TermNumberOf(term);
  if (!tabquery::IsCancellableTerm(term)) {
    const std::string status = tabquery::TermStatusText(tabquery::TermStatusOf(term));
    // A status code with no text shows the resource's no-status wording instead of an empty field.
    ShowHint(Format(IDS_QUERY_TERM_NOT_WAITING, number, status.empty() ? Text(IDS_QUERY_TERM_NO_STATUS) : status),
             true);
    return;
  }
  char cancelled[64] = "";
  char err[1024] = "";
  // A nonzero result counts as accepted; the row itself changes only when the status push arrives.
  if (requests::cancelConditionalOrder(bus_, number, {cancelled, sizeof cancelled}, err, sizeof err) != 0) {
    ShowHint(Format(IDS_QUERY_TERM_CANCELLED, number), false);
  } else {
    ShowHint(tabquery::TermCancelRefusalText(number, err), true);
  }
}

// The grids' keys: Delete cancels the chosen order (as 撤单), Enter closes the chosen
// position (as 平仓), F5 reads the tab again, Ctrl+Tab and Ctrl+Shift+Tab show the next
// and the previous tab with the keyboard's focus on its grid.
bool QueryWindow::OnGridKey(int tab, UINT key) {
  // tab comes from the grid's control id minus kGridIdFirst; ids outside the grids are left to the
  // default handling.
  if (tab < 0 || tab >= tabquery::kTabCount) return false;
  const bool control = ::GetKeyState(VK_CONTROL) < 0;
  if (key == VK_DELETE && !control && tab == IndexOf(Tab::kOrders)) {
    CancelChosen();
    return true;
  }
  if (key == VK_DELETE && !control && tab == IndexOf(Tab::kTerms)) {
    CancelChosenTerm();
    return true;
  }
  if (key == VK_RETURN && !control && tab == IndexOf(Tab::kPositions)) {
    CloseChosen();
    return true;
  }
  if (key == VK_F5) {
    Refresh(RefreshOf(static_cast<Tab>(tab)));
    return true;
  }
  if (key == VK_TAB && control) {
    // Adding kTabCount - 1 steps back by one modulo the count. Example: Ctrl+Shift+Tab on orders
    // (0) gives (0 + 4) % 5 = 4, the conditional-order tab.
    const int step = ::GetKeyState(VK_SHIFT) < 0 ? tabquery::kTabCount - 1 : 1;
    const Tab next = static_cast<Tab>((tab + step) % tabquery::kTabCount);
    Select(next);
    ::SetFocus(grids_[IndexOf(next)].Handle());
    return true;
  }
  return false;
}

void QueryWindow::CloseChosen() {
  OpenForChosen("_PopupOrder", "_ShowOrder", &tabquery::CloseOrderItems, IDS_QUERY_NO_TICKET);
}

void QueryWindow::StopsForChosen() {
  OpenForChosen("_ProfitAndLossOrder", "_ShowProfitLoss", &tabquery::ProfitLossItems, IDS_QUERY_NO_STOPS);
}

// Shared by 平仓 and 止损止盈: converts the chosen position into a Holding, builds the items with
// itemsOf, and sends them to the named module through the bus.
void QueryWindow::OpenForChosen(const char* module, const char* command,
                                std::vector<std::string> (*itemsOf)(const tabquery::Holding&), int failureText) {
  const int index = Chosen(Tab::kPositions);
  tabquery::Holding holding;
  // A chosen row that HoldingOf rejects, such as a subtotal or a row without lots, reports the
  // same as no row chosen.
  if (index < 0 || !tabquery::HoldingOf(rows_[IndexOf(Tab::kPositions)][index],
                                        [this](const std::string& code) { return DecimalsOf(code); }, &holding)) {
    ShowHint(Text(IDS_QUERY_NO_POSITION), true);
    return;
  }
  ParamList items(10);
  for (const std::string& item : itemsOf(holding)) items.Add(item.c_str());
  char err[1024] = "";
  // A nonzero bus result means the other module took the command; the hint is cleared.
  if (bus_(module, command, &items, nullptr, 0, err, sizeof err)) {
    ShowHint("", false);
    return;
  }
  // A missing module: the hub's text names it.
  ShowHint(Format(failureText, err[0] != '\0' ? err : module), true);
}

// The window with its children as they are, into dc (a picture of the main window asks
// every child of it for its own): each child printed on a bitmap of its own, since
// controls paint from their DC's origin.
void QueryWindow::Print(HDC dc) {
  // The background is filled first, then each visible child is drawn on top at its own position.
  RECT client;
  ::GetClientRect(hwnd_, &client);
  ::FillRect(dc, &client, back_);
  std::vector<HWND> children;
  for (HWND child = ::GetWindow(hwnd_, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT))
    children.insert(children.begin(), child);
  for (HWND child : children) {
    RECT r;
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&r), 2);
    const int width = r.right - r.left, height = r.bottom - r.top;
    // Hidden children, such as the other tabs' grids, and empty rectangles are skipped.
    if (!::IsWindowVisible(child) || width <= 0 || height <= 0) continue;
    HDC part = ::CreateCompatibleDC(dc);
    HBITMAP bitmap = ::CreateCompatibleBitmap(dc, width, height);
    if (part != nullptr && bitmap != nullptr) {
      HGDIOBJ old = ::SelectObject(part, bitmap);
      ::SendMessageA(child, WM_PRINT, reinterpret_cast<WPARAM>(part),
                     PRF_NONCLIENT | PRF_ERASEBKGND | PRF_CLIENT | PRF_CHILDREN);
      ::BitBlt(dc, r.left, r.top, width, height, part, 0, 0, SRCCOPY);
      ::SelectObject(part, old);
    }
    if (bitmap != nullptr) ::DeleteObject(bitmap);
    if (part != nullptr) ::DeleteDC(part);
  }
}

// The object pointer lives in GWLP_USERDATA; messages before WM_NCCREATE find none and go to
// DefWindowProcA.
LRESULT CALLBACK QueryWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<QueryWindow*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (message == WM_NCCREATE) {
    self = static_cast<QueryWindow*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->hwnd_ = hwnd;
  }
  if (self == nullptr) return ::DefWindowProcA(hwnd, message, wParam, lParam);
  // Clearing the stored pointer and the handles makes later calls on the object see no window, so
  // the destructor does not destroy it a second time.
  if (message == WM_NCDESTROY) {
    ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
    self->tabs_ = nullptr;
    self->hintText_ = nullptr;
    for (HWND& button : self->buttons_) button = nullptr;
    return ::DefWindowProcA(hwnd, message, wParam, lParam);
  }
  return self->OnMessage(message, wParam, lParam);
}

LRESULT QueryWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      Layout();
      return 0;
    case WM_ERASEBKGND: {
      RECT client;
      ::GetClientRect(hwnd_, &client);
      ::FillRect(reinterpret_cast<HDC>(wParam), &client, back_);
      return 1;
    }
    case WM_PRINT:
      Print(reinterpret_cast<HDC>(wParam));
      return 0;
    case WM_CTLCOLORSTATIC:
      // Only the hint line gets the hint colour on the button-face background; other statics get
      // the default handling.
      if (reinterpret_cast<HWND>(lParam) == hintText_) {
        HDC dc = reinterpret_cast<HDC>(wParam);
        ::SetTextColor(dc, hintColor_);
        ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(back_);
      }
      break;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      // The tab control's new selection is taken from the control itself, since it has already
      // moved.
      if (header != nullptr && header->hwndFrom == tabs_ && header->code == TCN_SELCHANGE) {
        Select(static_cast<Tab>(::SendMessageA(tabs_, TCM_GETCURSEL, 0, 0)));
        return 0;
      }
      if (header != nullptr && header->code == kCxGridNotifyKey)
        return OnGridKey(static_cast<int>(header->idFrom) - kGridIdFirst,
                         static_cast<UINT>(reinterpret_cast<const CxGridNotify*>(lParam)->extra));
      break;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      // lParam is the button's handle, so this branch only takes clicks from a control, not from a
      // menu or an accelerator.
      if (HIWORD(wParam) == BN_CLICKED && lParam != 0) {
        switch (id) {
          case kCancelId:
            // The single 撤单 button serves both tabs that show it, so the selected tab decides
            // which cancel runs.
            if (selected_ == Tab::kTerms) {
              CancelChosenTerm();
            } else {
              CancelChosen();
            }
            return 0;
          case kCancelAllId: CancelAll(); return 0;
          case kCloseId: CloseChosen(); return 0;
          case kStopsId: StopsForChosen(); return 0;
          case kRefreshId: Refresh(RefreshOf(selected_)); return 0;
          default: break;
        }
      }
      // A double-click acts as the tab's key action: cancel an order or a conditional order, or
      // open the closing ticket for a position.
      if (HIWORD(wParam) == kCxGridCommandDoubleClick) {
        if (id == kGridIdFirst + IndexOf(Tab::kOrders)) CancelChosen();
        if (id == kGridIdFirst + IndexOf(Tab::kPositions)) CloseChosen();
        if (id == kGridIdFirst + IndexOf(Tab::kTerms)) CancelChosenTerm();
        return 0;
      }
      break;
    }
    case kRefreshMessage:
      // Joins the posted bits with those gathered by RefreshLater; exchange(0) empties later_ so
      // the next RefreshLater posts again.
      Refresh(static_cast<unsigned>(wParam) | later_.exchange(0));
      return 0;
    default:
      break;
  }
  return ::DefWindowProcA(hwnd_, message, wParam, lParam);
}
