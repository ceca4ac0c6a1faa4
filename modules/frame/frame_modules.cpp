/*
 * Loads the modules ModelDll.ini lists, links each through "_CreateDllLink" and keeps those that
 * answer a free bus name. LoadAll reads Count and the keys Module1..ModuleN in order and hands
 * each path to LoadOne, which resolves it, checks both entry points, links it and checks the
 * answered name; each failure frees the library again. TerminateAll ends the table, and Find looks
 * a module up by bus name for routing.
 */
#include "frame_modules.h"

#include <cstdio>
#include <cstring>

#include "bus/host_bus.h"

namespace {
constexpr int kMostModules = 256;

bool IsAbsolute(const std::string& path) {
  // A drive letter ("D:\...") or a leading slash or backslash counts as absolute;
  // "Dlls\Plindor.dll" does not.
  return (path.size() >= 2 && path[1] == ':') || (!path.empty() && (path[0] == '\\' || path[0] == '/'));
}
}  // namespace

std::string ResolveModulePath(const std::string& programDirectory, const std::string& path) {
  if (IsAbsolute(path)) return path;
  std::string relative = path;
  while (relative.compare(0, 2, ".\\") == 0 || relative.compare(0, 2, "./") == 0) relative.erase(0, 2);
  return programDirectory + "\\" + relative;
}

int ModuleTable::LoadAll(const std::string& modelDllIni, const ModuleLinkContext& context) {
  int count = static_cast<int>(::GetPrivateProfileIntA("ModelDll", "Count", 0, modelDllIni.c_str()));
  // More than 256 modules are cut to the first 256; a Count of zero or less makes the loop below
  // load nothing.
  if (count > kMostModules) {
    context.log(1, "模块配置文件的模块数过大，只装入前" + std::to_string(kMostModules) + "个：" + modelDllIni);
    count = kMostModules;
  }
  int linked = 0;
  // Keys are counted from 1; a missing key is logged and skipped, and the keys after it are still
  // loaded.
  for (int i = 1; i <= count; ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "Module%d", i);
    char path[MAX_PATH] = "";
    ::GetPrivateProfileStringA("ModelDll", key, "", path, sizeof path, modelDllIni.c_str());
    if (path[0] == '\0') {
      context.log(1, std::string("模块配置文件缺少条目") + key + "：" + modelDllIni);
      continue;
    }
    if (LoadOne(path, context)) ++linked;
  }
  return linked;
}

bool ModuleTable::LoadOne(const std::string& configuredPath, const ModuleLinkContext& context) {
  std::string path = ResolveModulePath(context.programDirectory, configuredPath);
  // The altered search path lets a module find DLLs that lie beside it.
  HMODULE handle = ::LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (handle == nullptr) {
    context.log(1, "装入模块失败：" + path + "（错误码" + std::to_string(::GetLastError()) + "）");
    return false;
  }
  LoadedModule module;
  module.handle = handle;
  module.path = path;
  module.doDataTransfer = reinterpret_cast<BusEntry>(
      reinterpret_cast<void*>(::GetProcAddress(handle, "DoDataTransfer")));
  module.saDoDataTransfer = reinterpret_cast<BusEntry>(
      reinterpret_cast<void*>(::GetProcAddress(handle, "SADoDataTransfer")));
  if (module.doDataTransfer == nullptr || module.saDoDataTransfer == nullptr) {
    context.log(1, "模块缺少接口函数DoDataTransfer或SADoDataTransfer：" + path);
    ::FreeLibrary(handle);
    return false;
  }
  char name[260] = "";
  char err[1024] = "";
  if (!SendCreateDllLink(module.doDataTransfer, context.hubInstance, context.hubDoDataTransfer,
                         context.hubSADoDataTransfer, context.hubName, name, err, sizeof err)) {
    context.log(1, "模块拒绝连接：" + path + "：" + err);
    ::FreeLibrary(handle);
    return false;
  }
  // The last byte is forced to a terminator in case the module filled all 260 bytes of the name.
  name[sizeof name - 1] = '\0';
  module.name = name;
  // A name already used by an earlier module of the table, by the hub or by the linked caller is
  // refused, so each bus name routes to one place.
  if (module.name.empty() || Find(name) != nullptr || context.nameTaken(module.name)) {
    context.log(1, "模块的总线名称为空或已被占用：" + path + "（" + module.name + "）");
    ::FreeLibrary(handle);
    return false;
  }
  context.log(3, "装入模块：" + module.name + "（" + path + "）");
  modules_.push_back(std::move(module));
  return true;
}

void ModuleTable::TerminateAll(const std::function<void(int, const std::string&)>& log) {
  // Every module gets "_Terminate" before any is freed, so a module that is ending can still call
  // any other module of the table.
  for (auto it = modules_.rbegin(); it != modules_.rend(); ++it)
    it->doDataTransfer(it->name.c_str(), "_Terminate", nullptr, nullptr, 0, nullptr, 0);
  while (!modules_.empty()) {
    LoadedModule module = std::move(modules_.back());
    modules_.pop_back();
    log(3, "卸载模块：" + module.name);
    ::FreeLibrary(module.handle);
  }
}

const LoadedModule* ModuleTable::Find(const char* name) const {
  if (name == nullptr) return nullptr;
  for (const LoadedModule& module : modules_)
    if (module.name == name) return &module;
  return nullptr;
}
