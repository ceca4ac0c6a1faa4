// The global-data module's tables through the fake hub, as the host's table reception and
// push handlers use them: a reply replaces a table whole, rows are read by key pairs and
// written back by key columns or by a key value, the contract and trading-code lookups
// read their tables, and every row chain handed out is the caller's to free.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bus/contracts/global_data_commands.h"
#include "modules/global_data/core/global_data.h"
#include "requests/request_command.h"
#include "tests/kit/fake_hub.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

class GlobalDataTableTest : public ::testing::Test {
 protected:
  GlobalDataTableTest() { EXPECT_EQ(hub.Link(module.Bus()), 1); }
  ~GlobalDataTableTest() override { EXPECT_EQ(hub.LiveBlocks(), 0u) << "every row chain is freed"; }

  // A chain of hub blocks as the host builds it.
  requests::FieldRow* Chain(const Rows& rows) {
    requests::FieldRow* head = nullptr;
    EXPECT_TRUE(requests::makeRows(bus, rows, &head));
    return head;
  }

  // The rows of a chain handed out, which is then freed.
  Rows Take(void* head) {
    Rows rows;
    for (auto* row = static_cast<requests::FieldRow*>(head); row != nullptr; row = row->next) {
      std::vector<std::string> texts;
      for (int k = 0; k < row->slotCount; ++k) texts.emplace_back(requests::SlotOf(row, k));
      rows.push_back(texts);
    }
    requests::freeRows(bus, static_cast<requests::FieldRow*>(head));
    return rows;
  }

  void Receive(const char* table, const Rows& rows) {
    requests::FieldRow* head = Chain(rows);
    EXPECT_EQ(gdata::ReveiveTableQuery(bus, table, head), 1);
    requests::freeRows(bus, head);  // the module keeps copies
  }

  Rows Get(const char* table, std::initializer_list<gdata::TableKey> keys) {
    void* head = nullptr;
    EXPECT_EQ(gdata::GetTableRecord(bus, table, keys, &head), 1);
    return Take(head);
  }

  FakeHub hub;
  BusEntry bus = FakeHub::Entry();
  gdata_core::GlobalData module;
};

TEST_F(GlobalDataTableTest, ARepliedTableIsReadByKeysAndReplacedWhole) {
  const Rows orders = {{"S", "a", "101", "cu2507"}, {"S", "c", "102", "cu2507"}, {"D", "a", "103", "m2509"}};
  Receive("_TableQueryOrder", orders);
  EXPECT_EQ(Get("_TableQueryOrder", {{0, "S"}}), (Rows{orders[0], orders[1]}));
  EXPECT_EQ(Get("_TableQueryOrder", {{0, "S"}, {1, "c"}, {3, "cu2507"}}), (Rows{orders[1]}));
  EXPECT_EQ(Get("_TableQueryOrder", {{2, "999"}}), Rows{}) << "no match: a null head";
  EXPECT_EQ(Get("_TableQueryOrder", {{9, ""}}), orders) << "a column a row lacks reads empty";
  EXPECT_EQ(Get("_TableQueryDeal", {{0, "S"}}), Rows{}) << "a table never received";

  Receive("_TableQueryOrder", {{"J", "a", "201", "IF2507"}});
  EXPECT_EQ(module.RowCount("_TableQueryOrder"), 1u);
  EXPECT_EQ(gdata::ReveiveTableQuery(bus, "_TableQueryOrder", nullptr), 1);
  EXPECT_EQ(module.RowCount("_TableQueryOrder"), 0u) << "a reply without rows empties the table";
}

TEST_F(GlobalDataTableTest, RowsAreWrittenBackByKeyColumnsOrByAKeyValue) {
  Receive("_TableQueryPosition", {{"S", "cu2507", "0", "1", "5"}, {"S", "cu2507", "1", "1", "2"}});
  struct Case {
    std::vector<std::string> row;
    std::size_t rowsAfter;
  } cases[] = {
      {{"S", "cu2507", "1", "1", "7"}, 2},  // same keys (0, 1, 2): replaced
      {{"S", "al2507", "0", "1", "3"}, 3},  // new keys: appended
  };
  for (const Case& c : cases) {
    requests::FieldRow* row = Chain({c.row});
    EXPECT_EQ(gdata::ModifyTableRecordByKeys(bus, "_TableQueryPosition", row, {0, 1, 2}), 1);
    requests::freeRows(bus, row);
    EXPECT_EQ(module.RowCount("_TableQueryPosition"), c.rowsAfter);
    EXPECT_EQ(Get("_TableQueryPosition", {{0, c.row[0].c_str()}, {1, c.row[1].c_str()}, {2, c.row[2].c_str()}}),
              (Rows{c.row}));
  }

  // A conditional order's status change: the row whose column 0 holds the number.
  Receive("_TableQueryTerm", {{"C1", "0"}, {"C2", "0"}});
  requests::FieldRow* changed = Chain({{"C2", "3"}});
  EXPECT_EQ(gdata::ModifyTableRecordByKeyValue(bus, "_TableQueryTerm", changed, 0, "C2"), 1);
  requests::freeRows(bus, changed);
  EXPECT_EQ(Get("_TableQueryTerm", {}), (Rows{{"C1", "0"}, {"C2", "3"}}));
}

