#include "modules/global_data/core/global_data.h"

#include <cstdint>
#include <cstring>

#include "bus/bus_texts.h"
#include "bus/bus_value.h"
#include "bus/global_memory.h"
#include "bus/error_text.h"
#include "bus/param_check.h"
#include "bus/param_list.h"
#include "requests/request_command.h"
#include "vocabulary/table_columns.h"

namespace gdata_core {

namespace {

bool Is(const char* command, const char* name) { return std::strcmp(command, name) == 0; }

std::string Item(const ParamList* params, int index) {
  const char* text = ParamList::ItemOf(params, index);
  return text ? text : "";
}

// The menu items whose functions the back end serves: order types (18), combinations (19)
// and whole watch-list groups (22).
bool MenuItemAvailable(long item) { return item == 18 || item == 19 || item == 22; }

constexpr char kBadAddress[] = "缓冲区地址无效！";
constexpr char kNoMemory[] = "申请内存失败！";
constexpr char kContractTable[] = "_TableQueryVariety";
constexpr char kTradingCodeTable[] = "_TableQueryMapNo";
constexpr char kConditionalTable[] = "_TableQueryTerm";
constexpr char kTabQuery[] = "_TabQuery";
constexpr char kTermChanged[] = "_TabQueryTermChanged";

}  // namespace

GlobalData::GlobalData(SectionHooks hooks)
    : bus_(bus_name::kGlobalData, &GlobalData::Dispatch, this),
      operations_{{&GlobalData::QuoteChanged}, this},
      hooks_(hooks),
      set_(std::make_unique<localdata::GlobalTableSet>()) {  // value-initialised: all zero
  if (hooks_.make != nullptr) hooks_.make(set_->batchRelations.lock);
  set_->watchList.operations = &operations_.operations;
}

// Called by the host on its thread after it merged a quote into a record of the set.
void BUS_CALL GlobalData::QuoteChanged(localdata::WatchList* self, localdata::QuoteRecord* record) {
  if (self == nullptr || record == nullptr) return;
  auto* owned = reinterpret_cast<const OwnedOperations*>(self->operations);
  GlobalData* data = owned->owner;
  const std::ptrdiff_t index = record - self->quotes;
  // Only records of the table count; anything else is not a record of this watch-list.
  if (index < 0 || index >= localdata::kMaxQuoteRecords) return;
  std::lock_guard<std::mutex> lock(data->mutex_);
  for (auto& reader : data->changedQuotes_) reader.second |= uint64_t{1} << index;
}

GlobalData::Subscription GlobalData::LastSubscription() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return subscription_;
}

bool GlobalData::CounterInitialized() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return counterInitialized_;
}

// The delayed reply of the quote registration, forwarded by the host with the record's
// address (the host frees the record). A refused or missing reply clears the subscribed
// flag, so that the next resubscription sends the list again instead of only keeping it.
int GlobalData::SubscriptionReply(ParamList* params, char* err, int errLen) {
  if (!RequireItems(params, 1, err, errLen)) return 0;
  auto* record = BusToPointer<requests::RequestRecord*>(params->Item(0));
  if (record == nullptr) {
    CopyErrorText(kBadAddress, err, errLen);
    return 0;
  }
  requests::CReplyReader reader(bus_.Link().hubDoDataTransfer);
  reader.attach(record);
  ++subscription_.replies;
  char message[1024] = "";
  subscription_.accepted = !reader.checkArrived(message, sizeof message) &&
                           !reader.checkStatus(message, sizeof message);
  subscription_.message = message;
  if (!subscription_.accepted) set_->watchList.subscription.subscribed = 0;
  return subscription_.accepted ? 1 : 0;
}

// out 8: the changed-record bits since the reader's last call (bit i = quote record i),
// then cleared for that reader only. The optional item names the reader, so that two
// windows showing quotes do not take each other's changes; a reader's first call finds
// every record changed (it has read none yet).
int GlobalData::TakeChangedQuotes(const ParamList* params, void* out, int outLen, char* err, int errLen) {
  uint64_t bits = 0;
  if (out == nullptr || outLen < static_cast<int>(sizeof bits)) {
    CopyErrorText(kBadAddress, err, errLen);
    return 0;
  }
  // Handle holds the module's lock.
  constexpr uint64_t kEveryRecord = (uint64_t{1} << localdata::kMaxQuoteRecords) - 1;
  auto found = changedQuotes_.emplace(Item(params, 0), kEveryRecord).first;
  bits = found->second;
  found->second = 0;
  std::memcpy(out, &bits, sizeof bits);
  return 1;
}

