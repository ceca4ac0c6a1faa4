// The query tabs' portable part: the texts an order, deal, position and fund row show
// (prices with the contract's decimals, code texts where the row has none), which
// orders can still be cancelled, the cancel request and the back end's answers and
// refusals, the fund query's line and row, and what closing a position or setting its
// stops hands to the ticket and the stop window; the conditional orders' texts, which of
// them can still be cancelled, their query into the global-data module and their cancel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/tab_query/core/query_tabs.h"
#include "tests/requests/request_fixture.h"
#include "vocabulary/request_fields.h"
#include "vocabulary/table_columns.h"

namespace {

using kit::Reply;
using tabquery::Row;

namespace oc = vocabulary::order_column;
namespace dc = vocabulary::deal_column;
namespace pc = vocabulary::position_column;
namespace fr = vocabulary::fund_row;
namespace tc = vocabulary::term_column;

// Decimals of the contracts the rows name: copper whole, gold two, the index one.
int DecimalsOf(const std::string& code) {
  if (code == "au2508") return 2;
  if (code == "IF2507") return 1;
  return 0;
}

struct OrderFacts {
  const char* number;
  const char* contract;
  const char* direction;      // code
  const char* directionText;  // "" leaves the code's text to the tab
  const char* offset;
  const char* offsetText;
  const char* state;
  const char* stateText;
  const char* price;
  const char* priceType;
  const char* volume;
  const char* dealt;
  const char* dealPrice;
  const char* remaining;
  const char* insertTime;
};

Row OrderRow(const OrderFacts& f) {
  Row row(oc::kCount);
  row[oc::kExchangeCode] = "S";
  row[oc::kExchangeName] = "上期所";
  row[oc::kOrderNumber] = f.number;
  row[oc::kContract] = f.contract;
  row[oc::kDirection] = f.direction;
  row[oc::kDirectionText] = f.directionText;
  row[oc::kOffset] = f.offset;
  row[oc::kOffsetText] = f.offsetText;
  row[oc::kHedge] = "0";
  row[oc::kState] = f.state;
  row[oc::kStateText] = f.stateText;
  row[oc::kPrice] = f.price;
  row[oc::kPriceType] = f.priceType;
  row[oc::kVolume] = f.volume;
  row[oc::kDealtVolume] = f.dealt;
  row[oc::kDealPrice] = f.dealPrice;
  row[oc::kRemaining] = f.remaining;
  row[oc::kInsertTime] = f.insertTime;
  row[oc::kTradingDay] = "20250701";
  row[oc::kMessage] = " 报单成功 ";
  return row;
}

TEST(OrderTexts, ShowTheOrderWithTheContractsDecimalsAndTheCodesTexts) {
  struct Case {
    OrderFacts order;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      // A resting gold order: its price with two decimals, nothing dealt, no deal price.
      {{"88", "au2508", "0", "买入", "0", "开仓", "a", "已经报入", "580.4", "1", "3", "0", "0", "3", "09:01:02"},
       {"88", "au2508", "买入", "开仓", "已经报入", "580.40", "3", "0", "3", "", "09:01:02", "投机", "上期所",
        "报单成功"}},
      // A row made by a fill carries codes only: the tab shows their texts.
      {{"89", "cu2507", "1", "", "1", "", "c", "", "70010.000", "1", "2", "2", "70005.5", "0", "09:05:00"},
       {"89", "cu2507", "卖出", "平仓", "全部成交", "70010", "2", "2", "0", "70006", "09:05:00", "投机", "上期所",
        "报单成功"}},
      // A market order has no price of its own; a partly filled index order.
      {{"90", "IF2507", "0", "买入", "2", "平今", "p", "部分成交", "0", "2", "5", "2", "3845.6", "3", "10:00:00"},
       {"90", "IF2507", "买入", "平今", "部分成交", "市价", "5", "2", "3", "3845.6", "10:00:00", "投机", "上期所",
        "报单成功"}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> texts = tabquery::OrderTexts(OrderRow(c.order), DecimalsOf);
    EXPECT_EQ(texts, c.texts) << "order " << c.order.number;
    EXPECT_EQ(texts.size(), tabquery::ColumnsOf(tabquery::Tab::kOrders).size());
  }
  // A short row reads its missing columns as empty.
  const std::vector<std::string> shortRow = tabquery::OrderTexts(Row{"S", "上期所", "91"}, DecimalsOf);
  ASSERT_EQ(shortRow.size(), tabquery::ColumnsOf(tabquery::Tab::kOrders).size());
  EXPECT_EQ(shortRow[0], "91");
  EXPECT_EQ(shortRow[5], "");
}

TEST(OrderTexts, OpenOrdersAreTheOnesTheBackEndStillWorksOn) {
  struct Case {
    const char* state;
    const char* remaining;
    bool open;
  };
  const Case cases[] = {
      {"a", "3", true},  {"p", "1", true},   {"n", "2", true},  {"s", "2", true},
      {"a", "", true},   // a row made by a fill: the state decides
      {"a", "0", false}, {"p", "0", false},  {"c", "0", false}, {"d", "3", false},
      {"b", "1", false}, {"q", "3", false},  {"m", "3", false}, {"e", "3", false},
      {"f", "3", false},  // a cancel is already on its way
      {"g", "3", false}, {"", "3", false},
  };
  for (const Case& c : cases) {
    Row row(oc::kCount);
    row[oc::kState] = c.state;
    row[oc::kRemaining] = c.remaining;
    EXPECT_EQ(tabquery::IsOpenOrder(row), c.open) << "state \"" << c.state << "\" remaining \"" << c.remaining << "\"";
  }
}

TEST(OrderTexts, NewestOrdersAndDealsComeFirst) {
  std::vector<Row> orders;
  for (auto [number, time] : {std::pair{"9", "09:00:00"}, {"10", "09:00:00"}, {"11", "08:59:59"}, {"8", "10:00:00"}}) {
    Row row(oc::kCount);
    row[oc::kOrderNumber] = number;
    row[oc::kInsertTime] = time;
    orders.push_back(row);
  }
  std::vector<std::string> numbers;
  for (const Row& row : tabquery::OrdersNewestFirst(orders)) numbers.push_back(row[oc::kOrderNumber]);
  EXPECT_EQ(numbers, (std::vector<std::string>{"8", "10", "9", "11"})) << "\"10\" is newer than \"9\"";

  std::vector<Row> deals;
  for (auto [number, time] : {std::pair{"D1", "09:00:00"}, {"D2", "09:30:00"}}) {
    Row row(dc::kCount);
    row[dc::kDealNumber] = number;
    row[dc::kDealTime] = time;
    deals.push_back(row);
  }
  EXPECT_EQ(tabquery::DealsNewestFirst(deals)[0][dc::kDealNumber], "D2");
}

TEST(DealTexts, ShowTheFillWithItsPriceOnTheTick) {
  Row deal(dc::kCount);
  deal[dc::kExchangeName] = "上期所";
  deal[dc::kOrderNumber] = "88";
  deal[dc::kContract] = "au2508";
  deal[dc::kDirection] = "0";
  deal[dc::kOffset] = "2";  // the deal table's normalised close
  deal[dc::kHedge] = "0";
  deal[dc::kVolume] = "2";
  deal[dc::kPrice] = "580.4";
  deal[dc::kDealTime] = "09:01:03";
  deal[dc::kDealNumber] = "T7";
  EXPECT_EQ(tabquery::DealTexts(deal, DecimalsOf),
            (std::vector<std::string>{"T7", "88", "au2508", "买入", "平今", "580.40", "2", "09:01:03", "投机", "上期所"}));
}

TEST(PriceText, KeepsTheContractsDecimalsAndLeavesOtherTextsAlone) {
  struct Case {
    const char* text;
    int decimals;
    const char* shown;
  };
  const Case cases[] = {{"580.4", 2, "580.40"},  {"70010.000", 0, "70010"}, {"3845.62", 1, "3845.6"},
                        {" 12 ", 0, "12"},        {"-13", 0, "-13"},         {"-0.001", 2, "0.00"},
                        {"", 2, ""},              {"abc", 2, "abc"},         {"1.2.3", 2, "1.2.3"},
                        {"5", 12, "5.00000000"}};
  for (const Case& c : cases) EXPECT_EQ(tabquery::PriceText(c.text, c.decimals), c.shown) << c.text;
}

TEST(TitlesOf, TakeTheResourcesTitlesAndTheChineseOnesForTheRest) {
  const std::vector<std::string> titles = tabquery::TitlesOf(tabquery::Tab::kDeals, "Deal|Order||Side");
  ASSERT_EQ(titles.size(), tabquery::ColumnsOf(tabquery::Tab::kDeals).size());
  EXPECT_EQ(titles[0], "Deal");
  EXPECT_EQ(titles[1], "Order");
  EXPECT_EQ(titles[2], "合约") << "an empty title";
  EXPECT_EQ(titles[3], "Side");
  EXPECT_EQ(titles[4], "开平") << "past the resource's titles";
  EXPECT_EQ(tabquery::TitlesOf(tabquery::Tab::kFunds, "")[12], "可用资金");
}

// ---- positions: closing and stops ------------------------------------------------------

struct PositionFacts {
  const char* name;  // exchange name or subtotal text
  const char* contract;
  const char* side;
  const char* volume;
  const char* frozen;
  const char* today;
  const char* holdAverage;
  const char* last;
};

Row PositionRow(const PositionFacts& f) {
  Row row(pc::kCount);
  row[pc::kExchangeCode] = "S";
  row[pc::kExchangeName] = f.name;
  row[pc::kContract] = f.contract;
  row[pc::kHedge] = "0";
  row[pc::kSide] = f.side;
  const bool isLong = std::string(f.side) == "0";
  row[isLong ? pc::kBuyVolume : pc::kSellVolume] = f.volume;
  row[isLong ? pc::kBuyFrozen : pc::kSellFrozen] = f.frozen;
  row[isLong ? pc::kBuyToday : pc::kSellToday] = f.today;
  row[pc::kHoldAverage] = f.holdAverage;
  row[pc::kOpenAverage] = f.holdAverage;
  row[pc::kLastPrice] = f.last;
  row[pc::kTradingCode] = "T8001";
  return row;
}

TEST(Positions, ClosingAndStopsTakeTheSideTheAvailableLotsAndTheAverage) {
  struct Case {
    PositionFacts position;
    bool shown;
    std::vector<std::string> close;  // "_ShowOrder" items
    std::vector<std::string> stops;  // "_ShowProfitLoss" items
  };
  const Case cases[] = {
      // A long: sold to close, one lot held back by a pending close.
      {{"上期所", "au2508", "0", "3", "1", "2", "580.4", "581.2"},
       true,
       {"au2508", "2", "581.20", "1", "2"},
       {"S", "au2508", "1", "2", "580.40"}},
      // A short without a last price: bought back, the price left to the user.
      {{"上期所", "cu2507", "1", "4", "", "0", "70010", ""},
       true,
       {"cu2507", "1", "", "1", "4"},
       {"S", "cu2507", "2", "4", "70010"}},
      // Every lot held back: nothing available, still shown; today's lots only: 平今.
      {{"上期所", "IF2507", "1", "2", "5", "2", "3845.62", "0"},
       true,
       {"IF2507", "1", "", "2", "0"},
       {"S", "IF2507", "2", "0", "3845.6"}},
      // A long opened today, nothing held back: 平今 of both lots.
      {{"上期所", "au2508", "0", "2", "", "2", "580.4", "581.2"},
       true,
       {"au2508", "2", "581.20", "2", "2"},
       {"S", "au2508", "1", "2", "580.40"}},
      // Subtotal rows, closed positions and rows without a side are not positions to close.
      {{"买小计", "", "0", "7", "", "", "", ""}, false, {}, {}},
      {{"上期所", "au2508", "0", "0", "", "", "580.4", ""}, false, {}, {}},
      {{"上期所", "au2508", "", "3", "", "", "580.4", ""}, false, {}, {}},
  };
  for (const Case& c : cases) {
    const Row row = PositionRow(c.position);
    tabquery::Holding holding;
    EXPECT_EQ(tabquery::IsShownPosition(row), c.shown) << c.position.contract;
    ASSERT_EQ(tabquery::HoldingOf(row, DecimalsOf, &holding), c.shown) << c.position.contract;
    if (!c.shown) continue;
    EXPECT_EQ(tabquery::CloseOrderItems(holding), c.close) << c.position.contract;
    EXPECT_EQ(tabquery::ProfitLossItems(holding), c.stops) << c.position.contract;
  }
  EXPECT_EQ(tabquery::PositionTexts(PositionRow(cases[0].position), DecimalsOf),
            (std::vector<std::string>{"au2508", "多头", "3", "2", "2", "580.40", "580.40", "581.20", "投机", "上期所",
                                      "T8001"}));
}

// ---- the cancel and fund requests ------------------------------------------------------

class TabRequestTest : public requests_test::RequestFixture {};

TEST_F(TabRequestTest, CancelGoesOutWithTheOrdersKeyAndTheBackEndsRefusalIsReadable) {
  const Row order = OrderRow({"88", "au2508", "0", "买入", "0", "开仓", "a", "已经报入", "580.4", "1", "3", "0", "0",
                              "3", "09:01:02"});
  const requests::OrderCancel cancel = tabquery::CancelOf(order);
  Script(Reply{.multiRow = 0, .lines = {"A|5002|4711|Y|88|成功|"}});
  char number[16] = "";
  EXPECT_EQ(requests::cancelOrder(hub.Entry(), cancel, {number, sizeof number}, err, sizeof err), 4711);
  EXPECT_STREQ(number, "88");
  ASSERT_EQ(comm.sent.size(), 1u);
  EXPECT_EQ(comm.sent[0].name, "撤单");
  EXPECT_EQ(comm.sent[0].multiRow, 0) << "a single reply line";
  EXPECT_EQ(comm.sent[0].line, requests_test::RequestLine(std::string("5002|") + requests_test::kHeader +
                                                          "S|88|20250701|"));

  struct Refusal {
    const char* reason;
    const char* shown;
  };
  for (const Refusal& r : {Refusal{"委托不存在", "委托88撤单未成功：委托不存在"},
                           Refusal{"委托已经完成，不能撤单", "委托88撤单未成功：委托已经完成，不能撤单"}}) {
    Script(Reply{.multiRow = 0, .lines = {std::string("A|5002|4711|N|0|") + r.reason + "|"}});
    std::strcpy(number, "none");
    EXPECT_EQ(requests::cancelOrder(hub.Entry(), cancel, {number, sizeof number}, err, sizeof err), 0);
    EXPECT_EQ(std::string(err), std::string("撤单时未成功：") + r.reason);
    EXPECT_STREQ(number, "none");
    EXPECT_EQ(tabquery::CancelRefusalText("88", err), r.shown);
  }
  // The communication module failing: its own text, shown as it is.
  Script(Reply{.result = 0, .busError = "交易网关未连接"});
  EXPECT_EQ(requests::cancelOrder(hub.Entry(), cancel, {number, sizeof number}, err, sizeof err), 0);
  EXPECT_EQ(tabquery::CancelRefusalText("88", err), "委托88撤单未成功：交易网关未连接");
}

TEST_F(TabRequestTest, FundQueryReadsTheOneRowIntoTheFundsTab) {
  const std::string row = "5104|1|1|8001|CNY|100000|0|0|1200.5|-300|12.4|100888.1|23000|0|0|77888.1|22.797|20250701|";
  Script(Reply{.lines = {"A|5104|4711|Y|1||", row}});
  std::vector<std::string> fund;
  EXPECT_EQ(requests::queryFunds(hub.Entry(), &fund, err, sizeof err), 4711) << err;
  ASSERT_EQ(comm.sent.size(), 1u);
  EXPECT_EQ(comm.sent[0].name, "查询资金");
  EXPECT_EQ(comm.sent[0].multiRow, 1) << "answered with rows";
  EXPECT_EQ(comm.sent[0].line, requests_test::RequestLine(std::string("5104|") + requests_test::kHeader + "|"));
  ASSERT_EQ(fund.size(), static_cast<std::size_t>(fr::kCount));
  EXPECT_EQ(fund[fr::kAvailable - fr::kAccount], "77888.1");
  EXPECT_EQ(tabquery::FundTexts(fund),
            (std::vector<std::string>{"8001", "CNY", "100000.00", "0.00", "0.00", "1200.50", "-300.00", "12.40",
                                      "100888.10", "23000.00", "0.00", "0.00", "77888.10", "22.80%", "20250701"}));

  // No row, or a refusal: no funds and the reason.
  Script(Reply{.lines = {"A|5104|4711|Y|0||"}});
  EXPECT_EQ(requests::queryFunds(hub.Entry(), &fund, err, sizeof err), 0);
  EXPECT_STREQ(err, "查询资金时，没有返回资金记录。");
  EXPECT_TRUE(fund.empty());
  Script(Reply{.lines = {"A|5104|4711|N|0|会话无效，请重新登录|"}});
  EXPECT_EQ(requests::queryFunds(hub.Entry(), &fund, err, sizeof err), 0);
  EXPECT_STREQ(err, "查询资金时未成功：会话无效，请重新登录");
}

// ---- conditional orders ----------------------------------------------------------------

struct TermFacts {
  const char* number;
  const char* contract;
  const char* direction;
  const char* offset;
  const char* trigger;
  const char* triggerPrice;
  const char* price;
  const char* priceType;
  const char* status;      // the client's status code
  const char* order;       // the order it entered
  const char* orderState;
  const char* created;
  const char* message;
};

Row TermRow(const TermFacts& f) {
  Row row(tc::kCount);
  row[tc::kNumber] = f.number;
  row[tc::kOrderNumber] = f.order;
  row[tc::kExchangeCode] = "S";
  row[tc::kContract] = f.contract;
  row[tc::kDirection] = f.direction;
  row[tc::kOrderState] = f.orderState;
  row[tc::kOffset] = f.offset;
  row[tc::kHedge] = "0";
  row[tc::kVolume] = "3";
  row[tc::kPrice] = f.price;
  row[tc::kPriceType] = f.priceType;
  row[tc::kTrigger] = f.trigger;
  row[tc::kTriggerPrice] = f.triggerPrice;
  row[tc::kConfirm] = "0";
  row[tc::kCreateTime] = f.created;
  row[tc::kTriggerTime] = std::string(f.order).empty() ? "" : "10:00:01";
  row[tc::kMessage] = f.message;
  row[tc::kStatus] = f.status;
  row[tc::kAccount] = "8001";
  row[tc::kTradingDay] = "20250701";
  return row;
}

TEST(Terms, ShowTheTriggerAndStatusAndOnlyHeldOnesCanBeCancelled) {
  struct Case {
    TermFacts term;
    std::vector<std::string> texts;
    bool cancellable;
  };
  const Case cases[] = {
      // A long's stop waiting: sell to close once the last is <= the stop, gold's decimals.
      {{"31", "au2508", "1", "1", "2", "575.4", "520", "1", "1", "", "", "09:30:00", "等待触发"},
       {"31", "au2508", "卖出", "平仓", "最新价≤575.40", "520.00", "3", "等待触发", "", "", "09:30:00", "", "投机", ""},
       true},
      // Its target, entered as order 77 which filled.
      {{"32", "au2508", "1", "1", "1", "590", "520", "1", "2", "77", "c", "09:30:00", "已下单"},
       {"32", "au2508", "卖出", "平仓", "最新价≥590.00", "520.00", "3", "已触发", "77", "全部成交", "09:30:00", "10:00:01",
        "投机", ""},
       false},
      // A market order's price; refused by the market: the back end's reason is shown, and
      // it can still be cancelled while the user's choice is awaited.
      {{"33", "cu2507", "0", "0", "1", "70100", "", "2", "3", "", "", "09:31:00", "可用资金不足"},
       {"33", "cu2507", "买入", "开仓", "最新价≥70100", "市价", "3", "下单失败", "", "", "09:31:00", "", "投机",
        "可用资金不足"},
       true},
      // Cancelled: the message of an older status is not shown.
      {{"34", "cu2507", "0", "2", "2", "69000", "69000", "1", "d", "", "", "09:32:00", "等待触发"},
       {"34", "cu2507", "买入", "平今", "最新价≤69000", "69000", "3", "已撤销", "", "", "09:32:00", "", "投机", ""},
       false},
      // Made, not yet waiting: still the back end's to cancel.
      {{"35", "cu2507", "0", "0", "1", "70100", "70100", "1", "0", "", "", "09:33:00", ""},
       {"35", "cu2507", "买入", "开仓", "最新价≥70100", "70100", "3", "已生成", "", "", "09:33:00", "", "投机", ""},
       true},
      // A status the client does not know, or none: not cancelled, shown as nothing.
      {{"36", "cu2507", "0", "0", "3", "70100", "70100", "1", "", "", "", "09:34:00", ""},
       {"36", "cu2507", "买入", "开仓", "", "70100", "3", "", "", "", "09:34:00", "", "投机", ""},
       false},
  };
  for (const Case& c : cases) {
    const Row row = TermRow(c.term);
    EXPECT_EQ(tabquery::TermTexts(row, DecimalsOf), c.texts) << c.term.number;
    EXPECT_EQ(tabquery::IsCancellableTerm(row), c.cancellable) << c.term.number;
    EXPECT_EQ(tabquery::TermNumberOf(row), c.term.number);
  }
  EXPECT_EQ(tabquery::TermTexts(TermRow(cases[0].term), DecimalsOf).size(), tabquery::ColumnsOf(tabquery::Tab::kTerms).size());
  // A short row (a table written by an older client) reads as empty columns.
  const Row shortRow = {"40", "", "S", "cu2507"};
  EXPECT_FALSE(tabquery::IsCancellableTerm(shortRow));
  EXPECT_EQ(tabquery::TermTexts(shortRow, DecimalsOf)[0], "40");
  Row noNumber = TermRow(cases[0].term);
  noNumber[tc::kNumber] = " ";
  EXPECT_FALSE(tabquery::IsCancellableTerm(noNumber)) << "nothing to name in the cancel";

  // Newest first; numbers as numbers within one second.
  Row a = TermRow(cases[0].term), b = TermRow(cases[0].term), c = TermRow(cases[0].term);
  a[tc::kNumber] = "9";
  b[tc::kNumber] = "10";
  c[tc::kNumber] = "8";
  c[tc::kCreateTime] = "09:31:00";
  const std::vector<Row> sorted = tabquery::TermsNewestFirst({a, b, c});
  EXPECT_EQ((std::vector<std::string>{sorted[0][0], sorted[1][0], sorted[2][0]}),
            (std::vector<std::string>{"8", "10", "9"}));
  EXPECT_STREQ(tabquery::TableOf(tabquery::Tab::kTerms), "_TableQueryTerm");
}

TEST_F(TabRequestTest, ConditionalOrdersQueryReplacesTheTableAndARefusalKeepsIt) {
  std::string row = "5106|1|2|";
  for (int k = 0; k < tc::kCount; ++k) row += (k == tc::kNumber ? std::string("31") : k == tc::kStatus ? "1" : "x") + "|";
  Script(Reply{.lines = {"A|5106|4711|Y|1||", row}});
  EXPECT_EQ(requests::queryConditionalOrders(hub.Entry(), err, sizeof err), 4711) << err;
  ASSERT_EQ(comm.sent.size(), 1u);
  EXPECT_EQ(comm.sent[0].name, "查询条件单");
  EXPECT_EQ(comm.sent[0].multiRow, 1) << "answered with rows";
  EXPECT_EQ(comm.sent[0].line, requests_test::RequestLine(std::string("5106|") + requests_test::kHeader + "|"));
  ASSERT_EQ(data.Rows("_TableQueryTerm").size(), 1u);
  const Row& stored = data.Rows("_TableQueryTerm")[0];
  ASSERT_EQ(stored.size(), static_cast<std::size_t>(tc::kCount)) << "fields 4 .. 23";
  EXPECT_EQ(stored[tc::kNumber], "31");
  EXPECT_EQ(stored[tc::kStatus], "1");
  EXPECT_EQ(stored[tc::kTradingDay], "x");

  // Refused: the reason, the table as it was.
  Script(Reply{.lines = {"A|5106|4711|N|0|会话无效，请重新登录|"}});
  EXPECT_EQ(requests::queryConditionalOrders(hub.Entry(), err, sizeof err), 0);
  EXPECT_STREQ(err, "查询条件单时未成功：会话无效，请重新登录");
  EXPECT_EQ(data.Rows("_TableQueryTerm").size(), 1u);
  // No rows: an empty table.
  Script(Reply{.lines = {"A|5106|4711|Y|0||"}});
  EXPECT_EQ(requests::queryConditionalOrders(hub.Entry(), err, sizeof err), 4711) << err;
  EXPECT_TRUE(data.Rows("_TableQueryTerm").empty());
}

TEST_F(TabRequestTest, ConditionalCancelCarriesTheNumberAndTheBackEndsRefusalIsReadable) {
  Script(Reply{.multiRow = 0, .lines = {"A|5006|4711|Y|31|撤单成功|"}});
  char number[16] = "";
  EXPECT_EQ(requests::cancelConditionalOrder(hub.Entry(), "31", {number, sizeof number}, err, sizeof err), 4711);
  EXPECT_STREQ(number, "31");
  ASSERT_EQ(comm.sent.size(), 1u);
  EXPECT_EQ(comm.sent[0].name, "条件单撤单");
  EXPECT_EQ(comm.sent[0].multiRow, 0) << "a single reply line";
  EXPECT_EQ(comm.sent[0].line, requests_test::RequestLine(std::string("5006|") + requests_test::kHeader + "31|"));

  struct Refusal {
    Reply reply;
    const char* shown;
  };
  const Refusal refusals[] = {
      {Reply{.multiRow = 0, .lines = {"A|5006|4711|N|0|条件单已经触发或撤销，不能撤单|"}},
       "条件单31撤单未成功：条件单已经触发或撤销，不能撤单"},
      {Reply{.multiRow = 0, .lines = {"A|5006|4711|N|0|条件单不存在|"}}, "条件单31撤单未成功：条件单不存在"},
      {Reply{.multiRow = 0, .lines = {"A|5006|4711|N|0||"}}, "条件单31撤单未成功：没有返回原因"},
      {Reply{.result = 0, .busError = "交易网关未连接"}, "条件单31撤单未成功：交易网关未连接"},
  };
  for (const Refusal& r : refusals) {
    Script(r.reply);
    std::strcpy(number, "none");
    EXPECT_EQ(requests::cancelConditionalOrder(hub.Entry(), "31", {number, sizeof number}, err, sizeof err), 0);
    EXPECT_STREQ(number, "none") << "nothing cancelled";
    EXPECT_EQ(tabquery::TermCancelRefusalText("31", err), r.shown);
  }
}

}  // namespace
