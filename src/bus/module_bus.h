// The module side of the bus: routing by target name, the second channel and the
// receiving side of "_CreateDllLink". Every module we build (Plindor, the hub's
// modules, test modules) keeps one ModuleBus and exports its two entries with
// BUS_EXPORT_ENTRIES.
#pragma once

#include "bus/bus_types.h"
#include "bus/hub_link.h"

class ModuleBus {
 public:
  ModuleBus(const char* ownName, CommandHandler handler, void* context = nullptr);

  int DoDataTransfer(const char* target, const char* command, ParamList* params, void* out,
                     int outLen, char* err, int errLen);
  int SADoDataTransfer(const char* target, const char* command, ParamList* params, void* out,
                       int outLen, char* err, int errLen);

  const HubLink& Link() const { return link_; }
  const char* OwnName() const { return ownName_; }
  bool Linked() const { return link_.hubDoDataTransfer != nullptr; }
  void SetHandler(CommandHandler handler, void* context);

 private:
  int AcceptLink(ParamList* params, void* out, int outLen, char* err, int errLen);

  const char* ownName_;
  CommandHandler handler_;
  void* context_;
  HubLink link_;
};

// Defines the two exported entries of a module around one ModuleBus object.
#if defined(_WIN32)
#define BUS_EXPORT __declspec(dllexport)
#else
#define BUS_EXPORT __attribute__((visibility("default")))
#endif
#define BUS_EXPORT_ENTRIES(busObject)                                                         \
  extern "C" BUS_EXPORT int BUS_CALL DoDataTransfer(const char* target, const char* command, \
                                                    ParamList* params, void* out, int outLen, \
                                                    char* err, int errLen) {                  \
    return (busObject).DoDataTransfer(target, command, params, out, outLen, err, errLen);    \
  }                                                                                           \
  extern "C" BUS_EXPORT int BUS_CALL SADoDataTransfer(                                        \
      const char* target, const char* command, ParamList* params, void* out, int outLen,      \
      char* err, int errLen) {                                                                \
    return (busObject).SADoDataTransfer(target, command, params, out, outLen, err, errLen);  \
  }
