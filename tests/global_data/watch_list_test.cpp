// The global-data module's side of the watch-list: the operation table through which the
// host's quote merge reports each changed record (collected by "_GetChangedQuotes"), the
// quote subscription's delayed replies as the host forwards them, and the back end's
// counter state.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "bus/contracts/global_data_commands.h"
#include "bus/bus_value.h"
#include "bus/param_list.h"
#include "localdata/global_table_set.h"
#include "localdata/watch_quotes.h"
#include "modules/global_data/core/global_data.h"
#include "requests/request_command.h"
#include "tests/kit/fake_communication.h"
#include "tests/kit/fake_hub.h"

namespace {

class WatchListTest : public ::testing::Test {
 protected:
  WatchListTest() { EXPECT_EQ(hub.Link(module.Bus()), 1); }
  ~WatchListTest() override { comm.FreeRecords(); }

  localdata::WatchList& List() { return module.TableSet()->watchList; }
  // A record of the table for a contract.
  void Show(int index, const char* exchange, const char* code) {
    localdata::QuoteRecord& record = List().quotes[index];
    std::snprintf(record.quote.exchange, sizeof record.quote.exchange, "%s", exchange);
    std::snprintf(record.quote.code, sizeof record.quote.code, "%s", code);
    if (List().quoteCount <= index) List().quoteCount = index + 1;
  }
  // The changed-record bits of a reader ("" asks without items, as the first reader did).
  uint64_t ChangedQuotes(const char* reader = "") {
    uint64_t bits = ~uint64_t{0};
    char err[1024] = "";
    ParamList items;
    items.Add(reader);
    EXPECT_EQ(bus("_GlobalData", "_GetChangedQuotes", *reader ? &items : nullptr, &bits, sizeof bits, err, sizeof err),
              1)
        << err;
    return bits;
  }
  void Push(const char* exchange, const char* code, double last) {
    localdata::Quote pushed{};
    std::strcpy(pushed.exchange, exchange);
    std::strcpy(pushed.code, code);
    std::strcpy(pushed.name, code);  // a whole quote: a record without a name takes no part
    pushed.lastPrice = last;
    localdata::UpdateWatchQuote(bus, pushed);
  }
  // The delayed reply as the host forwards it: the record's address as the one item.
  int ForwardReply(const std::string& statusLine) {
    requests::RequestRecord* record = comm.MakeRecord(statusLine, "_GlobalData", "_SubscibeQuotation");
    std::strncpy(record->requestName, "注册行情", sizeof record->requestName - 1);
    ParamList items;
    items.AddInt(AddressToBus(record));
    char err[1024] = "";
    const int result = bus("_GlobalData", "_SubscibeQuotation", &items, nullptr, 0, err, sizeof err);
    requests::freeRecord(bus, record);
    return result;
  }

