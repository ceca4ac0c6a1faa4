// A module loader over a table of fake libraries, and fake waiting-box and message-box
// functions that record every call, for the host's binding of its outside libraries.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bus/host_bus.h"
#include "modules/quibbet/quibbet_api.h"
#include "modules/tromsel/tromsel_api.h"

namespace host_commands_test {

class FakeLoader : public ModuleLoader {
 public:
  // A library the loader can load, with the functions it exports.
  void Offer(const std::string& name, std::map<std::string, void*> symbols) {
    libraries_[name] = std::move(symbols);
  }
  void* Load(const char* path) override;
  void* Symbol(void* module, const char* name) override;
  void Unload(void* module) override;

  // Loads minus unloads of a library.
  int References(const std::string& name) const;
  // "load <name>", "unload <name>" and "symbol <name>" in order; a failed load is
  // logged as "load <name> failed".
  std::vector<std::string> log;

 private:
  std::map<std::string, std::map<std::string, void*>> libraries_;
  std::map<std::string, int> references_;
};

// What the fake library functions were called with.
struct BoxCall {
  std::string function;
  int32_t handle = 0;
  std::string text;            // QuibbetSetText's text
  std::vector<intptr_t> args;  // TromselShow's fourteen, TromselCreate's three
  std::map<int, std::string> texts;  // TromselShow's text arguments (0-based), read at the call
};

struct FakeBoxes {
  static std::vector<BoxCall> calls;
  static int32_t nextWaitingHandle;  // what QuibbetSetText answers for a text
  static int32_t messageHandle;      // what TromselCreate answers
  static intptr_t showAnswer;        // what TromselShow answers
  static std::vector<int> textArgs;  // TromselShow's arguments (0-based) to read as texts
  static void Reset();

  static int32_t QUIBBET_CALL SetText(int32_t handle, const char* text);
  static int32_t TROMSEL_CALL Create(TromselCallback callback, intptr_t a, intptr_t b);
  static void TROMSEL_CALL Destroy(int32_t handle);
  static intptr_t TROMSEL_CALL Show(int32_t handle, intptr_t a1, intptr_t a2, intptr_t a3,
                                    intptr_t a4, intptr_t a5, intptr_t a6, intptr_t a7,
                                    intptr_t a8, intptr_t a9, intptr_t a10, intptr_t a11,
                                    intptr_t a12, intptr_t a13, intptr_t a14);

  // The complete libraries.
  static std::map<std::string, void*> Quibbet();
  static std::map<std::string, void*> Tromsel();
};

}  // namespace host_commands_test
