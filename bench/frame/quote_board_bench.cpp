// The quote board under a full quote stream: the real hub (Frame.dll) with the real
// global-data module, one watch-list group of 500 contracts shown on the board, and every
// contract quoted 10 times a second (5,000 quotes a second). Quotes are merged into the
// watch-list on the window's thread every 10 ms, as the host's push pump does; the board
// picks the changes up on its own timer and repaints the changed cells.
//
// Measured over the run (after a warm-up):
//   - the process's CPU time as a share of one core (window thread, merging, painting);
//   - for quotes of rows on screen, the time from the quote's merge to the end of the
//     grid's next paint after the board's next refresh: median and 99th percentile.
//     The board refreshes every 250 ms, so the median is bounded below by its wait; the
//     part from the refresh to the end of the paint is shown beside it.
// Run from the program directory (Dlls\Frame.dll): quote_board_bench [seconds]
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bus/bus_texts.h"
#include "bus/bus_value.h"
#include "bus/contracts/global_data_commands.h"
#include "bus/global_memory.h"
#include "bus/host_bus.h"
#include "bus/param_list.h"
#include "framework/application.h"
#include "localdata/global_table_set.h"
#include "localdata/watch_quotes.h"
#include "modules/frame/board_window.h"
#include "modules/frame/core/quote_board.h"
#include "requests/request_record.h"

namespace {

constexpr int kContracts = 500;
constexpr int kQuotesPerSecond = 10;   // per contract
constexpr int kMergeMilliseconds = 10;  // the host's push pump step
constexpr int kRowsOnScreen = 20;       // rows surely visible in the 1024x700 window
constexpr double kWarmUpSeconds = 2.0;

using Clock = std::chrono::steady_clock;

BusEntry g_hubDo = nullptr;

int BUS_CALL HostDo(const char* target, const char* command, ParamList* params, void* out, int outLen, char* err,
                    int errLen) {
  if (target != nullptr && std::strcmp(target, bus_name::kHost) == 0) return 0;
  return g_hubDo ? g_hubDo(target, command, params, out, outLen, err, errLen) : 0;
}
int BUS_CALL HostSA(const char*, const char*, ParamList*, void*, int, char*, int) { return 0; }

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
}

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

uint64_t ProcessCpu100ns() {
  FILETIME created, exited, kernel, user;
  if (!::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  auto value = [](const FILETIME& t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  return value(kernel) + value(user);
}

// ---- what the run sees ----------------------------------------------------------------

struct Run {
  HWND main = nullptr;
  HWND grid = nullptr;
  WNDPROC mainProc = nullptr;
  WNDPROC gridProc = nullptr;
  std::vector<Clock::time_point> merged;  // quotes of rows on screen not yet refreshed
  std::vector<Clock::time_point> waiting;  // refreshed by the board, not yet painted
  std::vector<double> latencies;          // milliseconds
  Clock::time_point refreshed;            // the board's last refresh that found changes
  std::vector<double> paintDelays;        // from that refresh to the grid's paint, ms
  std::atomic<bool> measuring{false};
};
Run g_run;

// The board refreshes on the main window's timer: what was merged before is now in the grid.
LRESULT CALLBACK MainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = ::CallWindowProcA(g_run.mainProc, hwnd, message, wParam, lParam);
  if (message == WM_TIMER && wParam == BoardWindow::kTimerId) {
    if (g_run.waiting.empty() && !g_run.merged.empty()) g_run.refreshed = Clock::now();
    g_run.waiting.insert(g_run.waiting.end(), g_run.merged.begin(), g_run.merged.end());
    g_run.merged.clear();
  }
  return result;
}

// The end of the grid's paint: every refreshed quote is on screen now.
LRESULT CALLBACK GridProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = ::CallWindowProcA(g_run.gridProc, hwnd, message, wParam, lParam);
  if (message == WM_PAINT && !g_run.waiting.empty()) {
    const Clock::time_point now = Clock::now();
    if (g_run.measuring) {
      for (const Clock::time_point& at : g_run.waiting) g_run.latencies.push_back(Milliseconds(now - at));
      g_run.paintDelays.push_back(Milliseconds(now - g_run.refreshed));
    }
    g_run.waiting.clear();
  }
  return result;
}

