// Order reports, cancellations and deals replayed against tables that keep their rows:
// the sequence rule, the order-row states of a deal, the deal-table layout, positions with
// their averages, subtotal rows, today quantities and the exchange flag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "push/push_handlers.h"
#include "tests/push/push_fixture.h"

namespace push_test {
namespace {

// An order or cancellation report of order O1 on exchange A (fields 9..47).
std::string OrderLine(int function, const Fields& overrides = {}) {
  Fields f{{9, "O1"},    {10, "A"},     {11, "交易所A"}, {12, "a0901"}, {14, "a"},
           {15, "已经报入"}, {16, "0"},     {17, "买入"},   {18, "0"},     {19, "开仓"},
           {20, "0"},     {21, "投机"},   {22, "5"},     {23, "12.5"},  {24, "0"},
           {26, "5"},     {31, "r22"},   {36, "r27"},   {39, "1"},     {40, " accepted "},
           {42, "TK"},    {44, "r35"},   {45, "r36"},   {46, "r37"},   {47, "r38"}};
  for (const auto& [k, v] : overrides) f[k] = v;
  return Line(function, f, 47);
}

// A deal of order O1 (fields 9..54): buy to open 2 of 5 at 10.
std::string DealLine(const Fields& overrides = {}) {
  Fields f{{9, "A"},     {10, "交易所A"}, {11, "O1"},  {12, "p"},    {13, "部分成交"}, {14, "a0901"},
           {15, "x15"},   {16, "0"},     {17, "买入"}, {18, "0"},    {19, "开仓"},    {20, "0"},
           {21, "投机"},   {22, "2"},     {23, "3"},   {24, "10"},   {25, "10.25"},  {26, "f26"},
           {27, "K1"},    {28, "f28"},   {29, "D1"},  {30, "f30"},  {32, "S32"},    {35, "5"},
           {36, "成交"},   {37, "TK"},    {38, "f38"}, {39, "0"},    {40, "f40"},    {41, "f41"},
           {42, "f42"},   {53, ""},      {54, ""}};
  for (const auto& [k, v] : overrides) f[k] = v;
  return Line(15005, f, 54);
}

const Fields kOrderKey{{2, "O1"}, {0, "A"}, {32, "TK"}};

class OrderDealTest : public PushFixture {
 protected:
  void Position(const std::string& side, const Fields& columns) {
    Fields row{{0, "A"}, {2, "a0901"}, {3, "0"}, {13, "K1"}, {21, side}};
    for (const auto& [k, v] : columns) row[k] = v;
    Put(kPosition, row, 39);
  }
  void Subtotal(const std::string& side, const Fields& columns) {
    Fields row{{1, side == "0" ? "买小计" : "卖小计"}, {13, ""}, {21, side}};
    for (const auto& [k, v] : columns) row[k] = v;
    Put(kPosition, row, 39);
  }
  std::vector<std::string> PositionRow(const std::string& side) {
    return One(kPosition, {{2, "a0901"}, {13, "K1"}, {21, side}});
  }
  std::vector<std::string> SubtotalRow(const std::string& side) {
    return One(kPosition, {{1, side == "0" ? "买小计" : "卖小计"}, {21, side}});
  }
};

TEST_F(OrderDealTest, OrderReportCreatesTheRowAndNotifies) {
  Put(kTerm, {{0, "C1"}, {1, "O1"}, {5, ""}}, 20);
  EXPECT_EQ(Dispatch(OrderLine(15002)), 1);
  const auto row = One(kOrder, kOrderKey);
  EXPECT_EQ(row.size(), 39u);
  EXPECT_EQ(row[1], "交易所A");
  EXPECT_EQ(row[3], "a0901");
  EXPECT_EQ(row[13], "5");
  EXPECT_EQ(row[29], "accepted");  // r31, trimmed
  EXPECT_EQ(row[30], "1");
  EXPECT_EQ(row[34], "r35");
  EXPECT_EQ(row[38], "r38");
  EXPECT_EQ(Sent("_FrameWindow", "_glOrderOnRecvPushData"),
            std::vector<std::string>{"O1|r27|TK|a|5|5"});
  const std::string message = "委托单：O1|已经报入|a0901|买入|开仓|投机|5|12.5[accepted]";
  EXPECT_EQ(Hints(1), std::vector<std::string>{message});
  EXPECT_EQ(Sent("_FrameWindow", "_ShowTaskBarInfo"), std::vector<std::string>{message});
  EXPECT_EQ(Sent("_TabQuery", "_TabQueryFocus").size(), 1u);
  EXPECT_EQ(One(kTerm, {{0, "C1"}})[5], "a");
  EXPECT_TRUE(ui.calls.empty());
}

TEST_F(OrderDealTest, NewerReportKeepsTheHeldOpenCloseTextAndPositionKey) {
  Put(kOrder, {{2, "O1"}, {0, "A"}, {32, "TK"}, {30, "1"}, {10, "held10"}, {19, "held19"}}, 39);
  Dispatch(OrderLine(15002, {{39, "2"}, {14, "p"}, {28, "r19"}}));
  const auto row = One(kOrder, kOrderKey);
  EXPECT_EQ(row[5], "p");
  EXPECT_EQ(row[10], "held10");
  EXPECT_EQ(row[19], "held19");
}

TEST_F(OrderDealTest, ErrorStatesOpenTheErrorBox) {
  struct Case {
    const char* state;
    bool box;
  } cases[] = {{"m", true}, {"q", true}, {"e", true}, {"", true}, {"c", false}, {"a", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    ui.calls.clear();
    Dispatch(OrderLine(15002, {{14, c.state}}));
    ASSERT_EQ(ui.calls.size(), c.box ? 1u : 0u);
    if (c.box) {
      EXPECT_EQ(ui.calls[0].title, "委托错误提示信息");
    }
  }
}

TEST_F(OrderDealTest, OlderAndEqualReportsOnlyCarryTheirSideColumns) {
  Dispatch(OrderLine(15002, {{39, "5"}, {14, "p"}, {31, "old22"}}));
  for (const char* sequence : {"4", "5"}) {
    SCOPED_TRACE(sequence);
    Dispatch(OrderLine(15002, {{39, sequence}, {14, "d"}, {31, std::string("new22-") + sequence},
                               {46, "n36"}, {47, "n37"}, {22, "9"}}));
    const auto row = One(kOrder, kOrderKey);
    EXPECT_EQ(row[5], "p");
    EXPECT_EQ(row[30], "5");
    EXPECT_EQ(row[13], "5") << "the held row has a volume";
    EXPECT_EQ(row[22], std::string("new22-") + sequence);
    EXPECT_EQ(row[36], "n36");
    EXPECT_EQ(row[37], "n37");
  }
  Dispatch(OrderLine(15002, {{39, "6"}, {14, "c"}}));
  EXPECT_EQ(One(kOrder, kOrderKey)[5], "c");
}

TEST_F(OrderDealTest, BlankSideFieldsReadAsZeroInOrderReportsOnly) {
  Dispatch(OrderLine(15002, {{44, "  "}, {45, ""}}));
  auto row = One(kOrder, kOrderKey);
  EXPECT_EQ(row[34], "0");
  EXPECT_EQ(row[35], "0");
  Dispatch(OrderLine(15004, {{44, "  "}, {45, ""}, {39, "9"}}));
  row = One(kOrder, kOrderKey);
  EXPECT_EQ(row[34], "");
  EXPECT_EQ(row[35], "");
}

TEST_F(OrderDealTest, CancellationReports) {
  Dispatch(OrderLine(15002, {{39, "7"}, {31, "keep22"}}));
  hub.ClearCalls();
  // Older than the held row: only the note and the task bar.
  Dispatch(OrderLine(15004, {{39, "3"}, {14, "d"}, {15, "已经撤销"}}));
  EXPECT_EQ(Hints(8), std::vector<std::string>{"撤单成功 "});
  EXPECT_EQ(Sent("_FrameWindow", "_ShowTaskBarInfo"),
            std::vector<std::string>{"撤单：O1|A|已经撤销|a0901|买入|开仓|投机|r27|TK"});
  EXPECT_TRUE(Hints(1).empty());
  EXPECT_EQ(One(kOrder, kOrderKey)[5], "a");
  EXPECT_TRUE(Sent("_TabQuery", "_IDF_TabQueryAccountRefreshFund").empty()) << "no conditional order";
  // Sequence 0 always replaces, keeping the held column 22; the conditional order follows.
  Put(kTerm, {{0, "C1"}, {1, "O1"}}, 20);
  Dispatch(OrderLine(15004, {{39, "0"}, {14, "d"}, {15, "已经撤销"}, {31, "lost"}, {41, "r32"}}));
  const auto row = One(kOrder, kOrderKey);
  EXPECT_EQ(row[5], "d");
  EXPECT_EQ(row[22], "keep22");
  EXPECT_EQ(row[38], "r32");
  EXPECT_EQ(One(kTerm, {{0, "C1"}})[5], "d");
  EXPECT_EQ(Sent("_TabQuery", "_IDF_TabQueryAccountRefreshFund"), std::vector<std::string>{"1"});
}

TEST_F(OrderDealTest, CompareSequence) {
  EXPECT_EQ(push::compareSequence(bus, "O1", "A", "TK", 3), 1) << "no row";
  Put(kOrder, {{2, "O1"}, {0, "A"}, {32, "TK"}, {30, "5"}}, 39);
  EXPECT_EQ(push::compareSequence(bus, "O1", "A", "TK", 6), 1);
  EXPECT_EQ(push::compareSequence(bus, "O1", "A", "TK", 5), 0);
  EXPECT_EQ(push::compareSequence(bus, "O1", "A", "TK", 4), -1);
  EXPECT_EQ(push::compareSequence(bus, "O1", "B", "TK", 4), 1);
}

TEST_F(OrderDealTest, ReportTwoDealsAndACancellation) {
  AddExchange("A", "交易所A", "S32", false);
  Subtotal("0", {{4, "0"}, {17, "0"}});
  Dispatch(OrderLine(15002, {{39, "1"}, {22, "5"}}));
  Dispatch(DealLine({{29, "D1"}, {22, "2"}, {23, "3"}, {35, "2"}, {12, "p"}, {24, "10"}}));
  Dispatch(DealLine({{29, "D2"}, {22, "1"}, {23, "2"}, {35, "3"}, {12, "p"}, {24, "13"}}));
  Dispatch(OrderLine(15004, {{39, "4"}, {14, "b"}, {15, "部成部撤"}, {26, "2"}}));

  ASSERT_EQ(Rows(kDeal).size(), 2u);
  const auto deal = One(kDeal, {{16, "D2"}});
  EXPECT_EQ(deal.size(), 46u);
  EXPECT_EQ(deal[2], "O1");
  EXPECT_EQ(deal[3], "a0901");
  EXPECT_EQ(deal[11], "1");
  EXPECT_EQ(deal[12], "13");
  EXPECT_EQ(deal[21], "TK");
  EXPECT_EQ(deal[23], "S32");
  const auto order = One(kOrder, kOrderKey);
  EXPECT_EQ(order[5], "b");
  EXPECT_EQ(order[30], "4");
  const auto position = PositionRow("0");
  EXPECT_EQ(position[4], "3");
  EXPECT_EQ(position[17], "3");
  EXPECT_EQ(position[19], "11");  // (2 x 10 + 1 x 13) / 3
  EXPECT_EQ(position[20], "11");
  EXPECT_EQ(SubtotalRow("0")[4], "3");
  EXPECT_EQ(SubtotalRow("0")[17], "3");
  // The second deal's message counts what the order row held.
  EXPECT_EQ(Hints(7).back(), "委托单：O1|委托5手，本次成交1手，共成交3手|a0901|买入|开仓|投机|12.5[成交]");
}

TEST_F(OrderDealTest, DealBeforeItsOrderReportCreatesTheOrderRow) {
  Put(kTerm, {{0, "C9"}, {1, "O1"}}, 20);
  Dispatch(DealLine({{35, "8"}, {25, "10.5"}}));
  auto order = One(kOrder, kOrderKey);
  EXPECT_EQ(order[13], "5");  // 2 dealt + 3 remaining
  EXPECT_EQ(order[15], "2");
  EXPECT_EQ(order[16], "10.5");
  EXPECT_EQ(order[17], "3");
  EXPECT_EQ(order[9], "0");
  EXPECT_EQ(order[30], "8");
  EXPECT_EQ(order[34], "f40");
  EXPECT_EQ(One(kTerm, {{0, "C9"}})[5], "p");
  EXPECT_TRUE(Sent("_FrameWindow", "_glOrderOnRecvPushData").empty()) << "state 2";
  EXPECT_EQ(Hints(7), std::vector<std::string>{
                          "委托单：O1|委托5手，本次成交2手，共成交2手|a0901|买入|开仓|投机|[成交]"});
  // The order report arrives later with an older sequence: the row keeps its state.
  Dispatch(OrderLine(15002, {{39, "3"}, {14, "a"}, {31, "late22"}}));
  order = One(kOrder, kOrderKey);
  EXPECT_EQ(order[5], "p");
  EXPECT_EQ(order[22], "late22");
  EXPECT_EQ(Sent("_TabQuery", "_IDF_TabQueryAccountRefreshFund").size(), 1u);
}

TEST_F(OrderDealTest, OrderReportFillsARowWithoutVolume) {
  Put(kOrder, {{2, "O1"}, {0, "A"}, {32, "TK"}, {30, "9"}, {13, "0"}, {17, "1"}, {5, "p"}}, 39);
  Dispatch(OrderLine(15002, {{39, "2"}, {22, "6"}, {23, "7.5"}}));
  const auto order = One(kOrder, kOrderKey);
  EXPECT_EQ(order[13], "6");
  EXPECT_EQ(order[14], "7.5");
  EXPECT_EQ(order[15], "5");
  EXPECT_EQ(order[5], "p");
}

// Volumes beyond the 64-bit range read as its limits; the dealt volume of a row filled
// by an older report (report volume minus the held remaining volume) stays at the limit
// instead of overflowing.
TEST_F(OrderDealTest, DealtVolumeOfAnOlderReportSaturates) {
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
    Put(kOrder, {{2, "O1"}, {0, "A"}, {32, "TK"}, {30, "9"}, {13, "0"}, {17, c.remaining}}, 39);
    Dispatch(OrderLine(15002, {{39, "2"}, {22, c.volume}}));
    EXPECT_EQ(One(kOrder, kOrderKey)[15], c.dealt);
  }
}

TEST_F(OrderDealTest, NewerDealUpdatesTheOrderRowAndNotifies) {
  Put(kOrder, {{2, "O1"}, {0, "A"}, {32, "TK"}, {30, "4"}, {13, "5"}, {14, "12.5"}, {10, "keep"}}, 39);
  Dispatch(DealLine({{35, "5"}, {23, "3"}, {12, "p"}}));
  const auto order = One(kOrder, kOrderKey);
  EXPECT_EQ(order[15], "2");
  EXPECT_EQ(order[5], "p");
  EXPECT_EQ(order[30], "5");
  EXPECT_EQ(Sent("_FrameWindow", "_glOrderOnRecvPushData"), std::vector<std::string>{"O1|S32|TK|p|5|3"});
  // An older deal records the deal and positions but leaves the order row.
  Dispatch(DealLine({{29, "D0"}, {35, "2"}, {23, "4"}, {12, "a"}}));
  EXPECT_EQ(One(kOrder, kOrderKey)[30], "5");
  EXPECT_EQ(Rows(kDeal).size(), 2u);
  EXPECT_EQ(PositionRow("0")[4], "4");
  EXPECT_EQ(Sent("_FrameWindow", "_glOrderOnRecvPushData").size(), 1u);
}

TEST_F(OrderDealTest, AveragePrice) {
  EXPECT_DOUBLE_EQ(push::averagePrice("0", 3, 12.0, 2, 10.0), 11.2);
  EXPECT_DOUBLE_EQ(push::averagePrice("0", 0, 12.0, 0, 10.0), 0.0);
  EXPECT_DOUBLE_EQ(push::averagePrice("1", 3, 12.0, 3, 11.0), 0.0);
  EXPECT_DOUBLE_EQ(push::averagePrice("1", 3, 12.0, 1, 0.0000004), 12.0) << "rounds to 0";
  EXPECT_DOUBLE_EQ(push::averagePrice("2", 4, 12.0, 1, 9.0), 13.0);
}

TEST_F(OrderDealTest, OpeningOntoAHeldPosition) {
  Position("0", {{4, "3"}, {17, "1"}, {19, "12"}, {20, "12"}});
  Subtotal("0", {{4, "3"}, {17, "1"}});
  Dispatch(DealLine({{22, "2"}, {24, "10"}}));
  const auto position = PositionRow("0");
  EXPECT_EQ(position[4], "5");
  EXPECT_EQ(position[17], "3");
  EXPECT_EQ(position[19], "11.2");
  EXPECT_EQ(position[20], "11.2");
  EXPECT_EQ(SubtotalRow("0")[4], "5");
  EXPECT_EQ(SubtotalRow("0")[17], "3");
}

TEST_F(OrderDealTest, ClosingPositions) {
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
    if (set->exchanges != nullptr) set->exchanges->count = 0;
    AddExchange("A", "交易所A", "S32", c.flag);
    // Selling to close touches side "0".
    Position("0", {{4, c.held}, {17, c.today}, {19, "12"}, {20, "12"}});
    Subtotal("0", {{4, c.held}, {17, c.today}});
    Dispatch(DealLine({{16, "1"}, {18, c.openClose}, {22, c.closed}, {53, c.f53}, {54, c.f54}}));
    const auto position = PositionRow("0");
    EXPECT_EQ(position[4], c.quantity);
    EXPECT_EQ(position[17], c.todayAfter);
    EXPECT_EQ(position[20], c.openAverage);
    EXPECT_EQ(position[19], c.holdAverage);
    EXPECT_EQ(SubtotalRow("0")[4], c.quantity);
    EXPECT_EQ(SubtotalRow("0")[17], c.todayAfter);
    EXPECT_EQ(One(kDeal, {{16, "D1"}})[7], c.dealColumn7);
    EXPECT_TRUE(Find(kPosition, {{21, "1"}}).empty());
  }
}

TEST_F(OrderDealTest, ClosingWithoutAPositionChangesNoPosition) {
  Subtotal("0", {{4, "7"}});
  Dispatch(DealLine({{16, "1"}, {18, "1"}}));
  EXPECT_EQ(Rows(kPosition).size(), 1u);
  EXPECT_EQ(SubtotalRow("0")[4], "7");
}

TEST_F(OrderDealTest, OpeningWithoutAPositionBuildsTheRow) {
  Subtotal("1", {{6, "4"}, {18, "1"}});
  Dispatch(DealLine({{16, "1"}, {17, "卖出"}, {22, "2"}, {24, "3500.5"}}));
  const auto position = PositionRow("1");
  EXPECT_EQ(position.size(), 39u);
  EXPECT_EQ(position[0], "A");
  EXPECT_EQ(position[1], "交易所A");
  EXPECT_EQ(position[3], "0");
  EXPECT_EQ(position[6], "2");
  EXPECT_EQ(position[18], "2");
  EXPECT_EQ(position[7], "3500.5");
  EXPECT_EQ(position[4], "");
  EXPECT_EQ(position[5], "");
  EXPECT_EQ(position[10], "3500.5");
  EXPECT_EQ(position[11], "投机");
  EXPECT_EQ(position[16], "x15");
  EXPECT_EQ(position[19], "3500.5");
  EXPECT_EQ(position[22], "f30");
  EXPECT_EQ(position[23], "S32");
  EXPECT_EQ(position[30], "5") << "other columns keep the order row's values";
  EXPECT_EQ(SubtotalRow("1")[6], "6");
  EXPECT_EQ(SubtotalRow("1")[18], "3");
  const auto writes = this->writes;
  ASSERT_GE(writes.size(), 2u);
  EXPECT_EQ(writes[writes.size() - 2].keys, (std::vector<std::string>{"2", "13", "21", "3"}));
  EXPECT_EQ(writes.back().keys, (std::vector<std::string>{"2", "13", "21"}));
}

TEST_F(OrderDealTest, DealPricesAreFormattedToTheirDecimals) {
  Dispatch(DealLine({{24, "3500.10000"}, {25, "0.125"}}));
  EXPECT_EQ(One(kDeal, {{16, "D1"}})[12], "3500.1");
  EXPECT_EQ(One(kOrder, kOrderKey)[16], "0.125");
}

TEST_F(OrderDealTest, DealEndsWithFundRefreshThenFocus) {
  Dispatch(DealLine());
  std::vector<std::string> tabs;
  for (const std::string& command : CommandsInOrder()) {
    if (command.rfind("_TabQuery ", 0) == 0) tabs.push_back(command);
  }
  EXPECT_EQ(tabs, (std::vector<std::string>{"_TabQuery _IDF_TabQueryAccountRefreshFund",
                                            "_TabQuery _TabQueryFocus"}));
}

TEST_F(OrderDealTest, FailedAllocationsEndTheHandlers) {
  hub.FailNextAllocations(1);
  EXPECT_EQ(Dispatch(OrderLine(15002)), 0);
  EXPECT_TRUE(Rows(kOrder).empty());
  EXPECT_TRUE(Sent("_FrameWindow", "_glOrderOnRecvPushData").empty());
  hub.FailNextAllocations(1);
  EXPECT_EQ(Dispatch(DealLine()), 0);
  EXPECT_TRUE(Rows(kDeal).empty());
  // The deal row is written before the new order row cannot be made.
  onWrite = [this](const TableWrite& w) {
    if (w.table == kDeal) hub.FailNextAllocations(1);
  };
  EXPECT_EQ(Dispatch(DealLine()), 0);
  EXPECT_EQ(Rows(kDeal).size(), 1u);
  EXPECT_TRUE(Rows(kOrder).empty());
  EXPECT_TRUE(Rows(kPosition).empty());
  EXPECT_TRUE(Hints(7).empty());
}

}  // namespace
}  // namespace push_test
