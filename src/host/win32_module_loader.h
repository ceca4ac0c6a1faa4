// Loads module DLLs for the host's link to the hub.
#pragma once

#include "bus/host_bus.h"

class Win32ModuleLoader : public ModuleLoader {
 public:
  void* Load(const char* path) override;
  void* Symbol(void* module, const char* name) override;
  void Unload(void* module) override;
};
