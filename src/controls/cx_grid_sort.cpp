/*
 * Reorders a CxFieldTable's record index by one field, read either as text or as a scaled number.
 * CxSortRecords builds one entry per record, holding a key computed once and the record pointer.
 * It stable-sorts the entries, reverses them for descending order and writes the pointers back
 * into the index slots in place. CxNextSortDirection chooses ascending unless the same field is
 * already ascending. CxNumericSortKey gives the numeric key alone.
 */
#include "controls/cx_grid_sort.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// A text key: its first eight bytes as one big-endian number (zero-padded, so a
// shorter text orders first), then the rest compared byte by byte.
struct TextEntry {
  std::uint64_t prefix;
  const unsigned char* text;
  std::int32_t length;
  CxRecord* record;
};

struct NumberEntry {
  double number;
  CxRecord* record;
};

// Length of the text in a field: up to the first zero, at most the field width.
std::int32_t TextLength(const unsigned char* text, std::int32_t width) {
  const void* zero = std::memchr(text, 0, static_cast<std::size_t>(width));
  return zero ? static_cast<std::int32_t>(static_cast<const unsigned char*>(zero) - text) : width;
}

TextEntry MakeTextEntry(const unsigned char* text, std::int32_t width, CxRecord* record) {
  // The length is found first so that bytes past the text's end enter the prefix as zero: "AB"
  // puts 'A' in the top byte, 'B' next and six zero bytes below.
  TextEntry entry{0, text, TextLength(text, width), record};
  for (std::int32_t i = 0; i < 8; ++i)
    entry.prefix = (entry.prefix << 8) | (i < entry.length ? text[i] : 0u);
  return entry;
}

bool TextLess(const TextEntry& a, const TextEntry& b) {
  if (a.prefix != b.prefix) return a.prefix < b.prefix;
  // Equal prefixes mean the first eight bytes match, and a length stops at the first zero. So with
  // one text at most eight long, only 8 against a longer text differs, and the 8-byte one comes
  // first.
  if (a.length <= 8 || b.length <= 8) return a.length < b.length;
  // Both texts are longer than eight here, so at least one byte after the prefix is compared.
  const std::int32_t common = std::min(a.length, b.length) - 8;
  const int order = std::memcmp(a.text + 8, b.text + 8, static_cast<std::size_t>(common));
  return order != 0 ? order < 0 : a.length < b.length;
}

// Numbers in their order; a text that reads as "not a number" sorts before all numbers
// so that the order stays total.
bool NumberLess(const NumberEntry& a, const NumberEntry& b) {
  const bool nanA = std::isnan(a.number), nanB = std::isnan(b.number);
  // A NaN is less than any number and two NaNs are equivalent, which keeps the strict weak
  // ordering stable_sort requires.
  if (nanA || nanB) return nanA && !nanB;
  return a.number < b.number;
}

double NumericKey(const char* text, std::int32_t width, double scale) {
  const auto length =
      static_cast<std::size_t>(TextLength(reinterpret_cast<const unsigned char*>(text), width));
  char small[64];
  double value;
  // A text under 64 bytes is terminated in a stack buffer without allocating. A longer one goes
  // through std::string, whose bad_alloc is caught in CxSortRecords.
  if (length < sizeof small) {
    std::memcpy(small, text, length);
    small[length] = '\0';
    value = std::atof(small);
  } else {
    value = std::atof(std::string(text, length).c_str());
  }
  // Rounds half up to a whole count of the given decimals: "3.14159" with decimals 2 gives
  // floor(314.659) = 314, and "-2.5" with decimals 0 gives -2.
  return std::floor(value * scale + 0.5);
}

// Stable ascending order, reversed for descending, written back into the index.
template <typename Entry, typename Less>
void SortAndStore(std::vector<Entry>& entries, Less less, std::int32_t direction, CxRecord** slots) {
  std::stable_sort(entries.begin(), entries.end(), less);
  // Reversing after a stable sort also reverses the previous order of equal keys when descending.
  if (direction == kCxSortDescending) std::reverse(entries.begin(), entries.end());
  for (std::size_t i = 0; i < entries.size(); ++i) slots[i] = entries[i].record;
}

}  // namespace

std::int32_t CxNextSortDirection(std::int32_t sortKey, std::int32_t sortDirection,
                                 std::int32_t fieldKey) {
  // Clicking field 3 while it is ascending gives descending, and any other case, including a
  // different field, gives ascending.
  return sortKey == fieldKey && sortDirection == kCxSortAscending ? kCxSortDescending
                                                                   : kCxSortAscending;
}

double CxNumericSortKey(const char* text, std::int32_t width, std::int32_t decimals) {
  if (!text || width <= 0) return 0.0;
  return NumericKey(text, width, std::pow(10.0, decimals));
}

bool CxSortRecords(CxFieldTable& table, std::int32_t fieldKey, bool numeric,
                   std::int32_t decimals, std::int32_t direction) {
  CxRecordIndex* index = table.GetRecordIndex();
  const CxFieldDescriptor* field = table.GetField(fieldKey);
  // A missing index, zero or one record, or an unknown field leaves nothing to reorder and reports
  // success.
  if (!index || index->count <= 1 || !field) return true;

  // Slots are written only after the sort completes, so when allocation fails and false is
  // returned, the index is unchanged.
  try {
    CxRecord** slots = index->Slots();
    const auto count = static_cast<std::size_t>(index->count);
    if (numeric) {
      // The scale is computed once, not per record.
      const double scale = std::pow(10.0, decimals);
      std::vector<NumberEntry> entries(count);
      for (std::size_t i = 0; i < count; ++i)
        entries[i] = NumberEntry{NumericKey(slots[i]->Data() + field->offset, field->width, scale), slots[i]};
      SortAndStore(entries, NumberLess, direction, slots);
    } else {
      std::vector<TextEntry> entries(count);
      for (std::size_t i = 0; i < count; ++i)
        entries[i] = MakeTextEntry(reinterpret_cast<const unsigned char*>(slots[i]->Data() + field->offset),
                                   field->width, slots[i]);
      SortAndStore(entries, TextLess, direction, slots);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}
