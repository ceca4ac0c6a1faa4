// Dlls\TabQuery.dll as the main window hosts it, with the real Dlls\GlobalData.dll
// holding the order, deal, position and contract tables and the kit's communication
// module answering the back end's part, on the kit's hub: the tabs show the tables' rows
// as read when the host says they changed (never before), the funds the back end gave;
// a click and the 撤单 button, a double click, and 全撤 after its confirmation send
// "撤单" with the order's key, the back end's refusal is shown; 平仓 asks "_PopupOrder"
// for a ticket filled to close, 止损止盈 asks "_ProfitAndLossOrder" and, while that
// module is missing, says so. The conditional orders come from the back end's answer to
// "查询条件单" through the global-data module, and change when a row of that table is
// written; 撤单, Delete and a double click send "条件单撤单" for a waiting one, and the
// answer or the refusal is shown. Screenshots of every tab in both languages.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bus/bus_value.h"
#include "bus/contracts/global_data_commands.h"
#include "bus/param_list.h"
#include "controls/win32/cx_grid.h"
#include "framework/application.h"
#include "requests/request_command.h"
#include "tests/kit/fake_communication.h"
#include "tests/kit/fake_hub.h"
#include "tests/kit/win32/message_pump.h"
#include "tests/kit/win32/modal_script.h"
#include "tests/kit/win32/window_shot.h"
#include "vocabulary/table_columns.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using kit::Reply;
using Row = std::vector<std::string>;
namespace oc = vocabulary::order_column;
namespace dc = vocabulary::deal_column;
namespace pc = vocabulary::position_column;
namespace cc = vocabulary::contract_column;
namespace tc = vocabulary::term_column;

constexpr char kMac[] = "00-1A-2B-3C-4D-5E";
constexpr char kHeader[] = "S99|F01|8001|pw1|";
// The tabs' child ids (the module's window layout).
constexpr int kTabsId = 1200;
constexpr int kGridIdFirst = 1201;
constexpr int kCancelId = 1210, kCancelAllId = 1211, kCloseId = 1212, kStopsId = 1213, kHintId = 1215;
constexpr int kHeaderHeight = 20, kRowHeight = 18;  // the grid's defaults

Row OrderRow(const char* number, const char* contract, const char* direction, const char* offset, const char* state,
             const char* price, const char* volume, const char* dealt, const char* remaining, const char* time) {
  Row row(oc::kCount);
  row[oc::kExchangeCode] = "S";
  row[oc::kExchangeName] = "上期所";
  row[oc::kOrderNumber] = number;
  row[oc::kContract] = contract;
  row[oc::kDirection] = direction;
  row[oc::kOffset] = offset;
  row[oc::kHedge] = "0";
  row[oc::kState] = state;
  row[oc::kPrice] = price;
  row[oc::kPriceType] = "1";
  row[oc::kVolume] = volume;
  row[oc::kDealtVolume] = dealt;
  row[oc::kDealPrice] = std::string(dealt) == "0" ? "0" : price;
  row[oc::kRemaining] = remaining;
  row[oc::kInsertTime] = time;
  row[oc::kTradingDay] = "20250701";
  return row;
}

Row DealRow(const char* number, const char* order, const char* contract, const char* direction, const char* price,
            const char* volume, const char* time) {
  Row row(dc::kCount);
  row[dc::kExchangeCode] = "S";
  row[dc::kExchangeName] = "上期所";
  row[dc::kOrderNumber] = order;
  row[dc::kContract] = contract;
  row[dc::kDirection] = direction;
  row[dc::kOffset] = "0";
  row[dc::kHedge] = "0";
  row[dc::kVolume] = volume;
  row[dc::kPrice] = price;
  row[dc::kDealTime] = time;
  row[dc::kDealNumber] = number;
  return row;
}

Row PositionRow(const char* name, const char* contract, const char* side, const char* volume, const char* today,
                const char* average, const char* code) {
  Row row(pc::kCount);
  row[pc::kExchangeCode] = "S";
  row[pc::kExchangeName] = name;
  row[pc::kContract] = contract;
  row[pc::kHedge] = code[0] ? "0" : "";
  row[pc::kSide] = side;
  row[std::string(side) == "0" ? pc::kBuyVolume : pc::kSellVolume] = volume;
  row[std::string(side) == "0" ? pc::kBuyToday : pc::kSellToday] = today;
  row[pc::kHoldAverage] = average;
  row[pc::kOpenAverage] = average;
  row[pc::kTradingCode] = code;
  return row;
}

