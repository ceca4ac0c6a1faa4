/*
 * Tests of the request layer's command builder and reply reader, run against the fixture's fake
 * hub. CRequestCommand::create allocates a record through the hub, add turns a parameter list into
 * a request line block chained to that record and returns its request number, and take hands the
 * record to the caller, who must later free it with freeRecord. CReplyReader is attached to a
 * record whose reply block is already chained, checks that a reply arrived and that its status
 * field says yes, and unpacks a range of fields of each reply line into a row chain that is freed
 * with freeRows. The fixture's teardown fails any test that leaves a hub block allocated or frees
 * one twice.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bus/param_list.h"
#include "requests/line_format.h"
#include "requests/request_command.h"
#include "requests/request_texts.h"
#include "request_fixture.h"

namespace requests_test {
namespace {

using requests::CReplyReader;
using requests::CRequestCommand;

class RequestCommandTest : public RequestFixture {
 protected:
  // A record with a reply block chained to it, owned by the test (freed by freeRecord).
  RequestRecord* RecordWithReply(const Reply& reply, const char* name = "查询合约") {
    // Builds a bare record through the real command so that it comes from the hub like any other
    // record; the name given here is the prefix of every error text the reader writes.
    CRequestCommand command(bus);
    EXPECT_TRUE(command.create(0, 2, "", "", 0, 0));
    // After take the command no longer owns the record, so its destructor leaves it alone and the
    // test must free it.
    RequestRecord* record = command.take();
    std::strcpy(record->requestName, name);
    // With attach false, replyHead stays null, which is the no-reply case that checkArrived and
    // checkStatus report.
    if (reply.attach) record->replyHead = MakeBlock(reply);
    // A transport error sets both the flag and the text, and checkArrived reports that text even
    // when a reply block is present.
    if (!reply.transportError.empty()) {
      record->transportErrorFlag = 1;
      std::strcpy(record->transportError, reply.transportError.c_str());
    }
    return record;
  }
};

TEST_F(RequestCommandTest, CreateStoresValuesAndAddBuildsTheRequestLine) {
  CRequestCommand command(bus);
  ASSERT_TRUE(command.create(1, 2, "_GlobalData", "_SubscibeQuotation", 7, 9));
  ParamList items;
  items.AddInt(5008);
  items.Add("S99");
  items.Add("");
  items.Add("x\x01y");
  // 4711 is the fixture's request number. The first add passes false and its block carries
  // multiRow 1; the second passes true and its block carries 0.
  EXPECT_EQ(command.add(items, false), 4711);
  EXPECT_EQ(command.add(items, true), 4711);

  RequestRecord* record = command.record();
  EXPECT_EQ(record->mode, 1);
  EXPECT_EQ(record->category, 2);
  EXPECT_STREQ(record->replyModule, "_GlobalData");
  EXPECT_STREQ(record->replyCommand, "_SubscibeQuotation");
  EXPECT_EQ(record->replyValue, 7);
  EXPECT_EQ(record->callerValue, 9);
  // Each add appends one block, so two adds give a count of 2.
  EXPECT_EQ(record->requestBlockCount, 2);

  LineBlock* first = record->requestHead;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->kind, 1);
  EXPECT_EQ(first->lineCount, 1);
  EXPECT_EQ(first->multiRow, 1);
  // The line is "R|", the MAC, the request number, then every item followed by "|". The empty item
  // gives an empty field, and a 0x01 byte already in the text passes through unchanged.
  EXPECT_STREQ(requests::LineOf(first, 0), RequestLine("5008|S99||x\x01y|").c_str());
  // Blocks are linked both ways in the order they were added; the last block has no next.
  LineBlock* second = first->next;
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->previous, first);
  EXPECT_EQ(second->multiRow, 0);
  EXPECT_EQ(second->next, nullptr);
  // The holder frees the record with both blocks when it goes.
}

// A text holding the separator (a password, a notice) stays one field: its "|" goes out
// as 0x01 and reads back as "|", and the fields after it keep their numbers.
TEST_F(RequestCommandTest, ItemHoldingTheSeparatorStaysOneField) {
  CRequestCommand command(bus);
  ASSERT_TRUE(command.create(0, 2, "", "", 0, 0));
  ParamList items;
  items.AddInt(5013);
  items.Add("old|pw");
  items.Add("|");
  items.Add("last");
  ASSERT_NE(command.add(items, true), 0);
  const char* line = requests::LineOf(command.record()->requestHead, 0);
  // The first "|" of "old|pw" becomes 0x01, and the item "|" becomes a single 0x01 between its
  // bars.
  EXPECT_STREQ(line, RequestLine("5013|old\x01pw|\x01|last|").c_str());
  // Fields count from 1 over the whole line: R is 1, the MAC 2, the request number 3 and 5013 is
  // 4, so the password is field 5. Reading it turns 0x01 back into "|".
  EXPECT_EQ(requests::field(line, 5), "old|pw");
  EXPECT_EQ(requests::field(line, 6), "|");
  EXPECT_EQ(requests::field(line, 7), "last");
}

TEST_F(RequestCommandTest, RequestLineIsCutAt1023Bytes) {
  CRequestCommand command(bus);
  ASSERT_TRUE(command.create(0, 2, "", "", 0, 0));
  ParamList items;
  items.AddInt(5008);
  const std::string big(1000, 'b');
  ASSERT_TRUE(items.Add(big.c_str()));
  ASSERT_TRUE(items.Add(big.c_str()));
  // An over-long line is cut rather than refused, so add still returns a request number.
  ASSERT_NE(command.add(items, false), 0);
  const char* line = requests::LineOf(command.record()->requestHead, 0);
  EXPECT_EQ(std::strlen(line), 1023u);
  // Only the start is compared, because the cut end holds part of the second item.
  EXPECT_EQ(std::string(line, 30), RequestLine("5008|" + big).substr(0, 30));
}

TEST_F(RequestCommandTest, TextsLongerThanTheirFieldsAreCut) {
  CRequestCommand command(bus);
  const std::string longName(100, 'm');
  // The reply module field keeps 63 characters, and a null reply command is stored as an empty
  // text.
  ASSERT_TRUE(command.create(0, 2, longName.c_str(), nullptr, 0, 0));
  EXPECT_EQ(std::string(command.record()->replyModule), longName.substr(0, 63));
  EXPECT_STREQ(command.record()->replyCommand, "");
}

TEST_F(RequestCommandTest, FailuresLeaveNothingAllocated) {
  {  // record allocation fails
    CRequestCommand command(bus);
    // Fails the record allocation inside create; take then has nothing to hand over.
    hub.FailNextAllocations(1);
    EXPECT_FALSE(command.create(0, 2, "", "", 0, 0));
    EXPECT_EQ(command.take(), nullptr);
  }
  {  // block allocation fails
    CRequestCommand command(bus);
    ASSERT_TRUE(command.create(0, 2, "", "", 0, 0));
    ParamList items;
    items.AddInt(1);
    // Fails the block allocation; the record stays without blocks and add returns 0 instead of a
    // request number.
    hub.FailNextAllocations(1);
    EXPECT_EQ(command.add(items, true), 0);
    EXPECT_EQ(command.record()->requestHead, nullptr);
    EXPECT_EQ(command.record()->requestBlockCount, 0);
  }
  {  // no request number: the new block is given back
    // A request number of 0 from the communication module counts as failure, and the block already
    // made is freed, so only the record stays live.
    comm.nextRequestNumber = 0;
    CRequestCommand command(bus);
    ASSERT_TRUE(command.create(0, 2, "", "", 0, 0));
    ParamList items;
    items.AddInt(1);
    EXPECT_EQ(command.add(items, true), 0);
    EXPECT_EQ(command.record()->requestHead, nullptr);
    EXPECT_EQ(hub.LiveBlocks(), 1u);  // only the record
  }
  {  // add without a record
    // add with no record returns 0 without touching the items.
    CRequestCommand command(bus);
    ParamList items;
    EXPECT_EQ(command.add(items, true), 0);
  }
}

TEST_F(RequestCommandTest, CreateAgainFreesTheOldRecordAndTakeHandsOver) {
  CRequestCommand command(bus);
  ASSERT_TRUE(command.create(0, 2, "", "", 0, 0));
  ASSERT_TRUE(command.create(0, 2, "", "", 0, 0));
  // The second create freed the first record, so only one hub block is live.
  EXPECT_EQ(hub.LiveBlocks(), 1u);
  RequestRecord* record = command.take();
  ASSERT_NE(record, nullptr);
  // take empties the command, so a second take gives null.
  EXPECT_EQ(command.take(), nullptr);
  requests::freeRecord(bus, record);
}

// checkArrived returns true on failure. A missing reply and a transport error fail it, but a reply
// whose status is N still passes, because status is checkStatus's job.
TEST_F(RequestCommandTest, ArrivalCheck) {
  struct Case {
    Reply reply;
    bool failed;
    std::string err;
  } cases[] = {
      {Reply{.attach = false}, true, "查询合约时，没有返回！"},
      {Reply{.lines = {"A|B|C|Y|0|"}, .transportError = "连接中断"}, true, "连接中断"},
      {Reply{.lines = {"A|B|C|N|0|x|"}}, false, ""},
  };
  for (const Case& c : cases) {
    RequestRecord* record = RecordWithReply(c.reply);
    CReplyReader reader(bus);
    reader.attach(record);
    char text[128] = "";
    EXPECT_EQ(reader.checkArrived(text, sizeof text), c.failed);
    EXPECT_EQ(std::string(text), c.err);
    requests::freeRecord(bus, record);
  }
}

// The fourth field is the status, and "Y" or "y" passes. Any other value, the empty one included,
// fails with the request name, a fixed text and field 6. A line without bars, or a block without
// lines, gives an empty reason. A missing reply ends with "。" where checkArrived's ends with "！".
TEST_F(RequestCommandTest, StatusCheck) {
  struct Case {
    Reply reply;
    bool failed;
    std::string err;
  } cases[] = {
      {Reply{.attach = false}, true, "查询合约时，没有返回。"},
      {Reply{.lines = {"A|B|C|Y|0|"}}, false, ""},
      {Reply{.lines = {"A|B|C|y|0|"}}, false, ""},
      {Reply{.lines = {"A|B|C|N|0|无权限|"}}, true, "查询合约时未成功：无权限"},
      {Reply{.lines = {"A|B|C||0|空|"}}, true, "查询合约时未成功：空"},
      {Reply{.lines = {"no separators at all"}}, true, "查询合约时未成功："},
      {Reply{.lines = {}, .lineCount = 0}, true, "查询合约时未成功："},  // block without lines
  };
  for (const Case& c : cases) {
    RequestRecord* record = RecordWithReply(c.reply);
    CReplyReader reader(bus);
    reader.attach(record);
    char text[128] = "";
    EXPECT_EQ(reader.checkStatus(text, sizeof text), c.failed);
    EXPECT_EQ(std::string(text), c.err);
    requests::freeRecord(bus, record);
  }
}

TEST_F(RequestCommandTest, FreeRecordFreesEveryBlockOfBothChainsOnce) {
  RequestRecord* record = RecordWithReply(Reply{.lines = {"S|", "a|"}});
  LineBlock* second = MakeBlock(Reply{.lines = {"S2|"}});
  // A second reply block is linked by hand, so freeRecord must walk the reply chain through next.
  record->replyHead->next = second;
  second->previous = record->replyHead;
  auto* request = static_cast<LineBlock*>(hub.Allocate(requests::LineBlockSize(1)));
  record->requestHead = request;
  // Four live blocks: the record, two reply blocks and one request block.
  EXPECT_EQ(hub.LiveBlocks(), 4u);
  requests::freeRecord(bus, record);
  EXPECT_EQ(hub.LiveBlocks(), 0u);
  // A null record is accepted and frees nothing.
  requests::freeRecord(bus, nullptr);
}

TEST_F(RequestCommandTest, ErrorBufferOfLengthOneGetsOnlyTheTerminator) {
  RequestRecord* record = RecordWithReply(Reply{.lines = {"A|B|C|N|0|x|"}});
  CReplyReader reader(bus);
  reader.attach(record);
  char one[2] = {'q', 'r'};
  // With length 1 only the terminator is written, and the byte after it stays untouched.
  EXPECT_TRUE(reader.checkStatus(one, 1));
  EXPECT_EQ(one[0], '\0');
  EXPECT_EQ(one[1], 'r');
  // A null buffer of length 0 gets no text, but the status result is still returned.
  EXPECT_TRUE(reader.checkStatus(nullptr, 0));
  requests::freeRecord(bus, record);
}

TEST_F(RequestCommandTest, UnpackRows) {
  struct Case {
    const char* label;
    Reply reply;
    int firstField;
    int slots;
    std::vector<std::vector<std::string>> rows;
  } cases[] = {
      {"rows, status skipped",
       Reply{.lines = {"A|B|C|Y|2|", "1|2|3| a\tb |", "1|2|3|x\x01y|"}},
       4, 1, {{"a\tb"}, {"x|y"}}},
      {"single line from the status line",
       Reply{.multiRow = 0, .lines = {"A|B|C|Y|v5|v6|"}}, 5, 2, {{"v5", "v6"}}},
      {"missing fields leave slots empty",
       Reply{.lines = {"S|", "1|2|", "1|2|3"}}, 2, 3, {{"2", "", ""}, {"2", "", ""}}},
      {"line without separators", Reply{.lines = {"S|", "nothing here"}}, 1, 2, {{"", ""}}},
      {"multi-row flag with lineCount 1", Reply{.lines = {"A|B|C|Y|0|"}}, 1, 3, {}},
      {"field numbers below 1 read empty", Reply{.lines = {"S|", "a|b|"}}, 0, 3, {{"", "a", "b"}}},
      {"block without lines", Reply{.multiRow = 0, .lines = {}, .lineCount = 0}, 1, 2, {}},
      {"lineCount below the lines written", Reply{.lines = {"S|", "a|", "b|"}, .lineCount = 2},
       1, 1, {{"a"}}},
      {"negative lineCount", Reply{.lines = {"S|", "a|"}, .lineCount = -5}, 1, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RequestRecord* record = RecordWithReply(c.reply);
    CReplyReader reader(bus);
    reader.attach(record);
    // The out pointer starts as garbage so that the test sees unpack write it, null included, when
    // there are no rows.
    FieldRow* rows = reinterpret_cast<FieldRow*>(&record);  // must be overwritten
    EXPECT_TRUE(reader.unpack(c.firstField, c.slots, &rows));
    EXPECT_EQ(kit::RowsOf(rows), c.rows);
    for (FieldRow* row = rows; row != nullptr; row = row->next) {
      // Every row has the requested slot count, and the chain is linked back through previous.
      EXPECT_EQ(row->slotCount, c.slots);
      if (row->next) {
        EXPECT_EQ(row->next->previous, row);
      }
    }
    requests::freeRows(bus, rows);
    requests::freeRecord(bus, record);
  }
}

TEST_F(RequestCommandTest, UnpackCutsLongFieldsAndStaysInsideAnUnterminatedLine) {
  // Line 1 fills its slot completely, no terminator; ASan sees any read past the block.
  std::string raw(requests::kLineSize, 'z');
  raw[0] = '|';
  raw[requests::kLineSize - 1] = '|';
  RequestRecord* record = RecordWithReply(Reply{.lines = {"A|B|C|Y|1|"}, .rawLine1 = raw});
  CReplyReader reader(bus);
  reader.attach(record);
  FieldRow* rows = nullptr;
  ASSERT_TRUE(reader.unpack(1, 3, &rows));
  auto texts = kit::RowsOf(rows);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], (std::vector<std::string>{"", "", ""}));  // field 2 has no separator inside 1023 bytes
  requests::freeRows(bus, rows);
  requests::freeRecord(bus, record);
}

TEST_F(RequestCommandTest, UnpackFailureFreesRowsMadeSoFar) {
  RequestRecord* record = RecordWithReply(Reply{.lines = {"S|", "a|", "b|", "c|"}});
  const std::size_t before = hub.LiveBlocks();
  // Fails each of the first three allocations in turn. Every failure must free the rows already
  // made and set the out pointer to null.
  for (int failAt = 0; failAt < 3; ++failAt) {
    hub.FailAllocationAt(failAt);
    CReplyReader reader(bus);
    reader.attach(record);
    FieldRow* rows = reinterpret_cast<FieldRow*>(&record);
    EXPECT_FALSE(reader.unpack(1, 1, &rows)) << failAt;
    EXPECT_EQ(rows, nullptr);
    EXPECT_EQ(hub.LiveBlocks(), before) << failAt;
  }
  requests::freeRecord(bus, record);
}

}  // namespace
}  // namespace requests_test