// ---- the stream ------------------------------------------------------------------------

struct Stream {
  std::vector<localdata::Quote> quotes;  // one per contract, walked on every update
  std::vector<double> next;             // the next update of each contract, ms after start
  Clock::time_point start;
  uint32_t seed = 12345;
  long long merges = 0;

  int Random(int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<uint32_t>(n));
  }
  // Every update due by now, merged as the push pump does.
  void MergeDue() {
    const double now = Milliseconds(Clock::now() - start);
    const Clock::time_point at = Clock::now();
    for (int i = 0; i < kContracts; ++i) {
      while (next[i] <= now) {
        localdata::Quote& q = quotes[i];
        const double step = (Random(3) - 1) * 1.0;
        q.lastPrice += step;
        q.bidPrice = q.lastPrice - 1;
        q.askPrice = q.lastPrice + 1;
        q.bidVolume = 1 + Random(300);
        q.askVolume = 1 + Random(300);
        q.number80 += 1 + Random(20);
        localdata::UpdateWatchQuote(g_hubDo, q);
        if (i < kRowsOnScreen) g_run.merged.push_back(at);
        next[i] += 1000.0 / kQuotesPerSecond;
        ++merges;
      }
    }
  }
};
Stream g_stream;

constexpr UINT kMerge = WM_APP + 41;

class BenchApp : public fw::Application {
 public:
  bool PreTranslateMessage(MSG* msg) override {
    if (msg->hwnd != nullptr || msg->message != kMerge) return false;
    g_stream.MergeDue();
    return true;
  }
};

// ---- the world -------------------------------------------------------------------------

bool FillWatchList(localdata::GlobalTableSet* set) {
  const char* exchanges[][2] = {{"A", "郑商所"}, {"B", "大商所"}, {"C", "上期所"}, {"D", "中金所"}};
  for (auto& e : exchanges) {
    localdata::ExchangeRecord record{};
    std::strcpy(record.code, e[0]);
    std::strcpy(record.name, e[1]);
    if (localdata::AddExchange(g_hubDo, record) != 1) return false;
  }
  requests::FieldRow* first = nullptr;
  requests::FieldRow* last = nullptr;
  std::vector<void*> blocks;
  g_stream.quotes.resize(kContracts);
  g_stream.next.resize(kContracts);
  for (int i = 0; i < kContracts; ++i) {
    localdata::Quote& q = g_stream.quotes[i];
    std::snprintf(q.exchange, sizeof q.exchange, "%c", 'A' + i % 4);
    std::snprintf(q.code, sizeof q.code, "c%03d", i);
    std::snprintf(q.name, sizeof q.name, "合约%03d", i);
    q.price88 = 3000 + i;
    q.lastPrice = q.price88;
    q.bidPrice = q.lastPrice - 1;
    q.askPrice = q.lastPrice + 1;
    q.bidVolume = q.askVolume = 10;
    q.number84 = 100000 + i;
    q.price144 = q.price88 * 1.1;
    q.price152 = q.price88 * 0.9;
    g_stream.next[i] = 1000.0 / kQuotesPerSecond * i / kContracts;  // staggered
    void* block = nullptr;
    if (!g_hubDo(bus_name::kHub, "_AllocGlobalMemory", nullptr, &block, static_cast<int>(requests::FieldRowSize(13)),
                 nullptr, 0))
      return false;
    auto* row = static_cast<requests::FieldRow*>(block);
    row->slotCount = row->filledCount = 13;
    std::strcpy(requests::SlotOf(row, 0), q.exchange);
    std::strcpy(requests::SlotOf(row, 2), q.code);
    std::strcpy(requests::SlotOf(row, 12), "1");
    row->previous = last;
    (last ? last->next : first) = row;
    last = row;
    blocks.push_back(block);
  }
  const bool received = gdata::ReveiveTableQuery(g_hubDo, "_TableQueryVariety", first) == 1;
  for (void* block : blocks) g_hubDo(bus_name::kHub, "_FreeGlobalMemory", nullptr, &block, 0, nullptr, 0);
  if (!received) return false;
  gdata::SetLoginInfo(g_hubDo, "8001", "pw1", "F01", "S99", "2", "cpw", nullptr);

  char err[1024] = "";
  if (localdata::AddWatchGroup(g_hubDo, localdata::kContractGroups, "自选一", err, sizeof err) != 1) {
    std::fprintf(stderr, "watch group: %s\n", err);
    return false;
  }
  localdata::GroupTable* table = set->watchList.contractGroups;
  auto* group = static_cast<localdata::WatchGroup*>(GlobalZeroAlloc(localdata::watchGroupSize(kContracts)));
  std::memcpy(group, localdata::groupAt(table, 0), sizeof *group);
  group->capacity = kContracts;
  group->itemCount = kContracts;
  auto* items = reinterpret_cast<frame_board::WatchItem*>(group + 1);
  for (int i = 0; i < kContracts; ++i) {
    std::strcpy(items[i].exchange, g_stream.quotes[i].exchange);
    std::strcpy(items[i].code, g_stream.quotes[i].code);
  }
  GlobalZeroFree(localdata::groupAt(table, 0));
  localdata::setGroupAt(table, 0, group);
  return true;
}

