/*
 * Wraps each command of the global-data module as one function that builds an Items list in the
 * order the module reads it, sends it to kTarget through the contract_detail helpers and returns
 * the bus result. Calls that return rows or a table set hand a void** to SendOutAddress, which
 * stores the address the module answers with. Calls that may rewrite the module's tables pass
 * their result through Changed, so the shared generation counter moves on. Readers of
 * table-derived values compare TableGeneration with the number they read under.
 */
#include "bus/contracts/global_data_commands.h"

#include <atomic>

#include "bus/bus_texts.h"
#include "bus/contracts/contract_call.h"

using contract_detail::Items;
using contract_detail::Send;
using contract_detail::SendErr1024;
using contract_detail::SendOutAddress;

namespace gdata {
namespace {
constexpr const char* kTarget = bus_name::kGlobalData;

// Unsigned, so after 4294967295 it wraps to 0; readers only test whether it moved.
std::atomic<uint32_t> gTableGeneration{0};

// The call's result, after the tables it may have changed were marked as changed.
int Changed(int result) {
  // Bumped whatever the result, so a failed call still counts as a possible change and cached
  // values get read again.
  TablesChanged();
  return result;
}
}  // namespace

// Acquire pairs with the acq_rel increment, so a reader that sees the new number also sees writes
// made before it was bumped.
uint32_t TableGeneration() { return gTableGeneration.load(std::memory_order_acquire); }
void TablesChanged() { gTableGeneration.fetch_add(1, std::memory_order_acq_rel); }

int Initialize(BusEntry bus, const char* configFolder, char* err, int errLen) {
  Items items;
  items.Text(configFolder);
  // The module may load its tables here, so the result goes through Changed.
  return Changed(SendErr1024(bus, kTarget, "_Initialize", &items, nullptr, 0, err, errLen));
}

int SetLoginInfo(BusEntry bus, const char* accountId, const char* tradePassword,
                 const char* loginFormCode, const char* sessionCode, const char* entry4,
                 const char* entry5, const void* loginReply) {
  Items items;
  // Item positions are fixed: the module reads the account first and the reply address seventh, so
  // the order must not change.
  items.Text(accountId).Text(tradePassword).Text(loginFormCode).Text(sessionCode);
  items.Text(entry4).Text(entry5).Address(loginReply);
  return Send(bus, kTarget, "_SetLoginInfo", &items, nullptr, 0, nullptr, 0);
}

int SetServerGroup(BusEntry bus, const void* record) {
  Items items;
  // The leading "0" item comes before the record address; the getter below sends the same shape.
  items.Text("0").Address(record);
  return Send(bus, kTarget, "_SetServerGroup", &items, nullptr, 0, nullptr, 0);
}

int GetServerGroup(BusEntry bus, void* buffer) {
  Items items;
  items.Text("0").Address(buffer);
  return Send(bus, kTarget, "_GetServerGroup", &items, nullptr, 0, nullptr, 0);
}

int GetLoginInfo(BusEntry bus, void* buffer) {
  Items items;
  items.Address(buffer);
  return Send(bus, kTarget, "_GetLoginInfo", &items, nullptr, 0, nullptr, 0);
}

int GetQuotationStatus(BusEntry bus) {
  return Send(bus, kTarget, "_GetQuotationStatus", nullptr, nullptr, 0, nullptr, 0);
}

int SetQuotationStatus(BusEntry bus, int status) {
  Items items;
  items.Number(status);
  return Send(bus, kTarget, "_SetQuotationStatus", &items, nullptr, 0, nullptr, 0);
}

int QueryAvailableMenuItem(BusEntry bus, int menuItem) {
  Items items;
  items.Number(menuItem);
  return Send(bus, kTarget, "_QueryAvailableMenuItem", &items, nullptr, 0, nullptr, 0);
}

int GetJYBMInfo(BusEntry bus, const char* key, void** rows) {
  Items items;
  items.Text(key);
  return SendOutAddress(bus, kTarget, "_GetJYBMInfo", &items, rows, nullptr, 0, false);
}

int GetContractInfo(BusEntry bus, const char* contractCode, void** rows) {
  Items items;
  // Three items, with the code in the middle between two empty texts.
  items.Text("").Text(contractCode).Text("");
  return SendOutAddress(bus, kTarget, "_GetContractInfo", &items, rows, nullptr, 0, false);
}

int GetTableRecord(BusEntry bus, const char* table, const TableKey* keys, int keyCount,
                   void** rows, char* err, int errLen) {
  Items items;
  items.Text(table);
  // A null keys pointer or keyCount <= 0 sends only the table name. For example, {{2, "X"}} sends
  // table, "2", "X".
  for (int i = 0; keys != nullptr && i < keyCount; ++i) {
    items.Number(keys[i].column).Text(keys[i].value);
  }
  return SendOutAddress(bus, kTarget, "_GetTableRecord", &items, rows, err, errLen, false);
}

int GetTableRecord(BusEntry bus, const char* table, std::initializer_list<TableKey> keys,
                   void** rows, char* err, int errLen) {
  // The list's storage lives until this call returns, which covers the send.
  return GetTableRecord(bus, table, keys.begin(), static_cast<int>(keys.size()), rows, err,
                        errLen);
}

int ReveiveTableQuery(BusEntry bus, const char* table, const void* firstRow) {
  Items items;
  items.Text(table).Address(firstRow);
  // The module takes rows into its table here, so the counter moves on.
  return Changed(Send(bus, kTarget, "_ReveiveTableQuery", &items, nullptr, 0, nullptr, 0));
}

int ModifyTableRecordByKeys(BusEntry bus, const char* table, const void* row,
                            const int* keyColumns, int keyCount, char* err, int errLen) {
  Items items;
  items.Text(table).Address(row);
  // Each key column becomes its own item: {2, 0, 32} sends table, row address, "2", "0", "32".
  for (int i = 0; keyColumns != nullptr && i < keyCount; ++i) items.Number(keyColumns[i]);
  return Changed(Send(bus, kTarget, "_ModifyTableRecord", &items, nullptr, 0, err, errLen));
}

int ModifyTableRecordByKeys(BusEntry bus, const char* table, const void* row,
                            std::initializer_list<int> keyColumns, char* err, int errLen) {
  return ModifyTableRecordByKeys(bus, table, row, keyColumns.begin(),
                                 static_cast<int>(keyColumns.size()), err, errLen);
}

int ModifyTableRecordByKeyValue(BusEntry bus, const char* table, const void* row, int keyColumn,
                                const char* keyValue, char* err, int errLen) {
  Items items;
  // Same command as the key-only form; here the key column is followed by a text value, four items
  // in all.
  items.Text(table).Address(row).Number(keyColumn).Text(keyValue);
  return Changed(Send(bus, kTarget, "_ModifyTableRecord", &items, nullptr, 0, err, errLen));
}

int SetSystemDate(BusEntry bus, const char* field5, const char* field6) {
  Items items;
  items.Text(field5).Text(field6);
  return Send(bus, kTarget, "_SetSystemDate", &items, nullptr, 0, nullptr, 0);
}

int CounterUnInitialized(BusEntry bus) {
  return Send(bus, kTarget, "_CounterUnInitialized", nullptr, nullptr, 0, nullptr, 0);
}

int GetGlobalTableSet(BusEntry bus, void** set) {
  return SendOutAddress(bus, kTarget, "_GetGlobalTableSet", nullptr, set, nullptr, 0, false);
}

int Terminate(BusEntry bus, char* err, int errLen) {
  // Terminate may drop the tables, so cached values must be read again.
  return Changed(SendErr1024(bus, kTarget, "_Terminate", nullptr, nullptr, 0, err, errLen));
}

}  // namespace gdata
