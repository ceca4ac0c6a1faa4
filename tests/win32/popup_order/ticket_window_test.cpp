// Dlls\PopupOrder.dll as the quote board and the hub use it: "_ShowOrder" opens the order
// ticket filled with a contract, a direction and a price (or empty); keys and characters
// posted to its entries fill it the way a user types, Enter sends. Checked: the entries
// "_ShowOrder" fills and where the focus goes, the order insert the fake communication
// module received, a refused price that sends nothing and says why, the back end's
// refusal shown in the window, the confirmation box kept in the module's INI, the price
// spin stepping by the tick, Tab order, Esc hiding the ticket, F4 offered through the
// host bringing it up, and both languages.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "bus/param_list.h"
#include "framework/application.h"
#include "modules/resources/resource_ids.h"
#include "tests/kit/fake_communication.h"
#include "tests/kit/fake_global_data.h"
#include "tests/kit/fake_hub.h"
#include "tests/kit/win32/message_pump.h"
#include "tests/kit/win32/modal_script.h"
#include "tests/kit/win32/text_fit.h"
#include "tests/kit/win32/window_shot.h"
#include "vocabulary/table_columns.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using kit::Reply;
namespace col = vocabulary::contract_column;

constexpr char kIni[] = ".\\Config\\Common\\PopupOrder.ini";
constexpr char kMac[] = "00-1A-2B-3C-4D-5E";
// The kit's login information as the standard header.
constexpr char kHeader[] = "S99|F01|8001|pw1|";

kit::Row ContractRow(const std::string& exchange, const std::string& code, const std::string& name,
                     const std::string& tick, const std::string& upper, const std::string& lower) {
  kit::Row row(col::kCount);
  row[col::kExchangeCode] = exchange;
  row[col::kContract] = code;
  row[col::kName] = name;
  row[col::kUpperLimit] = upper;
  row[col::kLowerLimit] = lower;
  row[col::kPriceTick] = tick;
  row[col::kMaxOrderVolume] = "500";
  return row;
}

class TicketWindowTest : public ::testing::Test {
 protected:
  TicketWindowTest() {
    resources_ = ::LoadLibraryA("Dlls\\ResourceChs.dll");
    app.SetResourceModule(resources_);
    module_ = ::LoadLibraryA("Dlls\\PopupOrder.dll");
    if (module_ != nullptr)
      entry_ = reinterpret_cast<BusEntry>(reinterpret_cast<void*>(::GetProcAddress(module_, "DoDataTransfer")));
    data.AddContractRow(ContractRow("S", "cu2507", "沪铜2507", "10", "74000", "66000"));
    data.AddContractRow(ContractRow("J", "IF2507", "沪深300指数2507", "0.2", "4200.0", "3400.0"));
    SetConfirm("0");
  }
  ~TicketWindowTest() override {
    if (entry_ != nullptr) entry_("_PopupOrder", "_Terminate", nullptr, nullptr, 0, nullptr, 0);
    comm.FreeRecords();
    ::DeleteFileA(kIni);
    if (module_ != nullptr) ::FreeLibrary(module_);
    if (resources_ != nullptr) ::FreeLibrary(resources_);
  }

  void SetUp() override {
    ASSERT_NE(resources_, nullptr) << "run from the program directory";
    ASSERT_NE(entry_, nullptr) << "Dlls\\PopupOrder.dll with its bus entry";
    ASSERT_EQ(hub.LinkEntry(entry_), "_PopupOrder");
  }
  void TearDown() override {
    EXPECT_EQ(hub.BadFrees(), 0);
  }

  void UseEnglish() {
    if (resources_ != nullptr) ::FreeLibrary(resources_);
    resources_ = ::LoadLibraryA("Dlls\\ResourceEnu.dll");
    app.SetResourceModule(resources_);
  }

  static void SetConfirm(const char* value) {
    ::CreateDirectoryA(".\\Config", nullptr);
    ::CreateDirectoryA(".\\Config\\Common", nullptr);
    char path[MAX_PATH] = "";
    ::GetFullPathNameA(kIni, sizeof path, path, nullptr);
    ::WritePrivateProfileStringA("PopupOrder", "ConfirmOrder", value, path);
  }
  static std::string ConfirmSetting() {
    char path[MAX_PATH] = "";
    ::GetFullPathNameA(kIni, sizeof path, path, nullptr);
    char text[16] = "";
    ::GetPrivateProfileStringA("PopupOrder", "ConfirmOrder", "", text, sizeof text, path);
    return text;
  }