  FakeHub hub;
  kit::FakeCommunication comm{hub};
  gdata_core::GlobalData module;
  BusEntry bus = FakeHub::Entry();
};

TEST_F(WatchListTest, TheHostsQuoteMergeReportsEachChangedRecordOnce) {
  ASSERT_NE(List().operations, nullptr) << "the set carries the module's operation table";
  Show(0, "A", "a0901");
  Show(5, "B", "m2505");
  localdata::Quote pushed{};
  std::strcpy(pushed.exchange, "B");
  std::strcpy(pushed.code, "m2505");
  std::strcpy(pushed.name, "豆粕2505");
  pushed.lastPrice = 3100;
  localdata::UpdateWatchQuote(bus, pushed);
  EXPECT_EQ(List().quotes[5].quote.lastPrice, 3100) << "merged by the host";
  EXPECT_EQ(ChangedQuotes(), uint64_t{1} << 5);
  EXPECT_EQ(ChangedQuotes(), 0u) << "collected once";

  // A quote nobody shows changes nothing; two changes before a collection are one bit.
  std::strcpy(pushed.code, "y2505");
  localdata::UpdateWatchQuote(bus, pushed);
  EXPECT_EQ(ChangedQuotes(), 0u);
  std::strcpy(pushed.exchange, "A");
  std::strcpy(pushed.code, "a0901");
  localdata::UpdateWatchQuote(bus, pushed);
  localdata::UpdateWatchQuote(bus, pushed);
  EXPECT_EQ(ChangedQuotes(), uint64_t{1});

  // A record outside the table is not this watch-list's.
  localdata::QuoteRecord stray{};
  List().operations->quoteChanged(&List(), &stray);
  EXPECT_EQ(ChangedQuotes(), 0u);
  char small[4];
  char err[1024] = "";
  EXPECT_EQ(bus("_GlobalData", "_GetChangedQuotes", nullptr, small, sizeof small, err, sizeof err), 0);
  EXPECT_STRNE(err, "");
}

// Two windows showing quotes each see every change: one's collection leaves the other's
// bits. A reader's first collection finds every record changed, since it has read none.
TEST_F(WatchListTest, EachReaderOfTheChangesSeesEveryChange) {
  Show(0, "A", "a0901");
  Show(3, "B", "m2505");
  const uint64_t everyRecord = (uint64_t{1} << localdata::kMaxQuoteRecords) - 1;
  EXPECT_EQ(ChangedQuotes("_FrameWindow"), everyRecord);
  EXPECT_EQ(ChangedQuotes("_TabQuery"), everyRecord);
  Push("B", "m2505", 3100);
  EXPECT_EQ(ChangedQuotes("_FrameWindow"), uint64_t{1} << 3);
  Push("A", "a0901", 5000);
  EXPECT_EQ(ChangedQuotes("_TabQuery"), (uint64_t{1} << 3) | 1u) << "both changes since its last look";
  EXPECT_EQ(ChangedQuotes("_FrameWindow"), 1u);
  EXPECT_EQ(ChangedQuotes(), (uint64_t{1} << 3) | 1u) << "the reader without a name keeps its own bits";
  EXPECT_EQ(ChangedQuotes("_FrameWindow"), 0u);
  EXPECT_EQ(ChangedQuotes("_TabQuery"), 0u);
}

TEST_F(WatchListTest, ARefusedSubscriptionIsSentAgainAtTheNextFill) {
  Show(0, "A", "a0901");
  localdata::ResubscribeWatchList(bus);
  ASSERT_EQ(comm.sent.size(), 1u);
  EXPECT_EQ(comm.sent[0].command, "_SADoFunction");
  EXPECT_EQ(comm.sent[0].replyCommand, "_SubscibeQuotation");
  EXPECT_EQ(List().subscription.subscribed, 1);

  struct Case {
    const char* status;
    int result;
    const char* message;
    int subscribedAfter;
  };
  const Case cases[] = {
      {"A|5450|1|Y||", 1, "", 1},
      {"A|5450|2|N||行情服务未启动|", 0, "注册行情时未成功：行情服务未启动", 0},
  };
  int replies = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    List().subscription.subscribed = 1;
    EXPECT_EQ(ForwardReply(c.status), c.result);
    const auto last = module.LastSubscription();
    EXPECT_EQ(last.replies, ++replies);
    EXPECT_EQ(last.accepted, c.result == 1);
    EXPECT_EQ(last.message, c.message);
    EXPECT_EQ(List().subscription.subscribed, c.subscribedAfter);
  }
  // With the flag cleared, the next fill sends the list again.
  localdata::fillSubscriptionLists(bus, List());
  EXPECT_EQ(comm.sent.size(), 2u);

  // A missing address is refused with a text.
  ParamList zero;
  zero.Add("0");
  char err[1024] = "";
  EXPECT_EQ(bus("_GlobalData", "_SubscibeQuotation", &zero, nullptr, 0, err, sizeof err), 0);
  EXPECT_STRNE(err, "");
}

TEST_F(WatchListTest, TheCounterIsDownFromItsNoticeUntilTheNextSystemDate) {
  EXPECT_TRUE(module.CounterInitialized());
  char err[1024] = "";
  EXPECT_EQ(bus("_GlobalData", "_CounterUnInitialized", nullptr, nullptr, 0, err, sizeof err), 1);
  EXPECT_FALSE(module.CounterInitialized());
  EXPECT_EQ(gdata::SetSystemDate(bus, "20250103", "20:55:00"), 1);
  EXPECT_TRUE(module.CounterInitialized());
}

}  // namespace
