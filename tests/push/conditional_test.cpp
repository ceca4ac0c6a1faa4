// Conditional-order messages: questions answered through the standard box and the two
// answer requests, status changes of conditional orders and stop conditions, and the
// order a triggered condition entered, with its trace lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "push/push_handlers.h"
#include "tests/push/push_fixture.h"
#include "vocabulary/table_columns.h"

namespace push_test {
namespace {

namespace CDF = vocabulary::conditional_field;
namespace OE = vocabulary::order_entry_item;
namespace OC = vocabulary::order_column;
namespace TC = vocabulary::term_column;
namespace SC = vocabulary::stop_column;

// Account 8001, number K1 and trading day K2 are the defaults. K1 and K2 reappear in the request
// lines and trace lines checked below.
std::string Message(const Fields& overrides) {
  Fields f{
      {CDF::kAccount, "8001"}, {CDF::kKind, "1"}, {CDF::kNumber, "K1"}, {CDF::kTradingDay, "K2"}};
  for (const auto& [k, v] : overrides) f[k] = v;
  return Line(Kind::kConditionalOrder, f, CDF::kLast);
}

class ConditionalTest : public PushFixture {
 protected:
  // Every trace must be written at level "1"; only its text is collected.
  std::vector<std::string> Traces() {
    std::vector<std::string> traces;
    for (const auto& call : hub.CallsTo("_FrameWindow", "_WriteErrorLog")) {
      EXPECT_EQ(call.items.at(0), "1");
      traces.push_back(call.items.at(1));
    }
    return traces;
  }
  // The last item of the request line sent (the answer).
  std::string LastAnswer() {
    EXPECT_FALSE(requestLines.empty());
    const std::string line = requestLines.empty() ? "" : requestLines.back();
    const std::size_t end = line.size() - 1;
    const std::size_t begin = line.rfind('|', end - 1) + 1;
    return line.substr(begin, end - begin);
  }
};

// Messages for account 9999 do nothing for kinds 1, 2 and 3, for a stop-condition text and for a
// triggered-order text, even though K1 exists.
TEST_F(ConditionalTest, AnotherAccountsMessageDoesNothing) {
  Put(kTerm, {{TC::kNumber, "K1"}}, 20);
  for (const char* kind : {"1", "2", "3"}) {
    Dispatch(Message(
        {{CDF::kAccount, "9999"}, {CDF::kKind, kind}, {CDF::kStyle, "1"}, {CDF::kStatus, "0"}}));
  }
  Dispatch(Message({{CDF::kAccount, "9999"}, {CDF::kText, "ZSZY#1#2"}}));
  Dispatch(Message({{CDF::kAccount, "9999"}, {CDF::kText, "WTHB"}, {CDF::kList, "O9,A"}}));
  EXPECT_TRUE(ui.calls.empty());
  EXPECT_TRUE(writes.empty());
  EXPECT_TRUE(requestLines.empty());
  EXPECT_TRUE(Traces().empty());
}

// Kind 1 asks with box style 0x11 and sends request 5482 with K1, K2 and the answer: OK gives 1,
// cancel gives 0. A second box shows the result, with the reply's reason text appended on failure.
TEST_F(ConditionalTest, ConfirmQuestion) {
  struct Case {
    int pressed;
    const char* answer;
    std::string reply;
    const char* shown;
  } cases[] = {
      {push::button::kOk, "1", "A|B|C|Y|", "选择成功！"},
      {push::button::kCancel, "0", "A|B|C|Y|", "选择成功！"},
      {push::button::kOk, "1", "A|B|C|N|0|拒绝|", "选择失败：条件单确认相应时未成功：拒绝"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    ui.calls.clear();
    ui.answers = {c.pressed};
    replyStatus = c.reply;
    Dispatch(Message({{CDF::kKind, "1"}, {CDF::kText, "确认触发？"}}));
    ASSERT_EQ(ui.calls.size(), 2u);
    EXPECT_EQ(ui.calls[0].text, "确认触发？");
    EXPECT_EQ(ui.calls[0].style, 0x11u);
    EXPECT_EQ(ui.calls[1].text, c.shown);
    EXPECT_EQ(ui.calls[1].style, 0u);
    EXPECT_NE(requestLines.back().find("|5482|"), std::string::npos);
    EXPECT_NE(requestLines.back().find("|K1|K2|"), std::string::npos);
    EXPECT_EQ(LastAnswer(), c.answer);
  }
  // The request cannot be sent at all.
  ui.calls.clear();
  replyStatus.clear();
  Dispatch(Message({{CDF::kKind, "1"}}));
  ASSERT_EQ(ui.calls.size(), 2u);
  EXPECT_EQ(ui.calls[1].text, "选择失败：no connection");
}

// Kind 2 style 1 uses box 0x15: retry gives 0 and cancel gives 2. Style 2 uses box 0x12: abort
// gives 2, retry 0, ignore 1, and any other button such as 77 gives 0. Both send request 5483.
TEST_F(ConditionalTest, ChoiceQuestion) {
  struct Case {
    const char* style;
    int pressed;
    unsigned boxStyle;
    const char* answer;
  } cases[] = {
      {"1", push::button::kRetry, 0x15, "0"},  {"1", push::button::kCancel, 0x15, "2"},
      {"2", push::button::kAbort, 0x12, "2"},  {"2", push::button::kRetry, 0x12, "0"},
      {"2", push::button::kIgnore, 0x12, "1"}, {"2", 77, 0x12, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.style) + "/" + std::to_string(c.pressed));
    ui.calls.clear();
    ui.answers = {c.pressed};
    Dispatch(Message({{CDF::kKind, "2"}, {CDF::kStyle, c.style}, {CDF::kText, "继续？"}}));
    ASSERT_EQ(ui.calls.size(), 2u);
    EXPECT_EQ(ui.calls[0].style, c.boxStyle);
    EXPECT_NE(requestLines.back().find("|5483|"), std::string::npos);
    EXPECT_EQ(LastAnswer(), c.answer);
  }
  ui.calls.clear();
  requestLines.clear();
  // Style 3 shows no box and sends nothing.
  Dispatch(Message({{CDF::kKind, "2"}, {CDF::kStyle, "3"}}));
  EXPECT_TRUE(ui.calls.empty());
  EXPECT_TRUE(requestLines.empty());
}

// Kind 3 maps codes to the status column: 0 and 7 to "1", 1 to "0", 2 to "d", 3 to 5 to "2", 6 to
// "3", and unknown 9 to empty. Each write is keyed by "0" and "K1".
TEST_F(ConditionalTest, StatusChangesMapTheCode) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"0", "1"}, {"7", "1"}, {"1", "0"}, {"2", "d"}, {"3", "2"},
      {"4", "2"}, {"5", "2"}, {"6", "3"}, {"9", ""}};
  Put(kTerm, {{TC::kNumber, "K1"}, {TC::kStatus, "x"}}, 20);
  for (const auto& [code, status] : cases) {
    SCOPED_TRACE(code);
    Dispatch(Message({{CDF::kKind, "3"}, {CDF::kStatus, code}}));
    EXPECT_EQ(One(kTerm, {{TC::kNumber, "K1"}})[TC::kStatus], status);
    EXPECT_EQ(writes.back().keys, (std::vector<std::string>{"0", "K1"}));
  }
  writes.clear();
  // An unknown number K7 writes nothing, and neither does kind 4.
  Dispatch(Message({{CDF::kKind, "3"}, {CDF::kNumber, "K7"}, {CDF::kStatus, "0"}}));
  EXPECT_TRUE(writes.empty()) << "no such conditional order";
  Dispatch(Message({{CDF::kKind, "4"}, {CDF::kStatus, "0"}}));
  EXPECT_TRUE(writes.empty());
}

