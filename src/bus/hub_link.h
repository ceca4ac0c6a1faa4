#pragma once

#include <cstdint>

#include "bus/bus_types.h"

// What a module keeps from the "_CreateDllLink" handshake; zero-filled at load.
struct HubLink {
  uint32_t callerInstance;
  BusEntry hubDoDataTransfer;
  BusEntry hubSADoDataTransfer;
  char hubName[260];
};
LAYOUT32_ASSERT(sizeof(HubLink) == 272, "HubLink: three 32-bit fields and a 260-byte name");