  // "_ShowOrder" with these items; the ticket's window afterwards (null when none shows).
  HWND Show(std::initializer_list<const char*> items, int* result = nullptr, std::string* err = nullptr) {
    ParamList list(10);
    for (const char* item : items) list.Add(item);
    char text[1024] = "";
    const int answer = entry_("_PopupOrder", "_ShowOrder", items.size() ? &list : nullptr, nullptr, 0, text, sizeof text);
    if (result != nullptr) *result = answer;
    if (err != nullptr) *err = text;
    Pump();
    HWND window = Window();
    return window != nullptr && ::IsWindowVisible(window) ? window : nullptr;
  }
  HWND Window() const { return ::FindWindowA(nullptr, caption_); }
  void Pump() {
    for (int i = 0; i < 3; ++i) PumpWaitingMessages(&app);
  }
  static HWND Item(HWND window, int id) { return ::GetDlgItem(window, id); }
  static int FocusId() {
    HWND focus = ::GetFocus();
    return focus != nullptr ? ::GetDlgCtrlID(focus) : 0;
  }
  // A key pressed where the focus is.
  void Press(UINT vk) {
    PressKey(::GetFocus(), vk);
    Pump();
  }
  void Type(HWND field, const std::string& text) {
    TypeText(field, text);
    Pump();
  }
  static LRESULT Selected(HWND window, int id) { return ::SendMessageA(Item(window, id), CB_GETCURSEL, 0, 0); }
  std::string Line(const std::string& items) const {
    return std::string("R|") + kMac + "|4711|5001|" + kHeader + items;
  }
  void Shot(HWND window, const std::string& name) {
    WindowShot shot;
    EXPECT_TRUE(CaptureWindow(window, ArtifactsDir() + "\\" + name + ".bmp", shot));
    ExpectTextsFit(window, name);
  }

  ScriptApp app;
  StandardBoxAnswerer boxes;
  FakeHub hub;
  kit::FakeCommunication comm{hub};
  kit::FakeGlobalData data{hub};
  const char* caption_ = "委托下单";
  BusEntry entry_ = nullptr;

 private:
  HMODULE resources_ = nullptr;
  HMODULE module_ = nullptr;
};

TEST_F(TicketWindowTest, QuoteBoardClickFillsTheTicketAndEnterSendsTheOrderInsert) {
  HWND window = Show({"cu2507", "2", "70010"});
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(WindowText(Item(window, IDC_TICKET_CONTRACT)), "cu2507");
  EXPECT_EQ(WindowText(Item(window, IDC_TICKET_NAME)), "沪铜2507");
  EXPECT_EQ(WindowText(Item(window, IDC_TICKET_FACTS)), "最小变动价位 10  跌停 66000  涨停 74000");
  EXPECT_EQ(Selected(window, IDC_TICKET_DIRECTION), 1) << "\"2\" is a sell";
  EXPECT_EQ(WindowText(Item(window, IDC_TICKET_DIRECTION)), "卖出");
  EXPECT_EQ(WindowText(Item(window, IDC_TICKET_OFFSET)), "开仓");
  EXPECT_EQ(WindowText(Item(window, IDC_TICKET_PRICE)), "70010");
  EXPECT_EQ(FocusId(), IDC_TICKET_VOLUME) << "a filled ticket waits for its volume";
  EXPECT_EQ(::IsDlgButtonChecked(window, IDC_TICKET_CONFIRM), BST_UNCHECKED) << "the INI says no box";

  Type(Item(window, IDC_TICKET_VOLUME), "3");  // replaces the selected default
  comm.Script("委托下单", Reply{.multiRow = 0, .lines = {"A|5001|4711|Y|88|成功|S|20250701|"}});
  Press(VK_RETURN);
  ASSERT_EQ(comm.sent.size(), 1u);
  EXPECT_EQ(comm.sent[0].command, "_DoFunction");
  EXPECT_EQ(comm.sent[0].name, "委托下单");
  EXPECT_EQ(comm.sent[0].line, Line("S|cu2507|1|0|0|70010|3|1||PO1|"));
  EXPECT_EQ(WindowText(Item(window, IDC_TICKET_HINT)), "委托已提交，委托号：88");
  EXPECT_TRUE(::IsWindowVisible(window)) << "the ticket stays for the next order";
  Shot(window, "order_ticket_sent_Chs");

  // The ticket is the window risk messages are shown over while it is up.
  uint32_t object = 0;
  EXPECT_EQ(entry_("_PopupOrder", "_GetMainWndObject", nullptr, &object, sizeof object, nullptr, 0), 1);
  EXPECT_NE(object, 0u);
  // A second click on the board brings up the same window with the new contract.
  EXPECT_EQ(Show({"IF2507", "1", "3845.6"}), window);
  EXPECT_EQ(Selected(window, IDC_TICKET_DIRECTION), 0);
  EXPECT_EQ(WindowText(Item(window, IDC_TICKET_FACTS)), "最小变动价位 0.2  跌停 3400.0  涨停 4200.0");
  Press(VK_RETURN);
  ASSERT_EQ(comm.sent.size(), 2u);
  EXPECT_EQ(comm.sent[1].line, Line("J|IF2507|0|0|0|3845.6|3|1||PO2|")) << "the volume stays";

  // Esc hides it; the host then takes the main window for its messages.
  Press(VK_ESCAPE);
  EXPECT_FALSE(::IsWindowVisible(window));
  EXPECT_EQ(entry_("_PopupOrder", "_GetMainWndObject", nullptr, &object, sizeof object, nullptr, 0), 1);
  EXPECT_EQ(object, 0u);
}

