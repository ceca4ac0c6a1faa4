#include "host_commands/external_boxes.h"

namespace host_commands {

void TROMSEL_CALL IgnoreMessageBoxEvent(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                                        intptr_t) {}

int ExternalBoxes::setWaitingText(const char* text) {
  if (waitingLibrary_ == nullptr) {
    waitingLibrary_ = loader_.Load(kQuibbetLibrary);
    setText_ = waitingLibrary_ != nullptr
                   ? reinterpret_cast<QuibbetSetTextFn>(loader_.Symbol(waitingLibrary_, kQuibbetSetText))
                   : nullptr;
    if (setText_ == nullptr) {
      if (waitingLibrary_ != nullptr) loader_.Unload(waitingLibrary_);
      waitingLibrary_ = nullptr;
      return 0;
    }
  }
  const char* shown = text != nullptr ? text : "";
  waitingHandle_ = setText_(waitingHandle_, shown);
  if (shown[0] == '\0') {
    // The handle keeps the value the closing call returned.
    loader_.Unload(waitingLibrary_);
    waitingLibrary_ = nullptr;
    setText_ = nullptr;
  }
  return 1;
}

int ExternalBoxes::loadMessageBox() {
  messageLibrary_ = loader_.Load(kTromselLibrary);
  if (messageLibrary_ == nullptr) return 0;
  create_ = reinterpret_cast<TromselCreateFn>(loader_.Symbol(messageLibrary_, kTromselCreate));
  if (create_ == nullptr) return 0;  // the library stays loaded
  destroy_ = reinterpret_cast<TromselDestroyFn>(loader_.Symbol(messageLibrary_, kTromselDestroy));
  show_ = reinterpret_cast<TromselShowFn>(loader_.Symbol(messageLibrary_, kTromselShow));
  if (destroy_ == nullptr || show_ == nullptr) {
    unloadMessageBox();
    // Without "TromselDestroy" the library stays loaded, but no box was created: nothing
    // may be shown through it.
    create_ = nullptr;
    destroy_ = nullptr;
    show_ = nullptr;
    return 0;
  }
  messageHandle_ = create_(&IgnoreMessageBoxEvent, 0, 0);
  return 1;
}

void ExternalBoxes::unloadMessageBox() {
  if (destroy_ == nullptr) return;
  destroy_(messageHandle_);
  loader_.Unload(messageLibrary_);
  messageLibrary_ = nullptr;
  create_ = nullptr;
  destroy_ = nullptr;
  show_ = nullptr;
}

intptr_t ExternalBoxes::showExternalMessageBox(const ExternalBoxArgs& args) {
  if (!messageBoxLoaded()) return 0;
  const intptr_t* a = args.a;
  return show_(messageHandle_, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10],
               a[11], a[12], a[13]);
}

}  // namespace host_commands
