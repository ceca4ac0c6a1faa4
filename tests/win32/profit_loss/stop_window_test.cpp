// Dlls\ProfitAndLossOrder.dll as the positions tab and the host use it: "_ShowProfitLoss"
// opens the stop window for a position; characters and keys posted to its entries fill
// it the way a user types, Enter submits; the host's answer to thread message 1226 is
// "_BatchOrderDoCommit", which a stand-in of the host's hook sends here. Checked: what the
// window shows of the position, a refused price or quantity that sends nothing and says
// why, the queued pair sent only on the commit with the request lines the fake
// communication module received, the back end's answers and refusal, the spins, the
// items refused, the commands it does not handle, both languages, and the whole way from
// the 止损止盈 button of the real Dlls\TabQuery.dll on the same hub.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bus/bus_value.h"
#include "bus/param_list.h"
#include "framework/application.h"
#include "localdata/global_table_set.h"
#include "messages/messages.h"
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
namespace pc = vocabulary::position_column;

constexpr char kMac[] = "00-1A-2B-3C-4D-5E";
constexpr char kHeader[] = "S99|F01|8001|pw1|";  // the kit's login information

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

kit::Row PositionRow(const std::string& exchange, const std::string& contract, const std::string& side,
                     const std::string& held, const std::string& today, const std::string& last) {
  kit::Row row(pc::kCount);
  row[pc::kExchangeCode] = exchange;
  row[pc::kContract] = contract;
  row[pc::kSide] = side;
  row[pc::kHedge] = "0";
  row[side == "0" ? pc::kBuyVolume : pc::kSellVolume] = held;
  row[side == "0" ? pc::kBuyToday : pc::kSellToday] = today;
  row[pc::kLastPrice] = last;
  return row;
}

// The host's pre-translation hook as far as this module is concerned: thread message
// 1226 becomes "_BatchOrderDoCommit" to "_ProfitAndLossOrder" (when commit is on).
class HostApp : public ScriptApp {
 public:
  bool PreTranslateMessage(MSG* msg) override {
    if (msg->hwnd == nullptr && msg->message == messages::thread::kBatchCommit) {
      ++posted;
      if (commit && entry != nullptr) entry("_ProfitAndLossOrder", "_BatchOrderDoCommit", nullptr, nullptr, 0, nullptr, 0);
      return true;
    }
    return ScriptApp::PreTranslateMessage(msg);
  }
  BusEntry entry = nullptr;
  bool commit = true;
  int posted = 0;  // 1226 messages seen
};

class StopWindowTest : public ::testing::Test {
 protected:
  StopWindowTest() {
    resources_ = ::LoadLibraryA("Dlls\\ResourceChs.dll");
    app.SetResourceModule(resources_);
    module_ = ::LoadLibraryA("Dlls\\ProfitAndLossOrder.dll");
    if (module_ != nullptr)
      entry_ = reinterpret_cast<BusEntry>(reinterpret_cast<void*>(::GetProcAddress(module_, "DoDataTransfer")));
    app.entry = entry_;
    data.AddContractRow(ContractRow("S", "cu2507", "沪铜2507", "10", "74000", "66000"));
    data.AddContractRow(ContractRow("J", "IF2507", "沪深300指数2507", "0.2", "4200.0", "3400.0"));
    data.Rows("_TableQueryPosition") = {PositionRow("S", "cu2507", "0", "5", "2", "69950"),
                                        PositionRow("J", "IF2507", "1", "4", "4", "3800.0")};
    // The watch-list's pushed quote of copper is newer than the position query.
    localdata::WatchList& list = data.set->watchList;
    localdata::QuoteRecord& quote = list.quotes[list.quoteCount++];
    std::strcpy(quote.quote.exchange, "S");
    std::strcpy(quote.quote.code, "cu2507");
    quote.quote.lastPrice = 70000.0;
  }
  ~StopWindowTest() override {
    if (entry_ != nullptr) entry_("_ProfitAndLossOrder", "_Terminate", nullptr, nullptr, 0, nullptr, 0);
    comm.FreeRecords();
    if (module_ != nullptr) ::FreeLibrary(module_);
    if (resources_ != nullptr) ::FreeLibrary(resources_);
  }

