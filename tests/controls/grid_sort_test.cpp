/*
 * Tests for the grid's record sorting: CxNextSortDirection turns header clicks into a direction,
 * CxSortRecords reorders a CxFieldTable's records in place by a character or numeric field, and
 * CxNumericSortKey turns field text into a scaled number. SortTable fills rows whose id field
 * holds each row's original number, so each test reads the order a sort left as a list of ids. A
 * search-tree reference ordering is compared with the sort on random rows full of duplicate keys.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "controls/cx_grid_sort.h"

namespace {

// AddField gives each field the field count as its key when none is passed, so adding in this
// order makes these constants the keys.
constexpr int kId = 0, kText = 1, kNumber = 2, kAfter = 3;

// Rows of (text, number) with an id field telling the rows apart.
class SortTable {
 public:
  SortTable() {
    table.AddField("id", kCxFieldCharacter, 8, 0);
    table.AddField("text", kCxFieldCharacter, 6, 0);
    table.AddField("number", kCxFieldNumeric, 12, 2);
    table.AddField("after", kCxFieldCharacter, 4, 0);
  }
  // AddRecord appends, so ids run "0", "1", ... in the order rows were added.
  void Add(const std::string& text, const std::string& number = "0", const std::string& after = "") {
    const int row = table.AddRecord();
    Set(row, kId, std::to_string(row));
    Set(row, kText, text);
    Set(row, kNumber, number);
    Set(row, kAfter, after);
  }
  std::vector<std::string> Ids() const {
    std::vector<std::string> ids;
    // Row numbers are shorter than the 8-byte id field, whose zero fill ends the text read here.
    for (int i = 0; i < table.GetRecordCount(); ++i) ids.emplace_back(table.GetFieldData(i, kId));
    return ids;
  }
  CxFieldTable table;

 private:
  // At most the width is copied and the rest zero-filled, so a full-width text has no terminator
  // inside its field.
  void Set(int row, int key, const std::string& text) {
    std::vector<char> buffer(static_cast<std::size_t>(table.GetFieldWidth(key)), '\0');
    std::memcpy(buffer.data(), text.data(), std::min(text.size(), buffer.size()));
    table.SetData(row, key, buffer.data());
  }
};

using Ids = std::vector<std::string>;

TEST(GridSortTest, HeaderClicksAlternateDirection) {
  struct Case {
    int sortKey, sortDirection, clicked, expected;
  };
  const Case cases[] = {
      {-1, kCxSortNone, 2, kCxSortAscending},       {2, kCxSortAscending, 2, kCxSortDescending},
      {2, kCxSortDescending, 2, kCxSortAscending},  {2, kCxSortAscending, 1, kCxSortAscending},
      {1, kCxSortDescending, 2, kCxSortAscending},
  };
  // A click on a column other than the sorted one starts ascending; a click on the sorted column
  // flips its direction.
  for (const Case& c : cases)
    EXPECT_EQ(CxNextSortDirection(c.sortKey, c.sortDirection, c.clicked), c.expected)
        << c.sortKey << "/" << c.sortDirection << " click " << c.clicked;
}

TEST(GridSortTest, EqualKeysKeepOrderAscendingAndReverseDescending) {
  SortTable rows;
  for (const char* text : {"b", "a", "b", "c", "a", "b"}) rows.Add(text);
  int direction = kCxSortNone;
  // Trace for b a b c a b: ascending keeps equal rows in their current order (a: 1,4; b: 0,2,5; c:
  // 3); descending reverses the whole current order; the next ascending starts from that reversed
  // order, giving a: 4,1 and b: 5,2,0.
  const Ids expected[] = {{"1", "4", "0", "2", "5", "3"},   // ascending
                          {"3", "5", "2", "0", "4", "1"},   // descending of that
                          {"4", "1", "5", "2", "0", "3"}};  // ascending again, from that order
  for (const Ids& ids : expected) {
    direction = CxNextSortDirection(kText, direction, kText);
    // false selects a character comparison; the decimals only matter for numeric keys.
    ASSERT_TRUE(CxSortRecords(rows.table, kText, false, 0, direction));
    EXPECT_EQ(rows.Ids(), ids) << "direction " << direction;
  }
}

TEST(GridSortTest, NumericAndCharacterKeys) {
  struct Case {
    const char* what;
    std::vector<std::string> values;
    bool numeric;
    int decimals;
    Ids ascending;
  };
  // With 2 decimals, 1.004 and 1.001 both scale to 100 and 0.5 to 50; 1.006 rounds to 101, the
  // same as 1.01, so only 1.004 moves ahead. An empty number reads as 0 and lands between -2 and
  // 3.
  const Case cases[] = {
      {"numeric puts 9.5 before 10", {"10", "9.5"}, true, 2, {"1", "0"}},
      {"character puts 10 before 9.5", {"9.5", "10"}, false, 0, {"1", "0"}},
      {"numbers below the decimals are equal", {"1.004", "1.001", "0.5"}, true, 2, {"2", "0", "1"}},
      {"one more decimal tells them apart", {"1.004", "1.001", "0.5"}, true, 3, {"2", "1", "0"}},
      {"rounding half up on the last decimal", {"1.006", "1.01", "1.004"}, true, 2, {"2", "0", "1"}},
      {"negative numbers and empty text", {"-2", "", "-10", "3"}, true, 0, {"2", "0", "1", "3"}},
      {"bytes compare unsigned", {"\xB0\xA1", "z", "A"}, false, 0, {"2", "1", "0"}},
      {"a shorter text comes first", {"ab", "a", "abc", ""}, false, 0, {"3", "1", "0", "2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SortTable rows;
    // Numeric cases fill the number field and leave the text empty; character cases fill only the
    // text.
    for (const std::string& v : c.values) c.numeric ? rows.Add("", v) : rows.Add(v);
    const int key = c.numeric ? kNumber : kText;
    ASSERT_TRUE(CxSortRecords(rows.table, key, c.numeric, c.decimals, kCxSortAscending));
    EXPECT_EQ(rows.Ids(), c.ascending);
  }
}

TEST(GridSortTest, FullWidthTextsCompareOnlyTheirOwnBytes) {
  // "abcdef" fills the 6-byte field; the next field's bytes must not decide the order.
  SortTable rows;
  rows.Add("abcdef", "0", "z");
  rows.Add("abcdef", "0", "a");
  ASSERT_TRUE(CxSortRecords(rows.table, kText, false, 0, kCxSortAscending));
  EXPECT_EQ(rows.Ids(), (Ids{"0", "1"}));
  ASSERT_TRUE(CxSortRecords(rows.table, kText, false, 0, kCxSortDescending));
  EXPECT_EQ(rows.Ids(), (Ids{"1", "0"}));
}

TEST(GridSortTest, NothingToSort) {
  SortTable rows;
  EXPECT_TRUE(CxSortRecords(rows.table, kText, false, 0, kCxSortAscending));  // no index
  rows.Add("x");
  CxRecord* only = rows.table.GetRecord(0);
  EXPECT_TRUE(CxSortRecords(rows.table, kText, false, 0, kCxSortDescending));
  EXPECT_EQ(rows.table.GetRecord(0), only);
  rows.Add("a");
  // A key with no field leaves the order as it is and still reports success.
  EXPECT_TRUE(CxSortRecords(rows.table, 42, false, 0, kCxSortAscending));  // no such field
  EXPECT_EQ(rows.Ids(), (Ids{"0", "1"}));
}

// The ordering the grid has always produced: an unbalanced search tree built in index
// order, read back in order.
Ids TreeOrder(const std::vector<std::string>& ids, const std::vector<double>& numbers,
              const std::vector<std::string>& texts, bool numeric, bool descending) {
  struct Node {
    int row, left = -1, right = -1;
  };
  // Returns -1, 0 or 1, the way strcmp orders its operands.
  auto compare = [&](int a, int b) {
    if (numeric) return numbers[a] > numbers[b] ? 1 : numbers[a] == numbers[b] ? 0 : -1;
    const int order = std::strcmp(texts[a].c_str(), texts[b].c_str());
    return order > 0 ? 1 : order == 0 ? 0 : -1;
  };
  std::vector<Node> nodes;
  for (int row = 0; row < static_cast<int>(ids.size()); ++row) {
    nodes.push_back(Node{row});
    if (row == 0) continue;
    int at = 0;
    for (;;) {
      const int order = compare(row, nodes[at].row);
      // Ascending sends equal keys right, so a later row follows earlier equal rows; descending
      // sends only smaller keys right, so a later equal row comes before earlier ones.
      const bool right = descending ? order < 0 : order >= 0;
      int& link = right ? nodes[at].right : nodes[at].left;
      if (link < 0) {
        link = row;
        break;
      }
      at = link;
    }
  }
  Ids out;
  std::vector<int> stack;
  // In-order walk without recursion: push the left spine, visit the top node, then continue from
  // its right child.
  for (int at = 0; at >= 0 || !stack.empty();) {
    for (; at >= 0; at = nodes[at].left) stack.push_back(at);
    at = stack.back();
    stack.pop_back();
    out.push_back(ids[nodes[at].row]);
    at = nodes[at].right;
  }
  return out;
}

TEST(GridSortTest, SameOrderAsTheSearchTreeOnRandomRowsWithDuplicates) {
  // A fixed seed gives the same rows on every run.
  std::mt19937 random(7);
  for (bool numeric : {false, true}) {
    for (bool descending : {false, true}) {
      SCOPED_TRACE(std::string(numeric ? "numeric" : "character") + (descending ? " desc" : " asc"));
      SortTable rows;
      std::vector<std::string> ids, texts;
      std::vector<double> numbers;
      for (int i = 0; i < 300; ++i) {
        // Five letters, each with or without a trailing x, give ten texts over 300 rows, so most
        // keys repeat.
        const std::string text = std::string(1, static_cast<char>('a' + random() % 5)) +
                                 (random() % 2 ? "x" : "");
        const std::string number = std::to_string(static_cast<int>(random() % 40) - 20) + "." +
                                   std::to_string(random() % 1000);
        rows.Add(text, number);
        ids.push_back(std::to_string(i));
        texts.push_back(text);
        // The reference compares the same scaled keys that the sort computes for 2 decimals.
        numbers.push_back(CxNumericSortKey(number.c_str(), 12, 2));
      }
      ASSERT_TRUE(CxSortRecords(rows.table, numeric ? kNumber : kText, numeric, 2,
                                descending ? kCxSortDescending : kCxSortAscending));
      EXPECT_EQ(rows.Ids(), TreeOrder(ids, numbers, texts, numeric, descending));
    }
  }
}

TEST(GridSortTest, NumericKeyReadsAtMostTheWidth) {
  struct Case {
    const char* text;
    int width, decimals;
    double key;
  };
  // 12.375 scales by 100 to 1237.5 and rounds up to 1238; width 4 reads only "12.3", giving 1230;
  // -12.5 rounds half up to -12; text without digits gives 0.
  const Case cases[] = {{"12.375", 6, 2, 1238.0}, {"12.375", 4, 2, 1230.0}, {"7", 1, 0, 7.0},
                        {"-1.25", 5, 1, -12.0},   {"abc", 3, 2, 0.0},       {"", 4, 3, 0.0}};
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(CxNumericSortKey(c.text, c.width, c.decimals), c.key) << c.text << "/" << c.width;
}

}  // namespace
