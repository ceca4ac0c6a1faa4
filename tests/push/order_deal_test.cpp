// Order reports, cancellations and deals replayed against tables that keep their rows:
// the sequence rule, the order-row states of a deal, the deal-table layout, positions with
// their averages, subtotal rows, today quantities and the exchange flag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "push/push_handlers.h"
#include "tests/push/push_fixture.h"
#include "vocabulary/table_columns.h"

namespace push_test {
namespace {

namespace OF = vocabulary::order_report_field;
namespace OC = vocabulary::order_column;
namespace DF = vocabulary::deal_field;
namespace DC = vocabulary::deal_column;
namespace PC = vocabulary::position_column;
namespace TC = vocabulary::term_column;

// An order or cancellation report of order O1 on exchange A (fields 9..47).
std::string OrderLine(int function, const Fields& overrides = {}) {
  // The defaults describe order O1 on exchange A for trading day TK: sequence 1, volume 5 at 12.5,
  // state "a". The message has surrounding spaces so that trimming can be checked. Line fills the
  // fields up to OF::kLast.
  Fields f{{OF::kOrderNumber, "O1"},
           {OF::kExchangeCode, "A"},
           {OF::kExchangeName, "交易所A"},
           {OF::kContract, "a0901"},
           {OF::kState, "a"},
           {OF::kStateText, "已经报入"},
           {OF::kDirection, "0"},
           {OF::kDirectionText, "买入"},
           {OF::kOffset, "0"},
           {OF::kOffsetText, "开仓"},
           {OF::kHedge, "0"},
           {OF::kHedgeText, "投机"},
           {OF::kVolume, "5"},
           {OF::kPrice, "12.5"},
           {OF::kDealtVolume, "0"},
           {OF::kRemaining, "5"},
           {OF::kInsertTime, "r22"},
           {OF::kSeat, "r27"},
           {OF::kSequence, "1"},
           {OF::kMessage, " accepted "},
           {OF::kTradingDay, "TK"},
           {OF::kFrozenMargin, "r35"},
           {OF::kFrozenFee, "r36"},
           {OF::kLastDealTime, "r37"},
           {OF::kRemark, "r38"}};
  // Overrides go in after the defaults, so they can replace a default field or add one that is not
  // listed.
  for (const auto& [k, v] : overrides) f[k] = v;
  return Line(function, f, OF::kLast);
}

// A deal of order O1 (fields 9..54): buy to open 2 of 5 at 10.
std::string DealLine(const Fields& overrides = {}) {
  // The default deal is D1 of order O1: buy to open 2 with 3 remaining, at 10, sequence 5, seat
  // S32. The combined marker is "0", which keeps the deal off the combined path. Both closed
  // prices are empty.
  Fields f{{DF::kExchangeCode, "A"},
           {DF::kExchangeName, "交易所A"},
           {DF::kOrderNumber, "O1"},
           {DF::kState, "p"},
           {DF::kStateText, "部分成交"},
           {DF::kContract, "a0901"},
           {DF::kProduct, "x15"},
           {DF::kDirection, "0"},
           {DF::kDirectionText, "买入"},
           {DF::kOffset, "0"},
           {DF::kOffsetText, "开仓"},
           {DF::kHedge, "0"},
           {DF::kHedgeText, "投机"},
           {DF::kVolume, "2"},
           {DF::kRemaining, "3"},
           {DF::kPrice, "10"},
           {DF::kOrderDealPrice, "10.25"},
           {DF::kDealTime, "f26"},
           {DF::kTradingCode, "K1"},
           {DF::kPriceType, "f28"},
           {DF::kDealNumber, "D1"},
           {DF::kAccount, "f30"},
           {DF::kSeat, "S32"},
           {DF::kSequence, "5"},
           {DF::kMessage, "成交"},
           {DF::kTradingDay, "TK"},
           {DF::kDealKind, "f38"},
           {DF::kCombinedMarker, "0"},
           {DF::kFrozenMargin, "f40"},
           {DF::kFrozenFee, "f41"},
           {DF::kLastDealTime, "f42"},
           {DF::kClosedOpenPrice, ""},
           {DF::kClosedHoldPrice, ""}};
  for (const auto& [k, v] : overrides) f[k] = v;
  return Line(Kind::kDeal, f, DF::kLast);
}

// These are the three columns that pick one order row: number, exchange and trading day.
// compareSequence takes the same three values.
const Fields kOrderKey{{OC::kOrderNumber, "O1"}, {OC::kExchangeCode, "A"}, {OC::kTradingDay, "TK"}};

class OrderDealTest : public PushFixture {
 protected:
  // Puts a 39-column position row for a0901 and trading code K1 on the given side. Extra columns
  // replace or add to the base ones.
  void Position(const std::string& side, const Fields& columns) {
    Fields row{{PC::kExchangeCode, "A"},
               {PC::kContract, "a0901"},
               {PC::kHedge, "0"},
               {PC::kTradingCode, "K1"},
               {PC::kSide, side}};
    for (const auto& [k, v] : columns) row[k] = v;
    Put(kPosition, row, 39);
  }
  // The subtotal row is found by its side's subtotal text in the exchange-name column, with an
  // empty trading code.
  void Subtotal(const std::string& side, const Fields& columns) {
    Fields row{{PC::kExchangeName, side == "0" ? "买小计" : "卖小计"},
               {PC::kTradingCode, ""},
               {PC::kSide, side}};
    for (const auto& [k, v] : columns) row[k] = v;
    Put(kPosition, row, 39);
  }
  std::vector<std::string> PositionRow(const std::string& side) {
    return One(kPosition, {{PC::kContract, "a0901"}, {PC::kTradingCode, "K1"}, {PC::kSide, side}});
  }
  std::vector<std::string> SubtotalRow(const std::string& side) {
    return One(kPosition,
               {{PC::kExchangeName, side == "0" ? "买小计" : "卖小计"}, {PC::kSide, side}});
  }
};

TEST_F(OrderDealTest, OrderReportCreatesTheRowAndNotifies) {
  // A term row C1 linked to O1 with a blank order state lets the test check that the report copies
  // its state there.
  Put(kTerm, {{TC::kNumber, "C1"}, {TC::kOrderNumber, "O1"}, {TC::kOrderState, ""}}, 20);
  EXPECT_EQ(Dispatch(OrderLine(Kind::kOrderReport)), 1);
  const auto row = One(kOrder, kOrderKey);
  EXPECT_EQ(row.size(), 39u);
  EXPECT_EQ(row[OC::kExchangeName], "交易所A");
  EXPECT_EQ(row[OC::kContract], "a0901");
  EXPECT_EQ(row[OC::kVolume], "5");
  EXPECT_EQ(row[OC::kMessage], "accepted");  // r31, trimmed
  EXPECT_EQ(row[OC::kSequence], "1");
  EXPECT_EQ(row[OC::kFrozenMargin], "r35");
  EXPECT_EQ(row[OC::kCancelledVolume], "r38");
  // The push-data item is number|seat|trading day|state|volume|remaining, read from the report.
  // Here r27 is the seat and the last two 5s are the volume and the remaining.
  EXPECT_EQ(Sent("_FrameWindow", "_glOrderOnRecvPushData"),
            std::vector<std::string>{"O1|r27|TK|a|5|5"});
  const std::string message = "委托单：O1|已经报入|a0901|买入|开仓|投机|5|12.5[accepted]";
  // One message goes both to the kind-1 hint and to the task bar. State "a" opens no UI box.
  EXPECT_EQ(Hints(1), std::vector<std::string>{message});
  EXPECT_EQ(Sent("_FrameWindow", "_ShowTaskBarInfo"), std::vector<std::string>{message});
  EXPECT_EQ(Sent("_TabQuery", "_TabQueryFocus").size(), 1u);
  EXPECT_EQ(One(kTerm, {{TC::kNumber, "C1"}})[TC::kOrderState], "a");
  EXPECT_TRUE(ui.calls.empty());
}

// The held row has sequence 1 and the report has sequence 2, so the report is newer. It replaces
// the state, but the held offset text and trading code stay.
TEST_F(OrderDealTest, NewerReportKeepsTheHeldOpenCloseTextAndPositionKey) {
  Put(kOrder,
      {{OC::kOrderNumber, "O1"},
       {OC::kExchangeCode, "A"},
       {OC::kTradingDay, "TK"},
       {OC::kSequence, "1"},
       {OC::kOffsetText, "held10"},
       {OC::kTradingCode, "held19"}},
      39);
  Dispatch(OrderLine(Kind::kOrderReport,
                     {{OF::kSequence, "2"}, {OF::kState, "p"}, {OF::kTradingCode, "r19"}}));
  const auto row = One(kOrder, kOrderKey);
  EXPECT_EQ(row[OC::kState], "p");
  EXPECT_EQ(row[OC::kOffsetText], "held10");
  EXPECT_EQ(row[OC::kTradingCode], "held19");
}

TEST_F(OrderDealTest, ErrorStatesOpenTheErrorBox) {
  struct Case {
    const char* state;
    bool box;
  } cases[] = {{"m", true}, {"q", true}, {"e", true}, {"", true}, {"c", false}, {"a", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    ui.calls.clear();
    Dispatch(OrderLine(Kind::kOrderReport, {{OF::kState, c.state}}));
    ASSERT_EQ(ui.calls.size(), c.box ? 1u : 0u);
    if (c.box) {
      EXPECT_EQ(ui.calls[0].title, "委托错误提示信息");
    }
  }
}

// The held row has sequence 5. A report with sequence 4 or 5 is not newer, so state, sequence and
// volume stay. The insert time, last-deal time and remark still take the report's values. Only
// sequence 6 replaces the state.
TEST_F(OrderDealTest, OlderAndEqualReportsOnlyCarryTheirSideColumns) {
  Dispatch(OrderLine(Kind::kOrderReport,
                     {{OF::kSequence, "5"}, {OF::kState, "p"}, {OF::kInsertTime, "old22"}}));
  for (const char* sequence : {"4", "5"}) {
    SCOPED_TRACE(sequence);
    Dispatch(OrderLine(Kind::kOrderReport, {{OF::kSequence, sequence},
                                            {OF::kState, "d"},
                                            {OF::kInsertTime, std::string("new22-") + sequence},
                                            {OF::kLastDealTime, "n36"},
                                            {OF::kRemark, "n37"},
                                            {OF::kVolume, "9"}}));
    const auto row = One(kOrder, kOrderKey);
    EXPECT_EQ(row[OC::kState], "p");
    EXPECT_EQ(row[OC::kSequence], "5");
    EXPECT_EQ(row[OC::kVolume], "5") << "the held row has a volume";
    EXPECT_EQ(row[OC::kInsertTime], std::string("new22-") + sequence);
    EXPECT_EQ(row[OC::kLastDealTime], "n36");
    EXPECT_EQ(row[OC::kRemark], "n37");
  }
  Dispatch(OrderLine(Kind::kOrderReport, {{OF::kSequence, "6"}, {OF::kState, "c"}}));
  EXPECT_EQ(One(kOrder, kOrderKey)[OC::kState], "c");
}

TEST_F(OrderDealTest, BlankSideFieldsReadAsZeroInOrderReportsOnly) {
  // In an order report, blank frozen-margin and frozen-fee fields are written as "0". A later
  // cancellation with sequence 9 writes them as it reads them: "  " and "" both end as "".
  Dispatch(OrderLine(Kind::kOrderReport, {{OF::kFrozenMargin, "  "}, {OF::kFrozenFee, ""}}));
  auto row = One(kOrder, kOrderKey);
  EXPECT_EQ(row[OC::kFrozenMargin], "0");
  EXPECT_EQ(row[OC::kFrozenFee], "0");
  Dispatch(OrderLine(Kind::kCancellation,
                     {{OF::kFrozenMargin, "  "}, {OF::kFrozenFee, ""}, {OF::kSequence, "9"}}));
  row = One(kOrder, kOrderKey);
  EXPECT_EQ(row[OC::kFrozenMargin], "");
  EXPECT_EQ(row[OC::kFrozenFee], "");
}

// The held row has sequence 7. A cancellation with sequence 3 only shows the kind-8 hint and the
// task-bar text, and the state stays "a". No term row points at O1 yet, so no fund refresh is
// sent.
TEST_F(OrderDealTest, CancellationReports) {
  Dispatch(OrderLine(Kind::kOrderReport, {{OF::kSequence, "7"}, {OF::kInsertTime, "keep22"}}));
  hub.ClearCalls();
  // Older than the held row: only the note and the task bar.
  Dispatch(OrderLine(Kind::kCancellation,
                     {{OF::kSequence, "3"}, {OF::kState, "d"}, {OF::kStateText, "已经撤销"}}));
  EXPECT_EQ(Hints(8), std::vector<std::string>{"撤单成功 "});
  EXPECT_EQ(Sent("_FrameWindow", "_ShowTaskBarInfo"),
            std::vector<std::string>{"撤单：O1|A|已经撤销|a0901|买入|开仓|投机|r27|TK"});
  EXPECT_TRUE(Hints(1).empty());
  EXPECT_EQ(One(kOrder, kOrderKey)[OC::kState], "a");
  EXPECT_TRUE(Sent("_TabQuery", "_IDF_TabQueryAccountRefreshFund").empty()) << "no conditional order";
  // Sequence 0 always replaces, keeping the held column 22; the conditional order follows.
  Put(kTerm, {{TC::kNumber, "C1"}, {TC::kOrderNumber, "O1"}}, 20);
  // Sequence 0 replaces the row even though the held sequence is 7, yet the held insert time stays
  // "keep22". The linked term row takes the new state, and the fund refresh carries "1".
  Dispatch(OrderLine(Kind::kCancellation, {{OF::kSequence, "0"},
                                           {OF::kState, "d"},
                                           {OF::kStateText, "已经撤销"},
                                           {OF::kInsertTime, "lost"},
                                           {OF::kCancelledVolume, "r32"}}));
  const auto row = One(kOrder, kOrderKey);
  EXPECT_EQ(row[OC::kState], "d");
  EXPECT_EQ(row[OC::kInsertTime], "keep22");
  EXPECT_EQ(row[OC::kCancelledVolume], "r32");
  EXPECT_EQ(One(kTerm, {{TC::kNumber, "C1"}})[TC::kOrderState], "d");
  EXPECT_EQ(Sent("_TabQuery", "_IDF_TabQueryAccountRefreshFund"), std::vector<std::string>{"1"});
}

TEST_F(OrderDealTest, CompareSequence) {
  // compareSequence returns 1 when no row matches or the given sequence is newer, 0 when it is
  // equal and -1 when it is older. A different exchange matches no row, so it also gives 1.
  EXPECT_EQ(push::compareSequence(bus, "O1", "A", "TK", 3), 1) << "no row";
  Put(kOrder,
      {{OC::kOrderNumber, "O1"},
       {OC::kExchangeCode, "A"},
       {OC::kTradingDay, "TK"},
       {OC::kSequence, "5"}},
      39);
  EXPECT_EQ(push::compareSequence(bus, "O1", "A", "TK", 6), 1);
  EXPECT_EQ(push::compareSequence(bus, "O1", "A", "TK", 5), 0);
  EXPECT_EQ(push::compareSequence(bus, "O1", "A", "TK", 4), -1);
  EXPECT_EQ(push::compareSequence(bus, "O1", "B", "TK", 4), 1);
}

// The report (sequence 1), two deals (2 and 3) and a cancellation (4) arrive in sequence order, so
// each one is newer than the row it finds. The exchange flag is clear.
TEST_F(OrderDealTest, ReportTwoDealsAndACancellation) {
  AddExchange("A", "交易所A", "S32", false);
  Subtotal("0", {{PC::kBuyVolume, "0"}, {PC::kBuyToday, "0"}});
  Dispatch(OrderLine(Kind::kOrderReport, {{OF::kSequence, "1"}, {OF::kVolume, "5"}}));
  Dispatch(DealLine({{DF::kDealNumber, "D1"},
                     {DF::kVolume, "2"},
                     {DF::kRemaining, "3"},
                     {DF::kSequence, "2"},
                     {DF::kState, "p"},
                     {DF::kPrice, "10"}}));
  Dispatch(DealLine({{DF::kDealNumber, "D2"},
                     {DF::kVolume, "1"},
                     {DF::kRemaining, "2"},
                     {DF::kSequence, "3"},
                     {DF::kState, "p"},
                     {DF::kPrice, "13"}}));
  Dispatch(OrderLine(Kind::kCancellation, {{OF::kSequence, "4"},
                                           {OF::kState, "b"},
                                           {OF::kStateText, "部成部撤"},
                                           {OF::kRemaining, "2"}}));

  ASSERT_EQ(Rows(kDeal).size(), 2u);
  const auto deal = One(kDeal, {{DC::kDealNumber, "D2"}});
  // Each deal row has 46 columns, and the seat from deal field 32 lands in its own column.
  EXPECT_EQ(deal.size(), 46u);
  EXPECT_EQ(deal[DC::kOrderNumber], "O1");
  EXPECT_EQ(deal[DC::kContract], "a0901");
  EXPECT_EQ(deal[DC::kVolume], "1");
  EXPECT_EQ(deal[DC::kPrice], "13");
  EXPECT_EQ(deal[DC::kTradingDay], "TK");
  EXPECT_EQ(deal[DC::kFromField32], "S32");
  const auto order = One(kOrder, kOrderKey);
  EXPECT_EQ(order[OC::kState], "b");
  EXPECT_EQ(order[OC::kSequence], "4");
  const auto position = PositionRow("0");
  EXPECT_EQ(position[PC::kBuyVolume], "3");
  EXPECT_EQ(position[PC::kBuyToday], "3");
  // The existing comment gives (2 x 10 + 1 x 13) / 3. That is 33 / 3 = 11, and both averages take
  // it. The buy-side subtotal goes from 0 to 3, and so does its today count.
  EXPECT_EQ(position[PC::kHoldAverage], "11");  // (2 x 10 + 1 x 13) / 3
  EXPECT_EQ(position[PC::kOpenAverage], "11");
  EXPECT_EQ(SubtotalRow("0")[PC::kBuyVolume], "3");
  EXPECT_EQ(SubtotalRow("0")[PC::kBuyToday], "3");
  // The second deal's message counts what the order row held.
  EXPECT_EQ(Hints(7).back(), "委托单：O1|委托5手，本次成交1手，共成交3手|a0901|买入|开仓|投机|12.5[成交]");
}

// The deal arrives before any order report, so it builds the order row itself. Volume is dealt 2
// plus remaining 3, and the deal price comes from the order-deal price field. The sequence is 8,
// and the frozen margin comes from deal field 40.
TEST_F(OrderDealTest, DealBeforeItsOrderReportCreatesTheOrderRow) {
  Put(kTerm, {{TC::kNumber, "C9"}, {TC::kOrderNumber, "O1"}}, 20);
  Dispatch(DealLine({{DF::kSequence, "8"}, {DF::kOrderDealPrice, "10.5"}}));
  auto order = One(kOrder, kOrderKey);
  EXPECT_EQ(order[OC::kVolume], "5");  // 2 dealt + 3 remaining
  EXPECT_EQ(order[OC::kDealtVolume], "2");
  EXPECT_EQ(order[OC::kDealPrice], "10.5");
  EXPECT_EQ(order[OC::kRemaining], "3");
  EXPECT_EQ(order[OC::kOffset], "0");
  EXPECT_EQ(order[OC::kSequence], "8");
  EXPECT_EQ(order[OC::kFrozenMargin], "f40");
  EXPECT_EQ(One(kTerm, {{TC::kNumber, "C9"}})[TC::kOrderState], "p");
  EXPECT_TRUE(Sent("_FrameWindow", "_glOrderOnRecvPushData").empty()) << "state 2";
  EXPECT_EQ(Hints(7), std::vector<std::string>{
                          "委托单：O1|委托5手，本次成交2手，共成交2手|a0901|买入|开仓|投机|[成交]"});
  // The order report arrives later with an older sequence: the row keeps its state.
  Dispatch(OrderLine(Kind::kOrderReport,
                     {{OF::kSequence, "3"}, {OF::kState, "a"}, {OF::kInsertTime, "late22"}}));
  // A report with sequence 3 is older than 8, so state "p" stays. Its insert time is still
  // written, and the fund refresh has been sent once in all.
  order = One(kOrder, kOrderKey);
  EXPECT_EQ(order[OC::kState], "p");
  EXPECT_EQ(order[OC::kInsertTime], "late22");
  EXPECT_EQ(Sent("_TabQuery", "_IDF_TabQueryAccountRefreshFund").size(), 1u);
}

TEST_F(OrderDealTest, OrderReportFillsARowWithoutVolume) {
  // The held row has sequence 9, volume 0 and remaining 1. Even though the report (sequence 2) is
  // older, a row without volume takes the report's volume and price. The dealt volume becomes 6 -
  // 1 = 5, while the state stays "p".
  Put(kOrder,
      {{OC::kOrderNumber, "O1"},
       {OC::kExchangeCode, "A"},
       {OC::kTradingDay, "TK"},
       {OC::kSequence, "9"},
       {OC::kVolume, "0"},
       {OC::kRemaining, "1"},
       {OC::kState, "p"}},
      39);
  Dispatch(OrderLine(Kind::kOrderReport,
                     {{OF::kSequence, "2"}, {OF::kVolume, "6"}, {OF::kPrice, "7.5"}}));
  const auto order = One(kOrder, kOrderKey);
  EXPECT_EQ(order[OC::kVolume], "6");
  EXPECT_EQ(order[OC::kPrice], "7.5");
  EXPECT_EQ(order[OC::kDealtVolume], "5");
  EXPECT_EQ(order[OC::kState], "p");
}

// Volumes beyond the 64-bit range read as its limits; the dealt volume of a row filled
// by an older report (report volume minus the held remaining volume) stays at the limit
// instead of overflowing.
TEST_F(OrderDealTest, DealtVolumeOfAnOlderReportSaturates) {
  // Each case gives the held remaining, the report volume and the expected dealt volume, which is
  // volume minus remaining. Case 1: 1 - INT64_MIN would overflow, so it saturates at INT64_MAX.
  // Case 2: INT64_MIN - INT64_MAX saturates at INT64_MIN. Case 3: INT64_MAX - 1 =
  // 9223372036854775806.
  const struct {
    const char* volume;
    const char* remaining;
    const char* dealt;
  } cases[] = {
      {"1", "-99999999999999999999", "9223372036854775807"},
      {"-99999999999999999999", "99999999999999999999", "-9223372036854775808"},
      {"99999999999999999999", "1", "9223372036854775806"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.volume);
    tables.clear();
    // The row's columns 2, 0 and 32 match kOrderKey's values. The row holds 9 in column 30 and the
    // report carries 2 in field 39, the same pair as the older-report test above.
    Put(kOrder, {{2, "O1"}, {0, "A"}, {32, "TK"}, {30, "9"}, {13, "0"}, {17, c.remaining}}, 39);
    Dispatch(OrderLine(15002, {{39, "2"}, {22, c.volume}}));
    // The dealt volume is read from column 15 of the matched row.
    EXPECT_EQ(One(kOrder, kOrderKey)[15], c.dealt);
  }
}

TEST_F(OrderDealTest, NewerDealUpdatesTheOrderRowAndNotifies) {
  // The held row has sequence 4, so the deal with sequence 5 is newer. It sets the dealt volume to
  // 5 - 3 = 2, the state to "p" and the sequence to 5. Its push data takes the seat from the deal
  // (S32) and remaining 3.
  Put(kOrder,
      {{OC::kOrderNumber, "O1"},
       {OC::kExchangeCode, "A"},
       {OC::kTradingDay, "TK"},
       {OC::kSequence, "4"},
       {OC::kVolume, "5"},
       {OC::kPrice, "12.5"},
       {OC::kOffsetText, "keep"}},
      39);
  Dispatch(DealLine({{DF::kSequence, "5"}, {DF::kRemaining, "3"}, {DF::kState, "p"}}));
  const auto order = One(kOrder, kOrderKey);
  EXPECT_EQ(order[OC::kDealtVolume], "2");
  EXPECT_EQ(order[OC::kState], "p");
  EXPECT_EQ(order[OC::kSequence], "5");
  EXPECT_EQ(Sent("_FrameWindow", "_glOrderOnRecvPushData"), std::vector<std::string>{"O1|S32|TK|p|5|3"});
  // An older deal records the deal and positions but leaves the order row.
  Dispatch(DealLine(
      {{DF::kDealNumber, "D0"}, {DF::kSequence, "2"}, {DF::kRemaining, "4"}, {DF::kState, "a"}}));
  EXPECT_EQ(One(kOrder, kOrderKey)[OC::kSequence], "5");
  EXPECT_EQ(Rows(kDeal).size(), 2u);
  EXPECT_EQ(PositionRow("0")[PC::kBuyVolume], "4");
  EXPECT_EQ(Sent("_FrameWindow", "_glOrderOnRecvPushData").size(), 1u);
}

TEST_F(OrderDealTest, AveragePrice) {
  // Arguments are offset code, held count, held average, deal count and deal price. Opening: (3 x
  // 12 + 2 x 10) / 5 = 11.2. Zero counts give 0, and closing all 3 of 3 gives 0. Closing at a
  // price that rounds to 0 keeps the held 12. Code "2": (4 x 12 - 9) / 3 = 13.
  EXPECT_DOUBLE_EQ(push::averagePrice("0", 3, 12.0, 2, 10.0), 11.2);
  EXPECT_DOUBLE_EQ(push::averagePrice("0", 0, 12.0, 0, 10.0), 0.0);
  EXPECT_DOUBLE_EQ(push::averagePrice("1", 3, 12.0, 3, 11.0), 0.0);
  EXPECT_DOUBLE_EQ(push::averagePrice("1", 3, 12.0, 1, 0.0000004), 12.0) << "rounds to 0";
  EXPECT_DOUBLE_EQ(push::averagePrice("2", 4, 12.0, 1, 9.0), 13.0);
}

TEST_F(OrderDealTest, OpeningOntoAHeldPosition) {
  // The position holds 3 with 1 of them today, at 12. Opening 2 more at 10 gives a volume of 5 and
  // a today count of 3. The average is (36 + 20) / 5 = 11.2, and the subtotal follows the volume
  // and the today count.
  Position("0", {{PC::kBuyVolume, "3"},
                 {PC::kBuyToday, "1"},
                 {PC::kHoldAverage, "12"},
                 {PC::kOpenAverage, "12"}});
  Subtotal("0", {{PC::kBuyVolume, "3"}, {PC::kBuyToday, "1"}});
  Dispatch(DealLine({{DF::kVolume, "2"}, {DF::kPrice, "10"}}));
  const auto position = PositionRow("0");
  EXPECT_EQ(position[PC::kBuyVolume], "5");
  EXPECT_EQ(position[PC::kBuyToday], "3");
  EXPECT_EQ(position[PC::kHoldAverage], "11.2");
  EXPECT_EQ(position[PC::kOpenAverage], "11.2");
  EXPECT_EQ(SubtotalRow("0")[PC::kBuyVolume], "5");
  EXPECT_EQ(SubtotalRow("0")[PC::kBuyToday], "3");
}

TEST_F(OrderDealTest, ClosingPositions) {
  // Each case gives the offset code, exchange flag, held and today counts, closed count and closed
  // prices, then the expected count, today count, averages and the offset recorded in the deal
  // row. "priced": open (48 - 9) / 3 = 13, hold (48 - 8) / 3 = 13.333333. An empty price keeps 12.
  // The today count is clamped to the count left. Code "2" lowers the today count only with the
  // flag set, and code "3" is recorded and handled as "2".
  struct Case {
    const char* name;
    const char* openClose;
    bool flag;
    const char* held;
    const char* today;
    const char* closed;
    const char* f53;
    const char* f54;
    const char* quantity;
    const char* todayAfter;
    const char* openAverage;
    const char* holdAverage;
    const char* dealColumn7;
  } cases[] = {
      {"all of 3", "1", false, "3", "1", "3", "11", "11", "0", "0", "0", "0", "1"},
      {"f53 empty", "1", false, "3", "0", "1", "", "", "2", "0", "12", "12", "1"},
      {"priced", "1", false, "4", "0", "1", "9", "8", "3", "0", "13", "13.333333", "1"},
      {"today, flag clear", "2", false, "5", "3", "1", "", "", "4", "3", "12", "12", "2"},
      {"today, flag clear, clamp", "2", false, "3", "3", "2", "", "", "1", "1", "12", "12", "2"},
      {"today, flag set", "2", true, "5", "3", "1", "", "", "4", "2", "12", "12", "2"},
      {"code 3 closes as 2", "3", true, "5", "3", "1", "", "", "4", "2", "12", "12", "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tables.clear();
    // Emptying the exchange list first makes this case's exchange, with its flag, the only one.
    if (set->exchanges != nullptr) set->exchanges->count = 0;
    AddExchange("A", "交易所A", "S32", c.flag);
    // Selling to close touches side "0".
    Position("0", {{PC::kBuyVolume, c.held},
                   {PC::kBuyToday, c.today},
                   {PC::kHoldAverage, "12"},
                   {PC::kOpenAverage, "12"}});
    Subtotal("0", {{PC::kBuyVolume, c.held}, {PC::kBuyToday, c.today}});
    Dispatch(DealLine({{DF::kDirection, "1"},
                       {DF::kOffset, c.openClose},
                       {DF::kVolume, c.closed},
                       {DF::kClosedOpenPrice, c.f53},
                       {DF::kClosedHoldPrice, c.f54}}));
    const auto position = PositionRow("0");
    EXPECT_EQ(position[PC::kBuyVolume], c.quantity);
    EXPECT_EQ(position[PC::kBuyToday], c.todayAfter);
    EXPECT_EQ(position[PC::kOpenAverage], c.openAverage);
    EXPECT_EQ(position[PC::kHoldAverage], c.holdAverage);
    EXPECT_EQ(SubtotalRow("0")[PC::kBuyVolume], c.quantity);
    EXPECT_EQ(SubtotalRow("0")[PC::kBuyToday], c.todayAfter);
    EXPECT_EQ(One(kDeal, {{DC::kDealNumber, "D1"}})[DC::kOffset], c.dealColumn7);
    // Selling to close never creates a row on side "1".
    EXPECT_TRUE(Find(kPosition, {{PC::kSide, "1"}}).empty());
  }
}

TEST_F(OrderDealTest, ClosingWithoutAPositionChangesNoPosition) {
  // With no position row to close against, the deal adds no row and the subtotal keeps its 7.
  Subtotal("0", {{PC::kBuyVolume, "7"}});
  Dispatch(DealLine({{DF::kDirection, "1"}, {DF::kOffset, "1"}}));
  EXPECT_EQ(Rows(kPosition).size(), 1u);
  EXPECT_EQ(SubtotalRow("0")[PC::kBuyVolume], "7");
}

TEST_F(OrderDealTest, OpeningWithoutAPositionBuildsTheRow) {
  // Selling to open with no held position builds a 39-column row from the deal. Sell volume and
  // sell today are both 2, and the deal price fills the open, creation and hold prices. The
  // subtotal goes from 4 to 6, and its today count from 1 to 3.
  Subtotal("1", {{PC::kSellVolume, "4"}, {PC::kSellToday, "1"}});
  Dispatch(DealLine({{DF::kDirection, "1"},
                     {DF::kDirectionText, "卖出"},
                     {DF::kVolume, "2"},
                     {DF::kPrice, "3500.5"}}));
  const auto position = PositionRow("1");
  EXPECT_EQ(position.size(), 39u);
  EXPECT_EQ(position[PC::kExchangeCode], "A");
  EXPECT_EQ(position[PC::kExchangeName], "交易所A");
  EXPECT_EQ(position[PC::kHedge], "0");
  EXPECT_EQ(position[PC::kSellVolume], "2");
  EXPECT_EQ(position[PC::kSellToday], "2");
  EXPECT_EQ(position[PC::kSellOpenPrice], "3500.5");
  EXPECT_EQ(position[PC::kBuyVolume], "");
  EXPECT_EQ(position[PC::kBuyOpenPrice], "");
  EXPECT_EQ(position[PC::kCreationPrice], "3500.5");
  EXPECT_EQ(position[PC::kHedgeText], "投机");
  EXPECT_EQ(position[PC::kProduct], "x15");
  EXPECT_EQ(position[PC::kHoldAverage], "3500.5");
  EXPECT_EQ(position[PC::kAccount], "f30");
  EXPECT_EQ(position[PC::kSeat], "S32");
  EXPECT_EQ(position[OC::kSequence], "5") << "other columns keep the order row's values";
  EXPECT_EQ(SubtotalRow("1")[PC::kSellVolume], "6");
  EXPECT_EQ(SubtotalRow("1")[PC::kSellToday], "3");
  const auto writes = this->writes;
  ASSERT_GE(writes.size(), 2u);
  // The next-to-last table write is keyed on columns 2, 13, 21 and 3. The last write is keyed on
  // the first three of those.
  EXPECT_EQ(writes[writes.size() - 2].keys, (std::vector<std::string>{"2", "13", "21", "3"}));
  EXPECT_EQ(writes.back().keys, (std::vector<std::string>{"2", "13", "21"}));
}

TEST_F(OrderDealTest, DealPricesAreFormattedToTheirDecimals) {
  // Trailing zeros are dropped from written prices: "3500.10000" becomes "3500.1", while "0.125"
  // keeps its three decimals.
  Dispatch(DealLine({{DF::kPrice, "3500.10000"}, {DF::kOrderDealPrice, "0.125"}}));
  EXPECT_EQ(One(kDeal, {{DC::kDealNumber, "D1"}})[DC::kPrice], "3500.1");
  EXPECT_EQ(One(kOrder, kOrderKey)[OC::kDealPrice], "0.125");
}

TEST_F(OrderDealTest, DealEndsWithFundRefreshThenFocus) {
  Dispatch(DealLine());
  std::vector<std::string> tabs;
  for (const std::string& command : CommandsInOrder()) {
    // Only _TabQuery commands are kept, and a deal must send the fund refresh before the focus.
    if (command.rfind("_TabQuery ", 0) == 0) tabs.push_back(command);
  }
  EXPECT_EQ(tabs, (std::vector<std::string>{"_TabQuery _IDF_TabQueryAccountRefreshFund",
                                            "_TabQuery _TabQueryFocus"}));
}

TEST_F(OrderDealTest, FailedAllocationsEndTheHandlers) {
  // Failing the handler's first allocation makes Dispatch return 0, with no order row and no push
  // data. A deal fails the same way, with no deal row.
  hub.FailNextAllocations(1);
  EXPECT_EQ(Dispatch(OrderLine(Kind::kOrderReport)), 0);
  EXPECT_TRUE(Rows(kOrder).empty());
  EXPECT_TRUE(Sent("_FrameWindow", "_glOrderOnRecvPushData").empty());
  hub.FailNextAllocations(1);
  EXPECT_EQ(Dispatch(DealLine()), 0);
  EXPECT_TRUE(Rows(kDeal).empty());
  // The deal row is written before the new order row cannot be made.
  onWrite = [this](const TableWrite& w) {
    if (w.table == kDeal) hub.FailNextAllocations(1);
  };
  // Dispatch still returns 0, and the deal row already written stays. No order row, position row
  // or kind-7 hint follows.
  EXPECT_EQ(Dispatch(DealLine()), 0);
  EXPECT_EQ(Rows(kDeal).size(), 1u);
  EXPECT_TRUE(Rows(kOrder).empty());
  EXPECT_TRUE(Rows(kPosition).empty());
  EXPECT_TRUE(Hints(7).empty());
}

}  // namespace
}  // namespace push_test