GlobalData::~GlobalData() {
  localdata::GlobalTableSet& set = *set_;
  auto release = [](void* block) {
    if (block != nullptr) GlobalZeroFree(block);
  };
  for (localdata::ListBlock* block :
       {set.exchanges, set.orderTypes, set.strategies, set.combinedContracts, set.combinedOrders}) {
    release(block);
  }
  release(set.batchRelations.relations);
  for (localdata::GroupTable* table : {set.watchList.contractGroups, set.watchList.combinationGroups}) {
    if (table == nullptr) continue;
    for (int i = 0; i < localdata::groupCountOf(table); ++i) release(localdata::groupAt(table, i));
    release(table);
  }
  if (hooks_.end != nullptr) hooks_.end(set.batchRelations.lock);
}

int GlobalData::Dispatch(void* self, const char* command, ParamList* params, void* out, int outLen, char* err,
                         int errLen) {
  return static_cast<GlobalData*>(self)->Handle(command, params, out, outLen, err, errLen);
}

std::pair<std::string, std::string> GlobalData::SystemDate() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return {tradingDay_, serverTime_};
}

std::size_t GlobalData::RowCount(const std::string& table) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return tables_.RowCount(table);
}

// The matching rows as a chain of hub blocks, its head written to out (0 when none).
int GlobalData::GetRows(const std::string& table, const std::vector<std::pair<int, std::string>>& keys, void* out,
                        int outLen, char* err, int errLen) {
  if (out == nullptr || outLen < 4) {
    CopyErrorText(kBadAddress, err, errLen);
    return 0;
  }
  const uint32_t none = 0;
  std::memcpy(out, &none, sizeof none);
  requests::FieldRow* head = nullptr;
  if (!requests::makeRows(bus_.Link().hubDoDataTransfer, tables_.Find(table, keys), &head)) {
    CopyErrorText(kNoMemory, err, errLen);
    return 0;
  }
  const uint32_t address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(head));
  std::memcpy(out, &address, sizeof address);
  return 1;
}

// Items: table, the row's address, then either key columns ("2", "0", "32") or the key
// column 0 with the value it must hold. No key-column form in use starts with column 0
// and has a second key, so two key items beginning with "0" are column and value.
int GlobalData::ModifyTable(ParamList* params, char* err, int errLen) {
  if (!RequireItems(params, 3, err, errLen)) return 0;
  const auto* row = BusToPointer<const requests::FieldRow*>(params->Item(1));
  if (row == nullptr) {
    CopyErrorText(kBadAddress, err, errLen);
    return 0;
  }
  const std::string table = Item(params, 0);
  const int count = ParamList::CountOf(params);
  if (count == 4 && Item(params, 2) == "0") {
    tables_.ModifyByValue(table, row, 0, Item(params, 3));
    return 1;
  }
  std::vector<int> columns;
  for (int i = 2; i < count; ++i) columns.push_back(static_cast<int>(BusToLong(params->Item(i))));
  tables_.Modify(table, row, columns);
  return 1;
}

// A row written into the conditional-order table is told to the query tabs, which show
// that table and get no other word of it: the host's conditional-order pushes change its
// rows without a notification of their own. Told once the lock is released, so that the
// tabs may read the table at once.
int GlobalData::Handle(const char* command, ParamList* params, void* out, int outLen, char* err, int errLen) {
  int result = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    result = HandleLocked(command, params, out, outLen, err, errLen);
  }
  if (result == 1 && Is(command, "_ModifyTableRecord") && Item(params, 0) == kConditionalTable && bus_.Linked()) {
    bus_.Link().hubDoDataTransfer(kTabQuery, kTermChanged, nullptr, nullptr, 0, nullptr, 0);
  }
  return result;
}