Row ContractRow(const char* code, const char* tick) {
  Row row(cc::kCount);
  row[cc::kExchangeCode] = "S";
  row[cc::kContract] = code;
  row[cc::kPriceTick] = tick;
  return row;
}

Row TermRow(const char* number, const char* contract, const char* direction, const char* offset,
            const char* trigger, const char* triggerPrice, const char* price, const char* volume, const char* status,
            const char* order, const char* orderState, const char* created) {
  Row row(tc::kCount);
  row[tc::kNumber] = number;
  row[tc::kOrderNumber] = order;
  row[tc::kExchangeCode] = "S";
  row[tc::kContract] = contract;
  row[tc::kDirection] = direction;
  row[tc::kOrderState] = orderState;
  row[tc::kOffset] = offset;
  row[tc::kHedge] = "0";
  row[tc::kVolume] = volume;
  row[tc::kPrice] = price;
  row[tc::kPriceType] = "1";
  row[tc::kTrigger] = trigger;
  row[tc::kTriggerPrice] = triggerPrice;
  row[tc::kConfirm] = "0";
  row[tc::kCreateTime] = created;
  row[tc::kTriggerTime] = order[0] != '\0' ? "10:00:01" : "";
  row[tc::kMessage] = order[0] != '\0' ? "已下单" : "等待触发";
  row[tc::kStatus] = status;
  row[tc::kAccount] = "8001";
  row[tc::kTradingDay] = "20250701";
  return row;
}

// The back end's answer to "查询条件单" with these rows.
Reply TermReply(const std::vector<Row>& rows) {
  Reply reply{.lines = {"A|5106|4711|Y|" + std::to_string(rows.size()) + "||"}};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::string line = "5106|" + std::to_string(i + 1) + "|" + std::to_string(rows.size()) + "|";
    for (const std::string& field : rows[i]) line += field + "|";
    reply.lines.push_back(line);
  }
  return reply;
}

const std::vector<Row> kTerms = {
    TermRow("31", "au2508", "1", "1", "2", "575.4", "520", "3", "1", "", "", "09:30:00"),
    TermRow("32", "au2508", "1", "1", "1", "590", "520", "3", "2", "77", "c", "09:30:00"),
    TermRow("33", "cu2507", "0", "0", "1", "70100", "70100", "2", "1", "", "", "09:40:00")};

class QueryTabsTest : public ::testing::Test {
 protected:
  QueryTabsTest() {
    resources_ = ::LoadLibraryA("Dlls\\ResourceChs.dll");
    app.SetResourceModule(resources_);
    data_ = ::LoadLibraryA("Dlls\\GlobalData.dll");
    module_ = ::LoadLibraryA("Dlls\\TabQuery.dll");
    if (data_ != nullptr)
      dataEntry_ = reinterpret_cast<BusEntry>(reinterpret_cast<void*>(::GetProcAddress(data_, "DoDataTransfer")));
    if (module_ != nullptr)
      entry_ = reinterpret_cast<BusEntry>(reinterpret_cast<void*>(::GetProcAddress(module_, "DoDataTransfer")));
  }
  ~QueryTabsTest() override {
    if (entry_ != nullptr) entry_("_TabQuery", "_Terminate", nullptr, nullptr, 0, nullptr, 0);
    if (parent_ != nullptr) ::DestroyWindow(parent_);
    comm.FreeRecords();
    if (module_ != nullptr) ::FreeLibrary(module_);
    if (data_ != nullptr) ::FreeLibrary(data_);
    if (resources_ != nullptr) ::FreeLibrary(resources_);
  }

  void SetUp() override {
    ASSERT_NE(resources_, nullptr) << "run from the program directory";
    ASSERT_NE(dataEntry_, nullptr) << "Dlls\\GlobalData.dll with its bus entry";
    ASSERT_NE(entry_, nullptr) << "Dlls\\TabQuery.dll with its bus entry";
    ASSERT_EQ(hub.LinkEntry(dataEntry_), "_GlobalData");
    ASSERT_EQ(hub.LinkEntry(entry_), "_TabQuery");
    gdata::SetLoginInfo(bus, "8001", "pw1", "F01", "S99", "2", "cpw", nullptr);
    Receive("_TableQueryVariety", {ContractRow("au2508", "0.02"), ContractRow("cu2507", "10")});
    Receive("_TableQueryOrder",
            {OrderRow("88", "au2508", "0", "0", "a", "580.4", "3", "0", "3", "09:01:02"),
             OrderRow("89", "cu2507", "1", "0", "c", "70010", "2", "2", "0", "09:02:00"),
             OrderRow("90", "au2508", "1", "1", "p", "581", "5", "2", "3", "09:03:00")});
    Receive("_TableQueryDeal", {DealRow("T1", "89", "cu2507", "1", "70010", "2", "09:02:01"),
                                DealRow("T2", "90", "au2508", "1", "581", "2", "09:03:05")});
    Receive("_TableQueryPosition",
            {PositionRow("买小计", "", "0", "3", "3", "", ""), PositionRow("上期所", "au2508", "0", "3", "1", "580.4", "T8001"),
             PositionRow("上期所", "cu2507", "1", "2", "2", "70010", "T8001"),
             PositionRow("上期所", "ag2508", "1", "0", "0", "8000", "T8001")});
    comm.Script("查询资金",
                Reply{.lines = {"A|5104|4711|Y|1||",
                                "5104|1|1|8001|CNY|100000|0|0|0|-120|12.4|99867.6|23000|0|0|76867.6|23.03|20250701|"}});
    comm.Script("查询条件单", TermReply(kTerms));
  }

