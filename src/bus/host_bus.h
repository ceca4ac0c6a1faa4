// The host's side of the bus: routing for "_Carvost" and the link to the hub.
// Loading a DLL goes through ModuleLoader so that the link logic is the same code on
// Windows (LoadLibraryA) and in the native tests (a table of fake hubs).
#pragma once

#include <cstddef>

#include "bus/bus_types.h"

struct ModuleLoader {
  virtual ~ModuleLoader() = default;
  virtual void* Load(const char* path) = 0;  // null when it cannot be loaded
  virtual void* Symbol(void* module, const char* name) = 0;
  virtual void Unload(void* module) = 0;
};

// The hub path "%s\Dlls\Frame.dll" for a program directory, cut to 259 characters.
void HubPathFor(const char* programDir, char* path, std::size_t pathSize);

class HostBus {
 public:
  struct Identity {
    uint32_t instance;          // the running program's module instance
    BusEntry ownDoDataTransfer;  // the host's exported entries, handed to the hub
    BusEntry ownSADoDataTransfer;
  };

  HostBus(CommandHandler handler, void* context, ModuleLoader& loader, Identity identity);

  // Routing of the host's DoDataTransfer.
  int DoDataTransfer(const char* target, const char* command, ParamList* params, void* out,
                     int outLen, char* err, int errLen);
  // The host's second channel does nothing.
  int SADoDataTransfer(const char*, const char*, ParamList*, void*, int, char*, int) { return 0; }

  int LinkHub(const char* path, char* err, int errLen);
  int UnlinkHub();

  bool Linked() const { return hubDoDataTransfer_ != nullptr; }
  void* HubModule() const { return hubModule_; }

 private:
  CommandHandler handler_;
  void* context_;
  ModuleLoader& loader_;
  Identity identity_;
  void* hubModule_ = nullptr;
  BusEntry hubDoDataTransfer_ = nullptr;
};

// The linking side of "_CreateDllLink": hands the four items to the recipient's entry.
// On 1 the 260-byte nameOut holds the recipient's bus name.
int SendCreateDllLink(BusEntry recipient, uint32_t ownInstance, BusEntry ownDo, BusEntry ownSA,
                      const char* ownName, char* nameOut, char* err, int errLen);