int GlobalData::HandleLocked(const char* command, ParamList* params, void* out, int outLen, char* err,
                             int errLen) {
  if (Is(command, "_Initialize")) {
    if (!RequireItems(params, 1, err, errLen)) return 0;
    configFolder_ = Item(params, 0);
    return 1;
  }
  if (Is(command, "_SetLoginInfo")) {
    if (!RequireItems(params, 7, err, errLen)) return 0;
    login_.Set(LoginTexts{Item(params, 0), Item(params, 1), Item(params, 2), Item(params, 3), Item(params, 4),
                          Item(params, 5)},
               BusToPointer<const requests::FieldRow*>(params->Item(6)));
    return 1;
  }
  if (Is(command, "_GetLoginInfo")) {
    if (!RequireItems(params, 1, err, errLen)) return 0;
    void* buffer = BusToPointer<void*>(params->Item(0));
    if (buffer == nullptr) {
      CopyErrorText(kBadAddress, err, errLen);
      return 0;
    }
    std::memcpy(buffer, &login_.Info(), sizeof(requests::LoginInfo));
    return 1;
  }
  if (Is(command, "_SetServerGroup") || Is(command, "_GetServerGroup")) {
    if (!RequireItems(params, 2, err, errLen)) return 0;
    void* address = BusToPointer<void*>(params->Item(1));
    if (address == nullptr) {
      CopyErrorText(kBadAddress, err, errLen);
      return 0;
    }
    if (Is(command, "_SetServerGroup")) {
      login_core::ServerGroupRecord group;
      std::memcpy(&group, address, sizeof group);
      login_.SetServerGroup(group);
    } else {
      std::memcpy(address, &login_.ServerGroup(), sizeof(login_core::ServerGroupRecord));
    }
    return 1;
  }
  if (Is(command, "_ReveiveTableQuery")) {
    if (!RequireItems(params, 2, err, errLen)) return 0;
    tables_.Receive(Item(params, 0), BusToPointer<const requests::FieldRow*>(params->Item(1)));
    return 1;
  }
  if (Is(command, "_GetTableRecord")) {
    if (!RequireItems(params, 1, err, errLen)) return 0;
    std::vector<std::pair<int, std::string>> keys;
    for (int i = 1; i + 1 < ParamList::CountOf(params); i += 2) {
      keys.emplace_back(static_cast<int>(BusToLong(params->Item(i))), Item(params, i + 1));
    }
    return GetRows(Item(params, 0), keys, out, outLen, err, errLen);
  }
  if (Is(command, "_ModifyTableRecord")) return ModifyTable(params, err, errLen);
  if (Is(command, "_GetContractInfo")) {
    // Items: "", the contract code, "": that contract's rows (every contract for no code).
    const std::string code = Item(params, 1);
    std::vector<std::pair<int, std::string>> keys;
    if (!code.empty()) keys.emplace_back(vocabulary::contract_column::kContract, code);
    return GetRows(kContractTable, keys, out, outLen, err, errLen);
  }
  if (Is(command, "_GetJYBMInfo")) {
    // Item: an exchange code, or "" for every trading code.
    const std::string exchange = Item(params, 0);
    std::vector<std::pair<int, std::string>> keys;
    if (!exchange.empty()) keys.emplace_back(vocabulary::trading_code_column::kExchangeCode, exchange);
    return GetRows(kTradingCodeTable, keys, out, outLen, err, errLen);
  }
  if (Is(command, "_GetGlobalTableSet")) {
    if (out == nullptr || outLen < 4) {
      CopyErrorText(kBadAddress, err, errLen);
      return 0;
    }
    const uint32_t address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(set_.get()));
    std::memcpy(out, &address, sizeof address);
    return 1;
  }
  if (Is(command, "_GetQuotationStatus")) return quotationStatus_;
  if (Is(command, "_SetQuotationStatus")) {
    if (!RequireItems(params, 1, err, errLen)) return 0;
    quotationStatus_ = static_cast<int>(BusToLong(params->Item(0)));
    return 1;
  }
  if (Is(command, "_QueryAvailableMenuItem")) {
    if (!RequireItems(params, 1, err, errLen)) return 0;
    return MenuItemAvailable(BusToLong(params->Item(0))) ? 1 : 0;
  }
  if (Is(command, "_SetSystemDate")) {
    if (!RequireItems(params, 2, err, errLen)) return 0;
    tradingDay_ = Item(params, 0);
    serverTime_ = Item(params, 1);
    // A date from the back end: its counter runs again.
    counterInitialized_ = true;
    return 1;
  }
  if (Is(command, "_CounterUnInitialized")) {
    counterInitialized_ = false;
    return 1;
  }
  if (Is(command, "_SubscibeQuotation")) return SubscriptionReply(params, err, errLen);
  if (Is(command, "_GetChangedQuotes")) return TakeChangedQuotes(params, out, outLen, err, errLen);
  if (Is(command, "_Terminate")) return 1;
  return 0;  // unknown command: no text
}

}  // namespace gdata_core