  // The table replaced with these rows, as a query reply stores it.
  void Receive(const char* table, const std::vector<Row>& rows) {
    requests::FieldRow* head = nullptr;
    ASSERT_TRUE(requests::makeRows(bus, rows, &head));
    ASSERT_EQ(gdata::ReveiveTableQuery(bus, table, head), 1);
    requests::freeRows(bus, head);
  }

  // A main window of 1024 x 460 with the tabs filling it.
  void Open() {
    WNDCLASSA cls{};
    cls.lpfnWndProc = ::DefWindowProcA;
    cls.hInstance = ::GetModuleHandleA(nullptr);
    cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    cls.lpszClassName = "QueryTabsTestMain";
    ::RegisterClassA(&cls);
    parent_ = ::CreateWindowExA(0, cls.lpszClassName, "查询", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0,
                                1024, 460, nullptr, nullptr, cls.hInstance, nullptr);
    ASSERT_NE(parent_, nullptr);
    ParamList items(10);
    items.AddInt(AddressToBus(parent_));
    uint32_t handle = 0;
    char err[1024] = "";
    ASSERT_EQ(entry_("_TabQuery", "_CreateQueryWindow", &items, &handle, sizeof handle, err, sizeof err), 1) << err;
    tabs_ = reinterpret_cast<HWND>(static_cast<uintptr_t>(handle));
    ASSERT_NE(tabs_, nullptr);
    EXPECT_EQ(::GetParent(tabs_), parent_);
    // Asked again for the same main window: the same tabs.
    uint32_t again = 0;
    EXPECT_EQ(entry_("_TabQuery", "_CreateQueryWindow", &items, &again, sizeof again, err, sizeof err), 1);
    EXPECT_EQ(again, handle);
    RECT client;
    ::GetClientRect(parent_, &client);
    ::MoveWindow(tabs_, 0, 0, client.right, client.bottom, TRUE);
    Pump();
  }

  void Pump() {
    for (int i = 0; i < 4; ++i) PumpWaitingMessages(&app);
  }
  int Notify(const char* command, std::vector<std::string> items = {}) {
    ParamList list(10);
    for (const std::string& item : items) list.Add(item.c_str());
    char err[1024] = "";
    const int result = entry_("_TabQuery", command, items.empty() ? nullptr : &list, nullptr, 0, err, sizeof err);
    Pump();
    return result;
  }

