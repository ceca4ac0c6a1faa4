// A test module ("_E2EProbe", testmods\E2EProbe.dll) that the end-to-end test lists in the
// client's ModelDll.ini: it does inside the running client what a watch-list window and an
// order window would. When the file e2e_probe_go.txt appears in the program directory it
//   1. takes the first contract of the global-data module's contract table, shows it in
//      the watch-list's first quote record and posts the host's resubscription message
//      (1130), then waits for the pushed quote merged into that record and reported as
//      changed through the watch-list's operation table;
//   2. inserts a buy order at the contract's lower limit (it rests) through
//      "_Communication" "_DoFunction" and waits for its order report to reach the
//      global-data module's order table through the host's push pump (with "orders N" in
//      the go file, N more orders measure the round trip: bench/e2e);
//   3. buys one lot at the upper limit, which takes the book's ask at once, and waits for
//      its deal report to reach the deal table and the position it opens to reach the
//      position table;
//   4. opens the order ticket as the quote board does ("_PopupOrder" "_ShowOrder" on the
//      user-interface thread: a buy at the lower limit), types a volume, presses Enter,
//      answers the confirmation box and reads the back end's answer in the ticket (the
//      ticket stays open for the test's screenshot);
//   5. reads the query tabs of the main window ("_TabQuery"): the orders, deals,
//      positions and funds they show; then, with the real mouse (input injected as the
//      hardware's), clicks the ticket's resting order in the orders tab and 撤单, and
//      waits for its cancellation report to reach the order table;
//   6. as a user with the real mouse and keyboard: opens another group of the quote
//      board with a click on its tab and the contract's group again (each shown quoted),
//      clicks the contract's ask price on the quote board, presses Enter in the ticket
//      that opens and Enter again on its confirmation box, and times the click until the
//      order's report is in the order table and the orders tab (with "clicks N" in the go
//      file, N rounds measure it: bench/e2e);
//   7. as that user closes the long position: clicks the 持仓 tab, the contract's row and
//      平仓, types the day's lower limit into the price of the ticket filled to sell, Enter,
//      Enter, and waits for the position to reach 0 in the position table and the tab;
// and writes what it saw, one line a step, to e2e_probe_result.txt. When e2e_probe_go2.txt
// appears (the back end was down meanwhile and cancelled the resting order), it waits for
// that order row's state to change, which only the replayed cancellation report can do,
// and writes the states to e2e_probe_result2.txt.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bus/bus_texts.h"
#include "bus/bus_value.h"
#include "bus/contracts/communication_commands.h"
#include "bus/contracts/global_data_commands.h"
#include "bus/module_bus.h"
#include "bus/param_list.h"
#include "controls/win32/cx_grid.h"
#include "localdata/global_table_set.h"
#include "modules/resources/resource_ids.h"
#include "requests/line_format.h"
#include "requests/login_info.h"
#include "requests/request_command.h"
#include "session/session_records.h"
#include "tests/kit/win32/user_input.h"
#include "vocabulary/request_fields.h"
#include "vocabulary/table_columns.h"

