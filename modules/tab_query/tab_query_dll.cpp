// Dlls\TabQuery.dll ("_TabQuery"): the query tabs under the quote board.
//   "_CreateQueryWindow": item = the parent window's handle (decimal); out 4 = the tabs'
//     child window (the same one again while it exists), which the caller places. The
//     tabs read the tables at once and ask the back end for the funds when idle.
//   "_TabQueryFocus" (no list, or the items of a combined fill): the order, deal and
//     position tables changed; they are read again.
//   "_IDF_TabQueryAccountRefreshFund" (item 1): the funds are asked for again, the
//     positions read again.
//   "_ConbineOrderReport", "_ConbineOrderDeletePush", "_ConbineOrderDealPush" (item: the
//     address of the row or record): the orders (and for a fill the deals and positions)
//     are read again.
//   "_TabQueryUpdateCombineContract", "_TabQueryCombinePosition": nothing to read, the
//     positions again.
//   "_TradeStatus_Initialize" (a new trading day), "_ConnectToServer" (the trading gateway
//     connected): everything read and asked for again, the conditional orders too.
//     "_TradeStatus_Open": the tables.
//   "_TabQueryTermChanged" (no items; the global-data module, a row of the conditional-
//     order table written): that table read again once the window's thread is idle.
//   "_TabQueryTermInserted" (no items; the stop window, conditional orders made): the
//     back end asked for the conditional orders again once the window's thread is idle.
//   "_Terminate": the window goes.
// Each answers 1; without a window they only answer.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "bus/bus_texts.h"
#include "bus/bus_value.h"
#include "bus/error_text.h"
#include "bus/module_bus.h"
#include "bus/param_check.h"
#include "bus/param_list.h"
#include "modules/tab_query/query_window.h"

namespace {

int HandleCommand(void*, const char* command, ParamList* params, void* out, int outLen, char* err,
                  int errLen);

ModuleBus g_bus("_TabQuery", HandleCommand);
std::unique_ptr<QueryWindow> g_window;

HINSTANCE ModuleInstance() {
  HMODULE module = nullptr;
  ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&ModuleInstance), &module);
  return module;
}

// The window class names this module's window procedure: it goes with the module.
struct ClassRelease {
  ~ClassRelease() {
    g_window.reset();
    ::UnregisterClassA(QueryWindow::kClassName, ModuleInstance());
  }
} g_classRelease;

int CreateQueryWindow(ParamList* params, void* out, int outLen, char* err, int errLen) {
  if (!RequireItems(params, 1, err, errLen)) return 0;
  if (out == nullptr || outLen < 4) {
    CopyErrorText("输出缓冲区不能小于4字节！", err, errLen);
    return 0;
  }
  if (!g_bus.Linked()) {
    CopyErrorText(bus_text::kNotLinked, err, errLen);
    return 0;
  }
  HWND parent = BusToPointer<HWND>(params->Item(0));
  if (parent == nullptr || !::IsWindow(parent)) {
    CopyErrorText("父窗口句柄无效！", err, errLen);
    return 0;
  }
  // A window of an earlier main window went with it.
  if (g_window && (g_window->Handle() == nullptr || ::GetParent(g_window->Handle()) != parent)) g_window.reset();
  if (!g_window) {
    auto window = std::make_unique<QueryWindow>(g_bus.Link().hubDoDataTransfer, ModuleInstance());
    if (window->Create(parent) == nullptr) {
      CopyErrorText("查询窗口无法创建！", err, errLen);
      return 0;
    }
    g_window = std::move(window);
  }
  const auto handle = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(g_window->Handle()));
  std::memcpy(out, &handle, sizeof handle);
  return 1;
}

void Refresh(unsigned what, bool later) {
  if (!g_window || g_window->Handle() == nullptr) return;
  if (later) {
    g_window->RefreshLater(what);
  } else {
    g_window->Refresh(what);
  }
}

struct Notification {
  const char* command;
  int items;        // items it must carry
  unsigned reads;   // what the tabs read again
  bool later = false;  // once the window's thread is idle: the sender may be writing a table
};

constexpr Notification kNotifications[] = {
    {"_TabQueryFocus", 0, QueryWindow::kTables},
    {"_IDF_TabQueryAccountRefreshFund", 1, QueryWindow::kFunds | QueryWindow::kPositions},
    {"_ConbineOrderReport", 1, QueryWindow::kOrders},
    {"_ConbineOrderDeletePush", 1, QueryWindow::kOrders},
    {"_ConbineOrderDealPush", 1, QueryWindow::kTables},
    {"_TabQueryUpdateCombineContract", 0, 0},
    {"_TabQueryCombinePosition", 0, QueryWindow::kPositions},
    {"_TradeStatus_Initialize", 1, QueryWindow::kTables | QueryWindow::kFunds | QueryWindow::kTermQuery},
    {"_TradeStatus_Open", 1, QueryWindow::kTables},
    {"_ConnectToServer", 0, QueryWindow::kTables | QueryWindow::kFunds | QueryWindow::kTermQuery},
    {"_TabQueryTermChanged", 0, QueryWindow::kTerms, true},
    {"_TabQueryTermInserted", 0, QueryWindow::kTermQuery, true},
};

int HandleCommand(void*, const char* command, ParamList* params, void* out, int outLen, char* err,
                  int errLen) {
  if (std::strcmp(command, "_CreateQueryWindow") == 0) return CreateQueryWindow(params, out, outLen, err, errLen);
  for (const Notification& n : kNotifications) {
    if (std::strcmp(command, n.command) != 0) continue;
    if (n.items > 0 && !RequireItems(params, n.items, err, errLen)) return 0;
    Refresh(n.reads, n.later);
    return 1;
  }
  if (std::strcmp(command, "_Terminate") == 0) {
    g_window.reset();
    return 1;
  }
  return 0;
}

}  // namespace

BUS_EXPORT_ENTRIES(g_bus)