TEST_F(TicketWindowTest, ClosingAPositionFillsOpenCloseAndVolumeToo) {
  // As the positions tab asks for it: sell 4 lots of cu2507 to close.
  HWND window = Show({"cu2507", "2", "70010", "1", "4"});
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(WindowText(Item(window, IDC_TICKET_DIRECTION)), "卖出");
  EXPECT_EQ(WindowText(Item(window, IDC_TICKET_OFFSET)), "平仓");
  EXPECT_EQ(WindowText(Item(window, IDC_TICKET_VOLUME)), "4");
  comm.Script("委托下单", Reply{.multiRow = 0, .lines = {"A|5001|4711|Y|90|成功|S|20250701|"}});
  Press(VK_RETURN);
  ASSERT_EQ(comm.sent.size(), 1u);
  EXPECT_EQ(comm.sent[0].line, Line("S|cu2507|1|1|0|70010|4|1||PO1|"));
  // Close today, no price (the last price unknown): the price waits for the user.
  window = Show({"cu2507", "1", "", "2", "1"});
  EXPECT_EQ(WindowText(Item(window, IDC_TICKET_OFFSET)), "平今");
  EXPECT_EQ(WindowText(Item(window, IDC_TICKET_PRICE)), "");
  // A board click without those items keeps what the entries held.
  window = Show({"cu2507", "1", "70020"});
  EXPECT_EQ(WindowText(Item(window, IDC_TICKET_OFFSET)), "平今");
  EXPECT_EQ(WindowText(Item(window, IDC_TICKET_VOLUME)), "1");
}