TEST_F(GlobalDataTableTest, ContractsAndTradingCodesAreLookedUpInTheirTables) {
  // Contract rows from column 0: exchange code, exchange name, contract, ...
  const Rows contracts = {{"S", "上期所", "cu2507", "cu"}, {"D", "大商所", "m2509", "m"}};
  Receive("_TableQueryVariety", contracts);
  void* head = nullptr;
  EXPECT_EQ(gdata::GetContractInfo(bus, "m2509", &head), 1);
  EXPECT_EQ(Take(head), (Rows{contracts[1]}));
  EXPECT_EQ(gdata::GetContractInfo(bus, "", &head), 1);
  EXPECT_EQ(Take(head), contracts);

  const Rows codes = {{"S", "上期所", "80010001", "1"}, {"D", "大商所", "80010002", "1"}};
  Receive("_TableQueryMapNo", codes);
  EXPECT_EQ(gdata::GetJYBMInfo(bus, "", &head), 1);
  EXPECT_EQ(Take(head), codes);
}

TEST_F(GlobalDataTableTest, NoMemoryForTheAnswerLeavesNothingBehind) {
  Receive("_TableQueryDeal", {{"1"}, {"2"}, {"3"}});
  hub.FailAllocationAt(2);  // the third row's block
  void* head = reinterpret_cast<void*>(1);
  char err[1024] = "";
  EXPECT_EQ(gdata::GetTableRecord(bus, "_TableQueryDeal", {}, &head, err, sizeof err), 0);
  EXPECT_EQ(head, nullptr);
  EXPECT_STREQ(err, "申请内存失败！");
  // A row address of 0 is refused.
  EXPECT_EQ(gdata::ModifyTableRecordByKeys(bus, "_TableQueryDeal", nullptr, {16}, err, sizeof err), 0);
}

// The conditional-order table has no notification of the host: the module tells the query
// tabs of each row written into it, once the row is in (the tabs read it at once), and of
// nothing else.
TEST_F(GlobalDataTableTest, ARowWrittenIntoTheConditionalOrderTableIsToldToTheQueryTabs) {
  Rows seen;
  hub.Module("_TabQuery").Always("_TabQueryTermChanged", Answer::Do([&](const BusCall&) {
    void* head = nullptr;
    EXPECT_EQ(gdata::GetTableRecord(bus, "_TableQueryTerm", {{0, "C2"}}, &head), 1) << "the module is not locked";
    seen = Take(head);
    return 1;
  }));
  auto told = [&] { return hub.CallsTo("_TabQuery", "_TabQueryTermChanged").size(); };
  Receive("_TableQueryTerm", {{"C1", "1"}, {"C2", "1"}});
  Receive("_TableQueryOrder", {{"S", "a", "101"}});
  EXPECT_EQ(told(), 0u) << "a reply is the reader's own query";

  requests::FieldRow* row = Chain({{"C2", "d"}});
  EXPECT_EQ(gdata::ModifyTableRecordByKeyValue(bus, "_TableQueryTerm", row, 0, "C2"), 1);
  EXPECT_EQ(told(), 1u);
  EXPECT_EQ(seen, (Rows{{"C2", "d"}})) << "told after the row is in";
  EXPECT_EQ(gdata::ModifyTableRecordByKeys(bus, "_TableQueryTerm", row, {0}), 1);  // after an order report
  EXPECT_EQ(told(), 2u);
  EXPECT_EQ(gdata::ModifyTableRecordByKeys(bus, "_TableQueryOrder", row, {2, 0, 32}), 1);
  EXPECT_EQ(gdata::ModifyTableRecordByKeys(bus, "_TableQueryTerm", nullptr, {0}), 0) << "refused: nothing written";
  requests::freeRows(bus, row);
  EXPECT_EQ(told(), 2u) << "other tables and refused writes are not told";
  ASSERT_EQ(hub.CallsTo("_TabQuery", "_TabQueryTermChanged")[0].hadList, false) << "no items";
}

}  // namespace
