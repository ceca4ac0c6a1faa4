// Ordering the grid's rows by one column: rewrites the order of the record pointers in
// the table's index. Ascending keeps records with equal keys in their order;
// descending is the exact reverse of ascending, so equal keys come out reversed.
#pragma once

#include <cstdint>

#include "controls/cx_field_table.h"

// Sort directions as the grid keeps them.
constexpr std::int32_t kCxSortAscending = 1;
constexpr std::int32_t kCxSortDescending = -1;
constexpr std::int32_t kCxSortNone = 0;

// The direction of a header click on the column with fieldKey: ascending unless that
// column is already the sort column with ascending direction.
std::int32_t CxNextSortDirection(std::int32_t sortKey, std::int32_t sortDirection,
                                 std::int32_t fieldKey);

// The numeric key of a numeric column's text (at most width bytes, ending at a zero):
// floor(value * 10^decimals + 0.5).
double CxNumericSortKey(const char* text, std::int32_t width, std::int32_t decimals);

// Orders the records of table by the field with fieldKey: numerically when numeric
// (by CxNumericSortKey), otherwise by the field text compared as unsigned bytes up to
// the first zero or the field width. Does nothing for fewer than two records or an
// unknown key. Returns false, leaving the order unchanged, when memory runs out.
bool CxSortRecords(CxFieldTable& table, std::int32_t fieldKey, bool numeric,
                   std::int32_t decimals, std::int32_t direction);
