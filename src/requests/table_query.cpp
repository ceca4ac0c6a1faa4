/*
 * Turns a query reply chained to a RequestRecord into a table of the global-data module.
 * CReplyReader checks arrival and then status, and unpacks the chosen fields of each row into a
 * FieldRow chain. Trading-code rows are reordered, then the chain is handed over and freed. The
 * other functions wrap the global-data bus calls that read rows by key pairs or write one row back
 * under a fixed set of key columns, and they turn the bus's nonzero result into true.
 */
#include "requests/table_query.h"

#include <cstdio>
#include <cstring>

#include "bus/error_text.h"
#include "requests/request_command.h"
#include "requests/request_texts.h"
#include "vocabulary/table_columns.h"

namespace requests {

namespace {

// Slot 3 exists only when both the head's slot count and this row's exceed 3, and only the exact
// text "1" matches.
bool slot3IsOne(const FieldRow* row, int slotCount) {
  return slotCount > 3 && row->slotCount > 3 && std::strcmp(SlotOf(row, 3), "1") == 0;
}

}  // namespace

// current stays on an unmarked row until a later marked row's contents are swapped into it; the
// next pass then moves past it. Marks 0,1,0,1 become 1,0,0,1 after the first swap and 1,1,0,0
// after the second. Every row is swapped over the head's slotCount slots.
void moveMarkedRowsFirst(FieldRow* head) {
  if (head == nullptr) return;
  const int slotCount = head->slotCount;
  char swap[kSlotSize];
  FieldRow* current = head;
  while (current != nullptr) {
    if (slot3IsOne(current, slotCount)) {
      current = current->next;
      continue;
    }
    FieldRow* found = current->next;
    while (found != nullptr && !slot3IsOne(found, slotCount)) found = found->next;
    // No marked row follows, so the rows from current on are all unmarked and the order is final.
    if (found == nullptr) return;
    for (int k = 0; k < slotCount; ++k) {
      std::memcpy(swap, SlotOf(current, k), kSlotSize);
      std::memcpy(SlotOf(current, k), SlotOf(found, k), kSlotSize);
      std::memcpy(SlotOf(found, k), swap, kSlotSize);
    }
  }
}

bool receiveTableQuery(BusEntry bus, const char* table, int firstField, int fieldCount,
                       RequestRecord* record, char* err, int errLen) {
  CReplyReader reader(bus);
  reader.attach(record);
  // Status is checked only after arrival passed, and either failure leaves its text in err.
  if (reader.checkArrived(err, errLen) || reader.checkStatus(err, errLen)) return false;
  FieldRow* rows = nullptr;
  if (!reader.unpack(firstField, fieldCount, &rows)) {
    char text[1024];
    std::snprintf(text, sizeof text, request_text::kUnpackNoMemory, reader.requestName().c_str());
    CopyErrorText(text, err, errLen);
    return false;
  }
  if (table != nullptr && std::strcmp(table, table_name::kMapNo) == 0) moveMarkedRowsFirst(rows);
  gdata::ReveiveTableQuery(bus, table, rows);
  freeRows(bus, rows);
  return true;
}

bool getTableRecords(BusEntry bus, const char* table, std::initializer_list<gdata::TableKey> keys,
                     FieldRow** rows, char* err, int errLen) {
  void* head = nullptr;
  const int result = gdata::GetTableRecord(bus, table, keys, &head, err, errLen);
  // head stays null unless the bus call sets it, and rows may be null when the caller wants only
  // the result.
  if (rows != nullptr) *rows = static_cast<FieldRow*>(head);
  return result != 0;
}

bool writeTableRow(BusEntry bus, const char* table, const FieldRow* row, RowKeys keys,
                   char* err, int errLen) {
  namespace order = vocabulary::order_column;
  namespace position = vocabulary::position_column;
  switch (keys) {
    case RowKeys::Order:
      return gdata::ModifyTableRecordByKeys(
                 bus, table, row, {order::kOrderNumber, order::kExchangeCode, order::kTradingDay},
                 err, errLen) != 0;
    case RowKeys::Deal:
      return gdata::ModifyTableRecordByKeys(bus, table, row, {vocabulary::deal_column::kDealNumber},
                                            err, errLen) != 0;
    case RowKeys::Position:
      return gdata::ModifyTableRecordByKeys(
                 bus, table, row,
                 {position::kContract, position::kTradingCode, position::kSide, position::kHedge},
                 err, errLen) != 0;
    case RowKeys::Subtotal:
      return gdata::ModifyTableRecordByKeys(
                 bus, table, row, {position::kContract, position::kTradingCode, position::kSide},
                 err, errLen) != 0;
    case RowKeys::Conditional:
      return gdata::ModifyTableRecordByKeys(bus, table, row, {vocabulary::term_column::kNumber},
                                            err, errLen) != 0;
  }
  // Reached only for a value outside the enumerators.
  return false;
}

bool writeTableRowByKey(BusEntry bus, const char* table, const FieldRow* row,
                        const char* keyValue, char* err, int errLen) {
  // Conditional-order and stop rows share their key column.
  static_assert(vocabulary::term_column::kNumber == vocabulary::stop_column::kNumber);
  return gdata::ModifyTableRecordByKeyValue(bus, table, row, vocabulary::term_column::kNumber,
                                            keyValue, err, errLen) != 0;
}

}  // namespace requests
