// The quote board of the hub's main window, as the host runs it: Frame.dll loaded from
// dist\Dlls and linked as "_Carvost", with the real GlobalData.dll holding the watch-list
// and a stand-in "_PopupOrder" that tells the host every call it gets; with the real
// TabQuery.dll its query tabs under the board. Quotes are merged
// the way the host's push pump does, on the window's thread; the window is read back by
// its menu, its tab strip, the quote table it puts in place and its printed pixels.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bus/bus_texts.h"
#include "bus/bus_value.h"
#include "bus/contracts/global_data_commands.h"
#include "bus/error_text.h"
#include "bus/global_memory.h"
#include "bus/host_bus.h"
#include "bus/param_list.h"
#include "frame_ids.h"
#include "framework/application.h"
#include "localdata/global_table_set.h"
#include "localdata/watch_quotes.h"
#include "messages/messages.h"
#include "modules/frame/board_window.h"
#include "modules/frame/core/quote_board.h"
#include "modules/resources/resource_ids.h"
#include "controls/win32/cx_grid.h"
#include "requests/request_command.h"
#include "requests/request_record.h"
#include "session/session_records.h"
#include "vocabulary/table_columns.h"
#include "tests/kit/win32/window_shot.h"

namespace {

// ---- the test program as the host ----------------------------------------------------

BusEntry g_hubDo = nullptr;
// Guards g_records, which HostDo appends to and Records copies. The order module's calls and the
// test's reads may come from different threads.
std::mutex g_lock;
std::vector<std::string> g_records;  // "_Record" items: the stand-in order module's calls

// Returns a copy taken under the lock. The caller can then inspect the calls without holding
// g_lock while HostDo keeps appending.
std::vector<std::string> Records() {
  std::lock_guard<std::mutex> lock(g_lock);
  return g_records;
}

// The host's bus entry, handed to Frame.dll when the link is made. Of the calls addressed to the
// host, only "_Record" with at least one item is handled: its first item is appended to g_records
// and 1 comes back. Every other host command answers 0. Calls for any other target are forwarded
// to the hub's DoDataTransfer once g_hubDo is set; before SetUp links the hub, and after TearDown
// clears it, they answer 0.
int BUS_CALL HostDo(const char* target, const char* command, ParamList* params, void* out, int outLen, char* err,
                    int errLen) {
  if (target != nullptr && std::strcmp(target, bus_name::kHost) == 0) {
    if (command != nullptr && std::strcmp(command, "_Record") == 0 && params != nullptr && params->Count() > 0) {
      std::lock_guard<std::mutex> lock(g_lock);
      g_records.push_back(params->Item(0));
      return 1;
    }
    return 0;
  }
  // Anything not for the host goes on to the hub, so the modules reach each other through this
  // entry.
  return g_hubDo ? g_hubDo(target, command, params, out, outLen, err, errLen) : 0;
}
// The second entry handed over at link time; it answers 0 to every call.
int BUS_CALL HostSA(const char*, const char*, ParamList*, void*, int, char*, int) { return 0; }

// Binary mode writes the "\r\n" line ends exactly as given, and trunc drops whatever an earlier
// test left in the file.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
}

// Reads a key of the [QuoteBoard] section. The result is empty when the file or the key is absent,
// and at most 255 characters are returned.
std::string IniText(const std::string& path, const char* key) {
  char text[256] = "";
  ::GetPrivateProfileStringA("QuoteBoard", key, "", text, sizeof text, path.c_str());
  return text;
}

// Waits until the condition holds; false after about twenty seconds (a slow machine).
template <typename Condition>
bool WaitFor(Condition condition, int tries = 2000) {
  // With the default 2000 tries at 10 ms each this is about twenty seconds; 500 tries is about
  // five. The last check after the loop still counts a condition that turned true during the final
  // sleep.
  for (int i = 0; i < tries; ++i) {
    if (condition()) return true;
    ::Sleep(10);
  }
  return condition();
}

// ---- the window's thread -------------------------------------------------------------

constexpr UINT kRun = WM_APP + 40;  // runs the queued work on the window's thread

// The application object: records thread messages and runs work handed to its thread.
class TestApp : public fw::Application {
 public:
  // Only thread messages, which have no window, are recorded; window messages pass on untouched.
  // For kRun the queued work is swapped out under the lock and then run without it, so Seen on
  // another thread is not blocked while the work runs. done_ is set only after the work returns,
  // and true tells the loop the message was consumed.
  bool PreTranslateMessage(MSG* msg) override {
    if (msg->hwnd != nullptr) return false;
    std::function<void()> work;
    {
      std::lock_guard<std::mutex> lock(lock_);
      threadMessages_.push_back(msg->message);
      if (msg->message == kRun) work.swap(work_);
    }
    if (msg->message != kRun) return false;
    if (work) work();
    done_ = true;
    return true;
  }
  // Runs the work on the window's thread and waits for it.
  bool Run(DWORD thread, std::function<void()> work) {
    {
      std::lock_guard<std::mutex> lock(lock_);
      work_ = std::move(work);
    }
    // done_ is cleared before posting so that a true left from an earlier Run cannot end this wait
    // early. Run waits for its work, so two Runs never share the single work_ slot.
    done_ = false;
    ::PostThreadMessageA(thread, kRun, 0, 0);
    // False when the window's thread did not handle kRun within about twenty seconds.
    return WaitFor([this] { return done_.load(); });
  }
  // Counts every thread message with this id seen so far, kRun included, since the list is never
  // cleared.
  int Seen(UINT message) {
    std::lock_guard<std::mutex> lock(lock_);
    int n = 0;
    for (UINT m : threadMessages_) n += m == message;
    return n;
  }

 private:
  std::mutex lock_;
  std::vector<UINT> threadMessages_;
  std::function<void()> work_;
  std::atomic<bool> done_{false};
};

// The main window's client area, printed with its children (see PrintClientArea).
struct Picture : WindowShot {
  // Scans the rectangle's interior, skipping one pixel on each side so that grid lines and the
  // neighbouring cells do not count, and clipped to the picture. For a cell {0, 20, 80, 38} it
  // looks at rows 21 to 36 and columns 1 to 78.
  bool Has(const RECT& r, COLORREF color) const {
    for (int y = std::max<LONG>(r.top + 1, 0); y < r.bottom - 1 && y < height; ++y)
      for (int x = std::max<LONG>(r.left + 1, 0); x < r.right - 1 && x < width; ++x)
        if (Pixel(x, y) == color) return true;
    return false;
  }
};

