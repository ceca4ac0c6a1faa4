// Pushed lines of every kind, through the timer tick as the host runs it: each input line
// arrives as a pushed record, one pump step fetches it, dispatches it by its function
// number and frees it. The handlers work in the push world of the test kit (tables kept
// by key and holding an order, its conditional order, positions and subtotals; a global
// table set with exchanges, strategies and a watch-list; contract rows; a scripted user
// interface), so that lines find held rows and the rows earlier lines wrote.
// Property: every hub block is freed exactly once.
//
// Input: lines separated by line feeds, at most 32. A line "E|channel|status|" is a
// connection event from the communication module instead; a line "D|..." is a delayed
// reply for the global-data module. Lines of 1024 bytes or more fill their slot without
// a terminator.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "localdata/global_table_set.h"
#include "push/dispatcher.h"
#include "push/event_queue.h"
#include "requests/line_format.h"
#include "requests/request_record.h"
#include "tests/kit/push_world.h"

namespace {

constexpr std::size_t kMaxLines = 32;

void fillWorld(kit::PushWorld& world) {
  world.AddExchange("A", "交易所A", "S32", true);
  world.AddExchange("B", "交易所B", "", false);
  world.AddStrategy("A", "SP", "0", "0", "0", 1, 1);
  world.AddStrategy("A", "SP", "0", "1", "0", 0, 2);
  world.AddContract("a0901", "A", "a", "0.2");
  world.AddContract("a0905", "A", "a", "1");
  world.AddContract("b1", "B", "b", "0.001");
  // The watch-list shows two contracts and the spread of both.
  localdata::WatchList& watch = world.set->watchList;
  const char* codes[] = {"a0901", "a0905", "SP a0901&a0905", "b1"};
  const char* exchanges[] = {"A", "A", "A", "B"};
  for (int i = 0; i < 4; ++i) {
    localdata::Quote& q = watch.quotes[i].quote;
    std::strcpy(q.exchange, exchanges[i]);
    std::strcpy(q.code, codes[i]);
    std::strcpy(q.name, "name");
  }
  watch.quoteCount = 4;
  // Rows the handlers find already held, as the tests hold them: a conditional order and a
  // stop condition linked to order O1, the order, a long and a short position of a0901 and
  // both sides' subtotals.
  world.Put("_TableQueryTerm", {{0, "K1"}, {1, "O1"}}, 20);
  world.Put("_TableQueryZSZYD", {{0, "K1"}}, 20);
  world.Put("_TableQueryOrder", {{2, "O1"}, {0, "A"}, {32, "TK"}, {30, "5"}, {13, "5"}, {14, "12.5"}}, 39);
  for (const char* side : {"0", "1"}) {
    world.Put("_TableQueryPosition", {{0, "A"}, {2, "a0901"}, {3, "0"}, {13, "K1"}, {21, side}, {4, "3"}, {6, "3"},
                                      {17, "1"}, {18, "1"}, {19, "10"}, {20, "10"}}, 39);
    world.Put("_TableQueryPosition", {{1, side[0] == '0' ? "买小计" : "卖小计"}, {13, ""}, {21, side}, {4, "3"}, {6, "3"}}, 39);
  }
  // The user answers with every button in turn.
  const int buttons[] = {push::button::kOk, push::button::kRetry, push::button::kIgnore,
                         push::button::kCancel, push::button::kAbort};
  for (int i = 0; i < 64; ++i) world.ui.answers.push_back(buttons[i % 5]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::vector<std::string> lines = fuzz::splitLines(data, size);
  if (lines.size() > kMaxLines) lines.resize(kMaxLines);
  {
    kit::PushWorld world;
    fillWorld(world);
    push::ConnectionEventQueue events;
    for (const std::string& line : lines) {
      if (line.rfind("E|", 0) == 0) {
        const std::string slot = line.substr(0, requests::kLineMax);
        push::onConnectionStatus(world.bus, events,
                                 std::atoi(requests::field(slot.c_str(), 2).c_str()),
                                 std::atoi(requests::field(slot.c_str(), 3).c_str()));
      } else {
        const bool delayed = line.rfind("D|", 0) == 0;
        requests::RequestRecord* record =
            delayed ? world.MakeRecord("", "_GlobalData", "_SubscibeQuotation") : world.MakeRecord("");
        fuzz::toSlot(line, requests::LineOf(record->replyHead, 0));
        world.received.push_back(record);
      }
      push::timerTick(world.context, events);
    }
    FUZZ_CHECK(world.received.empty(), "a record was not fetched");
    FUZZ_CHECK(events.size() == 0, "a connection event was not handled");
    fuzz::checkHubBlocks(world.hub);
  }
  return 0;
}
