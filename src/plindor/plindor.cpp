// Plindor's bus side: the name "_Plindor", the link to the hub and the five window
// commands.
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "bus/bus_texts.h"
#include "bus/bus_value.h"
#include "bus/error_text.h"
#include "bus/module_bus.h"
#include "bus/param_check.h"
#include "bus/param_list.h"
#include "plindor/plindor_dialog.h"

namespace {

// The dialog template in the application's resource library; its low 16 bits are the
// resource number.
std::uint32_t g_templateNumber = 262;

// Constructed when the library is loaded, destroyed (with its window) when it is unloaded.
CPlindorDlg g_window;

bool Is(const char* command, const char* name) { return std::strcmp(command, name) == 0; }

int HandleCommand(void*, const char* command, ParamList* params, void*, int, char* err,
                  int errLen) {
  if (Is(command, "_CreateWindow")) {
    if (!RequireItems(params, 1, err, errLen)) return 0;
    auto* parent = BusToPointer<fw::Window*>(params->Item(0));
    // Not checked: a missing template or a second creation still answers 1.
    g_window.Create(LOWORD(g_templateNumber), parent);
    return 1;
  }
  if (Is(command, "_MoveWindow")) {
    if (!RequireItems(params, 4, err, errLen)) return 0;
    long left = BusToLong(params->Item(0));
    long top = BusToLong(params->Item(1));
    long right = BusToLong(params->Item(2));
    long bottom = BusToLong(params->Item(3));
    if (g_window.IsWindow()) {
      g_window.MoveWindow(static_cast<int>(left), static_cast<int>(top),
                          static_cast<int>(right - left), static_cast<int>(bottom - top), true);
    }
    return 1;
  }
  if (Is(command, "_ShowWindow")) {
    if (g_window.IsWindow()) {
      g_window.ShowWindow(SW_SHOW);
      g_window.OnShowHook();
    }
    return 1;
  }
  if (Is(command, "_HideWindow")) {
    if (g_window.IsWindow()) {
      g_window.OnHideHook();
      g_window.ShowWindow(SW_HIDE);
    }
    return 1;
  }
  if (Is(command, "_SetWindowColor")) {
    g_window.OnColorHook(static_cast<COLORREF>(BusToLong(ParamList::ItemOf(params, 0))));
    return 0;
  }
  return 0;
}

ModuleBus g_bus(bus_name::kPlindor, HandleCommand);

}  // namespace

BUS_EXPORT_ENTRIES(g_bus)