namespace {

constexpr UINT kResubscribeMessage = 1130;
// Posted to the user-interface thread, where the message hook opens the order ticket or
// runs other work that windows of that thread need.
constexpr UINT kShowTicketMessage = WM_APP + 0x321;
constexpr UINT kUiWorkMessage = WM_APP + 0x322;

int HandleCommand(void*, const char*, ParamList*, void*, int, char*, int) { return 0; }
ModuleBus g_bus("_E2EProbe", HandleCommand);
DWORD g_uiThread = 0;

BusEntry Hub() { return g_bus.Link().hubDoDataTransfer; }

struct Contract {
  std::string exchange, code, lowerLimit, upperLimit;
};

bool FirstContract(Contract* contract) {
  void* rows = nullptr;
  if (gdata::GetTableRecord(Hub(), "_TableQueryVariety", {}, &rows) != 1 || rows == nullptr) return false;
  auto* row = static_cast<requests::FieldRow*>(rows);
  namespace col = vocabulary::contract_column;
  contract->exchange = requests::SlotOf(row, col::kExchangeCode);
  contract->code = requests::SlotOf(row, col::kContract);
  contract->lowerLimit = requests::SlotOf(row, col::kLowerLimit);
  contract->upperLimit = requests::SlotOf(row, col::kUpperLimit);
  requests::freeRows(Hub(), row);
  return true;
}

localdata::GlobalTableSet* TableSet() {
  void* address = nullptr;
  if (gdata::GetGlobalTableSet(Hub(), &address) != 1) return nullptr;
  return static_cast<localdata::GlobalTableSet*>(address);
}

uint64_t ChangedQuotes() {
  uint64_t bits = 0;
  char err[1024] = "";
  Hub()("_GlobalData", "_GetChangedQuotes", nullptr, &bits, sizeof bits, err, sizeof err);
  return bits;
}

// The order row's state code and text ("" when there is no row).
std::string OrderState(const std::string& number) {
  namespace col = vocabulary::order_column;
  void* rows = nullptr;
  if (gdata::GetTableRecord(Hub(), "_TableQueryOrder", {{col::kOrderNumber, number.c_str()}}, &rows) != 1 ||
      rows == nullptr)
    return "";
  auto* row = static_cast<requests::FieldRow*>(rows);
  const std::string state = std::string(requests::SlotOf(row, col::kState)) + " " +
                            requests::SlotOf(row, col::kStateText);
  requests::freeRows(Hub(), row);
  return state;
}

// The deal rows of an order: "volume V price P" of the first, and how many there are.
std::string DealOf(const std::string& number, int* count) {
  namespace col = vocabulary::deal_column;
  *count = 0;
  void* rows = nullptr;
  if (gdata::GetTableRecord(Hub(), "_TableQueryDeal", {{col::kOrderNumber, number.c_str()}}, &rows) != 1 ||
      rows == nullptr)
    return "";
  auto* first = static_cast<requests::FieldRow*>(rows);
  for (auto* row = first; row != nullptr; row = row->next) ++*count;
  const std::string deal = std::string("volume ") + requests::SlotOf(first, col::kVolume) + " price " +
                           requests::SlotOf(first, col::kPrice);
  requests::freeRows(Hub(), first);
  return deal;
}

// The long position held in a contract (not the subtotal row): its volume, 0 for none.
int LongPosition(const std::string& contract) {
  namespace col = vocabulary::position_column;
  void* rows = nullptr;
  if (gdata::GetTableRecord(Hub(), "_TableQueryPosition", {{col::kContract, contract.c_str()}, {col::kSide, "0"}},
                            &rows) != 1)
    return 0;
  int volume = 0;
  for (auto* row = static_cast<requests::FieldRow*>(rows); row != nullptr; row = row->next) {
    if (std::string(requests::SlotOf(row, col::kExchangeName)) == col::kBuySubtotal) continue;
    volume += std::atoi(requests::SlotOf(row, col::kBuyVolume));
  }
  requests::freeRows(Hub(), static_cast<requests::FieldRow*>(rows));
  return volume;
}

int OrderRows() {
  void* rows = nullptr;
  if (gdata::GetTableRecord(Hub(), "_TableQueryOrder", {}, &rows) != 1) return -1;
  int count = 0;
  for (auto* row = static_cast<requests::FieldRow*>(rows); row != nullptr; row = row->next) ++count;
  requests::freeRows(Hub(), static_cast<requests::FieldRow*>(rows));
  return count;
}

// The insert's status line, or the error: a buy of one lot at the price, opening.
std::string InsertOrder(const Contract& contract, const std::string& price) {
  requests::LoginInfo info{};
  requests::readLoginInfo(Hub(), &info);
  requests::CRequestCommand command(Hub());
  if (!command.create(0, 2, "", "", 0, 0)) return "no memory";
  ParamList items;
  items.AddInt(vocabulary::function_no::kInsertOrder);
  for (const char* text : {info.sessionCode, info.loginFormCode, info.accountId, info.tradePassword})
    items.Add(text);
  for (const std::string& text : {contract.exchange, contract.code, std::string("0"), std::string("0"),
                                  std::string("0"), price, std::string("1"), std::string("1"),
                                  std::string(""), std::string("e2e")})
    items.Add(text.c_str());
  if (command.add(items, true) == 0) return "request not built";
  std::snprintf(command.record()->requestName, sizeof command.record()->requestName, "%s", "委托下单");
  requests::RequestRecord* record = command.take();
  char err[1024] = "";
  std::string result;
  if (comm::DoFunction(Hub(), record, err, sizeof err) != 1) {
    result = std::string("not sent: ") + err;
  } else {
    requests::CReplyReader reader(Hub());
    reader.attach(record);
    result = reader.statusLine();
  }
  requests::freeRecord(Hub(), record);
  return result;
}

template <typename Done>
bool WaitFor(Done done, int seconds, DWORD stepMs = 100) {
  const DWORD start = ::GetTickCount();
  while (::GetTickCount() - start < static_cast<DWORD>(seconds) * 1000u) {
    if (done()) return true;
    ::Sleep(stepMs);
  }
  return false;
}

double Milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER frequency;
  ::QueryPerformanceFrequency(&frequency);
  return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double Percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1))];
}

// The order round trip, measured when the go file asks for it ("orders N"): from the
// insert's "_DoFunction" to its answer, and on to its order report processed in the host
// (the row in the order table); the second part is the push pump's (the 10 ms timer's).
void MeasureRoundTrips(FILE* out, const Contract& contract, int orders) {
  std::vector<double> answered, reported, pumped;
  for (int i = 0; i < orders; ++i) {
    const int before = OrderRows();
    LARGE_INTEGER start, answer, report;
    ::QueryPerformanceCounter(&start);
    const std::string status = InsertOrder(contract, contract.lowerLimit);
    ::QueryPerformanceCounter(&answer);
    if (!WaitFor([&] { return OrderRows() > before; }, 5, 1)) {
      std::fprintf(out, "order %d: no report (insert %s)\n", i + 1, status.c_str());
      break;
    }
    ::QueryPerformanceCounter(&report);
    answered.push_back(Milliseconds(start, answer));
    reported.push_back(Milliseconds(start, report));
    pumped.push_back(Milliseconds(answer, report));
  }
  std::fprintf(out, "round trips %zu of %d\n", reported.size(), orders);
  std::fprintf(out, "insert answered ms: median %.2f p99 %.2f\n", Percentile(answered, 0.5), Percentile(answered, 0.99));
  std::fprintf(out, "report processed ms: median %.2f p99 %.2f\n", Percentile(reported, 0.5), Percentile(reported, 0.99));
  std::fprintf(out, "push pump share ms: median %.2f p99 %.2f\n", Percentile(pumped, 0.5), Percentile(pumped, 0.99));
}

// A number the go file asks for ("orders N", "clicks N"), 0 when it asks for none.
int Asked(const char* what) {
  int number = 0;
  if (FILE* go = std::fopen("e2e_probe_go.txt", "r")) {
    char word[32] = "";
    int value = 0;
    while (std::fscanf(go, "%31s %d", word, &value) == 2)
      if (std::strcmp(word, what) == 0) number = value;
    std::fclose(go);
  }
  return number;
}

