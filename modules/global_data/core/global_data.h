// The global-data module "_GlobalData", the part built so far: the login information, the
// server group, the tables by name (received whole, read by key, written row by row, the
// contracts and trading codes among them), whether the quote gateway is used, the menu
// items the back end serves, the system date and the module's start and end. The global
// table set is still to come; its command answers 0 like any unknown command.
#pragma once

#include <mutex>
#include <set>
#include <string>

#include "bus/module_bus.h"
#include "modules/global_data/core/login_store.h"
#include "modules/global_data/core/table_store.h"

namespace gdata_core {

class GlobalData {
 public:
  GlobalData();
  GlobalData(const GlobalData&) = delete;
  GlobalData& operator=(const GlobalData&) = delete;

  ModuleBus& Bus() { return bus_; }
  int Handle(const char* command, ParamList* params, void* out, int outLen, char* err, int errLen);

  const std::string& ConfigFolder() const { return configFolder_; }
  // The two values of the last "_SetSystemDate" (trading day, server time).
  std::pair<std::string, std::string> SystemDate() const;
  std::size_t RowCount(const std::string& table) const;

 private:
  int GetRows(const std::string& table, const std::vector<std::pair<int, std::string>>& keys, void* out,
              int outLen, char* err, int errLen);
  int ModifyTable(ParamList* params, char* err, int errLen);
  static int Dispatch(void* self, const char* command, ParamList* params, void* out, int outLen,
                      char* err, int errLen);

  ModuleBus bus_;
  mutable std::mutex mutex_;  // bus calls may come from any module's thread
  LoginStore login_;
  TableStore tables_;
  std::string configFolder_;
  int quotationStatus_ = 1;
  std::string tradingDay_, serverTime_;
};

}  // namespace gdata_core
