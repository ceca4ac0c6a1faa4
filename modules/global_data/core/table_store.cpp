/*
 * Keeps each table as a vector of text rows copied from FieldRow chains. Receive replaces a table
 * whole and Find filters it by (column, value) pairs. Modify and ModifyByValue build key pairs and
 * go through Put, which replaces the first matching row in place or appends, so rows stay in
 * arrival order.
 */
#include "modules/global_data/core/table_store.h"

#include <cstring>

namespace gdata_core {

namespace {

// A chain is never followed further than this (a damaged link cannot loop for ever).
constexpr int kMaxRows = 1000000;
// Rows wider than this are not rows of any table of the session.
constexpr int kMaxSlots = 256;

// A column outside the row reads as the empty text, so a key on a missing column matches an empty
// value instead of failing.
const std::string& Column(const Row& row, int column) {
  static const std::string empty;
  return column >= 0 && static_cast<std::size_t>(column) < row.size() ? row[static_cast<std::size_t>(column)]
                                                                         : empty;
}

bool Matches(const Row& row, const std::vector<std::pair<int, std::string>>& keys) {
  for (const auto& [column, value] : keys) {
    if (Column(row, column) != value) return false;
  }
  return true;
}

}  // namespace

Row TableStore::Copy(const requests::FieldRow* row) {
  Row copy;
  // A negative slot count becomes zero and a count over kMaxSlots is cut, which bounds both the
  // reserve and the slot reads.
  int slots = row->slotCount;
  if (slots < 0) slots = 0;
  if (slots > kMaxSlots) slots = kMaxSlots;
  copy.reserve(static_cast<std::size_t>(slots));
  for (int k = 0; k < slots; ++k) {
    const char* text = requests::SlotOf(row, k);
    copy.emplace_back(text, strnlen(text, requests::kSlotSize));
  }
  return copy;
}

void TableStore::Receive(const std::string& table, const requests::FieldRow* first) {
  std::vector<Row> rows;
  int count = 0;
  // A chain longer than kMaxRows is cut without notice; the table keeps its first kMaxRows rows.
  for (const requests::FieldRow* row = first; row != nullptr && count < kMaxRows; row = row->next, ++count) {
    rows.push_back(Copy(row));
  }
  tables_[table] = std::move(rows);
}

std::vector<Row> TableStore::Find(const std::string& table,
                                  const std::vector<std::pair<int, std::string>>& keys) const {
  std::vector<Row> found;
  auto it = tables_.find(table);
  if (it == tables_.end()) return found;
  for (const Row& row : it->second) {
    if (Matches(row, keys)) found.push_back(row);
  }
  return found;
}

void TableStore::Put(const std::string& table, Row row, const std::vector<std::pair<int, std::string>>& keys) {
  // operator[] creates an absent table, so Put on an unknown table starts it with this row.
  std::vector<Row>& rows = tables_[table];
  for (Row& existing : rows) {
    if (Matches(existing, keys)) {
      existing = std::move(row);
      return;
    }
  }
  rows.push_back(std::move(row));
}

void TableStore::Modify(const std::string& table, const requests::FieldRow* row, const std::vector<int>& keyColumns) {
  Row copy = Copy(row);
  std::vector<std::pair<int, std::string>> keys;
  // The key values come from the incoming row itself; e.g. keyColumns {0,2} on row ("A","x","7")
  // looks for a stored row with "A" in column 0 and "7" in column 2. With no key columns every row
  // matches, so the first stored row is replaced.
  for (int column : keyColumns) keys.emplace_back(column, Column(copy, column));
  Put(table, std::move(copy), keys);
}

void TableStore::ModifyByValue(const std::string& table, const requests::FieldRow* row, int keyColumn,
                               const std::string& value) {
  Put(table, Copy(row), {{keyColumn, value}});
}

std::size_t TableStore::RowCount(const std::string& table) const {
  auto it = tables_.find(table);
  return it == tables_.end() ? 0 : it->second.size();
}

}  // namespace gdata_core
