// The fake global-data module: the login information as "_SetLoginInfo" stores it, the
// key matching of its tables, contract rows found by the start of their code, the
// trading-code chain, the server-group record, refused commands and the blocks of the
// global table set it frees.
#include "tests/kit/fake_global_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bus/bus_value.h"
#include "bus/contracts/global_data_commands.h"
#include "bus/global_memory.h"
#include "requests/login_info.h"
#include "requests/request_command.h"
#include "requests/request_record.h"
#include "requests/table_query.h"
#include "vocabulary/request_fields.h"

namespace {

using kit::FakeGlobalData;
using kit::Row;
using kit::Table;
using requests::FieldRow;
using requests::loginText;

// TearDown requires every row chain a test received to have been freed with freeRows, and no block
// to have been freed twice.
class FakeGlobalDataTest : public ::testing::Test {
 protected:
  void TearDown() override {
    EXPECT_EQ(hub.LiveBlocks(), 0u);
    EXPECT_EQ(hub.BadFrees(), 0);
  }

  FieldRow* MakeRow(const Row& slots) { return kit::MakeRow(hub, slots); }

  FakeHub hub;
  FakeGlobalData data{hub};
  BusEntry bus = FakeHub::Entry();
};

// Each step's empty texts leave their fields; the reply row, when given, sets the
// fields taken from the login reply.
TEST_F(FakeGlobalDataTest, SetLoginInfoLeavesFieldsOfEmptyTexts) {
  namespace lr = vocabulary::login_reply;
  // The row has kUnpackedCount slots, indexed by field number minus kFirstUnpacked. Only five
  // slots are set, so the other reply fields are stored as empty.
  Row reply(lr::kUnpackedCount);
  reply[lr::kBackEndVersion - lr::kFirstUnpacked] = "6.2.0";
  reply[lr::kTradingDay - lr::kFirstUnpacked] = "20260105";
  reply[lr::kSettlementRequired - lr::kFirstUnpacked] = "2";
  reply[lr::kPasswordStates - lr::kFirstUnpacked] = "12";
  reply[lr::kVersionCode2 - lr::kFirstUnpacked] = "VC2";
  FieldRow* replyRow = MakeRow(reply);

  struct Step {
    const char* label;
    std::vector<std::string> texts;  // the six texts
    const FieldRow* reply;
    std::vector<std::string> expected;  // account, password, form, session, cert type, cert password
    std::string backEndDate, passwordStates, versionCode2;
  } steps[] = {
      {"initial values", {"", "", "", "", "", ""}, nullptr,
       {"8001", "pw1", "F01", "S99", "", ""}, "", "", ""},
      {"all six", {"8002", "secret", "F02", "001", "1", "cpw"}, nullptr,
       {"8002", "secret", "F02", "001", "1", "cpw"}, "", "", ""},
      {"password only", {"", "new", "", "", "", ""}, nullptr,
       {"8002", "new", "F02", "001", "1", "cpw"}, "", "", ""},
      {"login with its reply", {"8002", "new", "F02", "S2026", "", ""}, replyRow,
       {"8002", "new", "F02", "S2026", "1", "cpw"}, "20260105", "12", "VC2"},
      {"no reply keeps the reply's fields", {"", "", "", "001", "", ""}, nullptr,
       {"8002", "new", "F02", "001", "1", "cpw"}, "20260105", "12", "VC2"},
      {"too long for its field", {std::string(30, 'a'), "", "", "", "", ""}, nullptr,
       {std::string(16, 'a'), "new", "F02", "001", "1", "cpw"}, "20260105", "12", "VC2"},
  };
  // The steps share the module's state, and each expectation follows from the steps before it. The
  // login with its reply leaves the cert type and cert password blank, so "1" and "cpw" stay. The
  // next step passes no reply, so the date, password states and version code from the reply stay.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.label);
    ASSERT_EQ(gdata::SetLoginInfo(bus, s.texts[0].c_str(), s.texts[1].c_str(), s.texts[2].c_str(),
                                  s.texts[3].c_str(), s.texts[4].c_str(), s.texts[5].c_str(), s.reply),
              1);
    requests::LoginInfo info;
    ASSERT_EQ(requests::readLoginInfo(bus, &info), 1);
    EXPECT_EQ((std::vector<std::string>{loginText(info.accountId), loginText(info.tradePassword),
                                        loginText(info.loginFormCode), loginText(info.sessionCode),
                                        loginText(info.certType), loginText(info.certPassword)}),
              s.expected);
    EXPECT_EQ(loginText(info.backEndDate), s.backEndDate);
    EXPECT_EQ(loginText(info.passwordStates), s.passwordStates);
    EXPECT_EQ(loginText(info.versionCode2), s.versionCode2);
  }
  // These two fields are not read through the loop, so they are checked on the module's own copy.
  EXPECT_EQ(loginText(data.login.backEndVersion), "6.2.0");
  EXPECT_EQ(loginText(data.login.settlementRequired), "2");
  ASSERT_EQ(data.loginInfoCalls.size(), 6u);
  // Item 6 is the reply row's address as decimal bus text; the step without a reply sent "0".
  EXPECT_EQ(data.loginInfoCalls[3][6], std::to_string(AddressToBus(replyRow)));
  EXPECT_EQ(data.loginInfoCalls[4][6], "0");
  requests::freeRows(bus, replyRow);
}