TEST_F(TicketWindowTest, RefusedPriceSendsNothingAndTheBackEndsRefusalIsShown) {
  HWND window = Show({"cu2507", "1", "70015"});
  ASSERT_NE(window, nullptr);
  Press(VK_RETURN);
  EXPECT_TRUE(comm.sent.empty()) << "a price off the tick is not sent";
  EXPECT_EQ(WindowText(Item(window, IDC_TICKET_HINT)), "价格不是最小变动价位的整数倍！");
  EXPECT_EQ(FocusId(), IDC_TICKET_PRICE) << "the focus on the entry at fault";
  Shot(window, "order_ticket_refused_Chs");

  // Over the day's limit: the limits are named.
  ::SendMessageA(Item(window, IDC_TICKET_PRICE), EM_SETSEL, 0, -1);
  Type(Item(window, IDC_TICKET_PRICE), "74010");
  Press(VK_RETURN);
  EXPECT_TRUE(comm.sent.empty());
  EXPECT_EQ(WindowText(Item(window, IDC_TICKET_HINT)), "价格超出涨跌停板（66000～74000）！");

  // On the tick and inside the limits, but the back end refuses: its reason is shown.
  ::SendMessageA(Item(window, IDC_TICKET_PRICE), EM_SETSEL, 0, -1);
  Type(Item(window, IDC_TICKET_PRICE), "70020");
  ::SendMessageA(Item(window, IDC_TICKET_OFFSET), CB_SETCURSEL, 1, 0);  // close today
  comm.Script("委托下单", Reply{.multiRow = 0, .lines = {"A|5001|4711|N|0|可平仓位不足|"}});
  Press(VK_RETURN);
  ASSERT_EQ(comm.sent.size(), 1u);
  EXPECT_EQ(comm.sent[0].line, Line("S|cu2507|0|2|0|70020|1|1||PO1|"));
  EXPECT_EQ(WindowText(Item(window, IDC_TICKET_HINT)), "委托下单时未成功：可平仓位不足");
  Shot(window, "order_ticket_rejected_Chs");

  // No contract known by that code.
  Show({"zz9999", "1", "1"});
  Press(VK_RETURN);
  EXPECT_EQ(comm.sent.size(), 1u);
  EXPECT_EQ(WindowText(Item(window, IDC_TICKET_HINT)), "合约不存在：zz9999！");
  EXPECT_EQ(FocusId(), IDC_TICKET_CONTRACT);
}

TEST_F(TicketWindowTest, EmptyTicketIsFilledFromTheKeyboardAlone) {
  HWND window = Show({});
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(WindowText(Item(window, IDC_TICKET_CONTRACT)), "");
  EXPECT_EQ(Selected(window, IDC_TICKET_DIRECTION), -1) << "no side chosen for the user";
  EXPECT_EQ(FocusId(), IDC_TICKET_CONTRACT);
  Type(Item(window, IDC_TICKET_CONTRACT), "cu2507");
  EXPECT_EQ(WindowText(Item(window, IDC_TICKET_NAME)), "沪铜2507") << "looked up while typing";
  // Enter before a side is chosen: refused, the focus on the side.
  Press(VK_RETURN);
  EXPECT_TRUE(comm.sent.empty());
  EXPECT_EQ(WindowText(Item(window, IDC_TICKET_HINT)), "请选择买卖方向！");
  EXPECT_EQ(FocusId(), IDC_TICKET_DIRECTION);
  Press(VK_DOWN);  // the first side: buy
  EXPECT_EQ(Selected(window, IDC_TICKET_DIRECTION), 0);
  Press(VK_TAB);
  EXPECT_EQ(FocusId(), IDC_TICKET_OFFSET);
  Press(VK_TAB);
  EXPECT_EQ(FocusId(), IDC_TICKET_PRICE);
  Type(::GetFocus(), "69990");
  // The spin steps by the tick: one up, two down.
  HWND price = Item(window, IDC_TICKET_PRICE);
  HWND spin = Item(window, IDC_TICKET_PRICE_SPIN);
  ASSERT_NE(spin, nullptr);
  for (int code : {1, -1, -1}) {
    NMHDR header{spin, static_cast<UINT_PTR>(IDC_TICKET_PRICE_SPIN), static_cast<UINT>(code)};
    ::SendMessageA(price, WM_NOTIFY, IDC_TICKET_PRICE_SPIN, reinterpret_cast<LPARAM>(&header));
  }
  EXPECT_EQ(WindowText(price), "69980");
  Press(VK_TAB);
  EXPECT_EQ(FocusId(), IDC_TICKET_VOLUME);
  Type(::GetFocus(), "2");
  Press(VK_TAB);
  EXPECT_EQ(FocusId(), IDC_TICKET_CONFIRM);
  Press(VK_TAB);
  EXPECT_EQ(FocusId(), IDC_TICKET_SEND);
  Press(VK_RETURN);  // the focused button
  Pump();
  ASSERT_EQ(comm.sent.size(), 1u);
  EXPECT_EQ(comm.sent[0].line, Line("S|cu2507|0|0|0|69980|2|1||PO1|"));
}

