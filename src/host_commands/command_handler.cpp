#include "host_commands/command_handler.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "bus/bus_texts.h"
#include "bus/bus_value.h"
#include "bus/param_check.h"
#include "bus/param_list.h"
#include "host_commands/message_boxes.h"
#include "host_commands/message_wrap.h"

namespace host_commands {

namespace {

bool Is(const char* command, const char* name) { return std::strcmp(command, name) == 0; }

// An out buffer the caller states to be smaller than needed is refused; a length of 0
// or less means the caller did not state one.
bool OutFits(const void* out, int outLen, std::size_t needed) {
  return out != nullptr && (outLen <= 0 || static_cast<std::size_t>(outLen) >= needed);
}

const char kEmpty[] = "";

}  // namespace

ExternalBoxArgs messageBoxArgs(const char* title, const char* wrappedText) {
  ExternalBoxArgs args;
  args.a[3] = reinterpret_cast<intptr_t>(title);
  args.a[4] = reinterpret_cast<intptr_t>(wrappedText);
  args.a[5] = reinterpret_cast<intptr_t>(kConfirmButton);
  args.a[6] = reinterpret_cast<intptr_t>(kEmpty);
  args.a[9] = reinterpret_cast<intptr_t>(kEmpty);
  args.a[10] = reinterpret_cast<intptr_t>(kEmpty);
  return args;
}

int HandleHostCommand(void* context, const char* command, ParamList* params, void* out,
                      int outLen, char* err, int errLen) {
  auto& host = *static_cast<HostCommandContext*>(context);

  if (Is(command, "_ReceiveComData")) return 1;  // pushed data is fetched by the host itself

  if (Is(command, "_GetUpdateData")) {
    if (!RequireItems(params, 1, err, errLen)) return 0;
    auto* target = BusToPointer<UpdateInfo*>(params->Item(0));
    if (target == nullptr || host.update == nullptr) return 0;  // nowhere to copy to
    std::memcpy(target, host.update, sizeof(UpdateInfo));
    return 1;
  }

  if (Is(command, "_ClikConnectButton")) {
    if (!RequireItems(params, 2, err, errLen)) return 0;
    const int gateway = std::atoi(params->Item(0));
    const int status = std::atoi(params->Item(1));
    if (host.reconnector != nullptr) host.reconnector->reconnectOnClick(gateway, status);
    return 1;
  }

  if (Is(command, "_ShowMessageBox")) {
    if (!RequireItems(params, 2, err, errLen)) return 0;
    if (host.externalBoxes != nullptr) {
      const std::string text = wrapMessageText(params->Item(1));
      host.externalBoxes->showExternalMessageBox(messageBoxArgs(params->Item(0), text.c_str()));
    }
    return 1;
  }

  if (Is(command, "_GetCommandLineFeatureString")) {
    if (!OutFits(out, outLen, sizeof bus_name::kFeatureText)) return 0;
    std::memcpy(out, bus_name::kFeatureText, sizeof bus_name::kFeatureText);
    return 1;
  }

  if (Is(command, "_NotifyOrderFinish")) {
    if (!OutFits(out, outLen, sizeof(int32_t))) return 0;  // no value to forward
    int32_t value;
    std::memcpy(&value, out, sizeof value);
    if (host.commandLine != nullptr) host.commandLine->notifyOrderFinish(value);
    return 1;
  }

  if (Is(command, "_IsValidCommandLine")) {
    if (!OutFits(out, outLen, sizeof(int32_t))) return 0;
    const int32_t valid = host.commandLine != nullptr && host.commandLine->accepted() ? 1 : 0;
    std::memcpy(out, &valid, sizeof valid);
    return 1;
  }

  if (Is(command, "_ShowEQMessageBox")) {
    if (!RequireItems(params, 2, err, errLen)) return 0;
    const char* styleText = params->Item(2);
    const int style = styleText != nullptr ? std::atoi(styleText) : 0;
    if (host.messageBox == nullptr) return 0;
    return host.messageBox->runMessageBox(params->Item(0), params->Item(1), style) ==
                   kDialogFirstButton
               ? 1
               : 0;
  }

  return 0;  // unknown command: 0, no text
}

}  // namespace host_commands
