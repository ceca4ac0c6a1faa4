/*
 * Wraps LoadLibraryA, GetProcAddress and FreeLibrary behind the module-loader interface, with
 * handles passed as void pointers. A null path loads nothing and returns null.
 */
#include "host/win32_module_loader.h"

#include <windows.h>

void* Win32ModuleLoader::Load(const char* path) {
  return path ? reinterpret_cast<void*>(::LoadLibraryA(path)) : nullptr;
}

void* Win32ModuleLoader::Symbol(void* module, const char* name) {
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(module), name));
}

void Win32ModuleLoader::Unload(void* module) { ::FreeLibrary(static_cast<HMODULE>(module)); }