  HWND Child(int id) const { return ::GetDlgItem(tabs_, id); }
  CxGrid* Grid(int tab) const {
    return static_cast<CxGrid*>(fw::Window::FromHandlePermanent(Child(kGridIdFirst + tab)));
  }
  // The texts of a tab's grid, row by row.
  std::vector<Row> Cells(int tab) const {
    std::vector<Row> rows;
    CxGrid* grid = Grid(tab);
    if (grid == nullptr) return rows;
    for (int r = 0; r < grid->GetRecordCount(); ++r) {
      Row row;
      for (int c = 0; c < grid->GetColumnCount(); ++c) {
        const char* text = grid->GetCellData(r, grid->GetColumn(c)->fieldKey);
        row.push_back(text != nullptr ? text : "");
      }
      rows.push_back(row);
    }
    return rows;
  }
  // A click (or double click) on a row of a tab's grid, in its first column.
  void ClickRow(int tab, int row, bool twice = false) {
    HWND grid = Child(kGridIdFirst + tab);
    const LPARAM at = MAKELPARAM(20, kHeaderHeight + row * kRowHeight + kRowHeight / 2);
    ::PostMessageA(grid, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::PostMessageA(grid, WM_LBUTTONUP, 0, at);
    if (twice) {
      ::PostMessageA(grid, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
      ::PostMessageA(grid, WM_LBUTTONUP, 0, at);
    }
    Pump();
  }
  void Click(int id) {
    ClickButton(Child(id));
    Pump();
  }
  // A key pressed in a tab's grid, with Ctrl and Shift held or not.
  void Key(int tab, UINT key, bool control = false, bool shift = false) {
    BYTE state[256] = {};
    ::GetKeyboardState(state);
    state[VK_CONTROL] = control ? 0x80 : 0;
    state[VK_SHIFT] = shift ? 0x80 : 0;
    ::SetKeyboardState(state);
    ::PostMessageA(Child(kGridIdFirst + tab), WM_KEYDOWN, key, 1);
    ::PostMessageA(Child(kGridIdFirst + tab), WM_KEYUP, key, 0xC0000001);
    Pump();
    state[VK_CONTROL] = state[VK_SHIFT] = 0;
    ::SetKeyboardState(state);
  }
  // A click on a tab of the strip.
  void ShowTab(int tab) {
    RECT item{};
    ::SendMessageA(Child(kTabsId), TCM_GETITEMRECT, tab, reinterpret_cast<LPARAM>(&item));
    const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    ::PostMessageA(Child(kTabsId), WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::PostMessageA(Child(kTabsId), WM_LBUTTONUP, 0, at);
    Pump();
  }
  std::string Hint() const { return WindowText(Child(kHintId)); }
  std::string Line(const std::string& items) const { return std::string("R|") + kMac + "|4711|" + items; }
  std::vector<std::string> CancelLines(const char* name = "撤单") const {
    std::vector<std::string> lines;
    for (const kit::SentRequest& sent : comm.sent)
      if (sent.name == name) lines.push_back(sent.line);
    return lines;
  }
  void Shot(const std::string& name) {
    WindowShot shot;
    EXPECT_TRUE(CaptureWindow(parent_, ArtifactsDir() + "\\" + name + ".bmp", shot));
  }
  void UseEnglish() {
    if (resources_ != nullptr) ::FreeLibrary(resources_);
    resources_ = ::LoadLibraryA("Dlls\\ResourceEnu.dll");
    app.SetResourceModule(resources_);
  }

  ScriptApp app;
  StandardBoxAnswerer boxes;
  FakeHub hub;
  kit::FakeCommunication comm{hub};
  BusEntry bus = FakeHub::Entry();
  HWND tabs_ = nullptr;
  HWND parent_ = nullptr;

 private:
  HMODULE resources_ = nullptr;
  HMODULE data_ = nullptr;
  HMODULE module_ = nullptr;
  BusEntry dataEntry_ = nullptr;
  BusEntry entry_ = nullptr;
};

TEST_F(QueryTabsTest, TabsShowTheTablesAndTheFundsAndFollowTheHostsNotifications) {
  Open();
  EXPECT_EQ(::SendMessageA(Child(kTabsId), TCM_GETITEMCOUNT, 0, 0), 5);
  // Newest first; prices with the contract's decimals; codes as texts.
  EXPECT_EQ(Cells(0), (std::vector<Row>{
                          {"90", "au2508", "卖出", "平仓", "部分成交", "581.00", "5", "2", "3", "581.00", "09:03:00", "投机",
                           "上期所", ""},
                          {"89", "cu2507", "卖出", "开仓", "全部成交", "70010", "2", "2", "0", "70010", "09:02:00", "投机",
                           "上期所", ""},
                          {"88", "au2508", "买入", "开仓", "已经报入", "580.40", "3", "0", "3", "", "09:01:02", "投机",
                           "上期所", ""}}));
  EXPECT_EQ(Grid(0)->GetColumn(0)->name, std::string("委托号"));
  EXPECT_EQ(Cells(1), (std::vector<Row>{{"T2", "90", "au2508", "卖出", "开仓", "581.00", "2", "09:03:05", "投机", "上期所"},
                                        {"T1", "89", "cu2507", "卖出", "开仓", "70010", "2", "09:02:01", "投机", "上期所"}}));
  // The subtotal and the closed ag2508 are no positions to show.
  EXPECT_EQ(Cells(2), (std::vector<Row>{
                          {"au2508", "多头", "3", "3", "1", "580.40", "580.40", "", "投机", "上期所", "T8001"},
                          {"cu2507", "空头", "2", "2", "2", "70010", "70010", "", "投机", "上期所", "T8001"}}));
  // The funds and the conditional orders were asked for once the window was idle.
  ASSERT_EQ(CancelLines("查询资金").size(), 1u);
  EXPECT_EQ(CancelLines("查询资金")[0], Line(std::string("5104|") + kHeader + "|"));
  ASSERT_EQ(CancelLines("查询条件单").size(), 1u);
  EXPECT_EQ(comm.sent.size(), 2u);
  EXPECT_EQ(Cells(3), (std::vector<Row>{{"8001", "CNY", "100000.00", "0.00", "0.00", "0.00", "-120.00", "12.40",
                                         "99867.60", "23000.00", "0.00", "0.00", "76867.60", "23.03%", "20250701"}}));
  Shot("query_tabs_orders_Chs");

  // A new order in the table shows when the host says so, not before.
  requests::FieldRow* row = nullptr;
  ASSERT_TRUE(requests::makeRows(bus, {OrderRow("91", "cu2507", "0", "0", "a", "69990", "1", "0", "1", "09:10:00")}, &row));
  ASSERT_EQ(gdata::ModifyTableRecordByKeys(bus, "_TableQueryOrder", row, {2, 0, 32}), 1);
  requests::freeRows(bus, row);
  Pump();
  EXPECT_EQ(Cells(0).size(), 3u) << "no reading on a timer";
  EXPECT_EQ(Notify("_TabQueryFocus"), 1);
  ASSERT_EQ(Cells(0).size(), 4u);
  EXPECT_EQ(Cells(0)[0][0], "91");

  // The fund refresh asks the back end again.
  comm.Script("查询资金", Reply{.lines = {"A|5104|4711|Y|1||",
                                          "5104|1|1|8001|CNY|100000|0|0|0|0|15|99985|22000|0|0|77985|22|20250701|"}});
  EXPECT_EQ(Notify("_IDF_TabQueryAccountRefreshFund", {"1"}), 1);
  EXPECT_EQ(CancelLines("查询资金").size(), 2u);
  EXPECT_EQ(comm.sent.size(), 3u);
  EXPECT_EQ(Cells(3)[0][12], "77985.00");
  // A refused fund query says why and keeps the funds shown.
  comm.Script("查询资金", Reply{.lines = {"A|5104|4711|N|0|会话无效，请重新登录|"}});
  EXPECT_EQ(Notify("_ConnectToServer"), 1);
  EXPECT_EQ(Hint(), "查询资金未成功：查询资金时未成功：会话无效，请重新登录");
  EXPECT_EQ(Cells(3)[0][12], "77985.00");

  // Every notification of the host is answered.
  for (auto [command, items] : std::vector<std::pair<const char*, std::vector<std::string>>>{
           {"_ConbineOrderReport", {"12345678"}},
           {"_ConbineOrderDeletePush", {"12345678"}},
           {"_ConbineOrderDealPush", {"12345678"}},
           {"_TabQueryUpdateCombineContract", {}},
           {"_TabQueryCombinePosition", {}},
           {"_TabQueryFocus", {"1", "au2508", "T8001", "0", "1", "0"}},
           {"_TradeStatus_Initialize", {"20250702"}},
           {"_TradeStatus_Open", {"连续交易"}}}) {
    EXPECT_EQ(Notify(command, items), 1) << command;
  }
  EXPECT_EQ(Notify("_ConbineOrderReport"), 0) << "the row's address is missing";
  EXPECT_EQ(Notify("_NoSuchCommand"), 0);
}

TEST_F(QueryTabsTest, OrdersAreCancelledByButtonDoubleClickAndAllAtOnceAndRefusalsAreShown) {
  Open();
  // The open order 88 (third row): chosen, 撤单.
  comm.Script("撤单", Reply{.multiRow = 0, .lines = {"A|5002|4711|Y|88|成功|"}});
  ClickRow(0, 2);
  Click(kCancelId);
  ASSERT_EQ(CancelLines().size(), 1u);
  EXPECT_EQ(CancelLines()[0], Line(std::string("5002|") + kHeader + "S|88|20250701|"));
  EXPECT_EQ(Hint(), "委托88的撤单已发出。");

  // The back end finished it meanwhile: its refusal is shown, in red.
  comm.Script("撤单", Reply{.multiRow = 0, .lines = {"A|5002|4711|N|0|委托已经完成，不能撤单|"}});
  ClickRow(0, 2, true);  // a double click cancels too
  ASSERT_EQ(CancelLines().size(), 2u);
  EXPECT_EQ(Hint(), "委托88撤单未成功：委托已经完成，不能撤单");
  Shot("query_tabs_cancel_refused_Chs");
  comm.Script("撤单", Reply{.multiRow = 0, .lines = {"A|5002|4711|N|0|委托不存在|"}});
  ClickRow(0, 0);
  Click(kCancelId);
  EXPECT_EQ(Hint(), "委托90撤单未成功：委托不存在");

  // A filled order is not sent.
  ClickRow(0, 1);
  Click(kCancelId);
  EXPECT_EQ(CancelLines().size(), 3u);
  EXPECT_EQ(Hint(), "委托89全部成交，不能撤单。");

  // 全撤: asked first; refused, nothing goes; confirmed, both open orders go.
  boxes.answers = {IDCANCEL};
  Click(kCancelAllId);
  EXPECT_EQ(CancelLines().size(), 3u);
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].caption, "撤单确认");
  EXPECT_EQ(boxes.seen[0].text, "撤销全部2笔未成交委托吗？");
  comm.Script("撤单", Reply{.multiRow = 0, .lines = {"A|5002|4711|Y|0|成功|"}});
  boxes.answers = {IDOK};
  Click(kCancelAllId);
  const std::vector<std::string> lines = CancelLines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[3], Line(std::string("5002|") + kHeader + "S|90|20250701|"));
  EXPECT_EQ(lines[4], Line(std::string("5002|") + kHeader + "S|88|20250701|"));
  EXPECT_EQ(Hint(), "已发出2笔撤单，0笔未成功。");
}

