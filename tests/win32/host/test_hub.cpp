// A small hub for the host's link tests. Built three ways:
//   TEST_HUB_OK       links the caller, answers "_Echo", calls back the linked caller
//                     with "_CallHost", records "_Terminate";
//   TEST_HUB_REFUSE   refuses "_CreateDllLink" with its own text;
//   TEST_HUB_HALF     exports DoDataTransfer only.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "bus/bus_value.h"
#include "bus/error_text.h"
#include "bus/param_list.h"

namespace {
BusEntry g_callerDo = nullptr;
char g_linkItems[4][260];
int g_terminated = 0;
}  // namespace

extern "C" __declspec(dllexport) int BUS_CALL DoDataTransfer(const char* target,
                                                            const char* command,
                                                            ParamList* params, void* out,
                                                            int outLen, char* err, int errLen) {
  if (std::strcmp(command, "_CreateDllLink") == 0) {
#if defined(TEST_HUB_REFUSE)
    CopyErrorText("测试枢纽拒绝连接", err, errLen);
    return 0;
#else
    if (ParamList::CountOf(params) < 4) return 0;
    for (int i = 0; i < 4; ++i) std::snprintf(g_linkItems[i], 260, "%s", params->Item(i));
    g_callerDo = BusToPointer<BusEntry>(params->Item(1));
    if (out) std::snprintf(static_cast<char*>(out), outLen, "%s", "_FrameWindow");
    return 1;
#endif
  }
  if (target == nullptr || std::strcmp(target, "_FrameWindow") != 0) return 0;
  if (std::strcmp(command, "_Echo") == 0) {
    std::snprintf(static_cast<char*>(out), outLen, "%s", ParamList::ItemOf(params, 0));
    return 1;
  }
  if (std::strcmp(command, "_CallHost") == 0 && g_callerDo) {
    return g_callerDo("_Carvost", "_GetCommandLineFeatureString", nullptr, out, outLen, err,
                      errLen);
  }
  if (std::strcmp(command, "_Terminate") == 0) {
    ++g_terminated;
    return 1;
  }
  return 0;
}

#if !defined(TEST_HUB_HALF)
extern "C" __declspec(dllexport) int BUS_CALL SADoDataTransfer(const char*, const char*,
                                                              ParamList*, void*, int, char*,
                                                              int) {
  return 0;
}
#endif

// What the test reads back.
extern "C" __declspec(dllexport) const char* TestHubLinkItem(int i) { return g_linkItems[i]; }
extern "C" __declspec(dllexport) int TestHubTerminated() { return g_terminated; }