// The host offers every key-down to the hub, which passes it on here.
TEST_F(TicketWindowTest, F4OfferedThroughTheHostBringsTheTicketUpAsItWasLeft) {
  auto offer = [this](long message, long key) {
    ParamList list(10);
    list.AddInt(message);
    list.AddInt(key);
    list.AddInt(0x3E0001);
    list.AddInt(0);
    char err[1024] = "";
    return entry_("_PopupOrder", "_ReciveMessage", &list, nullptr, 0, err, sizeof err);
  };
  EXPECT_EQ(offer(WM_KEYDOWN, VK_RETURN), 0) << "not consumed: the focused window takes it";
  EXPECT_EQ(Window(), nullptr) << "only F4 opens the ticket";
  EXPECT_EQ(offer(WM_KEYDOWN, VK_F4), 1);
  Pump();
  HWND window = Window();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(::IsWindowVisible(window));
  EXPECT_EQ(FocusId(), IDC_TICKET_CONTRACT) << "a new ticket starts with its contract";
  Type(Item(window, IDC_TICKET_CONTRACT), "cu2507");
  Press(VK_ESCAPE);
  EXPECT_FALSE(::IsWindowVisible(window));
  EXPECT_EQ(offer(WM_SYSKEYDOWN, VK_F4), 1);
  Pump();
  EXPECT_TRUE(::IsWindowVisible(window));
  EXPECT_EQ(WindowText(Item(window, IDC_TICKET_CONTRACT)), "cu2507") << "as it was left";
  EXPECT_EQ(FocusId(), IDC_TICKET_VOLUME);
  EXPECT_EQ(offer(WM_KEYUP, VK_F4), 0);
  ParamList shortList(10);
  shortList.Add("256");
  char err[1024] = "";
  EXPECT_EQ(entry_("_PopupOrder", "_ReciveMessage", &shortList, nullptr, 0, err, sizeof err), 0);
  EXPECT_STREQ(err, "参数表必须包含四个参数！");
}

TEST_F(TicketWindowTest, ConfirmationBoxIsAskedWhenTheIniSaysSoAndItsCheckBoxKeepsTheChoice) {
  SetConfirm("1");
  HWND window = Show({"cu2507", "1", "70000"});
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(::IsDlgButtonChecked(window, IDC_TICKET_CONFIRM), BST_CHECKED);
  Type(Item(window, IDC_TICKET_VOLUME), "4");
  boxes.answers = {IDCANCEL};
  Press(VK_RETURN);
  ASSERT_EQ(boxes.seen.size(), 1u) << WindowText(Item(window, IDC_TICKET_HINT)) << " sent " << comm.sent.size();
  EXPECT_EQ(boxes.seen[0].caption, "下单确认");
  EXPECT_EQ(boxes.seen[0].text, "买入开仓 cu2507 4手，价格 70000。\n确认下单吗？");
  EXPECT_TRUE(comm.sent.empty()) << "cancelled in the box";
  boxes.answers = {IDOK};
  Press(VK_RETURN);
  EXPECT_EQ(boxes.seen.size(), 2u);
  EXPECT_EQ(comm.sent.size(), 1u);
  // Unticked: kept in the INI, and the next order goes without a box.
  ClickButton(Item(window, IDC_TICKET_CONFIRM));
  Pump();
  EXPECT_EQ(ConfirmSetting(), "0");
  Press(VK_RETURN);
  EXPECT_EQ(boxes.seen.size(), 2u);
  EXPECT_EQ(comm.sent.size(), 2u);
}

TEST_F(TicketWindowTest, EnglishTicketShowsTheSameEntriesWithItsOwnTexts) {
  UseEnglish();
  caption_ = "Order ticket";
  HWND window = Show({"IF2507", "2", "3845.6"});
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(WindowText(Item(window, IDC_TICKET_DIRECTION)), "Sell");
  EXPECT_EQ(WindowText(Item(window, IDC_TICKET_OFFSET)), "Open");
  EXPECT_EQ(WindowText(Item(window, IDC_TICKET_FACTS)), "Tick 0.2  lower 3400.0  upper 4200.0");
  Type(Item(window, IDC_TICKET_VOLUME), "2");
  comm.Script("委托下单", Reply{.multiRow = 0, .lines = {"A|5001|4711|Y|91|成功|J|20250701|"}});
  Press(VK_RETURN);
  ASSERT_EQ(comm.sent.size(), 1u);
  EXPECT_EQ(WindowText(Item(window, IDC_TICKET_HINT)), "Order sent, number 91");
  Shot(window, "order_ticket_sent_Enu");
}

}  // namespace
