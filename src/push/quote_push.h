// Quote pushes (function 15001): one contract per line, prices possibly sent as
// differences from a base price, decoded into the 344-byte quote record.
#pragma once

#include "bus/bus_types.h"
#include "localdata/quote_record.h"

namespace push {

// Fills the record from the pushed line (cleared first); always 1. Fields the line does
// not have read as empty; texts that are not numbers read as 0.
int decodeQuote(BusEntry bus, const char* line, localdata::Quote* record);

// Push handler of 15001: decodes and hands the record to the watch-list quote update.
void onQuote(BusEntry bus, const char* line);

}  // namespace push
