// The host's command handler "_Carvost" as the process has it: the portable handler
// over the process's update record, the message-box dialog and the external boxes. The
// session attaches its command-line state and reconnect routine when it has them.
#pragma once

#include "bus/bus_texts.h"
#include "host_commands/command_handler.h"

class ParamList;

inline constexpr const auto& kCommandLineFeatureText = bus_name::kFeatureText;

// The bus handler of "_Carvost" (the context is not used: the process has one host).
int HostCommandHandler(void* context, const char* command, ParamList* params, void* out,
                       int outLen, char* err, int errLen);

// The process's handler state, the update record (zero-filled at load) and the external
// waiting and message boxes.
host_commands::HostCommandContext& TheHostCommandContext();
host_commands::UpdateInfo& TheUpdateInfo();
host_commands::ExternalBoxes& TheExternalBoxes();

// The message-box dialog of "_ShowEQMessageBox". When the dialog cannot open (its
// template or icon missing from the resource library) the message is shown in the
// standard message box with the reason, and the user's answer still counts.
class DialogMessageBox : public host_commands::MessageBoxDialog {
 public:
  int runMessageBox(const char* title, const char* text, int style) override;
};
