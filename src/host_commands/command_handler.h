// The host's command handler: every call addressed to "_Carvost". It keeps no state of
// its own; it reads the session's state through the interfaces of host_state.h and shows
// messages through the host's message-box dialog and the external message box.
#pragma once

#include "bus/bus_types.h"
#include "host_commands/external_boxes.h"
#include "host_commands/host_state.h"

namespace host_commands {

// What the handler works with. update must be set; the others may be null while the
// session has not attached them (no command line accepted, nothing to reconnect).
struct HostCommandContext {
  const UpdateInfo* update = nullptr;
  CommandLineState* commandLine = nullptr;
  Reconnector* reconnector = nullptr;
  MessageBoxDialog* messageBox = nullptr;
  ExternalBoxes* externalBoxes = nullptr;
};

// Answers one command; context points at a HostCommandContext (the shape of a bus
// participant's CommandHandler). An unknown command answers 0 without a text.
int HandleHostCommand(void* context, const char* command, ParamList* params, void* out,
                      int outLen, char* err, int errLen);

// The arguments "_ShowMessageBox" hands to "TromselShow": title, the wrapped text and one
// "确认" button, everything else empty or 0.
ExternalBoxArgs messageBoxArgs(const char* title, const char* wrappedText);

}  // namespace host_commands