TEST_F(QueryTabsTest, KeysInTheGridsCancelCloseAndChangeTheTab) {
  Open();
  hub.Module("_PopupOrder").Always("_ShowOrder", Answer::Returns(1));
  comm.Script("撤单", Reply{.multiRow = 0, .lines = {"A|5002|4711|Y|88|成功|"}});
  // Delete cancels the chosen open order; Enter there does nothing.
  ClickRow(0, 2);
  Key(0, VK_DELETE);
  ASSERT_EQ(CancelLines().size(), 1u);
  EXPECT_EQ(CancelLines()[0], Line(std::string("5002|") + kHeader + "S|88|20250701|"));
  Key(0, VK_RETURN);
  Key(0, VK_DELETE, true);  // Ctrl+Delete is not Delete
  EXPECT_EQ(CancelLines().size(), 1u);

  // Ctrl+Tab twice: the positions tab, its grid taking the keys.
  Key(0, VK_TAB, true);
  EXPECT_TRUE(::IsWindowVisible(Child(kGridIdFirst + 1)));
  EXPECT_EQ(::GetFocus(), Child(kGridIdFirst + 1));
  Key(1, VK_TAB, true);
  EXPECT_TRUE(::IsWindowVisible(Child(kGridIdFirst + 2)));
  EXPECT_FALSE(::IsWindowVisible(Child(kGridIdFirst + 1)));
  EXPECT_TRUE(::IsWindowVisible(Child(kCloseId)));
  // Enter closes the chosen position; Delete there cancels nothing.
  ClickRow(2, 1);
  Key(2, VK_RETURN);
  Key(2, VK_DELETE);
  const std::vector<RecordedCall> tickets = hub.CallsTo("_PopupOrder", "_ShowOrder");
  ASSERT_EQ(tickets.size(), 1u);
  EXPECT_EQ(tickets[0].items, (std::vector<std::string>{"cu2507", "1", "", "2", "2"}));
  EXPECT_EQ(CancelLines().size(), 1u);

  // Ctrl+Shift+Tab goes back, and from the first tab round to the last, the conditional
  // orders; Ctrl+Tab from the funds comes to them too.
  Key(2, VK_TAB, true, true);
  EXPECT_TRUE(::IsWindowVisible(Child(kGridIdFirst + 1)));
  Key(1, VK_TAB, true, true);
  Key(0, VK_TAB, true, true);
  EXPECT_TRUE(::IsWindowVisible(Child(kGridIdFirst + 4)));
  EXPECT_EQ(::GetFocus(), Child(kGridIdFirst + 4));
  Key(4, VK_TAB, true, true);
  EXPECT_TRUE(::IsWindowVisible(Child(kGridIdFirst + 3)));
  Key(3, VK_TAB, true);
  EXPECT_TRUE(::IsWindowVisible(Child(kGridIdFirst + 4)));
  EXPECT_TRUE(::IsWindowVisible(Child(kCancelId))) << "撤单 for the conditional orders";
  EXPECT_FALSE(::IsWindowVisible(Child(kCancelAllId)));
}

