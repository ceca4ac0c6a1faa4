/*
 * Provides the fakes used by the host-command tests. FakeLoader treats a module handle as the
 * address of an offered symbol table inside libraries_. Symbol therefore looks names up in that
 * map, and Unload finds the library by comparing addresses. Every step is logged, and loads minus
 * unloads are counted per name. FakeBoxes' functions append each call to the shared static calls
 * vector and answer from static fields, which Reset restores to fixed values, so tests call Reset
 * before relying on them.
 */
#include "tests/host_commands/fake_libraries.h"

namespace host_commands_test {

void* FakeLoader::Load(const char* path) {
  auto found = libraries_.find(path);
  // A missing library is logged as a failed load, leaves the counts alone and yields null.
  if (found == libraries_.end()) {
    log.push_back(std::string("load ") + path + " failed");
    return nullptr;
  }
  log.push_back(std::string("load ") + path);
  ++references_[path];
  // std::map nodes do not move, so this address stays usable as the module handle while the
  // library remains in the table.
  return &found->second;
}

void* FakeLoader::Symbol(void* module, const char* name) {
  // Logged before the lookup, so a name that turns out to be missing still appears in the log.
  log.push_back(std::string("symbol ") + name);
  auto* symbols = static_cast<std::map<std::string, void*>*>(module);
  auto found = symbols->find(name);
  return found == symbols->end() ? nullptr : found->second;
}

void FakeLoader::Unload(void* module) {
  // Handles are table addresses, so the module is found by comparing each table's address with it.
  for (auto& [name, symbols] : libraries_) {
    if (&symbols == module) {
      log.push_back("unload " + name);
      --references_[name];
      return;
    }
  }
  // An unknown handle is logged and changes no count.
  log.push_back("unload of an unknown module");
}

int FakeLoader::References(const std::string& name) const {
  auto found = references_.find(name);
  // A name that was never loaded counts 0.
  return found == references_.end() ? 0 : found->second;
}

std::vector<BoxCall> FakeBoxes::calls;
int32_t FakeBoxes::nextWaitingHandle = 0;
int32_t FakeBoxes::messageHandle = 0;
intptr_t FakeBoxes::showAnswer = 0;
std::vector<int> FakeBoxes::textArgs;

void FakeBoxes::Reset() {
  calls.clear();
  // Waiting handles start at 501, the message box handle is 77 and the show answer is 1, which the
  // tests' expected numbers depend on.
  nextWaitingHandle = 501;
  messageHandle = 77;
  showAnswer = 1;
  textArgs.clear();
}

int32_t QUIBBET_CALL FakeBoxes::SetText(int32_t handle, const char* text) {
  BoxCall call;
  call.function = "QuibbetSetText";
  call.handle = handle;
  call.text = text;
  calls.push_back(call);
  // The empty, closing text answers 0. Otherwise an existing handle is kept, or the next new one
  // is handed out: 0 gets 501, 501 stays 501, and after a close 0 gets 502.
  if (text[0] == '\0') return 0;
  return handle != 0 ? handle : nextWaitingHandle++;
}

int32_t TROMSEL_CALL FakeBoxes::Create(TromselCallback callback, intptr_t a, intptr_t b) {
  BoxCall call;
  call.function = "TromselCreate";
  call.args = {reinterpret_cast<intptr_t>(callback), a, b};
  calls.push_back(call);
  return messageHandle;
}

void TROMSEL_CALL FakeBoxes::Destroy(int32_t handle) {
  BoxCall call;
  call.function = "TromselDestroy";
  call.handle = handle;
  calls.push_back(call);
}

intptr_t TROMSEL_CALL FakeBoxes::Show(int32_t handle, intptr_t a1, intptr_t a2, intptr_t a3,
                                      intptr_t a4, intptr_t a5, intptr_t a6, intptr_t a7,
                                      intptr_t a8, intptr_t a9, intptr_t a10, intptr_t a11,
                                      intptr_t a12, intptr_t a13, intptr_t a14) {
  BoxCall call;
  call.function = "TromselShow";
  call.handle = handle;
  call.args = {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14};
  // Listed arguments are read as C strings during the call, while the caller's text still exists;
  // a null address is recorded as "<null>". Each index must be below 14.
  for (int i : textArgs) {
    const intptr_t address = call.args[i];
    call.texts[i] = address != 0 ? std::string(reinterpret_cast<const char*>(address)) : "<null>";
  }
  calls.push_back(call);
  return showAnswer;
}

std::map<std::string, void*> FakeBoxes::Quibbet() {
  return {{kQuibbetSetText, reinterpret_cast<void*>(&SetText)}};
}

std::map<std::string, void*> FakeBoxes::Tromsel() {
  return {{kTromselCreate, reinterpret_cast<void*>(&Create)},
          {kTromselDestroy, reinterpret_cast<void*>(&Destroy)},
          {kTromselShow, reinterpret_cast<void*>(&Show)}};
}

}  // namespace host_commands_test