// Each code sets the mapped status, and the value "3501.5" is taken from the part after the first
// '#'.
TEST_F(ConditionalTest, StopConditionChanges) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"1", "2"}, {"2", "1"}, {"3", "4"}, {"5", "3"}, {"4", "d"}, {"0", "0"}, {"8", "0"}};
  Put(kStop, {{SC::kNumber, "K1"}}, 20);
  for (const auto& [code, status] : cases) {
    SCOPED_TRACE(code);
    Dispatch(Message({{CDF::kKind, "3"}, {CDF::kStatus, code}, {CDF::kText, "ZSZY#3501.5#b"}}));
    const auto row = One(kStop, {{SC::kNumber, "K1"}});
    EXPECT_EQ(row[SC::kStatus], status);
    EXPECT_EQ(row[SC::kValue], "3501.5");
  }
  // The marker without values empties the value. This message keeps the default kind 1.
  Dispatch(Message({{CDF::kStatus, "1"}, {CDF::kText, "ZSZY"}}));
  EXPECT_EQ(One(kStop, {{SC::kNumber, "K1"}})[SC::kValue], "") << "a marker without values";
  EXPECT_TRUE(ui.calls.empty()) << "kind 1 with a ZSZY marker is no question";
}

// The new order's fields, comma-separated: list item k is order slot k - 1.
std::string WthbList(const char* state) {
  std::vector<std::string> item(OE::kCount + 1);  // items 1 .. kCount
  auto column = [&item](int orderColumn) -> std::string& { return item[orderColumn + 1]; };
  item[OE::kOrderNumber] = "O9";
  item[OE::kExchangeCode] = "A";
  column(OC::kContract) = "a0901";
  column(OC::kState) = state;
  column(OC::kDirection) = "1";
  column(OC::kOffset) = "0";
  column(OC::kHedge) = "2";
  column(OC::kVolume) = "4";
  item[OE::kTradingDay] = "TK";
  item[OE::kExchangeOrderId] = "r30";
  item[OE::kExchangeOrderId + 1] = "r31";  // items past the named ones are not used
  item[OE::kExchangeOrderId + 4] = "r34";
  std::string list;
  // A comma goes before every item but the first, so kCount items are joined by kCount - 1 commas.
  for (std::size_t i = 1; i < item.size(); ++i) list += (i > 1 ? "," : "") + item[i];
  return list;
}