// The order number of an insert's status line (field 5).
std::string OrderNumberOf(const std::string& status) {
  return status.rfind("A|", 0) == 0 ? requests::field(status.c_str(), 5) : std::string();
}

// The order ticket's "_ShowOrder", run on the user-interface thread from a message hook
// (windows belong to the thread that makes them).
std::string g_ticketContract, g_ticketPrice;
volatile LONG g_ticketShown = -1;
std::string g_ticketOrder;  // the order the ticket sent
void (*g_uiWork)() = nullptr;
volatile LONG g_uiWorkDone = 0;

LRESULT CALLBACK OnUiMessage(int code, WPARAM removed, LPARAM lParam) {
  const auto* msg = reinterpret_cast<const MSG*>(lParam);
  if (code == HC_ACTION && removed == PM_REMOVE && msg->hwnd == nullptr && msg->message == kUiWorkMessage) {
    if (g_uiWork != nullptr) g_uiWork();
    ::InterlockedExchange(&g_uiWorkDone, 1);
  }
  if (code == HC_ACTION && removed == PM_REMOVE && msg->hwnd == nullptr && msg->message == kShowTicketMessage) {
    ParamList items;
    items.Add(g_ticketContract.c_str());
    items.Add("1");  // buy, as the quote board's ask column sends it
    items.Add(g_ticketPrice.c_str());
    char err[1024] = "";
    ::InterlockedExchange(&g_ticketShown, Hub()("_PopupOrder", "_ShowOrder", &items, nullptr, 0, err, sizeof err));
  }
  return ::CallNextHookEx(nullptr, code, removed, lParam);
}

std::string TextOf(HWND window) {
  char text[1024] = "";
  ::GetWindowTextA(window, text, sizeof text);
  return text;
}

void PostKey(HWND window, UINT key, LPARAM lParam) {
  ::PostMessageA(window, WM_KEYDOWN, key, lParam);
  ::PostMessageA(window, WM_KEYUP, key, lParam | 0xC0000000);
}

// Runs work on the user-interface thread and waits for it (ten seconds at most).
bool OnUiThread(void (*work)()) {
  HMODULE self = nullptr;
  ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&OnUiMessage), &self);
  g_uiWork = work;
  ::InterlockedExchange(&g_uiWorkDone, 0);
  HHOOK hook = ::SetWindowsHookExA(WH_GETMESSAGE, &OnUiMessage, self, g_uiThread);
  ::PostThreadMessageA(g_uiThread, kUiWorkMessage, 0, 0);
  const bool done = WaitFor([] { return g_uiWorkDone != 0; }, 10, 20);
  if (hook != nullptr) ::UnhookWindowsHookEx(hook);
  return done;
}

// The query tabs of the main window: their child ids.
constexpr int kOrderGridId = 1201, kDealGridId = 1202, kPositionGridId = 1203, kFundGridId = 1204;
constexpr int kCancelButtonId = 1210, kHintId = 1215;
HWND g_tabs = nullptr;
std::vector<std::vector<std::string>> g_cells[4];  // rows of the four grids, read on the UI thread

HWND MainWindow() {
  uint32_t main = 0;
  if (Hub()(bus_name::kHub, "_GetMainWndHandle", nullptr, &main, sizeof main, nullptr, 0) != 1) return nullptr;
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(main));
}

HWND QueryTabs() {
  HWND main = MainWindow();
  return main != nullptr ? ::FindWindowExA(main, nullptr, "QvQueryTabs", nullptr) : nullptr;
}

void ReadGrids() {
  const int ids[4] = {kOrderGridId, kDealGridId, kPositionGridId, kFundGridId};
  for (int t = 0; t < 4; ++t) {
    g_cells[t].clear();
    auto* grid = static_cast<CxGrid*>(fw::Window::FromHandlePermanent(::GetDlgItem(g_tabs, ids[t])));
    if (grid == nullptr) continue;
    for (int r = 0; r < grid->GetRecordCount(); ++r) {
      std::vector<std::string> row;
      for (int c = 0; c < grid->GetColumnCount(); ++c) {
        const char* text = grid->GetCellData(r, grid->GetColumn(c)->fieldKey);
        row.push_back(text != nullptr ? text : "");
      }
      g_cells[t].push_back(row);
    }
  }
}

// The row of a grid whose first column holds the text, -1 when none.
int RowWith(int tab, const std::string& first, int column = 0) {
  for (std::size_t r = 0; r < g_cells[tab].size(); ++r)
    if (g_cells[tab][r].size() > static_cast<std::size_t>(column) && g_cells[tab][r][column] == first)
      return static_cast<int>(r);
  return -1;
}