TEST_F(FakeGlobalDataTest, GetTableRecordReturnsCopiesOfRowsMatchingEveryKeyPair) {
  // The last row has a single column, so key pairs on any other column read it as "".
  data.Rows("_TableQueryOrder") = {{"a", "x", "O1"}, {"b", "y", "O1"}, {"c", "x", "O2"}, {"d"}};
  struct Case {
    std::vector<gdata::TableKey> keys;
    Table rows;
  } cases[] = {
      {{{2, "O1"}}, {{"a", "x", "O1"}, {"b", "y", "O1"}}},
      {{{2, "O1"}, {1, "x"}}, {{"a", "x", "O1"}}},
      {{{1, "x"}, {2, "O2"}}, {{"c", "x", "O2"}}},
      {{{2, "O3"}}, {}},
      {{{1, ""}}, {{"d"}}},           // a column the row lacks reads as empty
      {{{40, ""}, {0, "a"}}, {{"a", "x", "O1"}}},
      {{}, {{"a", "x", "O1"}, {"b", "y", "O1"}, {"c", "x", "O2"}, {"d"}}},
  };
  for (const Case& c : cases) {
    // The pointer is pre-set to something other than null, so a null result proves the module
    // wrote it.
    void* rows = reinterpret_cast<void*>(&data);  // must be overwritten
    ASSERT_EQ(gdata::GetTableRecord(bus, "_TableQueryOrder", c.keys.data(), static_cast<int>(c.keys.size()), &rows), 1);
    EXPECT_EQ(kit::RowsOf(static_cast<FieldRow*>(rows)), c.rows) << c.keys.size() << " key(s)";
    // The answer is a chain of copies, so freeing it leaves the table as it was for the next case.
    requests::freeRows(bus, static_cast<FieldRow*>(rows));
  }
  void* none = nullptr;
  // An unknown table still answers 1, with a null chain.
  ASSERT_EQ(gdata::GetTableRecord(bus, "_TableQueryDeal", {{16, "D1"}}, &none), 1);
  EXPECT_EQ(none, nullptr);
}