// The triggered order is added as a 38-column row. Its exchange name comes from AddExchange, state
// "a" reads 已经报入, direction "1" reads 卖出 and the dealt price shows "0.00". K1 then records O9 and
// state "a".
TEST_F(ConditionalTest, TriggeredConditionEntersANewOrder) {
  AddExchange("A", "交易所A", "", false);
  Put(kTerm, {{TC::kNumber, "K1"}, {TC::kOrderNumber, ""}, {TC::kOrderState, ""}}, 20);
  Dispatch(Message({{CDF::kText, "WTHB"}, {CDF::kList, WthbList("a")}}));
  const auto order =
      One(kOrder, {{OC::kOrderNumber, "O9"}, {OC::kExchangeCode, "A"}, {OC::kTradingDay, "TK"}});
  EXPECT_EQ(order.size(), 38u);
  EXPECT_EQ(order[OC::kExchangeName], "交易所A");
  EXPECT_EQ(order[OC::kContract], "a0901");
  EXPECT_EQ(order[OC::kStateText], "已经报入");
  EXPECT_EQ(order[OC::kDirectionText], "卖出");
  EXPECT_EQ(order[OC::kOffsetText], "开仓");
  EXPECT_EQ(order[OC::kHedgeText], "") << "no arbitrage text here";
  EXPECT_EQ(order[OC::kVolume], "4");
  EXPECT_EQ(order[OC::kDealtVolume], "0");
  EXPECT_EQ(order[OC::kDealPrice], "0.00");
  EXPECT_EQ(order[OC::kExchangeOrderId], "r30");
  EXPECT_EQ(order[OC::kMessageCopy], "");
  EXPECT_EQ(order[OC::kFrozenMargin], "");
  // The order row is written first under keys "2", "0", "32"; the conditional-order update is the
  // last write, under "0".
  EXPECT_EQ(writes.front().keys, (std::vector<std::string>{"2", "0", "32"}));
  const auto term = One(kTerm, {{TC::kNumber, "K1"}});
  EXPECT_EQ(term[TC::kOrderNumber], "O9");
  EXPECT_EQ(term[TC::kOrderState], "a");
  EXPECT_EQ(writes.back().keys, std::vector<std::string>{"0"});
  // The first trace carries the list with each comma turned into '|' plus a trailing '|'.
  std::string list = WthbList("a") + ",";
  for (char& ch : list) {
    if (ch == ',') ch = '|';
  }
  EXPECT_EQ(Traces(), (std::vector<std::string>{
                          "$$$进入/K1/K2/" + list + "/",
                          "$$$根据开平标志，填补开平名称/K1/",
                          "$$$检查该委托单是否已经存在/K1/",
                          "$$$委托单不存在/K1/O9/a/",
                          "$$$该条件单存在/K1/O9/a/",
                          "$$$修改条件单/K1/O9/a/",
                      }));
}

// When O9 is already held, its row is left as it is and only K1 is written. K1 takes the held
// state when it is non-empty, and otherwise the triggered state "a". The trace then has 7 lines.
TEST_F(ConditionalTest, TriggeredConditionLinksToAnOrderAlreadyHeld) {
  struct Case {
    const char* heldState;
    const char* linkState;
    const char* trace;
  } cases[] = {{"p", "p", "$$$委托单状态非空/K1/O9/p/"}, {"", "a", "$$$委托单状态空/K1/O9/a/"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heldState);
    tables.clear();
    writes.clear();
    hub.ClearCalls();
    Put(kOrder,
        {{OC::kOrderNumber, "O9"},
         {OC::kExchangeCode, "A"},
         {OC::kTradingDay, "TK"},
         {OC::kState, c.heldState},
         {OC::kVolume, "8"}},
        39);
    Put(kTerm, {{TC::kNumber, "K1"}}, 20);
    Dispatch(Message({{CDF::kText, "WTHB"}, {CDF::kList, WthbList("a")}}));
    const auto order = One(kOrder, {{OC::kOrderNumber, "O9"}});
    EXPECT_EQ(order[OC::kVolume], "8") << "the held order row is untouched";
    EXPECT_EQ(order[OC::kState], c.heldState);
    EXPECT_EQ(writes.size(), 1u);
    EXPECT_EQ(One(kTerm, {{TC::kNumber, "K1"}})[TC::kOrderState], c.linkState);
    const auto traces = Traces();
    ASSERT_EQ(traces.size(), 7u);
    EXPECT_EQ(traces[3], "$$$委托单已经存在/K1/");
    EXPECT_EQ(traces[4], c.trace);
  }
}

// With no K1 row, the order is still added, and the last trace reports the missing conditional
// order.
TEST_F(ConditionalTest, TriggeredConditionWithoutItsConditionalOrder) {
  Dispatch(Message({{CDF::kText, "WTHB"}, {CDF::kList, WthbList("a")}}));
  EXPECT_EQ(Rows(kOrder).size(), 1u);
  EXPECT_EQ(Traces().back(), "$$$该条件单不存在/K1/O9/a/");
}

}  // namespace
}  // namespace push_test
