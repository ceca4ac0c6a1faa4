// A DLL that is no complete bus module: it exports DoDataTransfer (which would link and
// answer every call) but not SADoDataTransfer, so the hub must not load it.
#include <cstring>

#include "bus/bus_types.h"

class ParamList;

extern "C" __declspec(dllexport) int BUS_CALL DoDataTransfer(const char*, const char*, ParamList*, void* out,
                                                             int outLen, char*, int) {
  if (out != nullptr && outLen > 12) std::strcpy(static_cast<char*>(out), "_TestBroken");
  return 1;
}
