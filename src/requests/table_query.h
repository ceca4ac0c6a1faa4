// Host side of the global-data module's tables: handing a whole query reply over as a
// table, reading rows by key and writing a row back.
#pragma once

#include <initializer_list>

#include "bus/bus_types.h"
#include "bus/contracts/global_data_commands.h"
#include "requests/request_record.h"

namespace requests {

namespace table_name {
inline constexpr const char kOrder[] = "_TableQueryOrder";
inline constexpr const char kDeal[] = "_TableQueryDeal";
inline constexpr const char kPosition[] = "_TableQueryPosition";
inline constexpr const char kTerm[] = "_TableQueryTerm";
inline constexpr const char kZSZYD[] = "_TableQueryZSZYD";
inline constexpr const char kMapNo[] = "_TableQueryMapNo";
inline constexpr const char kVariety[] = "_TableQueryVariety";
}  // namespace table_name

// Checks the reply chained to the record (arrival, status), unpacks fields
// firstField .. firstField + fieldCount - 1 of every row and gives the rows to the
// global-data module ("_ReveiveTableQuery"); trading-code rows ("_TableQueryMapNo")
// whose slot 3 is "1" are moved to the front first. The rows are freed afterwards; the
// record stays the caller's. False (text in err) when a check or the unpacking fails.
bool receiveTableQuery(BusEntry bus, const char* table, int firstField, int fieldCount,
                       RequestRecord* record, char* err, int errLen);

// Moves the rows whose slot 3 is "1" to the front by exchanging slot contents (links are
// not touched; the moved rows do not keep their relative order).
void moveMarkedRowsFirst(FieldRow* head);

// "_GetTableRecord" with one or more key pairs (column, value); *rows receives the head
// of the matching rows (null when none), which the caller frees with freeRows. True when
// the bus call succeeds.
bool getTableRecords(BusEntry bus, const char* table, std::initializer_list<gdata::TableKey> keys,
                     FieldRow** rows, char* err = nullptr, int errLen = 0);

// The key forms of "_ModifyTableRecord". The global-data module copies the row; the
// caller still owns (and frees) it.
enum class RowKeys {
  Order,        // columns 2, 0, 32
  Deal,         // column 16
  Position,     // columns 2, 13, 21, 3
  Subtotal,     // columns 2, 13, 21
  Conditional,  // column 0 (conditional-order rows after a report)
};
bool writeTableRow(BusEntry bus, const char* table, const FieldRow* row, RowKeys keys,
                   char* err = nullptr, int errLen = 0);
// Key column 0 followed by its value (conditional-order status and stop-condition changes).
bool writeTableRowByKey(BusEntry bus, const char* table, const FieldRow* row,
                        const char* keyValue, char* err = nullptr, int errLen = 0);

}  // namespace requests
