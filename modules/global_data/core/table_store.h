// The session's tables by name ("_TableQueryOrder", "_TableQueryVariety", ...): rows of
// texts, column k of a table being slot k of the FieldRows that travel on the bus. A
// table is replaced whole by a query reply, read by key columns and written row by row;
// the module keeps copies, never the caller's rows.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "requests/request_record.h"

namespace gdata_core {

using Row = std::vector<std::string>;

class TableStore {
 public:
  // Replaces the table with copies of the chain's rows (null: an empty table).
  void Receive(const std::string& table, const requests::FieldRow* first);
  // The rows whose columns equal every (column, value); all rows for no keys.
  std::vector<Row> Find(const std::string& table, const std::vector<std::pair<int, std::string>>& keys) const;
  // Replaces the first row that agrees with row in every key column, or appends row.
  void Modify(const std::string& table, const requests::FieldRow* row, const std::vector<int>& keyColumns);
  // Replaces the first row whose key column holds value, or appends row.
  void ModifyByValue(const std::string& table, const requests::FieldRow* row, int keyColumn,
                     const std::string& value);
  std::size_t RowCount(const std::string& table) const;

  // A FieldRow's slots as texts (each read within its slot).
  static Row Copy(const requests::FieldRow* row);

 private:
  void Put(const std::string& table, Row row, const std::vector<std::pair<int, std::string>>& keys);
  std::map<std::string, std::vector<Row>> tables_;
};

}  // namespace gdata_core