void RunTabs(FILE* out, const Contract& contract, const std::string& resting, const std::string& fill,
             const std::string& ticketOrder) {
  g_tabs = QueryTabs();
  std::fprintf(out, "tabs %s\n", g_tabs != nullptr ? "shown" : "missing");
  if (g_tabs == nullptr) return;
  // The host's notifications have brought the tables in; the funds came at start.
  WaitFor([&] {
    OnUiThread(&ReadGrids);
    return RowWith(0, ticketOrder) >= 0 && RowWith(1, fill, 1) >= 0 && RowWith(2, contract.code) >= 0 &&
           !g_cells[3].empty();
  }, 15, 200);
  const int restingRow = RowWith(0, resting), fillRow = RowWith(0, fill), ticketRow = RowWith(0, ticketOrder);
  std::fprintf(out, "tab orders %zu rows: resting %s %s, fill %s %s\n", g_cells[0].size(), resting.c_str(),
               restingRow >= 0 ? g_cells[0][restingRow][4].c_str() : "missing", fill.c_str(),
               fillRow >= 0 ? g_cells[0][fillRow][4].c_str() : "missing");
  const int dealRow = RowWith(1, fill, 1);
  std::fprintf(out, "tab deals of order %s: %s\n", fill.c_str(),
               dealRow >= 0 ? ("volume " + g_cells[1][dealRow][6] + " price " + g_cells[1][dealRow][5]).c_str()
                            : "missing");
  const int positionRow = RowWith(2, contract.code);
  std::fprintf(out, "tab position %s %s\n", contract.code.c_str(),
               positionRow >= 0 ? (g_cells[2][positionRow][1] + " " + g_cells[2][positionRow][2]).c_str() : "missing");
  std::fprintf(out, "tab funds %s available %s\n", g_cells[3].empty() ? "missing" : g_cells[3][0][0].c_str(),
               g_cells[3].empty() ? "" : g_cells[3][0][12].c_str());
  std::fflush(out);
  if (ticketRow < 0) return;
  // The user looks back at the main window, chooses the ticket's resting order with a
  // click on its row and clicks 撤单 (the real mouse; the ticket stays open beside them).
  HWND main = MainWindow();
  ::SetForegroundWindow(main);
  WaitFor([&] { return ::GetForegroundWindow() == main; }, 5, 10);
  ::Sleep(300);
  HWND grid = ::GetDlgItem(g_tabs, kOrderGridId);
  POINT row{20, 20 + ticketRow * 18 + 9};  // the grid's header and row heights
  ::ClientToScreen(grid, &row);
  HWND cancel = ::GetDlgItem(g_tabs, kCancelButtonId);
  std::string hint;
  // A click that brought no hint (the main window was not yet in front) is given again.
  for (int attempt = 0; attempt < 2 && hint.empty(); ++attempt) {
    user_input::ClickAt(row);
    ::Sleep(200);
    user_input::ClickOn(cancel);
    WaitFor([&] { return !(hint = TextOf(::GetDlgItem(g_tabs, kHintId))).empty(); }, 10);
  }
  std::fprintf(out, "tab cancel hint %s\n", hint.c_str());
  std::string state;
  WaitFor([&] { return (state = OrderState(ticketOrder)).rfind("d ", 0) == 0; }, 15);
  std::fprintf(out, "tab cancel order %s state %s\n", ticketOrder.c_str(), state.c_str());
  HWND ticket = ::FindWindowA(nullptr, "委托下单");
  std::fprintf(out, "ticket still %s\n", ticket != nullptr && ::IsWindowVisible(ticket) ? "shown" : "hidden");
  // The clicks in the main window put it in front; the user brings the ticket back for
  // the test's screenshot.
  if (ticket != nullptr)
    ::SetWindowPos(ticket, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  std::fflush(out);
}

void RunTicket(FILE* out, const Contract& contract) {
  g_ticketContract = contract.code;
  g_ticketPrice = contract.lowerLimit;
  HMODULE self = nullptr;
  ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&OnUiMessage), &self);
  HHOOK hook = ::SetWindowsHookExA(WH_GETMESSAGE, &OnUiMessage, self, g_uiThread);
  ::PostThreadMessageA(g_uiThread, kShowTicketMessage, 0, 0);
  WaitFor([] { return g_ticketShown != -1; }, 10);
  if (hook != nullptr) ::UnhookWindowsHookEx(hook);
  HWND ticket = ::FindWindowA(nullptr, "委托下单");
  std::fprintf(out, "ticket %s\n", g_ticketShown == 1 && ticket != nullptr ? "shown" : "not shown");
  std::fflush(out);
  if (ticket == nullptr) return;
  // The focus is on the volume: two lots, then Enter; the box asks first (the default).
  HWND volume = ::GetDlgItem(ticket, IDC_TICKET_VOLUME);
  ::PostMessageA(volume, WM_CHAR, '2', 0x30001);
  PostKey(volume, VK_RETURN, 0x1C0001);
  HWND box = nullptr;
  WaitFor([&] { return (box = ::FindWindowA(nullptr, "下单确认")) != nullptr; }, 10);
  std::fprintf(out, "ticket confirm %s\n", box != nullptr ? "box" : "none");
  if (box != nullptr) ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  std::string hint;
  WaitFor([&] { return !(hint = TextOf(::GetDlgItem(ticket, IDC_TICKET_HINT))).empty(); }, 10);
  std::fprintf(out, "ticket hint %s\n", hint.c_str());
  std::fflush(out);
  const std::size_t colon = hint.rfind("：");
  g_ticketOrder = colon != std::string::npos ? hint.substr(colon + std::strlen("：")) : "";
}

// ---- the user's mouse and keyboard -------------------------------------------------

// The window with the keyboard's focus on the user-interface thread.
HWND UiFocus() { return user_input::FocusOf(g_uiThread); }

