// Test kit: a ModuleLoader over a table of fake libraries by path. A library is a table
// of symbols by name (the bus entries of a fake hub, the exports of a fake outside
// library); loading an unknown path fails as LoadLibrary would.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bus/host_bus.h"

struct FakeLoader : ModuleLoader {
  struct Library {
    std::map<std::string, void*> symbols;
  };
  std::map<std::string, Library> libraries;
  std::vector<std::string> loaded;  // every path asked for, in order
  int unloads = 0;

  // A library whose DoDataTransfer and SADoDataTransfer are the given entries (null
  // entries are left out).
  static Library Hub(BusEntry doEntry, BusEntry saEntry) {
    Library library;
    if (doEntry != nullptr) library.symbols["DoDataTransfer"] = reinterpret_cast<void*>(doEntry);
    if (saEntry != nullptr) library.symbols["SADoDataTransfer"] = reinterpret_cast<void*>(saEntry);
    return library;
  }

  void* Load(const char* path) override {
    loaded.emplace_back(path != nullptr ? path : "");
    auto it = libraries.find(loaded.back());
    return it == libraries.end() ? nullptr : &it->second;
  }
  void* Symbol(void* module, const char* name) override {
    auto& symbols = static_cast<Library*>(module)->symbols;
    auto it = symbols.find(name != nullptr ? name : "");
    return it == symbols.end() ? nullptr : it->second;
  }
  void Unload(void*) override { ++unloads; }
};
