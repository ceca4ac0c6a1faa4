// The grid's sort by one column: the records come out in the order a plain stable sort
// gives them, by the field text compared as unsigned bytes up to its first zero or the
// field's width (the sorter compares eight bytes at once), or by the numeric key
// floor(value * 10^decimals + 0.5) of a numeric column (a key that is not a number
// first); descending is the exact reverse of ascending.
//
// Input: lines. The first one is "text WIDTH" or "numeric WIDTH DECIMALS", with " desc"
// after it for descending; every other line is a record's field, cut to the width.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "controls/cx_field_table.h"
#include "controls/cx_grid_sort.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr int kId = 0;
constexpr int kSorted = 1;

struct Row {
  int id;
  std::string text;  // the field's bytes up to its first zero
  double key;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::vector<std::string> lines = fuzz::splitLines(data, size);
  if (lines.empty()) return 0;
  if (lines.size() > 200) lines.resize(200);
  const std::string head = lines[0].substr(0, lines[0].find('\0'));
  const bool numeric = head.rfind("numeric", 0) == 0;
  int width = 8;
  int decimals = 0;
  std::sscanf(head.c_str() + (numeric ? 7 : 4), "%d %d", &width, &decimals);
  width = std::clamp(width, 1, 256);
  decimals = std::clamp(decimals, -4, 12);
  const bool descending = head.find("desc") != std::string::npos;

  CxFieldTable table;
  table.AddField("id", kCxFieldCharacter, 4, 0);
  table.AddField("sorted", numeric ? kCxFieldNumeric : kCxFieldCharacter, width, decimals);
  std::vector<Row> rows;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const int record = table.AddRecord();
    const int id = static_cast<int>(i);
    table.SetData(record, kId, &id);
    std::vector<char> field(static_cast<std::size_t>(width), '\0');
    std::memcpy(field.data(), lines[i].data(), std::min(lines[i].size(), field.size()));
    table.SetData(record, kSorted, field.data());
    const std::string text(field.data(), strnlen(field.data(), field.size()));
    rows.push_back(Row{id, text, std::floor(std::atof(text.c_str()) * std::pow(10.0, decimals) + 0.5)});
  }

  std::stable_sort(rows.begin(), rows.end(), [numeric](const Row& a, const Row& b) {
    if (!numeric) {
      return std::lexicographical_compare(a.text.begin(), a.text.end(), b.text.begin(), b.text.end(),
                                          [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
    }
    if (std::isnan(a.key) || std::isnan(b.key)) return std::isnan(a.key) && !std::isnan(b.key);
    return a.key < b.key;
  });
  if (descending) std::reverse(rows.begin(), rows.end());

  FUZZ_CHECK(CxSortRecords(table, kSorted, numeric, decimals, descending ? kCxSortDescending : kCxSortAscending),
             "sort");
  FUZZ_CHECK(table.GetRecordCount() == static_cast<int>(rows.size()), "records kept");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    int id = 0;
    FUZZ_CHECK(table.GetData(static_cast<int>(i), kId, &id, sizeof id), "record");
    FUZZ_CHECK(id == rows[i].id, "record " + std::to_string(i) + " is line " + std::to_string(id) +
                                     ", the plain sort puts line " + std::to_string(rows[i].id) + " there");
    if (numeric) {
      const double key = CxNumericSortKey(table.GetFieldData(static_cast<int>(i), kSorted), width, decimals);
      FUZZ_CHECK(key == rows[i].key || (std::isnan(key) && std::isnan(rows[i].key)), "numeric key");
    }
  }
  return 0;
}