// Where the board shows the contract's ask price, on the screen (read on the UI thread).
POINT g_askPoint{-1, -1};
std::string g_askContract, g_askText;
void FindAsk() {
  g_askPoint = POINT{-1, -1};
  g_askText.clear();
  HWND board = ::GetDlgItem(MainWindow(), 1101);  // the quote board's grid
  auto* grid = static_cast<CxGrid*>(fw::Window::FromHandlePermanent(board));
  if (grid == nullptr) return;
  constexpr int kCodeKey = 0, kAskKey = 6;           // the board's code and ask columns
  constexpr int kHeaderHeight = 20, kRowHeight = 18;  // the grid's defaults
  for (int r = 0; r < grid->GetRecordCount() && r < 20; ++r) {
    const char* code = grid->GetCellData(r, kCodeKey);
    if (code == nullptr || g_askContract != code) continue;
    const char* ask = grid->GetCellData(r, kAskKey);
    g_askText = ask != nullptr ? ask : "";
    int x = 0;
    for (int c = 0; c < grid->GetColumnCount(); ++c) {
      const CxGridColumn* column = grid->GetColumn(c);
      if (column->fieldKey == kAskKey) {
        x += column->width / 2;
        break;
      }
      x += column->width;
    }
    POINT at{x, kHeaderHeight + r * kRowHeight + kRowHeight / 2};
    ::ClientToScreen(board, &at);
    g_askPoint = at;
    return;
  }
}

// The board's group tabs (read on the UI thread): the one shown, another one, where each
// is on the screen, their labels, and how many of the shown rows have a last price.
struct GroupTabs {
  int shown = -1, other = -1;
  POINT shownPoint{-1, -1}, otherPoint{-1, -1};
  std::string shownLabel, otherLabel, firstCode;
  int rows = 0, quoted = 0;
} g_groups;

void ReadGroupTabs() {
  g_groups = GroupTabs();
  HWND tabs = ::GetDlgItem(MainWindow(), 1100);  // the board's group tabs
  const int count = static_cast<int>(::SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0));
  g_groups.shown = static_cast<int>(::SendMessageA(tabs, TCM_GETCURSEL, 0, 0));
  if (count < 2 || g_groups.shown < 0) return;
  g_groups.other = (g_groups.shown + 1) % count;
  auto read = [tabs](int index, POINT* at, std::string* label) {
    RECT item{};
    if (::SendMessageA(tabs, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item))) {
      *at = POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
      ::ClientToScreen(tabs, at);
    }
    char text[128] = "";
    TCITEMA tab{};
    tab.mask = TCIF_TEXT;
    tab.pszText = text;
    tab.cchTextMax = sizeof text;
    ::SendMessageA(tabs, TCM_GETITEMA, index, reinterpret_cast<LPARAM>(&tab));
    *label = text;
  };
  read(g_groups.shown, &g_groups.shownPoint, &g_groups.shownLabel);
  read(g_groups.other, &g_groups.otherPoint, &g_groups.otherLabel);
  auto* grid = static_cast<CxGrid*>(fw::Window::FromHandlePermanent(::GetDlgItem(MainWindow(), 1101)));
  if (grid == nullptr) return;
  constexpr int kCodeKey = 0, kLastKey = 2;  // the board's code and last-price columns
  g_groups.rows = grid->GetRecordCount();
  for (int r = 0; r < g_groups.rows; ++r) {
    const char* last = grid->GetCellData(r, kLastKey);
    if (last != nullptr && last[0] != '\0') ++g_groups.quoted;
  }
  const char* first = g_groups.rows > 0 ? grid->GetCellData(0, kCodeKey) : nullptr;
  g_groups.firstCode = first != nullptr ? first : "";
}

// The user opens another group with a click on its tab, then the contract's own group
// again: each shows its contracts, quoted once the host has subscribed them.
void UserOpensGroups(FILE* out, const Contract& contract) {
  HWND main = MainWindow();
  ::SetForegroundWindow(main);
  WaitFor([&] { return ::GetForegroundWindow() == main; }, 5, 10);
  ::Sleep(300);
  if (!OnUiThread(&ReadGroupTabs) || g_groups.other < 0) {
    std::fprintf(out, "user opens groups: fewer than two group tabs\n");
    return;
  }
  const GroupTabs first = g_groups;
  user_input::ClickAt(first.otherPoint);
  WaitFor([&] {
    return OnUiThread(&ReadGroupTabs) && g_groups.shown == first.other && g_groups.rows > 0 &&
           g_groups.quoted == g_groups.rows;
  }, 15, 100);
  std::fprintf(out, "user opens group %s: %d rows from %s, %d quoted\n", first.otherLabel.c_str(), g_groups.rows,
               g_groups.firstCode.c_str(), g_groups.quoted);
  user_input::ClickAt(first.shownPoint);
  g_askContract = contract.code;
  WaitFor([&] {
    return OnUiThread(&ReadGroupTabs) && g_groups.shown == first.shown && g_groups.quoted == g_groups.rows &&
           OnUiThread(&FindAsk) && !g_askText.empty();
  }, 15, 100);
  std::fprintf(out, "user opens group %s: %d rows from %s, %d quoted, %s ask %s\n", first.shownLabel.c_str(),
               g_groups.rows, g_groups.firstCode.c_str(), g_groups.quoted, contract.code.c_str(),
               g_askText.empty() ? "missing" : g_askText.c_str());
  std::fflush(out);
}

