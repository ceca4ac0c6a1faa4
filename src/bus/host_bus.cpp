/*
 * Routes the host's bus calls and manages its link to the hub library. A call for the host's own
 * name goes to the registered handler; any other call is forwarded through the hub's entry once
 * linked, or fails with a not-linked text. LinkHub loads the library, resolves both entries and
 * does the _CreateDllLink handshake before recording anything. UnlinkHub sends _Terminate, unloads
 * the library and clears both fields. Both bump the global-data table generation.
 */
#include "bus/host_bus.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "bus/bus_texts.h"
#include "bus/bus_value.h"
#include "bus/contracts/global_data_commands.h"
#include "bus/error_text.h"
#include "bus/param_list.h"

void HubPathFor(const char* programDir, char* path, std::size_t pathSize) {
  if (path == nullptr || pathSize == 0) return;
  // Formatting into a 260-byte buffer first cuts the path to 259 characters even when pathSize is
  // larger. A null programDir gives "\Dlls\Frame.dll".
  char buffer[260];
  std::snprintf(buffer, sizeof buffer, "%s\\Dlls\\Frame.dll", programDir ? programDir : "");
  std::snprintf(path, pathSize, "%s", buffer);
}

int SendCreateDllLink(BusEntry recipient, uint32_t ownInstance, BusEntry ownDo, BusEntry ownSA,
                      const char* ownName, char* nameOut, char* err, int errLen) {
  ParamList list(10);
  // Through int32_t so the bits survive: instance 0x80000000 goes as -2147483648.
  list.AddInt(static_cast<long>(static_cast<int32_t>(ownInstance)));
  list.AddInt(AddressToBus(reinterpret_cast<const void*>(ownDo)));
  list.AddInt(AddressToBus(reinterpret_cast<const void*>(ownSA)));
  list.Add(ownName);
  char name[260] = "";
  // The host passes no target; the recipient writes its bus name into the 260-byte buffer.
  int result = recipient(nullptr, bus_name::kCreateDllLink, &list, name, sizeof name, err, errLen);
  // All 260 bytes are copied, so nameOut must hold at least that many.
  if (nameOut) std::memcpy(nameOut, name, sizeof name);
  return result;
}

HostBus::HostBus(CommandHandler handler, void* context, ModuleLoader& loader, Identity identity)
    : handler_(handler), context_(context), loader_(loader), identity_(identity) {}

int HostBus::DoDataTransfer(const char* target, const char* command, ParamList* params,
                            void* out, int outLen, char* err, int errLen) {
  if (target != nullptr && std::strcmp(target, bus_name::kHost) == 0) {
    // A null handler or command returns 0 without writing err.
    if (handler_ == nullptr || command == nullptr) return 0;
    return handler_(context_, command, params, out, outLen, err, errLen);
  }
  if (hubDoDataTransfer_ != nullptr)
    return hubDoDataTransfer_(target, command, params, out, outLen, err, errLen);
  CopyErrorText(bus_text::kNotLinked, err, errLen);
  return 0;
}

int HostBus::LinkHub(const char* path, char* err, int errLen) {
  void* module = loader_.Load(path);
  if (module == nullptr) {
    const std::string format = bus_text::kHubLoadFailed;
    const std::string::size_type at = format.find("%s");
    // The path is spliced into the message at "%s"; a null path leaves that gap empty.
    const std::string text = format.substr(0, at) + (path ? path : "") + format.substr(at + 2);
    CopyErrorText(text.c_str(), err, errLen);
    return 0;
  }
  auto hubDo = reinterpret_cast<BusEntry>(loader_.Symbol(module, "DoDataTransfer"));
  auto hubSA = reinterpret_cast<BusEntry>(loader_.Symbol(module, "SADoDataTransfer"));
  if (hubDo == nullptr || hubSA == nullptr) {
    CopyErrorText(bus_text::kHubEntryMissing, err, errLen);
    return 0;  // the library stays loaded until the process ends
  }
  // The handshake comes before the fields are set, so a refused link leaves Linked() false.
  if (!SendCreateDllLink(hubDo, identity_.instance, identity_.ownDoDataTransfer,
                         identity_.ownSADoDataTransfer, bus_name::kHost, nullptr, err, errLen))
    return 0;
  hubModule_ = module;
  hubDoDataTransfer_ = hubDo;
  gdata::TablesChanged();  // other modules, other tables
  return 1;
}

int HostBus::UnlinkHub() {
  // The _Terminate result is ignored; unlinking goes on regardless.
  if (hubDoDataTransfer_ != nullptr)
    hubDoDataTransfer_(bus_name::kHub, "_Terminate", nullptr, nullptr, 0, nullptr, 0);
  if (hubModule_ != nullptr) loader_.Unload(hubModule_);
  hubModule_ = nullptr;
  hubDoDataTransfer_ = nullptr;
  gdata::TablesChanged();
  // Returns 1 even when nothing was linked, after still bumping the counter.
  return 1;
}
