// The bus modules the hub loads from ModelDll.ini and routes to by bus name.
//
// ModelDll.ini lists the modules in loading order:
//   [ModelDll]
//   Count=3
//   Module1=Dlls\Plindor.dll
//   Module2=Dlls\Communication.dll
//   Module3=D:\Other\Place\Extra.dll
// A relative path is taken from the program directory; an absolute one as it stands.
// Every module is linked with "_CreateDllLink" and answers its bus name, by which calls
// reach it. A module that cannot be loaded, lacks an entry, refuses the link or answers
// a bus name already in use is logged at level 1, released and skipped.
// A missing ModelDll.ini fails "_Initialize" with "找不到模块配置文件：<path>！" (also
// logged at level 1): without its modules the client cannot work, so the host's
// start-up shows that text and ends instead of failing later at "_Communication".
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "bus/bus_types.h"

struct LoadedModule {
  HMODULE handle = nullptr;
  BusEntry doDataTransfer = nullptr;
  BusEntry saDoDataTransfer = nullptr;
  std::string name;  // bus name the module answered
  std::string path;
};

// What the table needs from the hub while it loads modules.
struct ModuleLinkContext {
  uint32_t hubInstance = 0;
  BusEntry hubDoDataTransfer = nullptr;
  BusEntry hubSADoDataTransfer = nullptr;
  const char* hubName = nullptr;
  std::string programDirectory;
  // True when a bus name is already taken outside the table (the hub, the linked caller).
  std::function<bool(const std::string&)> nameTaken;
  std::function<void(int level, const std::string& text)> log;
};

class ModuleTable {
 public:
  // Loads the modules of ModelDll.ini in order; returns how many were linked.
  int LoadAll(const std::string& modelDllIni, const ModuleLinkContext& context);
  // Loads and links one module; false (logged) when it is skipped.
  bool LoadOne(const std::string& configuredPath, const ModuleLinkContext& context);
  // Sends "_Terminate" to every module, last loaded first, then releases them in reverse
  // order of loading. Each module leaves the table just before its release, so a call
  // made while it unloads no longer reaches it.
  void TerminateAll(const std::function<void(int level, const std::string& text)>& log);

  const LoadedModule* Find(const char* name) const;
  const std::vector<LoadedModule>& Modules() const { return modules_; }
  bool Empty() const { return modules_.empty(); }

 private:
  std::vector<LoadedModule> modules_;
};

// A configured module path made absolute against the program directory.
std::string ResolveModulePath(const std::string& programDirectory, const std::string& path);