TEST_F(QueryTabsTest, ClosingAPositionFillsTheTicketAndStopsNeedTheirModule) {
  Open();
  ShowTab(2);
  EXPECT_TRUE(::IsWindowVisible(Child(kCloseId)));
  EXPECT_FALSE(::IsWindowVisible(Child(kCancelId)));
  EXPECT_TRUE(::IsWindowVisible(Child(kGridIdFirst + 2)));
  EXPECT_FALSE(::IsWindowVisible(Child(kGridIdFirst)));
  hub.Module("_PopupOrder").Always("_ShowOrder", Answer::Returns(1));

  // 平仓 without a chosen position: a hint, no ticket.
  Click(kCloseId);
  EXPECT_EQ(Hint(), "请先选择一笔持仓。");
  EXPECT_TRUE(hub.CallsTo("_PopupOrder", "_ShowOrder").empty());

  // The long au2508: sold to close, all three lots; the short cu2507, opened today, closed
  // today by double click.
  ClickRow(2, 0);
  Click(kCloseId);
  ClickRow(2, 1, true);
  const std::vector<RecordedCall> tickets = hub.CallsTo("_PopupOrder", "_ShowOrder");
  ASSERT_EQ(tickets.size(), 2u);
  EXPECT_EQ(tickets[0].items, (std::vector<std::string>{"au2508", "2", "", "1", "3"}));
  EXPECT_EQ(tickets[1].items, (std::vector<std::string>{"cu2507", "1", "", "2", "2"}));

  // 止损止盈 while its module is missing: said so, nothing breaks.
  ClickRow(2, 0);
  Click(kStopsId);
  EXPECT_EQ(Hint().rfind("不能打开止损止盈窗口：", 0), 0u) << Hint();
  Shot("query_tabs_positions_Chs");
  hub.Module("_ProfitAndLossOrder").Always("_ShowProfitLoss", Answer::Returns(1));
  Click(kStopsId);
  const std::vector<RecordedCall> stops = hub.CallsTo("_ProfitAndLossOrder", "_ShowProfitLoss");
  ASSERT_EQ(stops.size(), 2u);
  EXPECT_EQ(stops[1].items, (std::vector<std::string>{"S", "au2508", "1", "3", "580.40"}));
  EXPECT_EQ(Hint(), "");

  // The ticket refusing: its reason.
  hub.Module("_PopupOrder").Always("_ShowOrder", Answer::Returns(0).Err("委托窗口无法打开！"));
  Click(kCloseId);
  EXPECT_EQ(Hint(), "不能打开下单窗口：委托窗口无法打开！");
  ShowTab(1);
  Shot("query_tabs_deals_Chs");
  ShowTab(3);
  Shot("query_tabs_funds_Chs");
}

