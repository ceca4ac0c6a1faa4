// The hub's two exported entries around its one FrameHub object.
#include <windows.h>

#include "frame_hub.h"

// This symbol marks the start of this module's image; its address serves as the module's instance
// handle.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {
// The single hub is built on the first call through either entry and lives until the module is
// unloaded.
FrameHub& Hub() {
  static FrameHub hub(reinterpret_cast<HINSTANCE>(&__ImageBase));
  return hub;
}
}  // namespace

extern "C" __declspec(dllexport) int BUS_CALL DoDataTransfer(const char* target, const char* command,
                                                             ParamList* params, void* out, int outLen,
                                                             char* err, int errLen) {
  // Both entries share one hub; the flag tells Route which channel the call came in on.
  return Hub().Route(false, target, command, params, out, outLen, err, errLen);
}

extern "C" __declspec(dllexport) int BUS_CALL SADoDataTransfer(const char* target, const char* command,
                                                               ParamList* params, void* out, int outLen,
                                                               char* err, int errLen) {
  return Hub().Route(true, target, command, params, out, outLen, err, errLen);
}