  void SetUp() override {
    ASSERT_NE(resources_, nullptr) << "run from the program directory";
    ASSERT_NE(entry_, nullptr) << "Dlls\\ProfitAndLossOrder.dll with its bus entry";
    ASSERT_EQ(hub.LinkEntry(entry_), "_ProfitAndLossOrder");
  }
  void TearDown() override { EXPECT_EQ(hub.BadFrees(), 0); }

  void UseEnglish() {
    if (resources_ != nullptr) ::FreeLibrary(resources_);
    resources_ = ::LoadLibraryA("Dlls\\ResourceEnu.dll");
    app.SetResourceModule(resources_);
  }

  int Call(const char* command, std::initializer_list<const char*> items, std::string* err = nullptr,
           bool noList = false) {
    ParamList list(10);
    for (const char* item : items) list.Add(item);
    char text[1024] = "";
    const int answer = entry_("_ProfitAndLossOrder", command, noList ? nullptr : &list, nullptr, 0, text, sizeof text);
    if (err != nullptr) *err = text;
    Pump();
    return answer;
  }
  // "_ShowProfitLoss" with these items; the window afterwards (null when none shows).
  HWND Show(std::initializer_list<const char*> items) {
    std::string err;
    EXPECT_EQ(Call("_ShowProfitLoss", items, &err), 1) << err;
    HWND window = ::FindWindowA(nullptr, caption_);
    return window != nullptr && ::IsWindowVisible(window) ? window : nullptr;
  }
  void Pump() {
    for (int i = 0; i < 3; ++i) PumpWaitingMessages(&app);
  }
  static HWND Item(HWND window, int id) { return ::GetDlgItem(window, id); }
  static std::string Text(HWND window, int id) { return WindowText(Item(window, id)); }
  static int FocusId() {
    HWND focus = ::GetFocus();
    return focus != nullptr ? ::GetDlgCtrlID(focus) : 0;
  }
  void Press(UINT vk) {
    PressKey(::GetFocus(), vk);
    Pump();
  }
  // Replaces what an entry holds with the text, as typed.
  void Enter(HWND window, int id, const std::string& text) {
    ::SendMessageA(Item(window, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
    TypeText(Item(window, id), text);
    Pump();
  }
  std::string Line(const std::string& items) const {
    return std::string("R|") + kMac + "|4711|5005|" + kHeader + items;
  }
  void Shot(HWND window, const std::string& name) {
    WindowShot shot;
    EXPECT_TRUE(CaptureWindow(window, ArtifactsDir() + "\\" + name + ".bmp", shot));
    ExpectTextsFit(window, name);
  }

  HostApp app;
  StandardBoxAnswerer boxes;
  FakeHub hub;
  kit::FakeCommunication comm{hub};
  kit::FakeGlobalData data{hub};
  const char* caption_ = "止损止盈";
  BusEntry entry_ = nullptr;

 private:
  HMODULE resources_ = nullptr;
  HMODULE module_ = nullptr;
};

TEST_F(StopWindowTest, ShowProfitLossOpensTheWindowFilledFromTheItems) {
  HWND window = Show({"S", "cu2507", "1", "5", "69500"});
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(Text(window, IDC_PNL_CONTRACT), "cu2507  沪铜2507");
  EXPECT_EQ(Text(window, IDC_PNL_SIDE), "多头");
  EXPECT_EQ(Text(window, IDC_PNL_AVAILABLE), "5手");
  EXPECT_EQ(Text(window, IDC_PNL_AVERAGE), "69500");
  EXPECT_EQ(Text(window, IDC_PNL_LAST), "70000") << "the watch-list's quote";
  EXPECT_EQ(Text(window, IDC_PNL_FACTS), "最小变动价位 10  跌停 66000  涨停 74000");
  EXPECT_EQ(Text(window, IDC_PNL_STOP), "");
  EXPECT_EQ(Text(window, IDC_PNL_TARGET), "");
  EXPECT_EQ(Text(window, IDC_PNL_VOLUME), "5") << "every available lot";
  EXPECT_EQ(FocusId(), IDC_PNL_STOP);

  // The price spins step by the tick; the lots' spin stops at the available lots.
  Enter(window, IDC_PNL_STOP, "69000");
  HWND spin = Item(window, IDC_PNL_STOP_SPIN);
  ASSERT_NE(spin, nullptr);
  for (int code : {1, 1, -1}) {
    NMHDR header{spin, static_cast<UINT_PTR>(IDC_PNL_STOP_SPIN), static_cast<UINT>(code)};
    ::SendMessageA(Item(window, IDC_PNL_STOP), WM_NOTIFY, IDC_PNL_STOP_SPIN, reinterpret_cast<LPARAM>(&header));
  }
  EXPECT_EQ(Text(window, IDC_PNL_STOP), "69010");
  HWND lots = Item(window, IDC_PNL_VOLUME_SPIN);
  ASSERT_NE(lots, nullptr);
  NMHDR up{lots, static_cast<UINT_PTR>(IDC_PNL_VOLUME_SPIN), static_cast<UINT>(1)};
  ::SendMessageA(Item(window, IDC_PNL_VOLUME), WM_NOTIFY, IDC_PNL_VOLUME_SPIN, reinterpret_cast<LPARAM>(&up));
  EXPECT_EQ(Text(window, IDC_PNL_VOLUME), "5") << "no more than the available lots";
  Enter(window, IDC_PNL_TARGET, "72000");
  Shot(window, "stop_window_filled_Chs");

  // The window risk messages are shown over while it is up.
  uint32_t object = 0;
  EXPECT_EQ(entry_("_ProfitAndLossOrder", "_GetMainWndObject", nullptr, &object, sizeof object, nullptr, 0), 1);
  EXPECT_NE(object, 0u);
  // A second position: the same window, filled anew.
  EXPECT_EQ(Show({"J", "IF2507", "2", "4", "3850.0"}), window);
  EXPECT_EQ(Text(window, IDC_PNL_SIDE), "空头");
  EXPECT_EQ(Text(window, IDC_PNL_LAST), "3800.0") << "the position row's, no quote";
  EXPECT_EQ(Text(window, IDC_PNL_STOP), "");
  EXPECT_EQ(Text(window, IDC_PNL_VOLUME), "4");
  Press(VK_ESCAPE);
  EXPECT_FALSE(::IsWindowVisible(window));
  EXPECT_EQ(entry_("_ProfitAndLossOrder", "_GetMainWndObject", nullptr, &object, sizeof object, nullptr, 0), 1);
  EXPECT_EQ(object, 0u);
  EXPECT_TRUE(comm.sent.empty());
}

TEST_F(StopWindowTest, BadEntriesShowWhyAndSendNothing) {
  HWND window = Show({"S", "cu2507", "1", "5", "69500"});
  ASSERT_NE(window, nullptr);
  struct Bad {
    const char* stop;
    const char* target;
    const char* volume;
    int focus;
    const char* hint;
  };
  const Bad cases[] = {
      {"", "", "5", IDC_PNL_STOP, "请输入止损价或止盈价！"},
      {"69005", "", "5", IDC_PNL_STOP, "止损价不是最小变动价位的整数倍！"},
      {"65990", "", "5", IDC_PNL_STOP, "止损价超出涨跌停板（66000～74000）！"},
      {"70010", "", "5", IDC_PNL_STOP, "多头止损价必须低于最新价（70000）！"},
      {"69000", "69500", "5", IDC_PNL_TARGET, "多头止盈价必须高于最新价（70000）！"},
      {"69000", "72000", "0", IDC_PNL_VOLUME, "数量必须是正整数！"},
      {"69000", "72000", "6", IDC_PNL_VOLUME, "数量不能超过可平数量5手！"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.hint);
    Enter(window, IDC_PNL_STOP, c.stop);
    Enter(window, IDC_PNL_TARGET, c.target);
    Enter(window, IDC_PNL_VOLUME, c.volume);
    ::SetFocus(Item(window, IDC_PNL_TARGET));
    Press(VK_RETURN);
    EXPECT_EQ(Text(window, IDC_PNL_HINT), c.hint);
    EXPECT_EQ(FocusId(), c.focus) << "the focus on the entry at fault";
  }
  Shot(window, "stop_window_refused_Chs");
  EXPECT_EQ(app.posted, 0) << "no commit asked for";
  EXPECT_EQ(Call("_BatchOrderDoCommit", {}, nullptr, true), 1);
  EXPECT_TRUE(comm.sent.empty()) << "nothing was queued";
}

TEST_F(StopWindowTest, AcceptedPairIsQueuedAndSentOnTheBatchCommit) {
  app.commit = false;  // the commit is sent by hand below
  HWND window = Show({"S", "cu2507", "1", "5", "69500"});
  ASSERT_NE(window, nullptr);
  Enter(window, IDC_PNL_STOP, "69000");
  Enter(window, IDC_PNL_TARGET, "72000");
  Enter(window, IDC_PNL_VOLUME, "3");
  comm.ScriptInTurn("条件单下单", {Reply{.multiRow = 0, .lines = {"A|5005|4711|Y|31|条件单已接受|"}},
                                   Reply{.multiRow = 0, .lines = {"A|5005|4711|Y|32|条件单已接受|"}}});
  Press(VK_RETURN);
  EXPECT_EQ(app.posted, 1) << "thread message 1226 posted for the host";
  EXPECT_TRUE(comm.sent.empty()) << "sent only on the commit";
  EXPECT_EQ(Text(window, IDC_PNL_HINT), "止损止盈单正在提交……");
  EXPECT_FALSE(::IsWindowEnabled(Item(window, IDC_PNL_OK))) << "one pair at a time";

  EXPECT_EQ(Call("_BatchOrderDoCommit", {}, nullptr, true), 1);
  ASSERT_EQ(comm.sent.size(), 2u);
  EXPECT_EQ(comm.sent[0].command, "_DoFunction");
  EXPECT_EQ(comm.sent[0].name, "条件单下单");
  // Sell 3 lots to close (two of the five are today's: close, not close today) at the
  // lower limit, once the last price is <= 69000; the same once it is >= 72000.
  // The target goes out paired with the stop the back end took (number 31).
  EXPECT_EQ(comm.sent[0].line, Line("S|cu2507|1|1|0|66000|3|1|2|69000|0|||"));
  EXPECT_EQ(comm.sent[1].line, Line("S|cu2507|1|1|0|66000|3|1|1|72000|0||31|"));
  // The query tabs are told that there are new conditional orders.
  EXPECT_EQ(hub.CallsTo("_TabQuery", "_TabQueryTermInserted").size(), 1u);
  EXPECT_EQ(Text(window, IDC_PNL_HINT), "止损单已提交，条件单号：31\n止盈单已提交，条件单号：32");
  EXPECT_TRUE(::IsWindowEnabled(Item(window, IDC_PNL_OK)));
  Shot(window, "stop_window_sent_Chs");
  // A stray commit sends nothing again.
  EXPECT_EQ(Call("_BatchOrderDoCommit", {}, nullptr, true), 1);
  EXPECT_EQ(comm.sent.size(), 2u);
}

TEST_F(StopWindowTest, ShortsTargetAloneGoesOutThroughTheHostsCommitAndTheRefusalIsShown) {
  HWND window = Show({"J", "IF2507", "2", "4", "3850.0"});
  ASSERT_NE(window, nullptr);
  Enter(window, IDC_PNL_TARGET, "3700.2");
  Enter(window, IDC_PNL_VOLUME, "4");
  comm.Script("条件单下单", Reply{.multiRow = 0, .lines = {"A|5005|4711|Y|40|条件单已接受|"}});
  ClickButton(Item(window, IDC_PNL_OK));
  Pump();
  EXPECT_EQ(app.posted, 1);
  ASSERT_EQ(comm.sent.size(), 1u) << Text(window, IDC_PNL_HINT);
  // Buy 4 of today's lots back (close today) at the upper limit once the last is <= 3700.2.
  EXPECT_EQ(comm.sent[0].line, Line("J|IF2507|0|2|0|4200.0|4|1|2|3700.2|0|||"));
  EXPECT_EQ(Text(window, IDC_PNL_HINT), "止盈单已提交，条件单号：40");
  EXPECT_EQ(FocusId(), IDC_PNL_STOP) << "the clicked button was disabled meanwhile: the keys stay in the entries";

  // The back end refuses the stop of the next pair: its reason is shown.
  Enter(window, IDC_PNL_STOP, "3900.0");
  Enter(window, IDC_PNL_TARGET, "3700.2");
  comm.ScriptInTurn("条件单下单", {Reply{.multiRow = 0, .lines = {"A|5005|4711|N|0|非交易时间|"}},
                                   Reply{.multiRow = 0, .lines = {"A|5005|4711|Y|42|条件单已接受|"}}});
  Press(VK_RETURN);
  ASSERT_EQ(comm.sent.size(), 3u) << Text(window, IDC_PNL_HINT) << " focus " << FocusId();
  EXPECT_EQ(comm.sent[1].line, Line("J|IF2507|0|2|0|4200.0|4|1|1|3900.0|0|||"));
  // The stop refused, the target goes out alone: nothing to pair it with.
  EXPECT_EQ(comm.sent[2].line, Line("J|IF2507|0|2|0|4200.0|4|1|2|3700.2|0|||"));
  EXPECT_EQ(Text(window, IDC_PNL_HINT), "止损单未成功：非交易时间\n止盈单已提交，条件单号：42");
  Shot(window, "stop_window_rejected_Chs");
}

TEST_F(StopWindowTest, ItemsThatNameNoPositionAndOtherCommandsAreRefused) {
  std::string err;
  EXPECT_EQ(Call("_ShowProfitLoss", {"S", "cu2507", "1", "5"}, &err), 0);
  EXPECT_EQ(err, "参数表必须包含五个参数！");
  EXPECT_EQ(Call("_ShowProfitLoss", {}, &err, true), 0);
  EXPECT_EQ(err, "参数表不能为空！");
  EXPECT_EQ(Call("_ShowProfitLoss", {"S", "cu2507", "0", "5", "69500"}, &err), 0);
  EXPECT_EQ(err, "持仓方向必须是1（多头）或2（空头）！");
  EXPECT_EQ(Call("_ShowProfitLoss", {"S", "zz9999", "1", "5", "1"}, &err), 0);
  EXPECT_EQ(err, "合约不存在：zz9999！");
  EXPECT_EQ(::FindWindowA(nullptr, caption_), nullptr) << "no window for them";
  // Not this module's command: not handled, no text, as every module answers.
  EXPECT_EQ(Call("_ShowOrder", {"cu2507"}, &err), 0);
  EXPECT_EQ(err, "");
  EXPECT_TRUE(comm.sent.empty());
}

TEST_F(StopWindowTest, EnglishWindowShowsTheSameEntriesWithItsOwnTexts) {
  UseEnglish();
  caption_ = "Stop loss / take profit";
  HWND window = Show({"S", "cu2507", "1", "5", "69500"});
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(Text(window, IDC_PNL_SIDE), "Long");
  EXPECT_EQ(Text(window, IDC_PNL_AVAILABLE), "5 lots");
  EXPECT_EQ(Text(window, IDC_PNL_FACTS), "Tick 10  lower 66000  upper 74000");
  Enter(window, IDC_PNL_STOP, "69000");
  comm.Script("条件单下单", Reply{.multiRow = 0, .lines = {"A|5005|4711|Y|33|条件单已接受|"}});
  Press(VK_RETURN);
  ASSERT_EQ(comm.sent.size(), 1u);
  EXPECT_EQ(Text(window, IDC_PNL_HINT), "Stop loss sent, number 33");
  Shot(window, "stop_window_sent_Enu");
}

// The whole way from the positions tab: the real Dlls\TabQuery.dll on the same hub, its
// 止损止盈 button for the chosen position asks this module, whose window sends the stop.
TEST_F(StopWindowTest, PositionsTabsStopButtonOpensTheWindowForTheChosenPosition) {
  kit::Row held = PositionRow("S", "cu2507", "0", "5", "2", "69950");
  held[pc::kExchangeName] = "上期所";
  held[pc::kHoldAverage] = "69500";
  held[pc::kOpenAverage] = "69500";
  held[pc::kTradingCode] = "T8001";
  data.Rows("_TableQueryPosition") = {held};
  struct Tabs {
    HMODULE module = ::LoadLibraryA("Dlls\\TabQuery.dll");
    HWND parent = nullptr;
    BusEntry entry = nullptr;
    ~Tabs() {
      if (entry != nullptr) entry("_TabQuery", "_Terminate", nullptr, nullptr, 0, nullptr, 0);
      if (parent != nullptr) ::DestroyWindow(parent);
      if (module != nullptr) ::FreeLibrary(module);
    }
  } tabs;
  ASSERT_NE(tabs.module, nullptr) << "Dlls\\TabQuery.dll";
  tabs.entry = reinterpret_cast<BusEntry>(reinterpret_cast<void*>(::GetProcAddress(tabs.module, "DoDataTransfer")));
  ASSERT_EQ(hub.LinkEntry(tabs.entry), "_TabQuery");
  tabs.parent = ::CreateWindowExA(0, "STATIC", "持仓", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 900,
                                  300, nullptr, nullptr, ::GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(tabs.parent, nullptr);
  ParamList items(10);
  items.AddInt(AddressToBus(tabs.parent));
  uint32_t handle = 0;
  char err[1024] = "";
  ASSERT_EQ(tabs.entry("_TabQuery", "_CreateQueryWindow", &items, &handle, sizeof handle, err, sizeof err), 1) << err;
  HWND strip = reinterpret_cast<HWND>(static_cast<uintptr_t>(handle));
  ::MoveWindow(strip, 0, 0, 880, 260, TRUE);
  Pump();
  // The positions tab, its one row, then 止损止盈 (the tabs' own child ids).
  constexpr int kStripId = 1200, kPositionsGridId = 1203, kStopsId = 1213;
  RECT tab{};
  ::SendMessageA(::GetDlgItem(strip, kStripId), TCM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&tab));
  LPARAM at = MAKELPARAM((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
  ::PostMessageA(::GetDlgItem(strip, kStripId), WM_LBUTTONDOWN, MK_LBUTTON, at);
  ::PostMessageA(::GetDlgItem(strip, kStripId), WM_LBUTTONUP, 0, at);
  Pump();
  at = MAKELPARAM(20, 20 + 9);  // the first row under the grid's header
  ::PostMessageA(::GetDlgItem(strip, kPositionsGridId), WM_LBUTTONDOWN, MK_LBUTTON, at);
  ::PostMessageA(::GetDlgItem(strip, kPositionsGridId), WM_LBUTTONUP, 0, at);
  Pump();
  ClickButton(::GetDlgItem(strip, kStopsId));
  Pump();

  HWND window = ::FindWindowA(nullptr, caption_);
  ASSERT_NE(window, nullptr) << WindowText(::GetDlgItem(strip, 1215));
  ASSERT_TRUE(::IsWindowVisible(window));
  EXPECT_EQ(Text(window, IDC_PNL_CONTRACT), "cu2507  沪铜2507");
  EXPECT_EQ(Text(window, IDC_PNL_SIDE), "多头");
  EXPECT_EQ(Text(window, IDC_PNL_AVAILABLE), "5手");
  EXPECT_EQ(Text(window, IDC_PNL_AVERAGE).rfind("69500", 0), 0u) << Text(window, IDC_PNL_AVERAGE);
  Enter(window, IDC_PNL_STOP, "69000");
  Enter(window, IDC_PNL_VOLUME, "2");
  comm.Script("条件单下单", Reply{.multiRow = 0, .lines = {"A|5005|4711|Y|50|条件单已接受|"}});
  Press(VK_RETURN);
  std::vector<std::string> stops;
  for (const kit::SentRequest& sent : comm.sent)
    if (sent.name == "条件单下单") stops.push_back(sent.line);
  ASSERT_EQ(stops.size(), 1u) << Text(window, IDC_PNL_HINT);
  EXPECT_EQ(stops[0], Line("S|cu2507|1|1|0|66000|2|1|2|69000|0|||"));
  EXPECT_EQ(Text(window, IDC_PNL_HINT), "止损单已提交，条件单号：50");
}

}  // namespace
