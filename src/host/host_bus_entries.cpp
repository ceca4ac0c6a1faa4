/*
 * Builds the host's one bus on first use and exports two C entries that forward every transfer
 * into it. The bus gets the host command handler, its own module loader, and an identity made from
 * the process's module handle and the addresses of both entries.
 */
#include "host/host_bus_entries.h"

#include <windows.h>

#include "host/host_commands.h"
#include "host/win32_module_loader.h"

HostBus& TheHostBus() {
  static Win32ModuleLoader loader;
  static HostBus bus(&HostCommandHandler, nullptr, loader,
                     HostBus::Identity{static_cast<uint32_t>(reinterpret_cast<uintptr_t>(
                                           ::GetModuleHandleA(nullptr))),
                                       &DoDataTransfer, &SADoDataTransfer});
  return bus;
}

extern "C" int BUS_CALL DoDataTransfer(const char* target, const char* command, ParamList* params,
                                       void* out, int outLen, char* err, int errLen) {
  return TheHostBus().DoDataTransfer(target, command, params, out, outLen, err, errLen);
}

extern "C" int BUS_CALL SADoDataTransfer(const char* target, const char* command,
                                         ParamList* params, void* out, int outLen, char* err,
                                         int errLen) {
  return TheHostBus().SADoDataTransfer(target, command, params, out, outLen, err, errLen);
}