// The cases build on one another. In the first, columns 1 to 3 of the written row are ("", "A",
// "1"), which match q, so q is replaced. In the second, ("", "B", "1") match no row, so the row is
// appended. In the third, column 0 = "R" finds the row just appended and replaces it. In the
// fourth, no row holds "R" any more, so the row is appended.
TEST_F(FakeGlobalDataTest, ModifyTableRecordReplacesTheRowOfItsKeysOrAppends) {
  data.Rows("_TableQueryPosition") = {{"p", "", "A", "0"}, {"q", "", "A", "1"}};
  std::vector<Table> seenAfterWrite;
  data.onWrite = [&](const kit::TableWrite& w) { seenAfterWrite.push_back(data.tables[w.table]); };
  struct Case {
    const char* label;
    Row row;
    std::vector<int> keyColumns;
    const char* keyValue;  // with no key columns: column 0 must hold this value
    Table after;
  } cases[] = {
      {"same key columns", {"P", "", "A", "1"}, {1, 2, 3}, nullptr,
       {{"p", "", "A", "0"}, {"P", "", "A", "1"}}},
      {"a key column differs", {"R", "", "B", "1"}, {1, 2, 3}, nullptr,
       {{"p", "", "A", "0"}, {"P", "", "A", "1"}, {"R", "", "B", "1"}}},
      // The key value decides, not the written row's own column.
      {"key column and value", {"Z", "z"}, {}, "R",
       {{"p", "", "A", "0"}, {"P", "", "A", "1"}, {"Z", "z"}}},
      {"a value no row holds", {"Y", "y"}, {}, "R",
       {{"p", "", "A", "0"}, {"P", "", "A", "1"}, {"Z", "z"}, {"Y", "y"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FieldRow* row = MakeRow(c.row);
    if (c.keyValue != nullptr) {
      ASSERT_EQ(gdata::ModifyTableRecordByKeyValue(bus, "_TableQueryPosition", row, 0, c.keyValue), 1);
    } else {
      ASSERT_EQ(gdata::ModifyTableRecordByKeys(bus, "_TableQueryPosition", row, c.keyColumns.data(),
                                               static_cast<int>(c.keyColumns.size())),
                1);
    }
    EXPECT_EQ(data.Rows("_TableQueryPosition"), c.after);
    ASSERT_FALSE(seenAfterWrite.empty());
    EXPECT_EQ(seenAfterWrite.back(), c.after) << "onWrite runs after the table changed";
    requests::freeRows(bus, row);
  }
  ASSERT_EQ(data.writes.size(), 4u);
  // The keys are recorded as the text items the module received: key columns as numbers, or the
  // key column followed by its value.
  EXPECT_EQ(data.writes[0].keys, (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(data.writes[2].keys, (std::vector<std::string>{"0", "R"}));
}

TEST_F(FakeGlobalDataTest, RefusedCommandsAnswerZeroAndChangeNothing) {
  FieldRow* row = MakeRow({"x"});
  data.refused = {"_ModifyTableRecord", "_GetTableRecord", "_GetLoginInfo"};
  // A refused write answers false, and the module neither stores the row nor records the write.
  EXPECT_FALSE(requests::writeTableRow(bus, "_TableQueryDeal", row, requests::RowKeys::Deal));
  EXPECT_TRUE(data.tables["_TableQueryDeal"].empty());
  EXPECT_TRUE(data.writes.empty());
  FieldRow* rows = nullptr;
  EXPECT_FALSE(requests::getTableRecords(bus, "_TableQueryDeal", {{0, "x"}}, &rows));
  // A refused read leaves the caller's pointer null.
  EXPECT_EQ(rows, nullptr);
  requests::LoginInfo info;
  EXPECT_EQ(requests::readLoginInfo(bus, &info), 0);
  EXPECT_EQ(loginText(info.accountId), "");
  data.refused.clear();
  // The same row is accepted once refused is cleared, which shows that refusal is checked on each
  // call.
  EXPECT_TRUE(requests::writeTableRow(bus, "_TableQueryDeal", row, requests::RowKeys::Deal));
  EXPECT_EQ(data.tables["_TableQueryDeal"], (Table{{"x"}}));
  requests::freeRows(bus, row);
}

// Rows whose code begins with the asked text, in the order they were added.
TEST_F(FakeGlobalDataTest, ContractRowsAreFoundByTheStartOfTheirCode) {
  data.AddContract("IF1601", "First", "CFFEX", "0.2");
  data.AddContract("cu1601", "Copper", "SHFE", "10");
  data.AddContract("IF1602", "Second", "CFFEX", "0.2");
  // Replacing IF1601 keeps its first place, so "IF16" finds Replaced before Second.
  data.AddContract("IF1601", "Replaced", "CFFEX", "0.4");
  struct Case {
    const char* code;
    std::vector<std::string> column1;
  } cases[] = {
      {"IF1601", {"Replaced"}}, {"IF16", {"Replaced", "Second"}}, {"cu", {"Copper"}},
      {"IF16010", {}},          {"", {"Replaced", "Copper", "Second"}},
  };
  for (const Case& c : cases) {
    void* head = nullptr;
    ASSERT_EQ(gdata::GetContractInfo(bus, c.code, &head), 1);
    std::vector<std::string> found;
    for (const Row& row : kit::RowsOf(static_cast<FieldRow*>(head))) {
      // Contracts added through AddContract always answer with 13 slots.
      ASSERT_EQ(row.size(), 13u);
      found.push_back(row[1]);
      if (row[1] == "Replaced") {
        EXPECT_EQ(row[2], "IF1601");
        EXPECT_EQ(row[3], "CFFEX");
        EXPECT_EQ(row[12], "0.4");
      }
    }
    EXPECT_EQ(found, c.column1) << c.code;
    requests::freeRows(bus, static_cast<FieldRow*>(head));
  }
}

TEST_F(FakeGlobalDataTest, TradingCodesCarryTheirCountInTheFirstRow) {
  void* head = nullptr;
  // With no trading codes, the answer is 1 with a null chain.
  ASSERT_EQ(gdata::GetJYBMInfo(bus, "", &head), 1);
  EXPECT_EQ(head, nullptr);
  data.tradingCodes = {{"A", "800101"}, {"B", "800102"}, {"C", "800103"}};
  ASSERT_EQ(gdata::GetJYBMInfo(bus, "", &head), 1);
  auto* first = static_cast<FieldRow*>(head);
  ASSERT_NE(first, nullptr);
  int32_t count = 0;
  // The word at offset 4 of the first row holds the number of rows, not that row's width of 3.
  std::memcpy(&count, reinterpret_cast<const char*>(first) + 4, 4);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(kit::RowsOf(first), (Table{{"", "A", "800101"}, {"", "B", "800102"}, {"", "C", "800103"}}));
  requests::freeRows(bus, first);
}

TEST_F(FakeGlobalDataTest, ServerGroupRecordIsCopiedWholeBothWays) {
  std::vector<unsigned char> record(gdata::kServerGroupSize);
  // The i * 7 byte pattern makes a shifted or partial copy show.
  for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<unsigned char>(i * 7);
  ASSERT_EQ(gdata::SetServerGroup(bus, record.data()), 1);
  EXPECT_EQ(data.serverGroup, record);
  std::vector<unsigned char> copy(gdata::kServerGroupSize, 0);
  ASSERT_EQ(gdata::GetServerGroup(bus, copy.data()), 1);
  EXPECT_EQ(copy, record);
  // With the result forced to 0, the buffer must keep its 0x55 bytes.
  data.serverGroupResult = 0;
  std::vector<unsigned char> untouched(gdata::kServerGroupSize, 0x55);
  EXPECT_EQ(gdata::GetServerGroup(bus, untouched.data()), 0);
  EXPECT_EQ(untouched, std::vector<unsigned char>(gdata::kServerGroupSize, 0x55));
}

// Global-heap blocks alive, counted while the module ends.
int gLive = 0;
// Counts one live block for each allocation passed on to the platform heap.
void* CountingAlloc(std::size_t bytes) {
  ++gLive;
  return platformGlobalMemory().alloc(bytes);
}
// Freeing null is passed on but not counted.
void CountingFree(void* block) {
  if (block != nullptr) --gLive;
  platformGlobalMemory().free(block);
}

// While heap is alive, GlobalZeroAlloc and GlobalZeroFree go through the counting pair. Five list
// blocks, two group tables, four groups and one relation block make 12 live blocks, and destroying
// the module must bring the count back to 0.
TEST(FakeGlobalDataSet, EndingFreesEveryBlockTheSetPointsTo) {
  ScopedGlobalMemory heap(GlobalMemory{&CountingAlloc, &CountingFree});
  gLive = 0;
  {
    FakeHub hub;
    FakeGlobalData data(hub);
    localdata::GlobalTableSet& set = *data.set;
    for (localdata::ListBlock** slot : {&set.exchanges, &set.orderTypes, &set.strategies,
                                        &set.combinedContracts, &set.combinedOrders}) {
      *slot = static_cast<localdata::ListBlock*>(GlobalZeroAlloc(64));
    }
    for (localdata::GroupTable** slot : {&set.watchList.contractGroups, &set.watchList.combinationGroups}) {
      *slot = static_cast<localdata::GroupTable*>(GlobalZeroAlloc(localdata::groupTableSize(4)));
      (*slot)->capacity = 4;
      (*slot)->count = 2;
      for (int i = 0; i < 2; ++i) {
        localdata::setGroupAt(*slot, i, static_cast<localdata::WatchGroup*>(
                                            GlobalZeroAlloc(localdata::watchGroupSize(10))));
      }
    }
    set.batchRelations.relations = static_cast<localdata::RelationBlock*>(GlobalZeroAlloc(60));
    EXPECT_EQ(gLive, 12);
  }
  EXPECT_EQ(gLive, 0);
}

}  // namespace
