/*
 * Tests of the table-query helpers that pass reply rows to the global-data module and edit its
 * tables. receiveTableQuery checks the reply, unpacks the slot count of fields from the given
 * first field into rows, reorders the trading-code table, hands the chain to "_ReveiveTableQuery"
 * by its bus address (0 when there are no rows) and frees the rows afterwards. getTableRecords
 * sends a table name with field-number and value pairs to "_GetTableRecord" and returns the
 * module's copy of the matching rows. writeTableRow and writeTableRowByKey send a row's address to
 * "_ModifyTableRecord", followed by the key fields chosen by RowKeys or by one given key.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bus/bus_value.h"
#include "requests/request_command.h"
#include "requests/table_query.h"
#include "request_fixture.h"

namespace requests_test {
namespace {

using requests::CRequestCommand;
using requests::RowKeys;

class TableQueryTest : public RequestFixture {
 protected:
  // Unlike the command test's helper, this one never sets a transport error, and its name is the
  // one the expected error texts begin with.
  RequestRecord* RecordWithReply(const Reply& reply) {
    CRequestCommand command(bus);
    EXPECT_TRUE(command.create(0, 2, "", "", 0, 0));
    RequestRecord* record = command.take();
    std::strcpy(record->requestName, "查询交易编码");
    if (reply.attach) record->replyHead = MakeBlock(reply);
    return record;
  }

  // Trading-code rows: field 4 names the row, field 7 (slot 3 of fields 4..9) is the mark.
  static std::string MapNoRow(const std::string& name, const std::string& mark) {
    return "x|x|x|" + name + "|e|f|" + mark + "|h|i|";
  }

  // The rows the global-data module holds for the table it received last.
  const kit::Table& Delivered() { return data.Rows(data.received.back()); }
};

std::vector<std::string> Names(const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::string> names;
  // An empty row shows as "?" so a missing name cannot look like a real one.
  for (const auto& row : rows) names.push_back(row.empty() ? "?" : row[0]);
  return names;
}

// When the marks are mixed, rows marked "1" come first in received order and the rest follow in
// reverse. For marks 0,1,0,1 that gives r1,r3 then r2,r0. When every row or no row is marked, the
// order stays.
TEST_F(TableQueryTest, TradingCodeRowsMarkedOneMoveToTheFront) {
  struct Case {
    std::vector<std::string> marks;
    std::vector<std::string> order;
  } cases[] = {
      {{"0", "1", "0", "1"}, {"r1", "r3", "r2", "r0"}},  // second, fourth, third, first
      {{"1", "1", "1"}, {"r0", "r1", "r2"}},
      {{"0", "0", "0"}, {"r0", "r1", "r2"}},
      {{"0", "0", "1"}, {"r2", "r1", "r0"}},
  };
  for (const Case& c : cases) {
    Reply reply{.lines = {"A|B|C|Y|0|"}};
    for (std::size_t i = 0; i < c.marks.size(); ++i) {
      reply.lines.push_back(MapNoRow("r" + std::to_string(i), c.marks[i]));
    }
    RequestRecord* record = RecordWithReply(reply);
    EXPECT_TRUE(requests::receiveTableQuery(bus, "_TableQueryMapNo", 4, 6, record, err, sizeof err));
    ASSERT_FALSE(data.received.empty());
    EXPECT_EQ(data.received.back(), "_TableQueryMapNo");
    EXPECT_EQ(Names(Delivered()), c.order);
    ASSERT_FALSE(Delivered().empty());
    // Six slots were asked for, so every delivered row has six texts.
    EXPECT_EQ(Delivered()[0].size(), 6u);
    requests::freeRecord(bus, record);
  }
  // Live blocks are back to 0, so the row chain handed to the module did not outlive the call.
  EXPECT_EQ(hub.LiveBlocks(), 0u);  // the delivered rows were freed after the call
}

TEST_F(TableQueryTest, OtherTablesKeepTheReceivedOrder) {
  RequestRecord* record = RecordWithReply(
      Reply{.lines = {"A|B|C|Y|0|", MapNoRow("r0", "0"), MapNoRow("r1", "1")}});
  // With 18 slots the fields run from 4 to 21, but the line has only 9 fields. Slot 3 (field 7) is
  // the mark, and slot 6 (field 10) lies past the line.
  EXPECT_TRUE(requests::receiveTableQuery(bus, "_TableQueryVariety", 4, 18, record, err, sizeof err));
  ASSERT_EQ(data.received, std::vector<std::string>{"_TableQueryVariety"});
  EXPECT_EQ(Names(Delivered()), (std::vector<std::string>{"r0", "r1"}));
  EXPECT_EQ(Delivered()[0][3], "0");
  EXPECT_EQ(Delivered()[0][6], "");  // fields beyond the line are empty
  requests::freeRecord(bus, record);
}

TEST_F(TableQueryTest, ReplyWithoutRowsIsDeliveredWithAddressZero) {
  RequestRecord* record = RecordWithReply(Reply{.lines = {"A|B|C|Y|0|"}});
  EXPECT_TRUE(requests::receiveTableQuery(bus, "_TableQueryMapNo", 4, 6, record, err, sizeof err));
  EXPECT_EQ(data.received.size(), 1u);
  const auto calls = hub.CallsTo("_GlobalData", "_ReveiveTableQuery");
  ASSERT_EQ(calls.size(), 1u);
  // Item 1 is the row chain's address, right after the table name.
  EXPECT_EQ(calls[0].items.at(1), "0");
  EXPECT_TRUE(data.Rows("_TableQueryMapNo").empty());
  requests::freeRecord(bus, record);
}

TEST_F(TableQueryTest, FailedReplyDeliversNothing) {
  struct Case {
    Reply reply;
    std::string err;
  } cases[] = {
      {Reply{.attach = false}, "查询交易编码时，没有返回！"},
      {Reply{.lines = {"A|B|C|N|0|无数据|", MapNoRow("r0", "1")}}, "查询交易编码时未成功：无数据"},
  };
  for (const Case& c : cases) {
    RequestRecord* record = RecordWithReply(c.reply);
    // Both failures return false before anything is delivered, with the same texts the reader
    // writes.
    EXPECT_FALSE(requests::receiveTableQuery(bus, "_TableQueryMapNo", 4, 6, record, err, sizeof err));
    EXPECT_EQ(std::string(err), c.err);
    requests::freeRecord(bus, record);
  }
  EXPECT_TRUE(data.received.empty());
}

TEST_F(TableQueryTest, UnpackFailureDeliversNothing) {
  RequestRecord* record = RecordWithReply(Reply{.lines = {"A|B|C|Y|0|", MapNoRow("r0", "1")}});
  // Fails the first allocation, the first row of the unpack, so the error text is the memory one
  // and nothing reaches the module.
  hub.FailAllocationAt(0);
  EXPECT_FALSE(requests::receiveTableQuery(bus, "_TableQueryMapNo", 4, 6, record, err, sizeof err));
  EXPECT_TRUE(data.received.empty());
  EXPECT_EQ(std::string(err), "查询交易编码时，申请内存失败！");
  requests::freeRecord(bus, record);
}

TEST_F(TableQueryTest, GetTableRecordsSendsEveryKeyPairAndReturnsTheChain) {
  data.Rows("_TableQueryOrder") = {{"", "found", "O1"}, {"", "other", "O2"}};

  FieldRow* rows = nullptr;
  // The pairs are sent as decimal field number then value, after the table name.
  ASSERT_TRUE(requests::getTableRecords(bus, "_TableQueryOrder", {{2, "O1"}}, &rows));
  EXPECT_EQ(kit::RowsOf(rows), (std::vector<std::vector<std::string>>{{"", "found", "O1"}}));
  // The one live block is the row the module copied out; the caller owns it and frees it with
  // freeRows.
  EXPECT_EQ(hub.LiveBlocks(), 1u) << "the module's copy of the row, now the caller's";
  requests::freeRows(bus, rows);

  EXPECT_TRUE(requests::getTableRecords(bus, "_TableQueryPosition",
                                        {{2, "A"}, {13, "B"}, {21, "C"}}, &rows));
  // No matching row yields success with a null chain.
  EXPECT_EQ(rows, nullptr);
  // Once the module refuses "_GetTableRecord", the call returns false and leaves the chain null;
  // an empty value is still sent as its own item.
  data.refused.insert("_GetTableRecord");
  EXPECT_FALSE(requests::getTableRecords(bus, "_TableQueryPosition",
                                         {{2, "A"}, {13, "B"}, {21, "C"}, {3, ""}}, &rows, err,
                                         sizeof err));
  EXPECT_EQ(rows, nullptr);

  auto calls = hub.CallsTo("_GlobalData", "_GetTableRecord");
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].items, (std::vector<std::string>{"_TableQueryOrder", "2", "O1"}));
  EXPECT_EQ(calls[1].items,
            (std::vector<std::string>{"_TableQueryPosition", "2", "A", "13", "B", "21", "C"}));
  EXPECT_EQ(calls[2].items, (std::vector<std::string>{"_TableQueryPosition", "2", "A", "13", "B",
                                                      "21", "C", "3", ""}));
  // The module gets an output buffer of 4 bytes.
  EXPECT_EQ(calls[0].outLen, 4);
}

TEST_F(TableQueryTest, WriteTableRowInEveryKeyForm) {
  // A one-slot row from the hub; only its address goes into the calls, so its contents do not
  // matter.
  auto* row = static_cast<FieldRow*>(hub.Allocate(requests::FieldRowSize(1)));
  const std::string address = std::to_string(AddressToBus(row));
  struct Case {
    RowKeys keys;
    std::vector<std::string> tail;
  } cases[] = {
      {RowKeys::Order, {"2", "0", "32"}},        {RowKeys::Deal, {"16"}},
      {RowKeys::Position, {"2", "13", "21", "3"}}, {RowKeys::Subtotal, {"2", "13", "21"}},
      {RowKeys::Conditional, {"0"}},
  };
  for (const Case& c : cases) {
    hub.ClearCalls();
    EXPECT_TRUE(requests::writeTableRow(bus, "_TableQueryOrder", row, c.keys));
    auto calls = hub.CallsTo("_GlobalData", "_ModifyTableRecord");
    ASSERT_EQ(calls.size(), 1u);
    std::vector<std::string> expected{"_TableQueryOrder", address};
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(calls[0].items, expected);
  }
  hub.ClearCalls();
  EXPECT_TRUE(requests::writeTableRowByKey(bus, "_TableQueryZSZYD", row, "K7"));
  auto calls = hub.CallsTo("_GlobalData", "_ModifyTableRecord");
  ASSERT_EQ(calls.size(), 1u);
  // writeTableRowByKey sends "0" and then the given key after the address.
  EXPECT_EQ(calls[0].items, (std::vector<std::string>{"_TableQueryZSZYD", address, "0", "K7"}));
  data.refused.insert("_ModifyTableRecord");
  // A refused "_ModifyTableRecord" makes writeTableRow return false.
  EXPECT_FALSE(requests::writeTableRow(bus, "_TableQueryDeal", row, RowKeys::Deal));
  requests::freeRows(bus, row);
}

}  // namespace
}  // namespace requests_test
