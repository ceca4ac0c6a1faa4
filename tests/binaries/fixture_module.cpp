// Small images for the binary check's refusal cases: a module with the bus entries in the
// form each case asks for (FIXTURE_DECORATED: stdcall names; FIXTURE_NO_ENTRIES: none;
// FIXTURE_RUNTIME: C++ library use that needs the MinGW runtime when not linked statically;
// FIXTURE_FOREIGN: a call into a DLL that is neither Windows' nor ours; FIXTURE_SYSTEM: calls
// into Windows DLLs, which the check accepts).
#include <cstring>
#include <stdexcept>
#include <string>

#if defined(FIXTURE_FOREIGN)
extern "C" __declspec(dllimport) int ForeignCall(int);
#elif defined(FIXTURE_SYSTEM)
#include <windows.h>
#include <shlwapi.h>
#endif

#if defined(FIXTURE_DECORATED)
#define ENTRY extern "C" __declspec(dllexport) int __stdcall
#elif !defined(FIXTURE_NO_ENTRIES)
#define ENTRY extern "C" __declspec(dllexport) int
#endif

#ifdef ENTRY
ENTRY DoDataTransfer(const char* target, const char* command, void*, void*, int, char* err,
                     int errLen) {
  int result = target != nullptr && command != nullptr;
#if defined(FIXTURE_RUNTIME)
  try {
    if (std::string(target).empty()) throw std::runtime_error("no target");
  } catch (const std::exception& e) {
    if (err != nullptr && errLen > 0) std::strncpy(err, e.what(), static_cast<std::size_t>(errLen) - 1);
    result = 0;
  }
#elif defined(FIXTURE_FOREIGN)
  result = ForeignCall(result);
#elif defined(FIXTURE_SYSTEM)
  char path[MAX_PATH] = "C:\\x\\y";
  DWORD handle = 0;
  result = ::PathRemoveFileSpecA(path) && ::GetFileVersionInfoSizeA(path, &handle) == 0;
#endif
  (void)err;
  (void)errLen;
  return result;
}
ENTRY SADoDataTransfer(const char* target, const char* command, void* params, void* out, int outLen,
                       char* err, int errLen) {
  return DoDataTransfer(target, command, params, out, outLen, err, errLen);
}
#else
extern "C" __declspec(dllexport) int SomethingElse() { return 1; }
#endif
