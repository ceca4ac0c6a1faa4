// Dlls\ProfitAndLossOrder.dll ("_ProfitAndLossOrder"): stop-loss and take-profit orders of
// a position, sent to the back end as conditional close orders ("条件单下单").
//   "_ShowProfitLoss": items exchange, contract, direction ("1" long, "2" short), available
//     lots, average price (as the positions tab sends them); opens the stop window for
//     the position, or brings it up filled anew. Refused (0, err) when the items are
//     short or malformed or the contract is unknown.
//   "_BatchOrderDoCommit" (no items): sends the pair the window queued. The window posts
//     thread message 1226 when its OK is accepted, and the host answers that message on
//     the user-interface thread with this command, so both conditional orders of a
//     position go out together there. Answers 1 also when nothing waits (a stray commit
//     is harmless).
//   "_GetMainWndObject": out 4 = the stop window's object while it is shown, else null.
//   "_Terminate": the window goes (the hub sends it before it unloads the module).
// Any other command is not handled: 0 without a text, as every module answers.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bus/bus_texts.h"
#include "bus/contracts/hub_commands.h"
#include "bus/error_text.h"
#include "bus/module_bus.h"
#include "bus/param_check.h"
#include "bus/param_list.h"
#include "modules/profit_loss/stop_window.h"

namespace {

int HandleCommand(void*, const char* command, ParamList* params, void* out, int outLen, char* err,
                  int errLen);

ModuleBus g_bus("_ProfitAndLossOrder", HandleCommand);
std::unique_ptr<CStopDlg> g_window;

// Makes the window object on first use, owned by the main window.
CStopDlg* Window() {
  if (!g_window) {
    void* mainWindow = nullptr;
    hub::GetMainWndObject(g_bus.Link().hubDoDataTransfer, &mainWindow);
    g_window = std::make_unique<CStopDlg>(g_bus.Link().hubDoDataTransfer, static_cast<fw::Window*>(mainWindow));
  }
  return g_window.get();
}

int ShowProfitLoss(ParamList* params, char* err, int errLen) {
  if (!RequireItems(params, pnl::kShowItems, err, errLen)) return 0;
  if (!g_bus.Linked()) {
    CopyErrorText(bus_text::kNotLinked, err, errLen);
    return 0;
  }
  std::vector<std::string> items;
  for (int i = 0; i < pnl::kShowItems; ++i) items.emplace_back(params->Item(i) != nullptr ? params->Item(i) : "");
  pnl::Position position;
  std::string message;
  if (!pnl::PositionOfItems(items, &position, &message) || !Window()->Open(position, &message)) {
    if (g_window && g_window->Handle() == nullptr) g_window.reset();
    CopyErrorText(message.c_str(), err, errLen);
    return 0;
  }
  return 1;
}

int HandleCommand(void*, const char* command, ParamList* params, void* out, int outLen, char* err,
                  int errLen) {
  if (std::strcmp(command, "_ShowProfitLoss") == 0) return ShowProfitLoss(params, err, errLen);
  if (std::strcmp(command, "_BatchOrderDoCommit") == 0) {
    if (g_window) g_window->Commit();
    return 1;
  }
  if (std::strcmp(command, "_GetMainWndObject") == 0) {
    if (out == nullptr || outLen < 4) {
      CopyErrorText("输出缓冲区不能小于4字节！", err, errLen);
      return 0;
    }
    const bool shown = g_window && g_window->Handle() != nullptr && g_window->IsWindowVisible();
    const auto address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(shown ? g_window.get() : nullptr));
    std::memcpy(out, &address, sizeof address);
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
