// The records of the global table set's reference lists, built from the unpacked rows of
// their queries: exchanges (6 slots of the exchange-details reply), order types (4 slots)
// and combination strategies (26 slots). A row with fewer slots reads the missing ones as
// empty.
#pragma once

#include <string>

#include "localdata/global_table_set.h"
#include "requests/request_record.h"

namespace localdata {

void buildExchange(const requests::FieldRow* row, ExchangeRecord* record);
void buildOrderType(const requests::FieldRow* row, OrderTypeRecord* record);
void buildStrategy(const requests::FieldRow* row, StrategyRecord* record);

// Item k (1-based) of a comma-separated list, counted only when a comma follows it once
// one is appended to the list: the field-splitting rule of the line format, with ",".
std::string listItem(const std::string& list, int k);

}  // namespace localdata
