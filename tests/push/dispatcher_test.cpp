// The push dispatcher and the connection-event queue: one record per pump step, freed
// once whatever it carried; delayed replies forwarded; events handled in arrival order
// before the tick's pump step; the status callback's hints and queueing.
#include "push/dispatcher.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bus/bus_value.h"
#include "localdata/global_table_set.h"
#include "push/event_queue.h"
#include "requests/request_command.h"
#include "tests/push/push_fixture.h"
#include "vocabulary/push_fields.h"

namespace push_test {
namespace {

namespace QF = vocabulary::quote_field;

class DispatcherTest : public PushFixture {};

// With nothing in received, one pump step makes exactly one receive call and returns false. That
// call carries no list, an out length of 4 and an error length of 1024.
TEST_F(DispatcherTest, NothingReceivedEndsTheStep) {
  EXPECT_FALSE(push::pumpStep(context));
  EXPECT_EQ(CommandsInOrder(), std::vector<std::string>{"_Communication _ReceiveComData"});
  const auto calls = hub.CallsTo("_Communication", "_ReceiveComData");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_FALSE(calls[0].hadList);
  EXPECT_EQ(calls[0].outLen, 4);
  EXPECT_EQ(calls[0].errLen, 1024);
}

// There are four records, and the dispatcher must take each one and drop it unhandled. Two have
// line numbers just outside the table, one above and one below. One has its reply chain already
// freed and nulled, and one has a block that claims no line. Each record costs one step that
// returns true. The fifth step finds nothing, and the only commands issued are receive calls.
TEST_F(DispatcherTest, NumbersOutsideTheTableAndRecordsWithoutLinesAreOnlyFreed) {
  Queue(Line(15011, {{9, "x"}}, 20));
  Queue(Line(14999, {{9, "x"}}, 20));
  auto* noReply = MakeRecord("");
  // The chain is freed here and the head is nulled, so the dispatcher sees a record without lines
  // and does not free that chain a second time.
  requests::freeLineChain(bus, noReply->replyHead);
  noReply->replyHead = nullptr;
  received.push_back(noReply);
  auto* emptyBlock = MakeRecord(Line(Kind::kOrderReport, {}, 47));
  emptyBlock->replyHead->lineCount = 0;  // a block that claims no line
  received.push_back(emptyBlock);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(push::pumpStep(context));
  EXPECT_FALSE(push::pumpStep(context));
  for (const std::string& command : CommandsInOrder()) {
    EXPECT_EQ(command, "_Communication _ReceiveComData");
  }
  // No block is left alive, so each record and whatever it carried was released even though
  // nothing was handled.
  EXPECT_EQ(hub.LiveBlocks(), 0u);
}

// This record names a reply module and command. The dispatcher forwards the record to that command
// as one bus item, its address, and frees it only after the call returns.
TEST_F(DispatcherTest, DelayedReplyIsForwardedWithItsAddressThenFreed) {
  auto* record = MakeRecord("A|B|C|Y|", "_GlobalData", "_SubscibeQuotation");
  received.push_back(record);
  std::string seenLine;
  hub.Module("_GlobalData").On("_SubscibeQuotation", Answer::Do([&](const BusCall& c) {
    auto* r = BusToPointer<requests::RequestRecord*>(c.Item(0).c_str());
    seenLine = requests::LineOf(r->replyHead, 0);  // still alive during the call
    return 0;                                      // a failing forward changes nothing
  }));
  EXPECT_TRUE(push::pumpStep(context));
  // The only item sent is the record's address in the form AddressToBus gives it.
  EXPECT_EQ(Sent("_GlobalData", "_SubscibeQuotation"),
            std::vector<std::string>{std::to_string(AddressToBus(record))});
  EXPECT_EQ(seenLine, "A|B|C|Y|");
  EXPECT_EQ(hub.LiveBlocks(), 0u);
}

TEST_F(DispatcherTest, ConnectionInterruptedShowsFieldNine) {
  // An interrupted-connection line shows its reason field in two places: once as a kind-5 hint,
  // and once in a single host UI call with the title and text checked below.
  Queue(Line(Kind::kConnectionInterrupted,
             {{vocabulary::push_field::kInterruptedReason, "服务器断开"}}, 9));
  EXPECT_TRUE(push::pumpStep(context));
  EXPECT_EQ(Hints(5), std::vector<std::string>{"服务器断开"});
  ASSERT_EQ(ui.calls.size(), 1u);
  EXPECT_EQ(ui.calls[0].what, "host");
  EXPECT_EQ(ui.calls[0].title, "连接中断");
  EXPECT_EQ(ui.calls[0].text, "服务器断开");
}

TEST_F(DispatcherTest, QuotePushReachesTheWatchList) {
  // The lambda below captures nothing, so it can only reach a variable with static storage. The
  // clear keeps repeated runs of this test independent.
  static std::vector<std::string> changed;
  changed.clear();
  const localdata::WatchListOperations operations{
      [](localdata::WatchList*, localdata::QuoteRecord* r) { changed.push_back(r->quote.code); }};
  // One watch-list entry with exchange A and code a0901 matches the pushed quote. One step must
  // call the operation once for that entry and store 3501 as its last price.
  set->watchList.operations = &operations;
  set->watchList.quoteCount = 1;
  std::strcpy(set->watchList.quotes[0].quote.exchange, "A");
  std::strcpy(set->watchList.quotes[0].quote.code, "a0901");
  Queue(Line(Kind::kQuote,
             {{QF::kExchangeCode, "A"},
              {QF::kContract, "a0901"},
              {QF::kName, "名称"},
              {QF::kLast, "3501"}},
             QF::kLastField));
  EXPECT_TRUE(push::pumpStep(context));
  EXPECT_EQ(changed, std::vector<std::string>{"a0901"});
  EXPECT_DOUBLE_EQ(set->watchList.quotes[0].quote.lastPrice, 3501);
  // The fixture's set must not keep pointing at this test's local operations object once the test
  // returns.
  set->watchList.operations = nullptr;
}

TEST_F(DispatcherTest, EachStepFetchesOneRecord) {
  // Two records are queued, but one step takes only the first. One record stays in received and
  // only one combine-contract update is sent.
  Queue(Line(Kind::kCombinedContractUpdate, {}, 9));
  Queue(Line(Kind::kCombinedContractUpdate, {}, 9));
  EXPECT_TRUE(push::pumpStep(context));
  EXPECT_EQ(received.size(), 1u);
  EXPECT_EQ(Sent("_TabQuery", "_TabQueryUpdateCombineContract").size(), 1u);
}

// The status callback, by channel and status: frame-window status, hint, queued event.
TEST_F(DispatcherTest, StatusCallbackTellsTheFrameWindowAndQueues) {
  // Each case has a channel, a status, whether the call acts at all, and the expected hint.
  // Channels 0 and 1 are handled. Statuses 1, 2/3 and 0/-1 give the connect, reconnect and
  // disconnect hints, and statuses 4 and 9 give no hint.
  struct Case {
    int channel;
    int status;
    bool handled;
    const char* hint;  // null: no hint
  } cases[] = {
      {0, 1, true, "交易网关：连接。"}, {1, 1, true, "行情网关：连接。"},
      {0, 2, true, "交易网关：重连。"}, {1, 3, true, "行情网关：重连。"},
      {0, 0, true, "交易网关：断连。"}, {1, -1, true, "行情网关：断连。"},
      {0, 4, true, nullptr},           {1, 9, true, nullptr},
      {2, 1, false, nullptr},          {-1, 1, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.channel) + "/" + std::to_string(c.status));
    // Calls are cleared and the queue is fresh for each case, so the checks below see only this
    // case's call.
    hub.ClearCalls();
    push::ConnectionEventQueue queue;
    push::onConnectionStatus(bus, queue, c.channel, c.status);
    if (!c.handled) {
      // An unhandled channel (2 or -1) makes no bus call and queues nothing.
      EXPECT_TRUE(hub.Calls().empty());
      EXPECT_EQ(queue.size(), 0u);
      continue;
    }
    // Every handled case tells the frame window "channel|status", including the cases that show no
    // hint.
    EXPECT_EQ(Sent("_FrameWindow", "_SetConnectStatus"),
              std::vector<std::string>{std::to_string(c.channel) + "|" + std::to_string(c.status)});
    EXPECT_EQ(Hints(5), c.hint ? std::vector<std::string>{c.hint} : std::vector<std::string>{});
    push::ConnectionEvent event{};
    uint32_t length = 0;
    ASSERT_NE(queue.peekFirst(&event, sizeof event, &length), nullptr);
    // The queued event is 8 bytes and holds the channel and the status.
    EXPECT_EQ(length, 8u);
    EXPECT_EQ(event.channel, c.channel);
    EXPECT_EQ(event.status, c.status);
  }
}

// Two connect events are queued before a pushed record. One timer tick drains the queue: it
// handles both events in order, then runs the pump step. That gives one connect-to-server call,
// two hints, then the receive and the update. Both gateway flags end up set, and one "post" UI
// call carries "1130".
TEST_F(DispatcherTest, TwoEventsOfOneTickRunInOrderBeforeThePumpStep) {
  push::ConnectionEventQueue queue;
  push::onConnectionStatus(bus, queue, 0, 1);
  push::onConnectionStatus(bus, queue, 1, 1);
  Queue(Line(Kind::kCombinedContractUpdate, {}, 9));
  hub.ClearCalls();
  push::timerTick(context, queue);
  EXPECT_EQ(queue.size(), 0u);
  EXPECT_EQ(CommandsInOrder(), (std::vector<std::string>{
                                   "_TabQuery _ConnectToServer",
                                   "_FrameWindow _SetHintText",
                                   "_FrameWindow _SetHintText",
                                   "_Communication _ReceiveComData",
                                   "_TabQuery _TabQueryUpdateCombineContract",
                               }));
  EXPECT_EQ(Hints(5), (std::vector<std::string>{"交易网关完成连接。", "行情网关完成连接。"}));
  ASSERT_EQ(ui.calls.size(), 1u);
  EXPECT_EQ(ui.calls[0].what, "post");
  EXPECT_EQ(ui.calls[0].text, "1130");
  EXPECT_TRUE(flags.tradeGatewayConnected);
  EXPECT_TRUE(flags.quoteGatewayConnected);
}

// Allocation hooks: count the items alive, fail on request.
int gAlive = 0;
// While gFailNext is above zero, each allocation returns null and counts it down. Otherwise gAlive
// counts the block and calloc returns it zero-filled. Each release takes one off gAlive.
int gFailNext = 0;
void* CountingAllocate(std::size_t bytes) {
  if (gFailNext > 0) {
    --gFailNext;
    return nullptr;
  }
  ++gAlive;
  return std::calloc(1, bytes);
}
void CountingRelease(void* block) {
  --gAlive;
  std::free(block);
}

// remove returns the item that followed the removed one, whether it stood in the middle or at the
// front, and returns null for an item no longer queued. Each item's size is its header plus the 8
// payload bytes. clear frees all items. Afterwards peekFirst returns null and sets the length to
// 0. The last append is left for the destructor to free.
TEST(ConnectionEventQueueTest, RemoveUnlinksWhereverTheItemStandsAndClearFreesAll) {
  gAlive = 0;
  {
    push::ConnectionEventQueue queue({&CountingAllocate, &CountingRelease});
    push::ConnectionEvent events[] = {{0, 1}, {1, 2}, {0, 3}};
    push::EventItem* items[3];
    for (int i = 0; i < 3; ++i) items[i] = queue.append(&events[i], sizeof events[i]);
    EXPECT_EQ(gAlive, 3);
    EXPECT_EQ(items[0]->size, sizeof(push::EventItem) + 8);
    EXPECT_EQ(queue.remove(items[1]), items[2]);  // the middle one
    EXPECT_EQ(queue.remove(items[1]), nullptr);   // not in the queue any more
    push::ConnectionEvent event{};
    uint32_t length = 0;
    EXPECT_EQ(queue.peekFirst(&event, sizeof event, &length), items[0]);
    EXPECT_EQ(queue.remove(items[0]), items[2]);
    EXPECT_EQ(queue.peekFirst(&event, sizeof event, &length), items[2]);
    EXPECT_EQ(event.status, 3);
    queue.append(&events[0], sizeof events[0]);
    queue.clear();
    EXPECT_EQ(gAlive, 0);
    EXPECT_EQ(queue.peekFirst(&event, sizeof event, &length), nullptr);
    EXPECT_EQ(length, 0u);
    queue.append(&events[0], sizeof events[0]);
  }
  EXPECT_EQ(gAlive, 0) << "the destructor clears the queue";
}

// The first allocation fails, so only the first event is lost. The frame window is still told both
// statuses, and the queue holds only the status-2 event.
TEST(ConnectionEventQueueTest, AnItemThatCannotBeMadeDropsOnlyThatEvent) {
  gAlive = 0;
  FakeHub hub;
  hub.Module("_FrameWindow").On("_SetConnectStatus", Answer::Returns(1)).On("_SetHintText", Answer::Returns(1));
  push::ConnectionEventQueue queue({&CountingAllocate, &CountingRelease});
  gFailNext = 1;
  push::onConnectionStatus(FakeHub::Entry(), queue, 0, 1);
  push::onConnectionStatus(FakeHub::Entry(), queue, 0, 2);
  EXPECT_EQ(queue.size(), 1u);
  EXPECT_EQ(hub.CallsTo("_FrameWindow", "_SetConnectStatus").size(), 2u);
  push::ConnectionEvent event{};
  uint32_t length = 0;
  queue.peekFirst(&event, sizeof event, &length);
  EXPECT_EQ(event.status, 2);
  queue.clear();
  EXPECT_EQ(gAlive, 0);
}

// peekFirst copies no more than the capacity given, 8 bytes here, but reports the full payload
// length of 16. out[8] keeps its terminator.
TEST(ConnectionEventQueueTest, PeekCopiesNoMoreThanTheCallerHolds) {
  push::ConnectionEventQueue queue;
  const char payload[16] = "0123456789abcde";
  queue.append(payload, sizeof payload);
  char out[9] = "--------";
  uint32_t length = 0;
  EXPECT_NE(queue.peekFirst(out, 8, &length), nullptr);
  EXPECT_EQ(length, 16u);
  EXPECT_EQ(std::string(out, 9), std::string("01234567\0", 9));
}

// A producer thread appends 200 events while this thread peeks, removes, and yields whenever the
// queue is empty. The statuses must come out as 0..199 with none skipped.
TEST(ConnectionEventQueueTest, EventsAppendedFromAnotherThreadArriveInOrder) {
  push::ConnectionEventQueue queue;
  constexpr int kEvents = 200;
  std::thread producer([&queue] {
    for (int i = 0; i < kEvents; ++i) {
      const push::ConnectionEvent event{0, i};
      queue.append(&event, sizeof event);
    }
  });
  int expected = 0;
  while (expected < kEvents) {
    push::ConnectionEvent event{};
    uint32_t length = 0;
    if (push::EventItem* item = queue.peekFirst(&event, sizeof event, &length)) {
      EXPECT_EQ(event.status, expected);
      ++expected;
      queue.remove(item);
    } else {
      std::this_thread::yield();
    }
  }
  producer.join();
  EXPECT_EQ(queue.size(), 0u);
}

TEST_F(DispatcherTest, CommunicationLineCallbackAnswersZero) {
  // The callback returns 0 both for a line and for null.
  EXPECT_EQ(push::onCommunicationLine("a|b|c|15002|"), 0);
  EXPECT_EQ(push::onCommunicationLine(nullptr), 0);
}

}  // namespace
}  // namespace push_test