// Rounds of: a click on the ask, Enter in the ticket, Enter on its confirmation box; each
// timed from the click until the order's report is in the order table (the host's push
// handler writes it and refreshes the orders tab in the same step).
void UserClicks(FILE* out, const Contract& contract, int rounds) {
  g_askContract = contract.code;
  HWND main = MainWindow();
  HWND ticket = nullptr;
  std::vector<double> shown;
  std::string lastOrder;
  for (int i = 0; i < rounds; ++i) {
    // The user looks back at the board before clicking: the main window in front, settled.
    ::SetForegroundWindow(main);
    WaitFor([&] { return ::GetForegroundWindow() == main; }, 5, 10);
    ::Sleep(300);
    if (!OnUiThread(&FindAsk) || g_askPoint.x < 0 || g_askText.empty()) {
      std::fprintf(out, "user click: no ask price of %s on the board\n", contract.code.c_str());
      break;
    }
    const int before = OrderRows();
    LARGE_INTEGER start, report;
    ::QueryPerformanceCounter(&start);
    // A click that brought no ticket up is given again, as a user would.
    auto ticketInFront = [&] {
      return (ticket = ::FindWindowA(nullptr, "委托下单")) != nullptr && ::IsWindowVisible(ticket) &&
             ::GetForegroundWindow() == ticket && UiFocus() == ::GetDlgItem(ticket, IDC_TICKET_VOLUME);
    };
    user_input::ClickAt(g_askPoint);
    if (!WaitFor(ticketInFront, 10, 1)) {
      std::fprintf(out, "user click %d: no ticket in front of %s, clicked again\n", i + 1,
                   TextOf(::GetForegroundWindow()).c_str());
      ::SetForegroundWindow(main);
      OnUiThread(&FindAsk);
      user_input::ClickAt(g_askPoint);
      if (!WaitFor(ticketInFront, 10, 1)) {
        std::fprintf(out, "user click %d: no ticket in front\n", i + 1);
        break;
      }
    }
    user_input::PressKey(VK_RETURN);
    HWND box = nullptr;
    if (WaitFor([&] { return (box = ::FindWindowA(nullptr, "下单确认")) != nullptr && ::GetForegroundWindow() == box; },
                10, 1))
      user_input::PressKey(VK_RETURN);
    if (!WaitFor([&] { return OrderRows() > before; }, 10, 1)) {
      std::fprintf(out, "user click %d: no order report (ticket: %s)\n", i + 1,
                   TextOf(::GetDlgItem(ticket, IDC_TICKET_HINT)).c_str());
      break;
    }
    ::QueryPerformanceCounter(&report);
    shown.push_back(Milliseconds(start, report));
    std::string hint;
    WaitFor([&] { return !(hint = TextOf(::GetDlgItem(ticket, IDC_TICKET_HINT))).empty(); }, 5, 10);
    const std::size_t colon = hint.rfind("：");
    lastOrder = colon != std::string::npos ? hint.substr(colon + std::strlen("：")) : "";
  }
  std::fprintf(out, "user clicks %zu of %d, ask %s, order %s\n", shown.size(), rounds, g_askText.c_str(),
               lastOrder.c_str());
  if (!lastOrder.empty()) {
    g_tabs = QueryTabs();
    OnUiThread(&ReadGrids);
    std::fprintf(out, "user order %s in the orders tab: %s\n", lastOrder.c_str(), RowWith(0, lastOrder) >= 0 ? "yes" : "no");
  }
  std::fprintf(out, "click to report ms: median %.1f p99 %.1f\n", Percentile(shown, 0.5), Percentile(shown, 0.99));
  std::fflush(out);
}

// The positions tab's strip item and the contract's row there, on the screen (UI thread).
POINT g_positionsTabPoint{-1, -1}, g_positionRowPoint{-1, -1};
std::string g_positionContract;
void FindPositionRow() {
  g_positionsTabPoint = g_positionRowPoint = POINT{-1, -1};
  HWND strip = ::GetDlgItem(g_tabs, 1200);
  RECT item{};
  if (::SendMessageA(strip, TCM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item))) {  // 持仓 is the third tab
    POINT at{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    ::ClientToScreen(strip, &at);
    g_positionsTabPoint = at;
  }
  ReadGrids();
  const int row = RowWith(2, g_positionContract);
  if (row < 0) return;
  POINT at{20, 20 + row * 18 + 9};  // the grid's header and row heights
  ::ClientToScreen(::GetDlgItem(g_tabs, kPositionGridId), &at);
  g_positionRowPoint = at;
}

