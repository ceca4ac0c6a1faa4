// A bus module for the hub's tests, built several times under different bus names
// (HUB_TEST_NAME). HUB_TEST_REFUSE_LINK builds a module that refuses "_CreateDllLink".
//
// Commands (target = own name):
//   "_Echo" [text]            out = "<own name>:<text>"
//   "_AskOther" [name, text]  asks module <name> for "_Echo" [text] through the hub;
//                             out and result are that module's answer
//   "_AskHost" [text]         asks "_Carvost" for "_HostEcho" [text]; out = its answer
//   "_Alloc" [bytes]          gets a block from the hub, writes the own name into it and
//                             stores its address in the caller's pointer variable (out)
//   "_Fail"                   0 with "<own name>拒绝执行！"
//   "_Terminate"              tells the host "_Record" ["terminate <own name>"]
//   "_ReciveMessage" [message, wParam, lParam, window]
//                             tells the host "_Record" ["key <own name> <message> <wParam>"];
//                             1 (consumed) for F4 (wParam 115), else 0
// On unload (FreeLibrary) it tells the host "_Record" ["unload <own name>"].
// The second channel answers a call for its own name with out = "SA:<command>".
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bus/bus_texts.h"
#include "bus/error_text.h"
#include "bus/module_bus.h"
#include "bus/param_list.h"

namespace {
int Handle(void*, const char* command, ParamList* params, void* out, int outLen, char* err, int errLen);
ModuleBus g_bus(HUB_TEST_NAME, Handle);

void CopyOut(const std::string& text, void* out, int outLen) {
  if (out == nullptr || outLen <= 0) return;
  char* buffer = static_cast<char*>(out);
  std::strncpy(buffer, text.c_str(), static_cast<std::size_t>(outLen) - 1);
  buffer[outLen - 1] = '\0';
}

void Record(const std::string& event) {
  ParamList list(2);
  list.Add(event.c_str());
  g_bus.DoDataTransfer(bus_name::kHost, "_Record", &list, nullptr, 0, nullptr, 0);
}

bool Is(const char* command, const char* name) { return std::strcmp(command, name) == 0; }

int Handle(void*, const char* command, ParamList* params, void* out, int outLen, char* err, int errLen) {
  int needs = Is(command, "_AskOther") ? 2 : (Is(command, "_Echo") || Is(command, "_AskHost") || Is(command, "_Alloc")) ? 1 : 0;
  if (needs > 0 && params == nullptr) {
    CopyErrorText(bus_text::kListEmpty, err, errLen);
    return 0;
  }
  if (needs > 0 && params->Count() < needs) {
    CopyErrorText(needs == 1 ? bus_text::kNeedOne : bus_text::kNeedTwo, err, errLen);
    return 0;
  }
  if (Is(command, "_Echo")) {
    CopyOut(std::string(HUB_TEST_NAME) + ":" + params->Item(0), out, outLen);
    return 1;
  }
  if (Is(command, "_AskOther") || Is(command, "_AskHost")) {
    bool host = Is(command, "_AskHost");
    ParamList list(10);
    list.Add(params->Item(host ? 0 : 1));
    return g_bus.DoDataTransfer(host ? bus_name::kHost : params->Item(0), host ? "_HostEcho" : "_Echo", &list, out,
                                outLen, err, errLen);
  }
  if (Is(command, "_Alloc")) {
    if (out == nullptr) return 0;
    void* block = nullptr;
    if (!g_bus.DoDataTransfer(bus_name::kHub, "_AllocGlobalMemory", nullptr, &block, std::atoi(params->Item(0)),
                              err, errLen))
      return 0;
    std::strcpy(static_cast<char*>(block), HUB_TEST_NAME);
    *static_cast<void**>(out) = block;
    return 1;
  }
  if (Is(command, "_Fail")) {
    CopyErrorText(HUB_TEST_NAME "拒绝执行！", err, errLen);
    return 0;
  }
  if (Is(command, "_ReciveMessage") && params != nullptr && params->Count() >= 4) {
    Record(std::string("key ") + HUB_TEST_NAME + " " + params->Item(0) + " " + params->Item(1));
    return std::strcmp(params->Item(1), "115") == 0 ? 1 : 0;
  }
  if (Is(command, "_Terminate")) {
    Record("terminate " HUB_TEST_NAME);
    return 1;
  }
  return 0;
}
}  // namespace

extern "C" BUS_EXPORT int BUS_CALL DoDataTransfer(const char* target, const char* command, ParamList* params,
                                                  void* out, int outLen, char* err, int errLen) {
#if defined(HUB_TEST_REFUSE_LINK)
  if (command != nullptr && std::strcmp(command, bus_name::kCreateDllLink) == 0) {
    CopyErrorText(HUB_TEST_NAME "不接受连接！", err, errLen);
    return 0;
  }
#endif
  return g_bus.DoDataTransfer(target, command, params, out, outLen, err, errLen);
}

extern "C" BUS_EXPORT int BUS_CALL SADoDataTransfer(const char* target, const char* command, ParamList* params,
                                                    void* out, int outLen, char* err, int errLen) {
  if (target != nullptr && std::strcmp(target, HUB_TEST_NAME) == 0) {
    CopyOut(std::string("SA:") + (command ? command : ""), out, outLen);
    return 1;
  }
  return g_bus.SADoDataTransfer(target, command, params, out, outLen, err, errLen);
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  // reserved is null for FreeLibrary, non-null at process exit.
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr && g_bus.Linked()) Record("unload " HUB_TEST_NAME);
  return TRUE;
}
