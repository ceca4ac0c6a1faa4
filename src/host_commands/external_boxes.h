// The host's binding of the two outside libraries it loads by name: the waiting box
// (Quibbet.dll) and the message box (Tromsel.dll). A missing library or function is never
// reported: the text is simply not shown. Used on the user-interface thread only.
#pragma once

#include <cstdint>

#include "bus/host_bus.h"
#include "modules/quibbet/quibbet_api.h"
#include "modules/tromsel/tromsel_api.h"

namespace host_commands {

// The fourteen arguments after the handle of "TromselShow", in their order.
struct ExternalBoxArgs {
  intptr_t a[14] = {};
};

class ExternalBoxes {
 public:
  explicit ExternalBoxes(ModuleLoader& loader) : loader_(loader) {}
  ExternalBoxes(const ExternalBoxes&) = delete;
  ExternalBoxes& operator=(const ExternalBoxes&) = delete;

  // Shows or updates the waiting box; an empty (or null) text closes it and unloads the
  // library, which the next text loads again. 0 when the library or its function is
  // missing.
  int setWaitingText(const char* text);

  // Loads the message box library and creates its handle; 0 when that failed.
  int loadMessageBox();
  // Destroys the handle and unloads the library (only when "TromselDestroy" is known).
  void unloadMessageBox();
  // "TromselShow" with the handle and the fourteen arguments; 0 without calling when
  // the message box is not loaded.
  intptr_t showExternalMessageBox(const ExternalBoxArgs& args);

  bool waitingBoxLoaded() const { return waitingLibrary_ != nullptr; }
  int32_t waitingHandle() const { return waitingHandle_; }
  bool messageBoxLoaded() const { return messageLibrary_ != nullptr && show_ != nullptr; }
  int32_t messageBoxHandle() const { return messageHandle_; }

 private:
  ModuleLoader& loader_;
  void* waitingLibrary_ = nullptr;
  QuibbetSetTextFn setText_ = nullptr;
  int32_t waitingHandle_ = 0;
  void* messageLibrary_ = nullptr;
  TromselCreateFn create_ = nullptr;
  TromselDestroyFn destroy_ = nullptr;
  TromselShowFn show_ = nullptr;
  int32_t messageHandle_ = 0;
};

// The callback the host hands to "TromselCreate": it does nothing.
void TROMSEL_CALL IgnoreMessageBoxEvent(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                                        intptr_t);

}  // namespace host_commands