TEST_F(QueryTabsTest, EnglishResourcesNameTheTabsAndColumns) {
  UseEnglish();
  Open();
  char text[64] = "";
  TCITEMA item{};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  ::SendMessageA(Child(kTabsId), TCM_GETITEMA, 2, reinterpret_cast<LPARAM>(&item));
  EXPECT_STREQ(text, "Positions");
  EXPECT_EQ(Grid(0)->GetColumn(0)->name, std::string("Order"));
  EXPECT_EQ(Grid(3)->GetColumn(12)->name, std::string("Available"));
  EXPECT_EQ(WindowText(Child(kCancelAllId)), "Cancel all");
  Shot("query_tabs_orders_Enu");
}

TEST_F(QueryTabsTest, ConditionalOrdersAreListedFromTheBackEndAndAWaitingOneIsCancelled) {
  Open();
  ShowTab(4);
  EXPECT_TRUE(::IsWindowVisible(Child(kGridIdFirst + 4)));
  EXPECT_EQ(CancelLines("查询条件单"), (std::vector<std::string>{Line(std::string("5106|") + kHeader + "|")}));
  // Newest first; the trigger and the prices with the contract's decimals.
  const std::vector<Row> listed = {
      {"33", "cu2507", "买入", "开仓", "最新价≥70100", "70100", "2", "等待触发", "", "", "09:40:00", "", "投机", ""},
      {"32", "au2508", "卖出", "平仓", "最新价≥590.00", "520.00", "3", "已触发", "77", "全部成交", "09:30:00", "10:00:01",
       "投机", ""},
      {"31", "au2508", "卖出", "平仓", "最新价≤575.40", "520.00", "3", "等待触发", "", "", "09:30:00", "", "投机", ""}};
  EXPECT_EQ(Cells(4), listed);
  EXPECT_EQ(Grid(4)->GetColumn(4)->name, std::string("触发条件"));
  Shot("query_tabs_terms_Chs");

  // The waiting 31 (third row): 撤单. The answer is shown; the row changes when the
  // back end's push has written it (the host's handler, here written as it does).
  comm.Script("条件单撤单", Reply{.multiRow = 0, .lines = {"A|5006|4711|Y|31|撤单成功|"}});
  ClickRow(4, 2);
  Click(kCancelId);
  EXPECT_EQ(CancelLines("条件单撤单"), (std::vector<std::string>{Line(std::string("5006|") + kHeader + "31|")}));
  EXPECT_EQ(Hint(), "条件单31已撤销。");
  EXPECT_TRUE(CancelLines("撤单").empty()) << "no order cancel";
  Row changed = kTerms[0];
  changed[tc::kStatus] = "d";
  requests::FieldRow* row = nullptr;
  ASSERT_TRUE(requests::makeRows(bus, {changed}, &row));
  ASSERT_EQ(gdata::ModifyTableRecordByKeyValue(bus, "_TableQueryTerm", row, 0, "31"), 1);
  requests::freeRows(bus, row);
  EXPECT_EQ(Cells(4)[2][7], "等待触发") << "read once the writer is done, not inside its write";
  Pump();
  EXPECT_EQ(Cells(4)[2][7], "已撤销");
  EXPECT_EQ(CancelLines("查询条件单").size(), 1u) << "the table read again, the back end not asked";

  // Cancelled and triggered ones are not sent: Delete on 31, a double click on 32.
  ClickRow(4, 2);
  Key(4, VK_DELETE);
  EXPECT_EQ(Hint(), "条件单31已撤销，不能撤单。");
  ClickRow(4, 1, true);
  EXPECT_EQ(Hint(), "条件单32已触发，不能撤单。");
  EXPECT_EQ(CancelLines("条件单撤单").size(), 1u);

  // The back end refuses the cancel of 33 (triggered meanwhile): its reason, in red.
  comm.Script("条件单撤单", Reply{.multiRow = 0, .lines = {"A|5006|4711|N|0|条件单已经触发或撤销，不能撤单|"}});
  ClickRow(4, 0, true);
  ASSERT_EQ(CancelLines("条件单撤单").size(), 2u);
  EXPECT_EQ(CancelLines("条件单撤单")[1], Line(std::string("5006|") + kHeader + "33|"));
  EXPECT_EQ(Hint(), "条件单33撤单未成功：条件单已经触发或撤销，不能撤单");
  Shot("query_tabs_term_refused_Chs");

  // The stop window made some: the back end is asked again once the tabs are idle.
  comm.Script("查询条件单", TermReply({kTerms[2], TermRow("34", "cu2507", "1", "1", "2", "69000", "66000", "1", "1", "",
                                                        "", "09:50:00")}));
  EXPECT_EQ(Notify("_TabQueryTermInserted"), 1);
  EXPECT_EQ(CancelLines("查询条件单").size(), 2u);
  ASSERT_EQ(Cells(4).size(), 2u);
  EXPECT_EQ(Cells(4)[0][0], "34");

  // F5 asks again; a refusal says why and keeps what was listed; an empty list leaves
  // nothing to cancel.
  comm.Script("查询条件单", Reply{.lines = {"A|5106|4711|N|0|会话无效，请重新登录|"}});
  Key(4, VK_F5);
  EXPECT_EQ(CancelLines("查询条件单").size(), 3u);
  EXPECT_EQ(Hint(), "查询条件单未成功：查询条件单时未成功：会话无效，请重新登录");
  EXPECT_EQ(Cells(4).size(), 2u);
  comm.Script("查询条件单", TermReply({}));
  Key(4, VK_F5);
  EXPECT_TRUE(Cells(4).empty());
  Click(kCancelId);
  EXPECT_EQ(Hint(), "请先选择一笔条件单。");
  EXPECT_EQ(CancelLines("条件单撤单").size(), 2u);
}

TEST_F(QueryTabsTest, EnglishConditionalOrdersTab) {
  UseEnglish();
  Open();
  ShowTab(4);
  char text[64] = "";
  TCITEMA item{};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  ::SendMessageA(Child(kTabsId), TCM_GETITEMA, 4, reinterpret_cast<LPARAM>(&item));
  EXPECT_STREQ(text, "Conditional");
  EXPECT_EQ(Grid(4)->GetColumn(4)->name, std::string("Trigger"));
  EXPECT_EQ(Cells(4).size(), 3u);
  ClickRow(4, 1);
  Click(kCancelId);
  EXPECT_EQ(Hint(), "Conditional order 32 is 已触发: it cannot be cancelled.");
  Shot("query_tabs_terms_Enu");
}

}  // namespace