// 7. The user closes the long position with the mouse and keys: a click on the 持仓 tab,
// on the contract's row and on 平仓; the ticket comes filled to sell the lots to close; the
// user types the day's lower limit as the price (so that the bid takes it), Enter, Enter.
void UserCloses(FILE* out, const Contract& contract) {
  g_tabs = QueryTabs();
  g_positionContract = contract.code;
  int held = LongPosition(contract.code);
  ::SetForegroundWindow(MainWindow());
  WaitFor([&] { return ::GetForegroundWindow() == MainWindow(); }, 5, 10);
  ::Sleep(300);
  if (g_tabs == nullptr || !OnUiThread(&FindPositionRow) || g_positionsTabPoint.x < 0) {
    std::fprintf(out, "user close: no positions tab\n");
    return;
  }
  user_input::ClickAt(g_positionsTabPoint);
  HWND close = ::GetDlgItem(g_tabs, 1212);  // 平仓
  WaitFor([&] { return ::IsWindowVisible(close) != FALSE; }, 10, 10);
  WaitFor([&] { return OnUiThread(&FindPositionRow) && g_positionRowPoint.x >= 0; }, 10, 50);
  if (g_positionRowPoint.x < 0) {
    std::fprintf(out, "user close: no row of %s in the positions tab\n", contract.code.c_str());
    return;
  }
  user_input::ClickAt(g_positionRowPoint);
  ::Sleep(200);
  // The ticket the last step left open may lie over 平仓: it is put down clear of the tabs'
  // buttons, where a user would drag it.
  HWND open = ::FindWindowA(nullptr, "委托下单");
  if (open != nullptr && ::WindowFromPoint(user_input::CentreOf(close)) != close) {
    RECT button{};
    ::GetWindowRect(close, &button);
    RECT placed{};
    ::GetWindowRect(open, &placed);
    ::SetWindowPos(open, nullptr, placed.left, button.bottom + 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    WaitFor([&] { return ::WindowFromPoint(user_input::CentreOf(close)) == close; }, 5, 10);
  }
  user_input::ClickOn(close);
  HWND ticket = nullptr;
  HWND direction = nullptr, volume = nullptr;
  std::string lots = std::to_string(held);
  auto filledInFront = [&] {
    // The lots held when the ticket was filled: a fill of the user's last order may have
    // come in since they were first read.
    held = LongPosition(contract.code);
    lots = std::to_string(held);
    ticket = ::FindWindowA(nullptr, "委托下单");
    direction = ::GetDlgItem(ticket, IDC_TICKET_DIRECTION);
    volume = ::GetDlgItem(ticket, IDC_TICKET_VOLUME);
    return ticket != nullptr && ::GetForegroundWindow() == ticket &&
           ::SendMessageA(direction, CB_GETCURSEL, 0, 0) == 1 && TextOf(volume) == lots;
  };
  if (!WaitFor(filledInFront, 10, 10)) {  // a click that brought nothing up is given again
    ::SetForegroundWindow(MainWindow());
    ::Sleep(300);
    user_input::ClickOn(close);
  }
  if (!WaitFor(filledInFront, 10, 10)) {
    std::fprintf(out, "user close: no ticket filled to sell %s lots (ticket %s%s, direction %d, volume %s; tabs: %s)\n",
                 lots.c_str(), ticket != nullptr ? "open" : "none",
                 ticket != nullptr && ::GetForegroundWindow() == ticket ? " in front" : "",
                 static_cast<int>(::SendMessageA(direction, CB_GETCURSEL, 0, 0)), TextOf(volume).c_str(),
                 TextOf(::GetDlgItem(g_tabs, kHintId)).c_str());
    return;
  }
  std::fprintf(out, "user close ticket: sell %s lots, offset %d\n", TextOf(volume).c_str(),
               static_cast<int>(::SendMessageA(::GetDlgItem(ticket, IDC_TICKET_OFFSET), CB_GETCURSEL, 0, 0)));
  // Keys only from here, as the ticket is made for: Shift+Tab from the volume to the price.
  HWND price = ::GetDlgItem(ticket, IDC_TICKET_PRICE);
  WaitFor([&] { return UiFocus() == volume; }, 5, 10);
  for (int i = 0; i < 4 && UiFocus() != price; ++i) {
    user_input::PressKeys({VK_SHIFT, VK_TAB});
    WaitFor([&] { return UiFocus() == price; }, 2, 10);
  }
  if (UiFocus() != price) {
    std::fprintf(out, "user close: the price never took the focus (foreground %s)\n",
                 ::GetForegroundWindow() == ticket ? "the ticket" : TextOf(::GetForegroundWindow()).c_str());
    return;
  }
  user_input::SelectAllKeys();
  user_input::TypeKeys(contract.lowerLimit);
  WaitFor([&] { return TextOf(price) == contract.lowerLimit; }, 5, 10);
  const std::string typed = TextOf(price);
  const std::string hintBefore = TextOf(::GetDlgItem(ticket, IDC_TICKET_HINT));
  user_input::PressKey(VK_RETURN);
  HWND box = nullptr;
  if (WaitFor([&] { return (box = ::FindWindowA(nullptr, "下单确认")) != nullptr && ::GetForegroundWindow() == box; },
              10, 10))
    user_input::PressKey(VK_RETURN);
  std::string hint;
  WaitFor([&] { return (hint = TextOf(::GetDlgItem(ticket, IDC_TICKET_HINT))) != hintBefore && !hint.empty(); }, 10);
  int left = held;
  WaitFor([&] { return (left = LongPosition(contract.code)) == 0; }, 15);
  std::fprintf(out, "user close price %s, hint %s\n", typed.c_str(), hint.c_str());
  std::fprintf(out, "user close position %s long %d -> %d\n", contract.code.c_str(), held, left);
  OnUiThread(&ReadGrids);
  const int row = RowWith(2, contract.code);
  std::fprintf(out, "user close positions tab %s: %s\n", contract.code.c_str(),
               row >= 0 ? (g_cells[2][row][1] + " " + g_cells[2][row][2]).c_str() : "none");
  std::fflush(out);
}

// Returns the resting order's number.
std::string Run(FILE* out) {
  Contract contract;
  if (!FirstContract(&contract)) {
    std::fprintf(out, "no contract\n");
    return "";
  }
  localdata::GlobalTableSet* set = TableSet();
  if (set == nullptr) {
    std::fprintf(out, "no table set\n");
    return "";
  }
  // 1. The watch-list shows the contract; the host subscribes it.
  localdata::QuoteRecord& record = set->watchList.quotes[0];
  std::snprintf(record.quote.exchange, sizeof record.quote.exchange, "%s", contract.exchange.c_str());
  std::snprintf(record.quote.code, sizeof record.quote.code, "%s", contract.code.c_str());
  set->watchList.quoteCount = 1;
  ChangedQuotes();
  ::PostThreadMessageA(g_uiThread, kResubscribeMessage, 0, 0);
  const bool quoted = WaitFor([&] { return record.quote.lastPrice > 0; }, 15);
  const bool reported = WaitFor([] { return (ChangedQuotes() & 1) != 0; }, 5) || quoted;
  std::fprintf(out, "quote %s %s last %.2f %s\n", contract.exchange.c_str(), contract.code.c_str(),
               record.quote.lastPrice, reported ? "changed" : "unchanged");
  std::fflush(out);
  // 2. A resting buy order; its report comes back through the push pump.
  const int before = OrderRows();
  const std::string status = InsertOrder(contract, contract.lowerLimit);
  std::fprintf(out, "insert %s\n", status.c_str());
  std::fflush(out);
  WaitFor([&] { return OrderRows() > before; }, 15);
  std::fprintf(out, "order rows %d -> %d\n", before, OrderRows());
  std::fflush(out);
  // 3. A buy at the upper limit fills at the ask: the deal and the position come back.
  const int held = LongPosition(contract.code);
  const std::string fill = InsertOrder(contract, contract.upperLimit);
  const std::string fillNumber = OrderNumberOf(fill);
  std::fprintf(out, "fill insert %s\n", fill.c_str());
  std::fflush(out);
  int deals = 0;
  std::string deal;
  if (!fillNumber.empty()) WaitFor([&] { return !(deal = DealOf(fillNumber, &deals)).empty(); }, 15);
  std::fprintf(out, "deal rows %d of order %s: %s\n", deals, fillNumber.c_str(), deal.c_str());
  int holding = held;
  WaitFor([&] { return (holding = LongPosition(contract.code)) > held; }, 5);
  std::fprintf(out, "position %s long %d -> %d\n", contract.code.c_str(), held, holding);
  std::fprintf(out, "fill order state %s\n", OrderState(fillNumber).c_str());
  std::fflush(out);
  // 4. The order ticket.
  RunTicket(out, contract);
  // 5. The query tabs.
  RunTabs(out, contract, OrderNumberOf(status), fillNumber, g_ticketOrder);
  if (const int orders = Asked("orders"); orders > 0) MeasureRoundTrips(out, contract, orders);
  // 6. A user opens a group, clicks the ask and presses the keys that send the order.
  UserOpensGroups(out, contract);
  UserClicks(out, contract, std::max(1, Asked("clicks")));
  // 7. The user closes the position.
  UserCloses(out, contract);
  return OrderNumberOf(status);
}

void RunAfterRestart(FILE* out, const std::string& number, const std::string& before) {
  std::string now = OrderState(number);
  WaitFor([&] { return (now = OrderState(number)) != before; }, 20);
  std::fprintf(out, "order state %s -> %s\n", before.c_str(), now.c_str());
}

// Asks for a relogin as the main window's menu does: the login window for a new form,
// then the hub's "_Relogin" with it. The hub closes the main window and the host starts a
// fresh process that logs in with that form; this process ends.
void AskRelogin(FILE* out) {
  char folder[MAX_PATH] = "";
  ::GetCurrentDirectoryA(sizeof folder, folder);
  const std::string directory = folder;
  static session::LoginForm form;  // in the image: its address fits the bus's texts
  ParamList items(4);
  items.Add(".\\Res\\Login.bmp");
  items.Add((directory + "\\Config\\Common\\ServerSet.dat").c_str());
  items.Add((directory + "\\CertDlls").c_str());
  char err[1024] = "";
  if (Hub()(bus_name::kLogin, "_CreateWindow", &items, &form, sizeof form, err, sizeof err) != 1) {
    std::fprintf(out, "login window: %s\n", err);
    return;
  }
  ParamList relogin(1);
  relogin.AddInt(AddressToBus(&form));
  const int result = Hub()(bus_name::kHub, "_Relogin", &relogin, nullptr, 0, err, sizeof err);
  std::fprintf(out, "relogin %d %s\n", result, err);
}

void WaitForFile(const char* name) {
  while (::GetFileAttributesA(name) == INVALID_FILE_ATTRIBUTES) ::Sleep(100);
}

// Writes the step's lines to a temporary file and renames it when complete.
template <typename Step>
void Report(const char* name, Step step) {
  const std::string temporary = std::string(name) + ".tmp";
  FILE* out = std::fopen(temporary.c_str(), "w");
  if (out == nullptr) return;
  step(out);
  std::fclose(out);
  ::MoveFileA(temporary.c_str(), name);
}

DWORD WINAPI Worker(LPVOID) {
  WaitForFile("e2e_probe_go.txt");
  std::string resting;
  Report("e2e_probe_result.txt", [&](FILE* out) { resting = Run(out); });
  const std::string before = OrderState(resting);
  WaitForFile("e2e_probe_go2.txt");
  Report("e2e_probe_result2.txt", [&](FILE* out) { RunAfterRestart(out, resting, before); });
  WaitForFile("e2e_probe_go3.txt");
  Report("e2e_probe_result3.txt", [](FILE* out) { AskRelogin(out); });
  // The library stays loaded while this thread runs; the thread gives it back as it ends.
  HMODULE self = nullptr;
  ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&Worker), &self);
  ::FreeLibraryAndExitThread(self, 0);
  return 0;
}

struct Start {
  Start() {
    g_uiThread = ::GetCurrentThreadId();
    HMODULE self = nullptr;
    // A reference of the worker's own (this call counts one), given back by
    // FreeLibraryAndExitThread.
    ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&Worker), &self);
    HANDLE thread = ::CreateThread(nullptr, 0, &Worker, nullptr, 0, nullptr);
    if (thread != nullptr) ::CloseHandle(thread);
  }
} g_start;

}  // namespace

BUS_EXPORT_ENTRIES(g_bus)