// Lets the main window grow past the screen (for the large picture).
LRESULT CALLBACK AnySize(int code, WPARAM wParam, LPARAM lParam) {
  // A WH_CALLWNDPROCRET hook runs after the window procedure has answered. Raising ptMaxTrackSize
  // to 4000 therefore overrides the screen-based limit before MoveWindow applies it.
  const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
  if (code == HC_ACTION && call->message == WM_GETMINMAXINFO) {
    auto* info = reinterpret_cast<MINMAXINFO*>(call->lParam);
    info->ptMaxTrackSize = {4000, 4000};
  }
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

// ---- the world -----------------------------------------------------------------------

struct Contract {
  // The text fields are strcpy'd into fixed-size fields of localdata::Quote and of the variety
  // rows; tick goes to slot 12 of a variety row.
  const char* exchange;
  const char* code;
  const char* name;
  const char* tick;
  double preSettlement, last, bid;
  int bidVolume;
  double ask;
  int askVolume, volume, openInterest;
  double upper, lower;
};

// The 自选一 group; the last contract has no quote yet.
const Contract kContracts[] = {
    {"B", "m2505", "豆粕2505", "1", 3000, 3012, 3011, 25, 3012, 14, 120340, 1543200, 3240, 2760},
    {"A", "SR505", "白糖505", "1", 5800, 5772, 5771, 8, 5773, 31, 80211, 402310, 6090, 5510},
    {"B", "i2509", "铁矿石2509", "0.5", 780.5, 785.5, 785, 120, 786, 66, 301122, 880041, 843, 718},
    {"C", "cu2506", "沪铜2506", "10", 78000, 77950, 77940, 3, 77960, 5, 45012, 190020, 82680, 73320},
    {"C", "au2506", "黄金2506", "0.02", 620.5, 622.34, 622.3, 11, 622.36, 9, 22140, 98000, 663.92, 577.06},
    {"D", "IF2506", "沪深2506", "0.2", 3850.2, 3862.4, 3862.2, 2, 3862.6, 4, 70120, 150340, 4235.2, 3465.2},
    {"B", "y2505", "豆油2505", "2", 7800, 7800, 7798, 40, 7802, 12, 60001, 500222, 8424, 7176},
    {"A", "CF505", "棉花505", "5", 13500, 13620, 13615, 6, 13625, 9, 33210, 410220, 14310, 12690},
    {"C", "rb2510", "螺纹2510", "1", 3600, 3581, 3580, 300, 3581, 212, 1200340, 2100345, 3816, 3384},
    {"D", "T2506", "十债2506", "0.005", 108.265, 108.31, 108.305, 21, 108.315, 17, 40120, 180022, 110.43, 106.1},
    {"C", "ag2506", "白银2506", "1", 8000, 8123, 8122, 15, 8124, 20, 500120, 700321, 8640, 7360},
    {"B", "a2507", "豆一2507", "1", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};
// Twelve contracts; the tests wait for the quote table to reach this count.
constexpr int kContractCount = sizeof kContracts / sizeof kContracts[0];
// Expected later in the table together with its two legs m2505 and m2509. m2509 is not among
// kContracts.
constexpr char kCombination[] = "SP m2505&m2509";

// Maps a Contract onto the quote layout. preSettlement goes to price88, volume to number80, open
// interest to number84, and the upper and lower limits to price144 and price152. Zero-initialising
// q ends each string field and leaves every unmapped field at zero.
localdata::Quote QuoteOf(const Contract& c) {
  localdata::Quote q{};
  std::strcpy(q.exchange, c.exchange);
  std::strcpy(q.code, c.code);
  std::strcpy(q.name, c.name);
  q.price88 = c.preSettlement;
  q.lastPrice = c.last;
  q.bidPrice = c.bid;
  q.bidVolume = c.bidVolume;
  q.askPrice = c.ask;
  q.askVolume = c.askVolume;
  q.number80 = c.volume;
  q.number84 = c.openInterest;
  q.price144 = c.upper;
  q.price152 = c.lower;
  return q;
}

class QuoteBoardTest : public ::testing::Test {
 protected:
  // Frame.dll is loaded from Dlls under the current directory, its DoDataTransfer found, and the
  // link made with the program's instance and the two host entries. g_hubDo is set only after the
  // link succeeds, so HostDo forwards nothing earlier. The resource DLL is then given to the
  // application object.
  void SetUp() override {
    {
      std::lock_guard<std::mutex> lock(g_lock);
      g_records.clear();
    }
    char path[MAX_PATH] = "";
    ::GetCurrentDirectoryA(sizeof path, path);  // the program directory of the build
    dist_ = path;
    hub_ = ::LoadLibraryA((dist_ + "\\Dlls\\Frame.dll").c_str());
    ASSERT_NE(hub_, nullptr);
    hubDo_ = reinterpret_cast<BusEntry>(reinterpret_cast<void*>(::GetProcAddress(hub_, "DoDataTransfer")));
    ASSERT_NE(hubDo_, nullptr);
    char name[260] = "", err[1024] = "";
    // The bus carries the instance as 32 bits, so the module handle is cut to uint32_t.
    const uint32_t instance = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(::GetModuleHandleA(nullptr)));
    ASSERT_EQ(SendCreateDllLink(hubDo_, instance, &HostDo, &HostSA, bus_name::kHost, name, err, sizeof err), 1)
        << err;
    g_hubDo = hubDo_;
    resources_ = ::LoadLibraryA((dist_ + "\\Dlls\\ResourceChs.dll").c_str());
    ASSERT_NE(resources_, nullptr);
    app_.SetResourceModule(resources_);

    char temp[MAX_PATH] = "";
    ::GetTempPathA(sizeof temp, temp);
    // The process id and a per-process serial give each test its own configuration directory. Ini
    // files never carry over from an earlier test or from another test process.
    static int serial = 0;
    config_ = std::string(temp) + "quorvel-board-" + std::to_string(::GetCurrentProcessId()) + "-" +
              std::to_string(++serial);
    ::CreateDirectoryA(config_.c_str(), nullptr);
  }

  // The hub is told "_Terminate" while Frame.dll is still loaded and g_hubDo still forwards. Only
  // then is the forwarding cleared and the library freed. The four config files are deleted first,
  // because RemoveDirectoryA fails on a directory that is not empty.
  void TearDown() override {
    if (hubDo_) hubDo_(bus_name::kHub, "_Terminate", nullptr, nullptr, 0, nullptr, 0);
    g_hubDo = nullptr;
    if (hub_) ::FreeLibrary(hub_);
    if (resources_) ::FreeLibrary(resources_);
    for (const char* file : {"ModelDll.ini", "Frame.ini", "Menu.ini", "colorref.ini"})
      ::DeleteFileA(Config(file).c_str());
    ::RemoveDirectoryA(config_.c_str());
  }

  std::string Config(const char* file) const { return config_ + "\\" + file; }

  // The hub with the global-data module and, when asked, the stand-in order module and
  // the query-tab module.
  void Initialize(bool withOrderModule, const std::string& frameIni, bool withQueryTabs = false) {
    // Count is one plus the two flags. With both set, GlobalData.dll is Module1, the order module
    // Module2 and TabQuery.dll Module3. With only query tabs, TabQuery.dll becomes Module2.
    std::string models = "[ModelDll]\r\nCount=" + std::to_string(1 + withOrderModule + withQueryTabs) + "\r\n" +
                         "Module1=" + dist_ + "\\Dlls\\GlobalData.dll\r\n";
    int next = 2;
    if (withOrderModule) {
      // The order module lies under testmods in the parent of the dist directory, i.e. dist_
      // without its last path component.
      const std::string build = dist_.substr(0, dist_.find_last_of('\\'));
      models += "Module" + std::to_string(next++) + "=" + build + "\\testmods\\BoardTestPopupOrder.dll\r\n";
    }
    // Frame.ini gets the [FrameWindow] title followed by the caller's text, which in these tests
    // is the [QuoteBoard] section.
    if (withQueryTabs) models += "Module" + std::to_string(next++) + "=" + dist_ + "\\Dlls\\TabQuery.dll\r\n";
    WriteFile(Config("ModelDll.ini"), models);
    WriteFile(Config("Frame.ini"), "[FrameWindow]\r\nTitleText=测试\r\n" + frameIni);
    ParamList items(10);
    // The four paths go in a fixed order. Menu.ini and colorref.ini are named but never written
    // here.
    for (const char* file : {"ModelDll.ini", "Frame.ini", "Menu.ini", "colorref.ini"})
      items.Add(Config(file).c_str());
    char err[1024] = "";
    // After a successful "_Initialize" the global table set is fetched from the hub and the watch
    // list filled; nothing else works before this.
    ASSERT_EQ(hubDo_(bus_name::kHub, "_Initialize", &items, nullptr, 0, err, sizeof err), 1) << err;
    set_ = localdata::globalTableSet(hubDo_);
    ASSERT_NE(set_, nullptr);
    FillWatchList();
  }

  // Exchanges, contract rows (for the price ticks), the login and three groups:
  // 自选一 with every contract, the exchange group 大商所 and a combination group.
  void FillWatchList() {
    const char* exchanges[][2] = {{"A", "郑商所"}, {"B", "大商所"}, {"C", "上期所"}, {"D", "中金所"}};
    for (auto& e : exchanges) {
      localdata::ExchangeRecord record{};
      std::strcpy(record.code, e[0]);
      std::strcpy(record.name, e[1]);
      ASSERT_EQ(localdata::AddExchange(hubDo_, record), 1);
    }
    // Each contract becomes a 13-slot row in the hub's global memory, holding its exchange in slot
    // 0, its code in slot 2 and its tick in slot 12. The rows are chained into a doubly linked
    // list in kContracts order.
    requests::FieldRow* first = nullptr;
    requests::FieldRow* last = nullptr;
    std::vector<void*> blocks;
    for (const Contract& c : kContracts) {
      void* block = nullptr;
      ASSERT_EQ(hubDo_(bus_name::kHub, "_AllocGlobalMemory", nullptr, &block,
                       static_cast<int>(requests::FieldRowSize(13)), nullptr, 0),
                1);
      auto* row = static_cast<requests::FieldRow*>(block);
      row->slotCount = row->filledCount = 13;
      std::strcpy(requests::SlotOf(row, 0), c.exchange);
      std::strcpy(requests::SlotOf(row, 2), c.code);
      std::strcpy(requests::SlotOf(row, 12), c.tick);
      row->previous = last;
      (last ? last->next : first) = row;
      last = row;
      blocks.push_back(block);
    }
    // The chain is handed over as the variety table, and then each block is given back through
    // "_FreeGlobalMemory", which takes the block's address as its out argument.
    ASSERT_EQ(gdata::ReveiveTableQuery(hubDo_, "_TableQueryVariety", first), 1);
    for (void* block : blocks) hubDo_(bus_name::kHub, "_FreeGlobalMemory", nullptr, &block, 0, nullptr, 0);
    // These login values come back in the relogin test's form.
    gdata::SetLoginInfo(hubDo_, "8001", "pw1", "F01", "S99", "2", "cpw", nullptr);

    char err[1024] = "";
    // Groups are added in this order, so 自选一 is group 0 of the contract groups, the block replaced
    // just below.
    ASSERT_EQ(localdata::AddWatchGroup(hubDo_, localdata::kContractGroups, "自选一", err, sizeof err), 1) << err;
    ASSERT_EQ(localdata::AddWatchGroup(hubDo_, localdata::kContractGroups, "大商所", err, sizeof err), 1) << err;
    ASSERT_EQ(localdata::AddWatchGroup(hubDo_, localdata::kCombinationGroups, "组合自选", err, sizeof err), 1);
    // 自选一 gets a block with room for every contract.
    localdata::GroupTable* table = set_->watchList.contractGroups;
    // Group 0 is swapped for a zeroed block with room for 20 items. The header is copied over,
    // capacity and itemCount are set, and the items written right after the header. The old block
    // is freed and the new one put in its place.
    auto* group = static_cast<localdata::WatchGroup*>(GlobalZeroAlloc(localdata::watchGroupSize(20)));
    std::memcpy(group, localdata::groupAt(table, 0), sizeof *group);
    group->capacity = 20;
    group->itemCount = kContractCount;
    auto* items = reinterpret_cast<frame_board::WatchItem*>(group + 1);
    for (int i = 0; i < kContractCount; ++i) {
      std::strcpy(items[i].exchange, kContracts[i].exchange);
      std::strcpy(items[i].code, kContracts[i].code);
    }
    GlobalZeroFree(localdata::groupAt(table, 0));
    localdata::setGroupAt(table, 0, group);
    // The combination group's block is written in place: one item, the combination on exchange B.
    localdata::WatchGroup* combinations = localdata::groupAt(set_->watchList.combinationGroups, 0);
    auto* combination = reinterpret_cast<frame_board::WatchItem*>(combinations + 1);
    std::strcpy(combination->exchange, "B");
    std::strcpy(combination->code, kCombination);
    combinations->itemCount = 1;
  }

  // Reads the codes of the shared quote table in row order straight from the driver thread.
  std::vector<std::string> TableCodes() const {
    std::vector<std::string> codes;
    for (int i = 0; i < set_->watchList.quoteCount; ++i) codes.push_back(set_->watchList.quotes[i].quote.code);
    return codes;
  }

  // Runs the main window until the driver is done; "_CreateWindow"'s result and out.
  std::pair<int, uint32_t> RunMainWindow(const std::function<void(DWORD uiThread)>& driver) {
    const DWORD uiThread = ::GetCurrentThreadId();
    std::thread thread([&] {
      if (WaitFor([this] { return Main() != nullptr; })) driver(uiThread);
      // Whatever the driver did, the window ends.
      if (!WaitFor([this] { return Main() == nullptr; }, 500)) ::PostMessageA(Main(), WM_CLOSE, 0, 0);
    });
    ParamList list(10);
    // The application object goes to the hub as a bus address; its PreTranslateMessage then sees
    // the window thread's messages.
    list.AddInt(AddressToBus(&app_));
    uint32_t out = 0xA5A5A5A5;
    char err[1024] = "";
    const int result = hubDo_(bus_name::kHub, "_CreateWindow", &list, &out, 4, err, sizeof err);
    thread.join();
    EXPECT_EQ(result, 1) << err;
    return {result, out};
  }

  // The hub reports the main window as a 32-bit value; the result is null when the call fails.
  HWND Main() const {
    uint32_t value = 0;
    if (!hubDo_(bus_name::kHub, "_GetMainWndHandle", nullptr, &value, 4, nullptr, 0)) return nullptr;
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
  }
  HWND Grid() const { return ::GetDlgItem(Main(), BoardWindow::kGridId); }

  // A cell of the grid in the main window's client coordinates.
  RECT Cell(int row, int column) const {
    RECT grid;
    ::GetWindowRect(Grid(), &grid);
    ::MapWindowPoints(nullptr, Main(), reinterpret_cast<POINT*>(&grid), 2);
    int x = grid.left;
    for (int c = 0; c < column; ++c) x += frame_board::kColumns[c].width;
    const int top = grid.top + kHeaderHeight + row * kRowHeight;
    return RECT{x, top, x + frame_board::kColumns[column].width, top + kRowHeight};
  }
  // A click in the middle of a cell, as the mouse gives it.
  void Click(int row, int column) const {
    RECT cell = Cell(row, column);
    RECT grid;
    ::GetWindowRect(Grid(), &grid);
    ::MapWindowPoints(nullptr, Main(), reinterpret_cast<POINT*>(&grid), 2);
    const LPARAM at = MAKELPARAM((cell.left + cell.right) / 2 - grid.left, (cell.top + cell.bottom) / 2 - grid.top);
    ::PostMessageA(Grid(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::PostMessageA(Grid(), WM_LBUTTONUP, 0, at);
  }
  // A right click in the middle of a cell: the board's row menu.
  void RightClick(int row) const {
    RECT cell = Cell(row, frame_board::kCode);
    RECT grid;
    ::GetWindowRect(Grid(), &grid);
    ::MapWindowPoints(nullptr, Main(), reinterpret_cast<POINT*>(&grid), 2);
    const LPARAM at = MAKELPARAM((cell.left + cell.right) / 2 - grid.left, (cell.top + cell.bottom) / 2 - grid.top);
    ::PostMessageA(Grid(), WM_RBUTTONDOWN, MK_RBUTTON, at);
    ::PostMessageA(Grid(), WM_RBUTTONUP, 0, at);
  }
  // Chooses from the open popup menu by keys, as a user would: the keys given, then Enter.
  // False when no menu opened.
  bool ChooseFromMenu(std::vector<WPARAM> keys, const std::string& picture = "") const {
    HWND menu = nullptr;
    if (!WaitFor([&] { return (menu = ::FindWindowA("#32768", nullptr)) != nullptr && ::IsWindowVisible(menu); }))
      return false;
    if (!picture.empty()) {
      ::Sleep(200);
      WindowShot shot;
      CaptureWindow(::GetDesktopWindow(), ArtifactsDir() + "\\" + picture, shot);
    }
    keys.push_back(VK_RETURN);
    for (WPARAM key : keys) {
      ::PostMessageA(Grid(), WM_KEYDOWN, key, 1);
      ::PostMessageA(Grid(), WM_KEYUP, key, 0xC0000001);
      ::Sleep(50);
    }
    // True once the menu window is gone or hidden, i.e. the choice was taken.
    return WaitFor([] { HWND m = ::FindWindowA("#32768", nullptr); return m == nullptr || !::IsWindowVisible(m); });
  }
  std::string HintText() const {
    char text[256] = "";
    ::GetWindowTextA(::GetDlgItem(Main(), frame_ids::kHintFirst), text, sizeof text);
    return text;
  }
  // Only contract groups are searched, so a combination group with the same name is never mixed
  // in. The result is empty when no group matches.
  std::vector<std::string> GroupItems(const char* name) const {
    std::vector<std::string> codes;
    for (const frame_board::Group& group : frame_board::ReadGroups(*set_))
      if (!group.combination && group.name == name)
        for (const frame_board::WatchItem& item : group.items) codes.push_back(item.code);
    return codes;
  }
  // Pushes quotes as the host's pump does: merged on the window's thread.
  void Push(DWORD uiThread, const std::vector<localdata::Quote>& quotes) {
    ASSERT_TRUE(app_.Run(uiThread, [&] {
      for (const localdata::Quote& q : quotes) localdata::UpdateWatchQuote(hubDo_, q);
    }));
  }
  // The client area is printed on the window's thread. An empty name leaves the picture in memory
  // only.
  Picture Shot(DWORD uiThread, const std::string& name = "") {
    Picture picture;
    app_.Run(uiThread, [&] { PrintClientArea(Main(), name.empty() ? "" : ArtifactsDir() + "\\" + name, picture); });
    return picture;
  }
  // The menu's command for a group's item of the 行情 menu, by its text.
  UINT GroupCommand(const char* name) const {
    HMENU quotes = ::GetSubMenu(::GetMenu(Main()), 1);
    for (int i = 0; i < ::GetMenuItemCount(quotes); ++i) {
      char text[64] = "";
      ::GetMenuStringA(quotes, i, text, sizeof text, MF_BYPOSITION);
      if (std::strcmp(text, name) == 0) return ::GetMenuItemID(quotes, i);
    }
    return 0;
  }

  // Cell and the colour checks rely on these matching the grid's and the board's defaults.
  static constexpr int kHeaderHeight = 20;  // the grid's defaults
  static constexpr int kRowHeight = 18;
  static constexpr COLORREF kBack = RGB(0, 0, 0);       // the board's default colours
  static constexpr COLORREF kRise = RGB(255, 0, 0);
  static constexpr COLORREF kFall = RGB(0, 255, 0);
  static constexpr COLORREF kFlash = RGB(0, 0, 128);

  HMODULE hub_ = nullptr;
  HMODULE resources_ = nullptr;
  BusEntry hubDo_ = nullptr;
  std::string dist_, config_;
  localdata::GlobalTableSet* set_ = nullptr;
  TestApp app_;
};

TEST_F(QuoteBoardTest, ShowsTheGroupRecoloursAndFlashesChangesAndAsksForOrders) {
  // FlashTime=3000 keeps each flash short enough for the settle wait below.
  Initialize(true, "[QuoteBoard]\r\nLeft=0\r\nTop=0\r\nWidth=1024\r\nHeight=768\r\nGroup=自选一\r\nFlashTime=3000\r\n");
  struct Seen {
    std::vector<std::string> table, exchangeTable, combinationTable;
    int resubscriptions = 0;
    std::vector<std::string> menu;
    bool settled = false, rise = false, fall = false, flashed = false, otherCellsStill = false;
    std::vector<std::string> orders;
    int toolbarButtons = 0;
    std::string toolbarOrder;
    bool toolbarAboveBoard = false;
    SIZE large{};
  } seen;

  RunMainWindow([&](DWORD ui) {
    // The group of Frame.ini went into the quote table, and the host was asked to
    // subscribe its quotes.
    WaitFor([&] { return set_->watchList.quoteCount == kContractCount; });
    seen.table = TableCodes();
    WaitFor([&] { return app_.Seen(messages::thread::kResubscribe) > 0; });
    seen.resubscriptions = app_.Seen(messages::thread::kResubscribe);
    // A checked item gets a "*", so the expectation shows which group is shown; the separator
    // reads as an empty string.
    HMENU quotes = ::GetSubMenu(::GetMenu(Main()), 1);
    for (int i = 0; quotes && i < ::GetMenuItemCount(quotes); ++i) {
      char text[64] = "";
      ::GetMenuStringA(quotes, i, text, sizeof text, MF_BYPOSITION);
      const bool checked = (::GetMenuState(quotes, i, MF_BYPOSITION) & MF_CHECKED) != 0;
      seen.menu.push_back(std::string(text) + (checked ? "*" : ""));
    }

    // The status area as a session shows it, for the pictures.
    auto hub = [&](const char* command, std::vector<const char*> texts) {
      ParamList items(10);
      for (const char* text : texts) items.Add(text);
      hubDo_(bus_name::kHub, command, &items, nullptr, 0, nullptr, 0);
    };
    hub("_SetConnectStatus", {"0", "1"});
    hub("_SetConnectStatus", {"1", "1"});
    hub("_SetScrollInfo", {"滚动信息：今日夜盘交易时间调整"});
    hub("_SetHintText", {"5", "行情网关：连接。"});
    hub("_ShowTaskBarInfo", {"成交：m2505 买入 2手 3012"});

    std::vector<localdata::Quote> quotes0;
    // Every contract but the last gets a quote, so a2507 stays without one.
    for (int i = 0; i + 1 < kContractCount; ++i) quotes0.push_back(QuoteOf(kContracts[i]));
    Push(ui, quotes0);
    // Every cell flashes after the first quotes, then settles; m2505 is up, SR505 down.
    seen.settled = WaitFor([&] {
      Picture p = Shot(ui);
      return !p.Has(Cell(0, frame_board::kUpperLimit), kFlash) && p.Has(Cell(0, frame_board::kLast), kRise);
    });
    Picture board = Shot(ui, "quote_board_1024x768.bmp");
    seen.rise = board.Has(Cell(0, frame_board::kLast), kRise) && board.Has(Cell(0, frame_board::kChange), kRise);
    // SR505 trades at 5772 against 5800, so its last price and bid show green.
    seen.fall = board.Has(Cell(1, frame_board::kLast), kFall) && board.Has(Cell(1, frame_board::kBid), kFall);

    // m2505 trades higher: its last price and change flash, its limits do not.
    localdata::Quote m = QuoteOf(kContracts[0]);
    // With last 3012 to 3020 and ask 3012 to 3021, only these cells change; the later ask click
    // then orders at 3021.
    m.lastPrice = 3020;
    m.askPrice = 3021;
    Push(ui, {m});
    seen.flashed = WaitFor([&] {
      Picture p = Shot(ui);
      if (!p.Has(Cell(0, frame_board::kLast), kFlash)) return false;
      // The changed ask must flash too, while the unchanged upper limit of the same row and
      // SR505's last price on the next row must not.
      seen.otherCellsStill = p.Has(Cell(0, frame_board::kAsk), kFlash) && !p.Has(Cell(0, frame_board::kUpperLimit), kFlash) &&
                             !p.Has(Cell(1, frame_board::kLast), kFlash);
      return true;
    });

    // A click on a last price asks for nothing; on an ask it buys, on a bid it sells.
    Click(2, frame_board::kLast);
    Click(0, frame_board::kAsk);
    WaitFor([] { return Records().size() >= 1; });
    Click(1, frame_board::kBid);
    WaitFor([] { return Records().size() >= 2; });
    Click(9, frame_board::kAsk);
    WaitFor([] { return Records().size() >= 3; });

    // The large picture: the window grows past the screen for it.
    app_.Run(ui, [&] {
      // The hook is set for the window's thread only, since that is where WM_GETMINMAXINFO is
      // handled, and removed as soon as the move is done.
      HHOOK hook = ::SetWindowsHookExA(WH_CALLWNDPROCRET, &AnySize, nullptr, ::GetCurrentThreadId());
      ::MoveWindow(Main(), 0, 0, 1920, 1080, TRUE);
      ::UnhookWindowsHookEx(hook);
      RECT r;
      ::GetWindowRect(Main(), &r);
      seen.large = {r.right - r.left, r.bottom - r.top};
    });
    Shot(ui, "quote_board_1920x1080.bmp");

    // The exchange group has no items: it shows the exchange's contracts.
    ::PostMessageA(Main(), WM_COMMAND, GroupCommand("大商所"), 0);
    // With no items of its own, 大商所 shows exchange B's contracts in kContracts order: m2505,
    // i2509, y2505 and a2507.
    WaitFor([&] { return set_->watchList.quoteCount == 4; });
    seen.exchangeTable = TableCodes();

    // The combination group from the 行情 menu: the quote table follows it.
    ::PostMessageA(Main(), WM_COMMAND, GroupCommand("组合自选"), 0);
    // Three rows: the combination and its two legs.
    WaitFor([&] { return set_->watchList.quoteCount == 3; });
    seen.combinationTable = TableCodes();
    // A quote for the combination alone, with negative bid and ask. The wait lasts until row 0's
    // ask cell shows light grey, after which a click there orders the combination at -11.
    localdata::Quote combination{};
    std::strcpy(combination.exchange, "B");
    std::strcpy(combination.code, kCombination);
    std::strcpy(combination.name, "豆粕价差");
    combination.bidPrice = -13;
    combination.bidVolume = 4;
    combination.askPrice = -11;
    combination.askVolume = 6;
    Push(ui, {combination});
    WaitFor([&] { return Shot(ui).Has(Cell(0, frame_board::kAsk), RGB(192, 192, 192)); });
    Click(0, frame_board::kAsk);
    WaitFor([] { return Records().size() >= 4; });
    // The toolbar's 下单 (the first of its three buttons, over the board): the ticket as it
    // was left, without items, as F4.
    HWND toolbar = ::GetDlgItem(Main(), frame_ids::kToolbar);
    // Three buttons are expected. The 下单 button's label is read by its command id, and its
    // rectangle by index 0.
    seen.toolbarButtons = static_cast<int>(::SendMessageA(toolbar, TB_BUTTONCOUNT, 0, 0));
    char label[64] = "";
    ::SendMessageA(toolbar, TB_GETBUTTONTEXTA, ID_FRAME_ORDER, reinterpret_cast<LPARAM>(label));
    seen.toolbarOrder = label;
    RECT button{}, bar{}, grid{};
    ::SendMessageA(toolbar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&button));
    ::GetWindowRect(toolbar, &bar);
    ::GetWindowRect(Grid(), &grid);
    // The toolbar's bottom must not lie below the grid's top, and the button must have width.
    seen.toolbarAboveBoard = bar.bottom <= grid.top && button.right > button.left;
    // TB_GETITEMRECT gives toolbar client coordinates, which the click messages need. This click
    // records a bare "_ShowOrder".
    const LPARAM at = MAKELPARAM((button.left + button.right) / 2, (button.top + button.bottom) / 2);
    ::PostMessageA(toolbar, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::PostMessageA(toolbar, WM_LBUTTONUP, 0, at);
    WaitFor([] { return Records().size() >= 5; });
    seen.orders = Records();
    ::PostMessageA(Main(), WM_COMMAND, ID_FRAME_EXIT, 0);  // the menu's 退出
  });

  EXPECT_EQ(seen.table, (std::vector<std::string>{"m2505", "SR505", "i2509", "cu2506", "au2506", "IF2506", "y2505",
                                                  "CF505", "rb2510", "T2506", "ag2506", "a2507"}));
  EXPECT_GE(seen.resubscriptions, 1);
  EXPECT_EQ(seen.menu, (std::vector<std::string>{"自选一*", "大商所", "", "组合自选"}));
  EXPECT_TRUE(seen.settled) << "the first quotes show and their flash ends";
  EXPECT_TRUE(seen.rise) << "up against the previous settlement: red";
  EXPECT_TRUE(seen.fall) << "down: green";
  EXPECT_TRUE(seen.flashed) << "a changed cell flashes";
  EXPECT_TRUE(seen.otherCellsStill) << "the changed ask flashes too, unchanged cells do not";
  EXPECT_EQ(seen.orders, (std::vector<std::string>{"_ShowOrder|m2505|1|3021", "_ShowOrder|SR505|2|5771",
                                                   "_ShowOrder|T2506|1|108.315", "_ShowOrder|SP m2505&m2509|1|-11",
                                                   "_ShowOrder"}));
  EXPECT_EQ(seen.toolbarButtons, 3);
  EXPECT_EQ(seen.toolbarOrder, "下单(F4)");
  EXPECT_TRUE(seen.toolbarAboveBoard) << "the toolbar sits between the marquee and the board";
  EXPECT_EQ(seen.large.cx, 1920);
  EXPECT_EQ(seen.exchangeTable, (std::vector<std::string>{"m2505", "i2509", "y2505", "a2507"}));
  EXPECT_EQ(seen.combinationTable, (std::vector<std::string>{kCombination, "m2505", "m2509"}))
      << "the combination's legs are in the table, so that the host computes it";

  // The layout and the group were kept; the next session opens with them.
  const std::string ini = Config("Frame.ini");
  // What the session kept: the combination group with kind 1, and the 1920x1080 size from the
  // large picture.
  EXPECT_EQ(IniText(ini, "Group"), "组合自选");
  EXPECT_EQ(IniText(ini, "GroupKind"), "1") << "a combination group";
  EXPECT_EQ(IniText(ini, "Width"), "1920");
  EXPECT_EQ(IniText(ini, "Height"), "1080");
  // The exchange's combination group has the name of its contract group: the kind tells
  // which of the two was shown.
  char err[1024] = "";
  // A combination group also named 大商所 now exists. With GroupKind=1 in Frame.ini, the reopened
  // board must pick it over the contract group.
  ASSERT_EQ(localdata::AddWatchGroup(hubDo_, localdata::kCombinationGroups, "大商所", err, sizeof err), 1) << err;
  WriteFile(Config("Frame.ini"),
            "[QuoteBoard]\r\nLeft=10\r\nTop=20\r\nWidth=900\r\nHeight=600\r\nGroup=大商所\r\nGroupKind=1\r\n");
  RECT reopened{};
  LRESULT tab = -1;
  RunMainWindow([&](DWORD) {
    ::GetWindowRect(Main(), &reopened);
    // Four tabs, one per group; the fourth is the combination 大商所.
    WaitFor([&] { return ::SendMessageA(::GetDlgItem(Main(), BoardWindow::kTabsId), TCM_GETITEMCOUNT, 0, 0) == 4; });
    tab = ::SendMessageA(::GetDlgItem(Main(), BoardWindow::kTabsId), TCM_GETCURSEL, 0, 0);
    ::PostMessageA(Main(), WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(reopened.left, 10);
  EXPECT_EQ(reopened.top, 20);
  EXPECT_EQ(reopened.right - reopened.left, 900);
  EXPECT_EQ(reopened.bottom - reopened.top, 600);
  EXPECT_EQ(tab, 3) << "大商所组合, not the contract group 大商所";
}

// The row menu edits the user's groups: a contract added to another group, a new group
// named (a taken name refused in the dialog), a contract removed, a group deleted after a
// question. Groups made for an exchange are not offered.
TEST_F(QuoteBoardTest, TheRowMenuEditsTheUsersGroups) {
  Initialize(true, "[QuoteBoard]\r\nLeft=0\r\nTop=0\r\nWidth=1024\r\nHeight=768\r\nGroup=自选一\r\n");
  char err[1024] = "";
  ASSERT_EQ(localdata::AddWatchGroup(hubDo_, localdata::kContractGroups, "自选二", err, sizeof err), 1) << err;
  struct Seen {
    bool added = false, named = false, removed = false, deleted = false;
    std::string addHint, refusal, newHint, removeHint;
    std::vector<std::string> second, mine, first, tabs;
  } seen;
  RunMainWindow([&](DWORD) {
    WaitFor([&] { return set_->watchList.quoteCount == kContractCount; });
    // 加入自选组 ▸ 自选二 (the only other group of the user's: 大商所 is the exchange's).
    RightClick(1);
    seen.added = ChooseFromMenu({VK_DOWN, VK_RIGHT}, "quote_board_row_menu.bmp");
    WaitFor([&] { return !GroupItems("自选二").empty(); });
    seen.second = GroupItems("自选二");
    seen.addHint = HintText();

    // 新建自选组并加入: a taken name is refused in the dialog, a free one makes the group.
    RightClick(2);
    // Row 2 is i2509; the second item down is 新建自选组并加入.
    seen.named = ChooseFromMenu({VK_DOWN, VK_DOWN});
    HWND dialog = nullptr;
    // Shown: its controls are made and it takes what is typed.
    WaitFor([&] {
      dialog = ::FindWindowA(nullptr, "新建自选组");
      return dialog != nullptr && ::IsWindowVisible(dialog) && ::GetDlgItem(dialog, IDC_BOARD_GROUP_NAME) != nullptr;
    });
    if (dialog != nullptr) {
      ::SetDlgItemTextA(dialog, IDC_BOARD_GROUP_NAME, "自选二");
      ::PostMessageA(dialog, WM_COMMAND, IDOK, 0);
      WaitFor([&] {
        char text[256] = "";
        ::GetDlgItemTextA(dialog, IDC_BOARD_GROUP_HINT, text, sizeof text);
        seen.refusal = text;
        return !seen.refusal.empty();
      });
      WindowShot shot;
      CaptureWindow(dialog, ArtifactsDir() + "\\quote_board_group_name.bmp", shot);
      ::SetDlgItemTextA(dialog, IDC_BOARD_GROUP_NAME, "我的组");
      ::PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    }
    WaitFor([&] { return !GroupItems("我的组").empty(); });
    seen.mine = GroupItems("我的组");
    seen.newHint = HintText();

    // 从本组删除 on the shown group.
    RightClick(0);
    // Row 0 is m2505, removed from the shown group 自选一.
    seen.removed = ChooseFromMenu({VK_DOWN, VK_DOWN, VK_DOWN});
    WaitFor([&] { return GroupItems("自选一").size() == kContractCount - 1; });
    seen.first = GroupItems("自选一");
    seen.removeHint = HintText();

    // 删除本组, answered with OK.
    RightClick(0);
    seen.deleted = ChooseFromMenu({VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN});
    HWND question = nullptr;
    // "#32770" is the dialog class. A dialog whose parent is not the main window resets question
    // to null, so only the board's question is answered.
    WaitFor([&] {
      question = ::FindWindowA("#32770", nullptr);
      return question != nullptr && ::GetParent(question) == Main() ? true : (question = nullptr, false);
    });
    if (question != nullptr) ::PostMessageA(question, WM_COMMAND, IDOK, 0);
    HWND tabs = ::GetDlgItem(Main(), BoardWindow::kTabsId);
    // 自选一 is gone, leaving four tabs.
    WaitFor([&] { return ::SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0) == 4; });
    for (int i = 0; i < ::SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0); ++i) {
      char text[64] = "";
      TCITEMA item{};
      item.mask = TCIF_TEXT;
      item.pszText = text;
      item.cchTextMax = sizeof text;
      ::SendMessageA(tabs, TCM_GETITEMA, i, reinterpret_cast<LPARAM>(&item));
      seen.tabs.push_back(text);
    }
    ::PostMessageA(Main(), WM_CLOSE, 0, 0);
  });
  EXPECT_TRUE(seen.added && seen.named && seen.removed && seen.deleted) << "every menu opened";
  EXPECT_EQ(seen.second, std::vector<std::string>{"SR505"});
  EXPECT_EQ(seen.addHint, "SR505已加入自选组：自选二");
  EXPECT_EQ(seen.refusal, "组名已经存在，不允许增加同名组！");
  EXPECT_EQ(seen.mine, std::vector<std::string>{"i2509"});
  EXPECT_EQ(seen.newHint, "i2509已加入新的自选组：我的组");
  ASSERT_EQ(seen.first.size(), static_cast<std::size_t>(kContractCount - 1));
  EXPECT_EQ(seen.first.front(), "SR505") << "m2505 removed, the rest in order";
  EXPECT_EQ(seen.removeHint, "m2505已从自选组删除：自选一");
  EXPECT_EQ(seen.tabs, (std::vector<std::string>{"大商所", "自选二", "我的组", "组合自选"}));
  // The deleted group has no items any more.
  EXPECT_TRUE(GroupItems("自选一").empty());
}

// The order, deal and position tables of a session with one resting order and one fill.
void FillTradeTables(BusEntry hub) {
  namespace oc = vocabulary::order_column;
  namespace dc = vocabulary::deal_column;
  namespace pc = vocabulary::position_column;
  // Two order rows share the contract fields. Order 12 rests with 2 to fill at 3005 in state "a";
  // order 11 in state "c" filled 2 at 3012. One deal belongs to order 11 and one position holds 2
  // bought today.
  std::vector<std::string> order(oc::kCount), filled(oc::kCount), deal(dc::kCount), position(pc::kCount);
  for (auto* row : {&order, &filled}) {
    (*row)[oc::kExchangeCode] = "B";
    (*row)[oc::kExchangeName] = "大商所";
    (*row)[oc::kContract] = "m2505";
    (*row)[oc::kDirection] = "0";
    (*row)[oc::kOffset] = "0";
    (*row)[oc::kHedge] = "0";
    (*row)[oc::kPriceType] = "1";
    (*row)[oc::kTradingDay] = "20250701";
  }
  order[oc::kOrderNumber] = "12";
  order[oc::kState] = "a";
  order[oc::kPrice] = "3005";
  order[oc::kVolume] = order[oc::kRemaining] = "2";
  order[oc::kDealtVolume] = "0";
  order[oc::kInsertTime] = "09:31:00";
  filled[oc::kOrderNumber] = "11";
  filled[oc::kState] = "c";
  filled[oc::kPrice] = filled[oc::kDealPrice] = "3012";
  filled[oc::kVolume] = filled[oc::kDealtVolume] = "2";
  filled[oc::kRemaining] = "0";
  filled[oc::kInsertTime] = "09:30:00";
  deal[dc::kExchangeName] = "大商所";
  deal[dc::kOrderNumber] = "11";
  deal[dc::kContract] = "m2505";
  deal[dc::kDirection] = deal[dc::kOffset] = deal[dc::kHedge] = "0";
  deal[dc::kVolume] = "2";
  deal[dc::kPrice] = "3012";
  deal[dc::kDealTime] = "09:30:01";
  deal[dc::kDealNumber] = "D11";
  position[pc::kExchangeCode] = "B";
  position[pc::kExchangeName] = "大商所";
  position[pc::kContract] = "m2505";
  position[pc::kHedge] = "0";
  position[pc::kSide] = "0";
  position[pc::kBuyVolume] = position[pc::kBuyToday] = "2";
  position[pc::kHoldAverage] = position[pc::kOpenAverage] = "3012";
  position[pc::kTradingCode] = "T8001";
  // The first pair is spelled out so that the rest of the list deduces its type. Each table's rows
  // are built in hub memory, handed over with ReveiveTableQuery, then freed.
  for (auto [table, rows] : {std::pair{"_TableQueryOrder", std::vector<std::vector<std::string>>{order, filled}},
                             {"_TableQueryDeal", {deal}},
                             {"_TableQueryPosition", {position}}}) {
    requests::FieldRow* head = nullptr;
    ASSERT_TRUE(requests::makeRows(hub, rows, &head));
    ASSERT_EQ(gdata::ReveiveTableQuery(hub, table, head), 1);
    requests::freeRows(hub, head);
  }
}

TEST_F(QuoteBoardTest, QueryTabsSitUnderTheBoardAndTheBarBetweenMovesTheirBorder) {
  // QueryHeight=200 sets the query tabs' height, and the third argument loads TabQuery.dll.
  Initialize(true, "[QuoteBoard]\r\nLeft=0\r\nTop=0\r\nWidth=1024\r\nHeight=768\r\nGroup=自选一\r\nQueryHeight=200\r\n",
             true);
  FillTradeTables(hubDo_);
  struct Seen {
    RECT board{}, tabs{}, hint{}, strip{}, cancel{};
    int orders = -1, ordersBefore = -1;
    RECT dragged{};
    SIZE large{};
    RECT largeTabs{};
  } seen;
  auto rectOf = [this](HWND child) {
    RECT r{};
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, Main(), reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  RunMainWindow([&](DWORD ui) {
    HWND tabs = nullptr;
    WaitFor([&] { return (tabs = ::FindWindowExA(Main(), nullptr, "QvQueryTabs", nullptr)) != nullptr; });
    if (tabs == nullptr) return;
    auto orderRows = [&] {
      // The order grid is the tabs window's child 1201, found through its permanent window object;
      // -1 when no object is attached.
      auto* grid = static_cast<CxGrid*>(fw::Window::FromHandlePermanent(::GetDlgItem(tabs, 1201)));
      return grid != nullptr ? grid->GetRecordCount() : -1;
    };
    WaitFor([&] { return set_->watchList.quoteCount == kContractCount; });
    std::vector<localdata::Quote> quotes;
    for (int i = 0; i + 1 < kContractCount; ++i) quotes.push_back(QuoteOf(kContracts[i]));
    Push(ui, quotes);
    seen.board = rectOf(Grid());
    seen.tabs = rectOf(tabs);
    seen.hint = rectOf(::GetDlgItem(Main(), frame_ids::kHintFirst));
    seen.strip = rectOf(::GetDlgItem(tabs, 1200));
    seen.cancel = rectOf(::GetDlgItem(tabs, 1210));
    // The tables were read when the tabs were made; a new order shows once the host says so.
    seen.ordersBefore = orderRows();
    // On the window's thread a third order, 13 for y2505, is written into the order table.
    // "_TabQueryFocus" then tells the tabs to read it, which lifts the count from 2 to 3.
    app_.Run(ui, [&] {
      namespace oc = vocabulary::order_column;
      std::vector<std::string> order(oc::kCount);
      order[oc::kExchangeCode] = "B";
      order[oc::kOrderNumber] = "13";
      order[oc::kContract] = "y2505";
      order[oc::kState] = "a";
      order[oc::kTradingDay] = "20250701";
      requests::FieldRow* row = nullptr;
      requests::makeRows(hubDo_, {order}, &row);
      gdata::ModifyTableRecordByKeys(hubDo_, "_TableQueryOrder", row, {2, 0, 32});
      requests::freeRows(hubDo_, row);
      hubDo_("_TabQuery", "_TabQueryFocus", nullptr, nullptr, 0, nullptr, 0);
    });
    seen.orders = orderRows();
    WaitFor([&] { return Shot(ui).Has(Cell(0, frame_board::kLast), kRise); });
    Shot(ui, "main_window_query_tabs_1024x768.bmp");

    // The bar between board and tabs dragged 100 pixels up.
    const int barY = seen.tabs.top - 2;
    ::PostMessageA(Main(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(300, barY));
    ::PostMessageA(Main(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(300, barY - 100));
    ::PostMessageA(Main(), WM_LBUTTONUP, 0, MAKELPARAM(300, barY - 100));
    WaitFor([&] { return rectOf(tabs).top < seen.tabs.top - 50; });
    seen.dragged = rectOf(tabs);

    app_.Run(ui, [&] {
      HHOOK hook = ::SetWindowsHookExA(WH_CALLWNDPROCRET, &AnySize, nullptr, ::GetCurrentThreadId());
      ::MoveWindow(Main(), 0, 0, 1920, 1080, TRUE);
      ::UnhookWindowsHookEx(hook);
      RECT r;
      ::GetWindowRect(Main(), &r);
      seen.large = {r.right - r.left, r.bottom - r.top};
    });
    // After growing to 1920x1080 the tabs keep their 300 pixels and the board takes the extra
    // height.
    seen.largeTabs = rectOf(tabs);
    Shot(ui, "main_window_query_tabs_1920x1080.bmp");
    ::PostMessageA(Main(), WM_CLOSE, 0, 0);
  });
  ASSERT_NE(seen.tabs.bottom, 0) << "the main window holds the query tabs";
  EXPECT_EQ(seen.tabs.bottom - seen.tabs.top, 200) << "Frame.ini's QueryHeight";
  EXPECT_LE(seen.board.bottom, seen.tabs.top) << "the board above the tabs";
  EXPECT_GE(seen.board.bottom - seen.board.top, 200) << "the board keeps room";
  EXPECT_LE(seen.tabs.bottom, seen.hint.top) << "the hint lines under the tabs";
  EXPECT_EQ(seen.tabs.right - seen.tabs.left, seen.board.right - seen.board.left);
  EXPECT_GE(seen.cancel.left, seen.strip.right) << "the orders' buttons beside the tab strip, laid out before the "
                                                   "main window showed";
  EXPECT_GT(seen.cancel.right - seen.cancel.left, 0);
  EXPECT_EQ(seen.ordersBefore, 2);
  EXPECT_EQ(seen.orders, 3);
  EXPECT_NEAR(seen.dragged.bottom - seen.dragged.top, 300, 3) << "dragged 100 pixels up";
  EXPECT_EQ(seen.dragged.bottom, seen.tabs.bottom);
  EXPECT_EQ(seen.large.cx, 1920);
  EXPECT_NEAR(seen.largeTabs.bottom - seen.largeTabs.top, 300, 3) << "the tabs keep their height, the board grows";
  // The dragged height is written back to Frame.ini.
  const int kept = std::atoi(IniText(Config("Frame.ini"), "QueryHeight").c_str());
  EXPECT_NEAR(kept, 300, 3) << "the height is kept for the next session";
}

TEST_F(QuoteBoardTest, WithoutTheOrderModuleAClickShowsAHintAndTheMenuLogsInAgain) {
  // No order module, and no [QuoteBoard] section in Frame.ini.
  Initialize(false, "");
  std::string hint;
  auto [result, form] = RunMainWindow([&](DWORD ui) {
    WaitFor([&] { return set_->watchList.quoteCount == kContractCount; });
    Push(ui, {QuoteOf(kContracts[0])});
    WaitFor([&] { return Shot(ui).Has(Cell(0, frame_board::kLast), kRise); });
    // The ask click finds no _PopupOrder module, so the reason appears in the first hint line.
    Click(0, frame_board::kAsk);
    WaitFor([&] {
      char text[256] = "";
      ::GetWindowTextA(::GetDlgItem(Main(), frame_ids::kHintFirst), text, sizeof text);
      hint = text;
      return !hint.empty();
    });
    ::PostMessageA(Main(), WM_COMMAND, ID_FRAME_RELOGIN, 0);  // the menu's 重新登录
  });
  EXPECT_EQ(hint, "不能打开下单窗口：没有找到接口模块：_PopupOrder！");
  // For a relogin, "_CreateWindow" writes the 32-bit address of a login form to its out. Its
  // fields must match what FillWatchList passed to SetLoginInfo.
  ASSERT_NE(form, 0u) << "the window closed for a relogin and handed a login form back";
  const auto* login = reinterpret_cast<const session::LoginForm*>(static_cast<uintptr_t>(form));
  EXPECT_STREQ(login->accountId, "8001");
  EXPECT_STREQ(login->tradePassword, "pw1");
  EXPECT_STREQ(login->loginFormCode, "F01");
  EXPECT_STREQ(login->certType, "2");
  EXPECT_STREQ(login->certPassword, "cpw");
}

}  // namespace
