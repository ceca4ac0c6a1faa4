/*
 * Builds the fixed-layout reference records from unpacked query rows. Each builder zero-fills its
 * record, then copies slot texts cut to their field and converts number slots with strtol, strtoll
 * or strtod, so text that does not parse reads as 0. The exchange flags all come from one comma
 * list, split by listItem.
 */
#include "localdata/reference_records.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "localdata/fixed_text.h"

namespace localdata {

namespace {

// Slot n (1-based) of the row, bounded to its slot; "" when the row lacks it.
std::string slot(const requests::FieldRow* row, int n) {
  // Slot numbers are 1-based while SlotOf takes a 0-based index; a missing row or slot out of
  // range gives "".
  if (row == nullptr || n < 1 || n > row->slotCount) return std::string();
  const char* text = requests::SlotOf(row, n - 1);
  // Reading stops at kSlotSize - 1 bytes, so a slot without a terminator is not read past.
  return std::string(text, strnlen(text, requests::kSlotSize - 1));
}

template <std::size_t N>
void put(char (&out)[N], const std::string& text) {
  std::memset(out, 0, N);
  // At most N - 1 bytes are copied, so the memset leaves a terminator: "SHF" in a 2-byte code
  // keeps "S".
  std::memcpy(out, text.data(), std::min(text.size(), N - 1));
}

bool nonZero(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10) != 0; }

int32_t toInt32(const std::string& text) {
  return clampToInt32(std::strtoll(text.c_str(), nullptr, 10));
}

}  // namespace

std::string listItem(const std::string& list, int k) {
  // The added comma closes the last item, so item 2 of "1,0" is "0"; k past the end, or below 1,
  // gives "".
  const std::string items = list + ",";
  std::size_t start = 0;
  for (int i = 1;; ++i) {
    const std::size_t comma = items.find(',', start);
    if (comma == std::string::npos) return std::string();
    if (i == k) return items.substr(start, comma - start);
    start = comma + 1;
  }
}

void buildExchange(const requests::FieldRow* row, ExchangeRecord* record) {
  std::memset(record, 0, sizeof *record);
  put(record->code, slot(row, 1));
  put(record->name, slot(row, 2));
  put(record->text2, slot(row, 3));
  put(record->text3, slot(row, 4));
  // Only the value 1 sets flag92; "2" leaves it 0.
  record->flag92 = std::strtol(slot(row, 5).c_str(), nullptr, 10) == 1 ? 1 : 0;
  const std::string flags = slot(row, 6);
  // Items 2, 1 and 3 of slot 6 set flags 93, 94 and 96.
  record->flag93 = nonZero(listItem(flags, 2)) ? 1 : 0;
  record->flag94 = nonZero(listItem(flags, 1)) ? 1 : 0;
  record->flag96 = nonZero(listItem(flags, 3)) ? 1 : 0;
}

void buildOrderType(const requests::FieldRow* row, OrderTypeRecord* record) {
  std::memset(record, 0, sizeof *record);
  for (int k = 0; k < 4; ++k) put(record->text[k], slot(row, k + 1));
}

void buildStrategy(const requests::FieldRow* row, StrategyRecord* record) {
  std::memset(record, 0, sizeof *record);
  put(record->exchangeCode, slot(row, 1));
  put(record->code, slot(row, 2));
  put(record->text12, slot(row, 3));
  put(record->text14, slot(row, 4));
  put(record->text16, slot(row, 5));
  record->number20 = toInt32(slot(row, 6));
  for (int k = 0; k < 4; ++k) {
    StrategyLeg& leg = record->legs[k];
    // Each leg takes five slots from slot 7: leg 0 reads slots 7 to 11, leg 3 reads 22 to 26.
    const int first = 7 + 5 * k;
    put(leg.direction, slot(row, first));
    put(leg.text2, slot(row, first + 1));
    leg.divisor = toInt32(slot(row, first + 2));
    leg.multiplier = toInt32(slot(row, first + 3));
    leg.value = std::strtod(slot(row, first + 4).c_str(), nullptr);
  }
}

}  // namespace localdata
