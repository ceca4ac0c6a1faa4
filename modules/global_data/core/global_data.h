// The global-data module "_GlobalData": the login information, the server group, the
// tables by name (received whole, read by key, written row by row, the contracts and
// trading codes among them), whether the quote gateway is used, the menu items the back
// end serves, the system date, whether the back end's counter runs, the global table set
// (zero-filled, with the batch-relation table's critical section made by the platform)
// whose watch-list carries this module's operation table (the host reports each changed
// quote record through it; the watch-list windows collect the changes with
// "_GetChangedQuotes"), the quote subscription's replies, and the module's start and end.
// A row written into the conditional-order table is told to the query tabs ("_TabQuery"
// "_TabQueryTermChanged", no items).
#pragma once

#include <cstdint>
#include <map>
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
  // The quote subscription replies so far and the last one: accepted, or the refusal's
  // message.
  struct Subscription {
    int replies = 0;
    bool accepted = false;
    std::string message;
  };
  Subscription LastSubscription() const;
  // False after "_CounterUnInitialized" until the next "_SetSystemDate".
  bool CounterInitialized() const;

 private:
  int HandleLocked(const char* command, ParamList* params, void* out, int outLen, char* err, int errLen);
  int GetRows(const std::string& table, const std::vector<std::pair<int, std::string>>& keys, void* out,
              int outLen, char* err, int errLen);
  int ModifyTable(ParamList* params, char* err, int errLen);
  int SubscriptionReply(ParamList* params, char* err, int errLen);
  int TakeChangedQuotes(const ParamList* params, void* out, int outLen, char* err, int errLen);
  static void BUS_CALL QuoteChanged(localdata::WatchList* self, localdata::QuoteRecord* record);
  static int Dispatch(void* self, const char* command, ParamList* params, void* out, int outLen,
                      char* err, int errLen);

  // The watch-list's operation table, with the module it belongs to behind it.
  struct OwnedOperations {
    localdata::WatchListOperations operations;
    GlobalData* owner;
  };

  ModuleBus bus_;
  OwnedOperations operations_;
  mutable std::mutex mutex_;  // bus calls may come from any module's thread
  LoginStore login_;
  TableStore tables_;
  SectionHooks hooks_;
  std::unique_ptr<localdata::GlobalTableSet> set_;
  std::string configFolder_;
  int quotationStatus_ = 1;
  std::string tradingDay_, serverTime_;
  bool counterInitialized_ = true;
  Subscription subscription_;
  // Per reader of "_GetChangedQuotes" (its one item; "" for a call without items): bit i,
  // quote record i changed since that reader last asked. Each reader sees every change.
  std::map<std::string, uint64_t> changedQuotes_{{"", 0}};
};

}  // namespace gdata_core
