// Host side of the global-data module's command set ("_GlobalData"). Same rules as
// hub_commands.h (null texts empty, over-long items refused before sending, "err 1024"
// through an own 1024-byte buffer, "out 4" values widened from 32 bits). Row chains
// returned through out are freed by the caller with hub::FreeGlobalMemory.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "bus/bus_types.h"
#include "bus/contracts/hub_commands.h"

namespace gdata {

inline constexpr int kErrBufferSize = 1024;      // "err 1024"
inline constexpr int kLoginInfoSize = 2816;      // "_GetLoginInfo" buffer, at least
inline constexpr int kServerGroupSize = 1252;    // server-group record

// One key pair of "_GetTableRecord": column number and the value it must equal.
struct TableKey {
  int column;
  const char* value;
};

// "_Initialize": item = the configuration folder ("<program directory>\\Config"); err 1024.
int Initialize(BusEntry bus, const char* configFolder, char* err, int errLen);

// "_SetLoginInfo": items = accountId, tradePassword, loginFormCode, sessionCode, entry4,
// entry5, the unpacked login reply's address (0 for null). Empty texts leave the stored
// field as it was.
int SetLoginInfo(BusEntry bus, const char* accountId, const char* tradePassword,
                 const char* loginFormCode, const char* sessionCode, const char* entry4,
                 const char* entry5, const void* loginReply);

// "_SetServerGroup": items = "0", the address of the 1252-byte server-group record.
int SetServerGroup(BusEntry bus, const void* record);

// "_GetServerGroup": items = "0", the address of a 1252-byte buffer.
int GetServerGroup(BusEntry bus, void* buffer);

// "_GetLoginInfo": item = the address of a buffer of at least 2816 bytes.
int GetLoginInfo(BusEntry bus, void* buffer);

// "_GetQuotationStatus": no list; nonzero = log in to the quote gateway.
int GetQuotationStatus(BusEntry bus);

// "_SetQuotationStatus": item = status (the host sends 0).
int SetQuotationStatus(BusEntry bus, int status);

// "_QueryAvailableMenuItem": item = menu item number; 1 = enabled.
int QueryAvailableMenuItem(BusEntry bus, int menuItem);

// "_GetJYBMInfo": item = key (the host sends ""); out 4 = head of a row chain (*rows, null
// first).
int GetJYBMInfo(BusEntry bus, const char* key, void** rows);

// "_GetContractInfo": items = "", contractCode, ""; out 4 = head of a row chain (*rows,
// null first).
int GetContractInfo(BusEntry bus, const char* contractCode, void** rows);

// "_GetTableRecord": items = table, then per key pair the column (decimal) and the value;
// out 4 = head of the chain of matching rows (*rows, null first, null when none);
// err/errLen as given (may be null/0).
int GetTableRecord(BusEntry bus, const char* table, const TableKey* keys, int keyCount,
                   void** rows, char* err = nullptr, int errLen = 0);
int GetTableRecord(BusEntry bus, const char* table, std::initializer_list<TableKey> keys,
                   void** rows, char* err = nullptr, int errLen = 0);

// "_ReveiveTableQuery": items = table, the first row's address (0 for none); no out, no err.
int ReveiveTableQuery(BusEntry bus, const char* table, const void* firstRow);

// "_ModifyTableRecord", key columns only: items = table, the row's address, then each key
// column (decimal). Order rows {2, 0, 32}; deal rows {16}; position rows {2, 13, 21, 3};
// subtotal rows {2, 13, 21}; conditional-order rows after a report {0}.
int ModifyTableRecordByKeys(BusEntry bus, const char* table, const void* row,
                            const int* keyColumns, int keyCount, char* err = nullptr,
                            int errLen = 0);
int ModifyTableRecordByKeys(BusEntry bus, const char* table, const void* row,
                            std::initializer_list<int> keyColumns, char* err = nullptr,
                            int errLen = 0);

// "_ModifyTableRecord", key column with its value: items = table, the row's address, the
// key column (decimal), the key value (conditional-order and stop-condition changes: 0, value).
int ModifyTableRecordByKeyValue(BusEntry bus, const char* table, const void* row, int keyColumn,
                                const char* keyValue, char* err = nullptr, int errLen = 0);

// "_SetSystemDate": items = fields 5 and 6 of the system-date reply's status line.
int SetSystemDate(BusEntry bus, const char* field5, const char* field6);

// "_CounterUnInitialized": no list.
int CounterUnInitialized(BusEntry bus);

// "_GetGlobalTableSet": no list; out 4 = the global table set's address (*set, null first).
int GetGlobalTableSet(BusEntry bus, void** set);

// "_Terminate": no list; err 1024.
int Terminate(BusEntry bus, char* err, int errLen);

// A number that moves on whenever the module's tables may have changed: after every table
// written through these functions ("_ReveiveTableQuery", "_ModifyTableRecord"), after the
// module's "_Initialize" and "_Terminate", and at every TablesChanged. What the host keeps
// from those tables (the price decimals of the contracts) is kept with the number it was
// read under and read again once the number moved.
uint32_t TableGeneration();
// Moves the number on for a change these functions do not see: a new hub link (new
// modules, new tables), or a test's module whose rows are changed in place.
void TablesChanged();

}  // namespace gdata
