// A stand-in "_PopupOrder" for the quote board's tests: every call it gets is told to the
// host as "_Record" ["<command>|<item 1>|<item 2>|..."] and answered with 1.
#include <windows.h>

#include <string>

#include "bus/module_bus.h"
#include "bus/param_list.h"

namespace {
int Handle(void*, const char* command, ParamList* params, void*, int, char*, int);
ModuleBus g_bus("_PopupOrder", Handle);

int Handle(void*, const char* command, ParamList* params, void*, int, char*, int) {
  std::string event = command != nullptr ? command : "";
  for (int i = 0; i < ParamList::CountOf(params); ++i) event += std::string("|") + params->Item(i);
  ParamList list(2);
  list.Add(event.c_str());
  g_bus.DoDataTransfer("_Carvost", "_Record", &list, nullptr, 0, nullptr, 0);
  return 1;
}
}  // namespace

extern "C" BUS_EXPORT int BUS_CALL DoDataTransfer(const char* target, const char* command, ParamList* params,
                                                  void* out, int outLen, char* err, int errLen) {
  return g_bus.DoDataTransfer(target, command, params, out, outLen, err, errLen);
}

extern "C" BUS_EXPORT int BUS_CALL SADoDataTransfer(const char* target, const char* command, ParamList* params,
                                                    void* out, int outLen, char* err, int errLen) {
  return g_bus.SADoDataTransfer(target, command, params, out, outLen, err, errLen);
}