HWND MainWindow() {
  uint32_t value = 0;
  if (!g_hubDo(bus_name::kHub, "_GetMainWndHandle", nullptr, &value, 4, nullptr, 0)) return nullptr;
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t index = std::min(values.size() - 1, static_cast<std::size_t>(p * (values.size() - 1) + 0.5));
  return values[index];
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  char path[MAX_PATH] = "";
  ::GetCurrentDirectoryA(sizeof path, path);
  const std::string dist = path;
  HMODULE hub = ::LoadLibraryA((dist + "\\Dlls\\Frame.dll").c_str());
  HMODULE resources = ::LoadLibraryA((dist + "\\Dlls\\ResourceChs.dll").c_str());
  if (hub == nullptr || resources == nullptr) {
    std::printf("quote board: run me from the program directory (Dlls\\Frame.dll)\n");
    return 1;
  }
  g_hubDo = reinterpret_cast<BusEntry>(reinterpret_cast<void*>(::GetProcAddress(hub, "DoDataTransfer")));
  char name[260] = "", err[1024] = "";
  const uint32_t instance = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(::GetModuleHandleA(nullptr)));
  if (SendCreateDllLink(g_hubDo, instance, &HostDo, &HostSA, bus_name::kHost, name, err, sizeof err) != 1) {
    std::printf("quote board: link failed: %s\n", err);
    return 1;
  }
  BenchApp app;
  app.SetResourceModule(resources);

  char temp[MAX_PATH] = "";
  ::GetTempPathA(sizeof temp, temp);
  const std::string config = std::string(temp) + "quorvel-board-bench-" + std::to_string(::GetCurrentProcessId());
  ::CreateDirectoryA(config.c_str(), nullptr);
  auto file = [&](const char* name) { return config + "\\" + name; };
  WriteFile(file("ModelDll.ini"), "[ModelDll]\r\nCount=1\r\nModule1=" + dist + "\\Dlls\\GlobalData.dll\r\n");
  WriteFile(file("Frame.ini"), "[FrameWindow]\r\nTitleText=行情\r\n[QuoteBoard]\r\nLeft=0\r\nTop=0\r\n"
                               "Width=1024\r\nHeight=700\r\nGroup=自选一\r\n");
  ParamList items(10);
  for (const char* name : {"ModelDll.ini", "Frame.ini", "Menu.ini", "colorref.ini"}) items.Add(file(name).c_str());
  if (g_hubDo(bus_name::kHub, "_Initialize", &items, nullptr, 0, err, sizeof err) != 1) {
    std::printf("quote board: hub initialisation failed: %s\n", err);
    return 1;
  }
  localdata::GlobalTableSet* set = localdata::globalTableSet(g_hubDo);
  if (set == nullptr || !FillWatchList(set)) {
    std::printf("quote board: the watch-list could not be filled\n");
    return 1;
  }

  const DWORD uiThread = ::GetCurrentThreadId();
  uint64_t cpuStart = 0, cpuEnd = 0;
  Clock::time_point measuredFrom, measuredTo;
  std::thread driver([&] {
    HWND main = nullptr;
    for (int i = 0; i < 3000 && (main = MainWindow()) == nullptr; ++i) ::Sleep(10);
    HWND grid = main ? ::GetDlgItem(main, BoardWindow::kGridId) : nullptr;
    if (grid != nullptr) {
      g_run.main = main;
      g_run.grid = grid;
      g_run.mainProc = reinterpret_cast<WNDPROC>(::SetWindowLongPtrA(main, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MainProc)));
      g_run.gridProc = reinterpret_cast<WNDPROC>(::SetWindowLongPtrA(grid, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&GridProc)));
      g_stream.start = Clock::now();
      const Clock::time_point warmEnd = g_stream.start + std::chrono::milliseconds(static_cast<int>(kWarmUpSeconds * 1000));
      const Clock::time_point end = warmEnd + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
      bool measuring = false;
      while (Clock::now() < end) {
        if (!measuring && Clock::now() >= warmEnd) {
          measuring = true;
          measuredFrom = Clock::now();
          cpuStart = ProcessCpu100ns();
          ::PostThreadMessageA(uiThread, kMerge, 0, 0);
          g_run.measuring = true;  // read on the window's thread only after the next merge
        }
        ::PostThreadMessageA(uiThread, kMerge, 0, 0);
        ::Sleep(kMergeMilliseconds);
      }
      cpuEnd = ProcessCpu100ns();
      measuredTo = Clock::now();
      ::Sleep(400);  // the last refresh and paint
      g_run.measuring = false;
    }
    ::PostMessageA(main, WM_CLOSE, 0, 0);
  });
  ParamList list(10);
  list.AddInt(AddressToBus(&app));
  uint32_t out = 0;
  const int ran = g_hubDo(bus_name::kHub, "_CreateWindow", &list, &out, 4, err, sizeof err);
  driver.join();
  g_hubDo(bus_name::kHub, "_Terminate", nullptr, nullptr, 0, nullptr, 0);
  for (const char* name : {"ModelDll.ini", "Frame.ini", "Menu.ini", "colorref.ini"}) ::DeleteFileA(file(name).c_str());
  ::RemoveDirectoryA(config.c_str());
  if (ran != 1 || g_run.grid == nullptr) {
    std::printf("quote board: the main window did not run: %s\n", err);
    return 1;
  }
  const double wall = Milliseconds(measuredTo - measuredFrom);
  const double cpu = (cpuEnd - cpuStart) / 1e4;  // 100 ns units to ms
  std::printf("quote board, %d contracts at %d quotes/s each (%lld quotes merged), %.1f s measured\n", kContracts,
              kQuotesPerSecond, g_stream.merges, wall / 1000);
  std::printf("board cpu share %.1f %%\n", 100.0 * cpu / wall);
  std::printf("quote to repaint median %.1f ms p99 %.1f ms (%zu quotes on screen)\n",
              Percentile(g_run.latencies, 0.5), Percentile(g_run.latencies, 0.99), g_run.latencies.size());
  std::printf("refresh to paint median %.1f ms p99 %.1f ms (%zu paints)\n", Percentile(g_run.paintDelays, 0.5),
              Percentile(g_run.paintDelays, 0.99), g_run.paintDelays.size());
  return 0;
}
