// Broadcasts (messages by level and target account, trading-day start, trade status with
// its first-seen flags, counter not initialised) and the connection events.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "push/push_handlers.h"
#include "tests/push/push_fixture.h"
#include "vocabulary/push_fields.h"

namespace push_test {
namespace {

namespace BF = vocabulary::broadcast_field;

// Wraps the given fields into a broadcast push line whose field list ends at BF::kLast, so each
// test sets only the fields it checks.
std::string Broadcast(const Fields& fields) { return Line(Kind::kBroadcast, fields, BF::kLast); }

// Adds nothing to the shared push fixture; the hub, ui stub, flags, reply settings and request
// lines used below all come from it.
class BroadcastTest : public PushFixture {};

// Every level here uses a single-space target account and still shows a hint. The level only picks
// the hint prefix, which the unknown level 6 leaves empty, and whether the interface is called,
// which happens only for levels 3 and 5.
TEST_F(BroadcastTest, MessagesByLevel) {
  struct Case {
    const char* level;
    const char* hint;
    const char* ui;  // what the interface was asked, or null
  } cases[] = {
      {"1", "普通信息：开盘", nullptr},
      {"2", "警告信息：开盘", nullptr},
      {"3", "危险信息：开盘", "danger"},
      {"4", "滚动信息：开盘", nullptr},
      {"5", "风控信息：开盘", "announcement"},
      {"6", "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    // Both the hub and the interface records are cleared for each case, so the expectations see
    // only this dispatch and not the previous level's calls.
    hub.ClearCalls();
    ui.calls.clear();
    Dispatch(Broadcast({{BF::kKind, "0"},
                        {BF::kRiskReference, "R10"},
                        {BF::kTargetAccount, " "},
                        {BF::kLevel, c.level},
                        {BF::kRiskCode, "RC"},
                        {BF::kText, "开盘"}}));
    EXPECT_EQ(Hints(1), std::vector<std::string>{c.hint});
    if (c.ui == nullptr) {
      EXPECT_TRUE(ui.calls.empty());
    } else {
      ASSERT_EQ(ui.calls.size(), 1u);
      EXPECT_EQ(ui.calls[0].what, c.ui);
    }
  }
}

TEST_F(BroadcastTest, ScrollingAndRiskControlMessages) {
  // Level 4 sends the bare text to the scrolling line as well as the prefixed hint.
  Dispatch(Broadcast(
      {{BF::kKind, "0"}, {BF::kTargetAccount, ""}, {BF::kLevel, "4"}, {BF::kText, "滚动"}}));
  EXPECT_EQ(Sent("_FrameWindow", "_SetScrollInfo"), std::vector<std::string>{"滚动"});
  EXPECT_EQ(Hints(1), std::vector<std::string>{"滚动信息：滚动"});

  // A level 5 message with oversized code and reference checks how the announcement is filled.
  // "CODE-123456" keeps its first 8 characters and "REF-123456789" its first 9, while the
  // 900-character text passes through whole.
  Dispatch(Broadcast({{BF::kKind, "0"},
                      {BF::kRiskReference, "REF-123456789"},
                      {BF::kTargetAccount, "8001"},
                      {BF::kLevel, "5"},
                      {BF::kRiskCode, "CODE-123456"},
                      {BF::kText, std::string(900, 'x')}}));
  ASSERT_EQ(ui.calls.size(), 1u);
  const auto& a = ui.calls[0].announcement;
  EXPECT_STREQ(a.field5, "5");
  EXPECT_STREQ(a.field8, "CODE-123");   // cut to 8
  EXPECT_STREQ(a.field9, "");
  EXPECT_STREQ(a.field10, "REF-12345");  // cut to 9
  EXPECT_STREQ(a.field11, "0");
  EXPECT_EQ(std::string(a.text), std::string(900, 'x'));
  EXPECT_EQ(ui.lastParent, reinterpret_cast<void*>(0x1234)) << "the frame window's object";
}

// Neither a target of "9999" at level 3 nor a two-space target at level 1 may produce a hint or an
// interface call.
TEST_F(BroadcastTest, MessageForAnotherAccountShowsNothing) {
  Dispatch(Broadcast(
      {{BF::kKind, "0"}, {BF::kTargetAccount, "9999"}, {BF::kLevel, "3"}, {BF::kText, "x"}}));
  Dispatch(Broadcast(
      {{BF::kKind, "0"}, {BF::kTargetAccount, "  "}, {BF::kLevel, "1"}, {BF::kText, "x"}}));
  EXPECT_TRUE(hub.CallsTo("_FrameWindow", "_SetHintText").empty());
  EXPECT_TRUE(ui.calls.empty());
}

// A trading-day start first sends request 5122 and then acts on its reply: it sets the system date
// and time, queries menu item 23 and sends the status change. Each of the three rounds below
// changes one input of the fixture.
TEST_F(BroadcastTest, TradingDayStart) {
  Dispatch(Broadcast({{BF::kKind, "1"}, {BF::kText, "新交易日"}}));
  EXPECT_EQ(Hints(1), std::vector<std::string>{"新交易日"});
  EXPECT_NE(requestLines.at(0).find("|5122|"), std::string::npos);
  EXPECT_EQ(Sent("_GlobalData", "_SetSystemDate"), std::vector<std::string>{"20261212|0930"});
  EXPECT_EQ(Sent("_GlobalData", "_QueryAvailableMenuItem"), std::vector<std::string>{"23"});
  EXPECT_EQ(Sent("_TabQuery", "_TradeStatus_Initialize"), std::vector<std::string>{"20261212"});
  EXPECT_EQ(Sent("_FrameWindow", "_TradeStatus_Changed"), std::vector<std::string>{"|7"});

  hub.ClearCalls();
  // With menu item 23 answered as 0, the tab initialisation is skipped while the status change is
  // still sent.
  menuItem23 = 0;
  Dispatch(Broadcast({{BF::kKind, "1"}, {BF::kText, "新交易日"}}));
  EXPECT_TRUE(Sent("_TabQuery", "_TradeStatus_Initialize").empty());
  EXPECT_EQ(Sent("_FrameWindow", "_TradeStatus_Changed").size(), 1u);

  hub.ClearCalls();
  // A reply with N where a successful one has Y keeps the hint but skips the date and the status
  // change.
  replyStatus = "A|B|C|N|0|busy|";
  Dispatch(Broadcast({{BF::kKind, "1"}, {BF::kText, "新交易日"}}));
  EXPECT_EQ(Hints(1), std::vector<std::string>{"新交易日"});
  EXPECT_TRUE(Sent("_GlobalData", "_SetSystemDate").empty());
  EXPECT_TRUE(Sent("_FrameWindow", "_TradeStatus_Changed").empty());
}

// The first status 0 uses hint channel 2 and the first status 3 uses channel 3; each repeat, and
// every other status, uses channel 1. That is why 0 and 3 each appear twice in a row.
TEST_F(BroadcastTest, TradeStatusUsesTheFirstSeenChannelsOnce) {
  struct Step {
    const char* status;
    int hint;
  } steps[] = {{"0", 2}, {"0", 1}, {"3", 3}, {"3", 1}, {"2", 1}, {"1", 1}, {"9", 1}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.status);
    hub.ClearCalls();
    Dispatch(Broadcast({{BF::kKind, "2"},
                        {BF::kText, "状态"},
                        {BF::kStatusText, "连续交易"},
                        {BF::kStatusNumber, s.status}}));
    EXPECT_EQ(Hints(s.hint), std::vector<std::string>{"状态"});
    EXPECT_EQ(Sent("_FrameWindow", "_TradeStatus_Changed"),
              std::vector<std::string>{std::string("连续交易|") + s.status});
    // Only status "1" opens the trade status tab; strcmp picks 1 or 0 as the expected call count.
    EXPECT_EQ(Sent("_TabQuery", "_TradeStatus_Open").size(), std::strcmp(s.status, "1") == 0 ? 1u : 0u);
  }
  EXPECT_TRUE(flags.firstStatus0Seen);
  EXPECT_TRUE(flags.firstStatus3Seen);
}

// Kind 7 calls _CounterUnInitialized with no list after its hint, while another kind such as 5
// only shows its text.
TEST_F(BroadcastTest, CounterNotInitialisedAndOtherKinds) {
  Dispatch(Broadcast({{BF::kKind, "7"}, {BF::kText, "柜台未初始化"}}));
  EXPECT_EQ(Hints(1), std::vector<std::string>{"柜台未初始化"});
  EXPECT_EQ(hub.CallsTo("_GlobalData", "_CounterUnInitialized").size(), 1u);
  EXPECT_FALSE(hub.CallsTo("_GlobalData", "_CounterUnInitialized")[0].hadList);
  hub.ClearCalls();
  Dispatch(Broadcast({{BF::kKind, "5"}, {BF::kText, "其他"}}));
  EXPECT_EQ(Hints(1), std::vector<std::string>{"其他"});
  EXPECT_TRUE(hub.CallsTo("_GlobalData", "_CounterUnInitialized").empty());
}

// The steps run in order on the same fixture, so each step depends on the flags left by the one
// before it.
TEST_F(BroadcastTest, ConnectionEvents) {
  struct Step {
    int channel;
    int status;
    std::vector<std::string> commands;  // besides the hint line
  } steps[] = {
      {1, -1, {}},  // quote gateway never connected: ignored
      {0, 2, {}},
      {0, 1, {"_TabQuery _ConnectToServer", "_FrameWindow _SetHintText"}},
      {0, 2, {}},
      {0, -1, {"_FrameWindow _WriteErrorLog", "_Communication _Disconnect", "_FrameWindow _WriteErrorLog"}},
      {1, 1, {"_FrameWindow _SetHintText"}},
      {2, -1, {}},
      {-1, 0, {}},
      {0, -1, {}},  // flags cleared by the relogin reset
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.channel) + "/" + std::to_string(s.status));
    hub.ClearCalls();
    push::onConnectionEvent(context, s.channel, s.status);
    // CommandsInOrder compares the whole ordered command sequence, so an extra, missing or
    // reordered bus call fails the step.
    EXPECT_EQ(CommandsInOrder(), s.commands);
  }
  EXPECT_FALSE(flags.tradeGatewayConnected);
  EXPECT_FALSE(flags.quoteGatewayConnected);
  ASSERT_EQ(ui.calls.size(), 1u);
  EXPECT_EQ(ui.calls[0].text, "1130");
}

// Closing the quote channel always logs the close first. The second log line depends on what
// _Communication _Disconnect returns: 0 logs a failure and 1 logs success. The connected flag is
// left set either way.
TEST_F(BroadcastTest, DisconnectTraces) {
  flags.quoteGatewayConnected = true;
  disconnectResult = 0;
  push::onConnectionEvent(context, 1, -1);
  EXPECT_EQ(Sent("_Communication", "_Disconnect"), std::vector<std::string>{"1"});
  EXPECT_EQ(Sent("_FrameWindow", "_WriteErrorLog"),
            (std::vector<std::string>{"3|关闭连接[连接号 = 1。]", "3|关闭连接失败[连接号 = 1]。"}));
  EXPECT_TRUE(flags.quoteGatewayConnected) << "the flag stays set";
  hub.ClearCalls();
  disconnectResult = 1;
  push::onConnectionEvent(context, 1, -1);
  EXPECT_EQ(Sent("_FrameWindow", "_WriteErrorLog").back(), "3|关闭连接成功[连接号 = 1]。");
}

}  // namespace
}  // namespace push_test
