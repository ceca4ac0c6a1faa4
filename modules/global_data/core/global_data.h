// The global-data module "_GlobalData", the part built so far: the login information, the
// server group, the tables by name (received whole, read by key, written row by row, the
// contracts and trading codes among them), whether the quote gateway is used, the menu
// items the back end serves, the system date, the global table set (zero-filled, with the
// batch-relation table's critical section made by the platform) and the module's start
// and end. The watch-list operation table and the quote subscription replies are still to
// come.
#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "bus/module_bus.h"
#include "localdata/global_table_set.h"
#include "modules/global_data/core/login_store.h"
#include "modules/global_data/core/table_store.h"

namespace gdata_core {

// Makes and ends the critical section at the head of the batch-relation table (Windows:
// InitializeCriticalSection / DeleteCriticalSection); null where nobody locks it.
struct SectionHooks {
  void (*make)(void* section) = nullptr;
  void (*end)(void* section) = nullptr;
};

class GlobalData {
 public:
  explicit GlobalData(SectionHooks hooks = {});
  // Frees the list blocks, watch-list groups and relation block the set points to.
  ~GlobalData();
  GlobalData(const GlobalData&) = delete;
  GlobalData& operator=(const GlobalData&) = delete;

  ModuleBus& Bus() { return bus_; }
  int Handle(const char* command, ParamList* params, void* out, int outLen, char* err, int errLen);

  const std::string& ConfigFolder() const { return configFolder_; }
  // The two values of the last "_SetSystemDate" (trading day, server time).
  std::pair<std::string, std::string> SystemDate() const;
  std::size_t RowCount(const std::string& table) const;
  localdata::GlobalTableSet* TableSet() { return set_.get(); }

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
  SectionHooks hooks_;
  std::unique_ptr<localdata::GlobalTableSet> set_;
  std::string configFolder_;
  int quotationStatus_ = 1;
  std::string tradingDay_, serverTime_;
};

}  // namespace gdata_core
