// Dlls\PopupOrder.dll ("_PopupOrder"): the order ticket.
//   "_ShowOrder": items contract code, direction ("1" buy, "2" sell), price text, and
//     after them open/close ("0" open, "1" close, "2" close today) and volume (lots),
//     each optional (no list or no items: an empty ticket); opens the ticket, or brings
//     it up, filled with them. Without the open/close and volume items those entries keep
//     what they held.
//   "_ReciveMessage": items message, wParam, lParam, window, as the host offers key-downs
//     to the hub: F4 (key-down 256 or 260) brings the ticket up as it was left and is
//     consumed (1); every other key is left to the window it was meant for (0), so the
//     ticket's own Tab, Enter and Esc still reach it.
//   "_GetMainWndObject": out 4 = the ticket's window object while it is shown, else null
//     (the host then takes the main window's).
//   "_Terminate": the ticket window goes (the hub sends it before it unloads the module).
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "bus/bus_texts.h"
#include "bus/bus_value.h"
#include "bus/contracts/hub_commands.h"
#include "bus/error_text.h"
#include "bus/module_bus.h"
#include "bus/param_check.h"
#include "bus/param_list.h"
#include "modules/popup_order/ticket_window.h"

namespace {

int HandleCommand(void*, const char* command, ParamList* params, void* out, int outLen, char* err,
                  int errLen);

ModuleBus g_bus("_PopupOrder", HandleCommand);
std::unique_ptr<CTicketDlg> g_ticket;
constexpr long kShowTicketKey = VK_F4;

// Makes the ticket object on first use, owned by the main window.
CTicketDlg* Ticket() {
  if (!g_ticket) {
    void* mainWindow = nullptr;
    hub::GetMainWndObject(g_bus.Link().hubDoDataTransfer, &mainWindow);
    g_ticket = std::make_unique<CTicketDlg>(g_bus.Link().hubDoDataTransfer, static_cast<fw::Window*>(mainWindow));
  }
  return g_ticket.get();
}

std::string ItemOr(const ParamList* params, int index) {
  const char* item = index < ParamList::CountOf(params) ? params->Item(index) : nullptr;
  return item != nullptr ? item : "";
}

int ShowOrder(ParamList* params, char* err, int errLen) {
  if (!g_bus.Linked()) {
    CopyErrorText(bus_text::kNotLinked, err, errLen);
    return 0;
  }
  const std::string contract = ItemOr(params, 0);
  const std::string direction = ticket::DirectionOfShowItem(ItemOr(params, 1));
  const std::string price = ItemOr(params, 2);
  const std::string offset = ItemOr(params, 3);
  const std::string volume = ItemOr(params, 4);
  if (!Ticket()->Open(contract, direction, price, offset, volume)) {
    g_ticket.reset();
    CopyErrorText("委托窗口无法打开！", err, errLen);
    return 0;
  }
  return 1;
}

int ReciveMessage(ParamList* params, char* err, int errLen) {
  if (!RequireItems(params, 4, err, errLen)) return 0;
  const long message = BusToLong(params->Item(0));
  const long key = BusToLong(params->Item(1));
  if ((message != WM_KEYDOWN && message != WM_SYSKEYDOWN) || key != kShowTicketKey) return 0;
  if (!g_bus.Linked() || !Ticket()->Raise()) {
    g_ticket.reset();
    return 0;
  }
  return 1;
}

int HandleCommand(void*, const char* command, ParamList* params, void* out, int outLen, char* err,
                  int errLen) {
  if (std::strcmp(command, "_ShowOrder") == 0) return ShowOrder(params, err, errLen);
  if (std::strcmp(command, "_ReciveMessage") == 0) return ReciveMessage(params, err, errLen);
  if (std::strcmp(command, "_GetMainWndObject") == 0) {
    if (out == nullptr || outLen < 4) {
      CopyErrorText("输出缓冲区不能小于4字节！", err, errLen);
      return 0;
    }
    const bool shown = g_ticket && g_ticket->Handle() != nullptr && g_ticket->IsWindowVisible();
    const auto address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(shown ? g_ticket.get() : nullptr));
    std::memcpy(out, &address, sizeof address);
    return 1;
  }
  if (std::strcmp(command, "_Terminate") == 0) {
    g_ticket.reset();
    return 1;
  }
  return 0;
}

}  // namespace

BUS_EXPORT_ENTRIES(g_bus)
