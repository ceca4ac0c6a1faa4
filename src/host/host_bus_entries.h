// The host's two exported bus entries and the one link state of the process.
#pragma once

#include "bus/bus_types.h"
#include "bus/host_bus.h"

extern "C" __declspec(dllexport) int BUS_CALL DoDataTransfer(const char* target,
                                                            const char* command,
                                                            ParamList* params, void* out,
                                                            int outLen, char* err, int errLen);
extern "C" __declspec(dllexport) int BUS_CALL SADoDataTransfer(const char* target,
                                                              const char* command,
                                                              ParamList* params, void* out,
                                                              int outLen, char* err, int errLen);

// The host's routing (target "_Carvost" → the host's command handler, others → hub).
HostBus& TheHostBus();
// The entry the rest of the host calls the bus through.
inline BusEntry HostEntry() { return &DoDataTransfer; }
