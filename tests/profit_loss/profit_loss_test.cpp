// The stop window's checks and the conditional close orders they lead to: every refusal
// with its message and the entry it points at (off the tick, beyond the day's limits, on
// the wrong side of the last price for the side held, quantities), the direction and
// trigger each side and kind map to, the "_ShowProfitLoss" items, the look-ups of the
// contract, the position row and the last price, and the request line "_Communication"
// receives with the back end's answer or refusal.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "localdata/global_table_set.h"
#include "modules/profit_loss/core/profit_loss.h"
#include "tests/requests/request_fixture.h"
#include "vocabulary/table_columns.h"

namespace {

using kit::Reply;
using pnl::Entries;
using pnl::Field;
using pnl::Kind;
using pnl::Market;
using pnl::Position;

namespace col = vocabulary::contract_column;
namespace pc = vocabulary::position_column;

// This follows the order-ticket helper's layout, but every row allows 500 lots and no exchange
// name is set. Only the facts read by ticket::FactsOf matter here.
kit::Row ContractRow(const std::string& exchange, const std::string& code, const std::string& tick,
                     const std::string& upper, const std::string& lower) {
  kit::Row row(col::kCount);
  row[col::kExchangeCode] = exchange;
  row[col::kContract] = code;
  row[col::kName] = code + "合约";
  row[col::kUpperLimit] = upper;
  row[col::kLowerLimit] = lower;
  row[col::kPriceTick] = tick;
  row[col::kMaxOrderVolume] = "500";
  return row;
}

// hasLast is derived from last > 0, so passing 0 builds a market with no last price. offset is the
// close offset both orders of the pair carry; it is "1" unless given.
Market MarketOf(const kit::Row& contract, double last, const std::string& offset = "1") {
  Market m;
  m.contract = ticket::FactsOf(contract);
  m.hasLast = last > 0.0;
  m.last = last;
  m.offset = offset;
  return m;
}

// A long of 5 copper lots (tick 10, limits 66000..74000, last 70000); a short of 4 index
// lots (tick 0.2, no limits known, last 3800.0); the copper long without a last price.
const Position kLong{"S", "cu2507", true, 5, "69500"};
// isLong is false, so this position's close orders buy and its stop fires on a rise.
const Position kShort{"J", "IF2507", false, 4, "3850.0"};
// With zero available lots, any quantity is refused with the no-free-lot message.
const Position kNothingFree{"S", "cu2507", true, 0, "69500"};
const Market kCopper = MarketOf(ContractRow("S", "cu2507", "10", "74000", "66000"), 70000);
const Market kIndex = MarketOf(ContractRow("J", "IF2507", "0.2", "", ""), 3800.0);
// Last 0 means no last price. Offset "2" shows up in both orders of the no-last case.
const Market kCopperNoLast = MarketOf(ContractRow("S", "cu2507", "10", "74000", "66000"), 0, "2");

struct Case {
  const char* what;
  const Position* position;
  const Market* market;
  Entries entries;
  Field field;          // kNone: accepted
  const char* expected;  // the refusal, or the orders as "kind direction offset trigger@price limit volume;"
};

// In the first row, the long closes by selling (direction 1) with offset 1 from the market. The
// stop triggers with 2, when last <= 69000, and the target with 1, when last >= 72000. Both orders
// are priced at the lower limit 66000. The short on the index has no limits, so each of its orders
// is priced at its own trigger price, and the quantity "04" goes out as 4.
const Case kCases[] = {
    {"a long's stop and target: sells at the lower limit, below and above", &kLong, &kCopper,
     {"69000", "72000", "3"}, Field::kNone, "stop 1 1 2@69000 66000 3;target 1 1 1@72000 66000 3;"},
    {"a long's stop alone, every available lot", &kLong, &kCopper, {"66000", "", "5"}, Field::kNone,
     "stop 1 1 2@66000 66000 5;"},
    {"a long's target alone at the upper limit", &kLong, &kCopper, {"", "74000.0", "1"}, Field::kNone,
     "target 1 1 1@74000 66000 1;"},
    {"a short's pair: bought back, at the trigger price without limits", &kShort, &kIndex,
     {"3900.0", "3700.2", "04"}, Field::kNone, "stop 0 1 1@3900.0 3900.0 4;target 0 1 2@3700.2 3700.2 4;"},
    {"no last price: the pair only in order, lots of today closed as today's", &kLong, &kCopperNoLast,
     {"71000", "73000", "2"}, Field::kNone, "stop 1 2 2@71000 66000 2;target 1 2 1@73000 66000 2;"},

    {"neither price", &kLong, &kCopper, {"", "", "1"}, Field::kStop, "请输入止损价或止盈价！"},
    {"a stop off the tick", &kLong, &kCopper, {"69005", "", "1"}, Field::kStop, "止损价不是最小变动价位的整数倍！"},
    {"a target off a decimal tick", &kShort, &kIndex, {"", "3700.1", "1"}, Field::kTarget,
     "止盈价不是最小变动价位的整数倍！"},
    {"a target that is no number", &kLong, &kCopper, {"", "72OOO", "1"}, Field::kTarget, "止盈价必须是大于零的数字！"},
    {"a negative stop", &kLong, &kCopper, {"-69000", "", "1"}, Field::kStop, "止损价必须是大于零的数字！"},
    {"a zero stop", &kLong, &kCopper, {"0", "", "1"}, Field::kStop, "止损价必须是大于零的数字！"},
    {"a stop below the lower limit", &kLong, &kCopper, {"65990", "", "1"}, Field::kStop,
     "止损价超出涨跌停板（66000～74000）！"},
    {"a target above the upper limit", &kLong, &kCopper, {"", "74010", "1"}, Field::kTarget,
     "止盈价超出涨跌停板（66000～74000）！"},
    {"a long's stop above the last price", &kLong, &kCopper, {"70010", "", "1"}, Field::kStop,
     "多头止损价必须低于最新价（70000）！"},
    {"a long's stop at the last price fires at once", &kLong, &kCopper, {"70000", "", "1"}, Field::kStop,
     "多头止损价必须低于最新价（70000）！"},
    {"a long's target below the last price", &kLong, &kCopper, {"69000", "69990", "1"}, Field::kTarget,
     "多头止盈价必须高于最新价（70000）！"},
    {"a short's stop below the last price", &kShort, &kIndex, {"3799.8", "", "1"}, Field::kStop,
     "空头止损价必须高于最新价（3800.0）！"},
    {"a short's target above the last price", &kShort, &kIndex, {"3900.0", "3800.2", "1"}, Field::kTarget,
     "空头止盈价必须低于最新价（3800.0）！"},
    {"no last price: a long's stop above its target", &kLong, &kCopperNoLast, {"72000", "71000", "1"},
     Field::kStop, "多头止损价必须低于止盈价！"},
    {"no quantity", &kLong, &kCopper, {"69000", "", ""}, Field::kVolume, "请输入数量！"},
    {"zero lots", &kLong, &kCopper, {"69000", "", "0"}, Field::kVolume, "数量必须是正整数！"},
    {"a fraction of a lot", &kLong, &kCopper, {"69000", "", "1.5"}, Field::kVolume, "数量必须是正整数！"},
    {"more than available", &kLong, &kCopper, {"69000", "", "6"}, Field::kVolume, "数量不能超过可平数量5手！"},
    {"more digits than a long holds", &kShort, &kIndex, {"3900.0", "", "99999999999999"}, Field::kVolume,
     "数量不能超过可平数量4手！"},
    {"a position without a free lot", &kNothingFree, &kCopper, {"69000", "", "1"}, Field::kVolume,
     "该持仓没有可平的手数！"},
};

// Flattens the built orders into the text form of Case::expected, in the order Check put them. One
// string compare then checks kind, direction, offset, trigger, both prices and volume.
std::string Summary(const std::vector<pnl::StopOrder>& orders) {
  std::string text;
  for (const pnl::StopOrder& o : orders) {
    const requests::ConditionalInsert& i = o.insert;
    text += std::string(o.kind == Kind::kStopLoss ? "stop" : "target") + " " + i.direction + " " + i.offset + " " +
            i.trigger + "@" + i.triggerPrice + " " + i.price + " " + i.volume + ";";
  }
  return text;
}

TEST(StopCheck, RefusesWithItsMessageAndFieldOrBuildsTheCloseOrders) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // The vector starts with one default element. Refused rows expect its size still to be 1.
    // Accepted rows expect Summary to show only the built orders, so Check replaces the contents
    // rather than appending.
    std::vector<pnl::StopOrder> orders(1);
    const pnl::Verdict verdict = pnl::Check(*c.position, *c.market, c.entries, &orders);
    // The message is printed too, so a wrong field shows which check fired.
    EXPECT_EQ(verdict.field, c.field) << verdict.message;
    if (c.field == Field::kNone) {
      EXPECT_EQ(verdict.message, "");
      EXPECT_EQ(Summary(orders), c.expected);
      for (const pnl::StopOrder& o : orders) {
        EXPECT_EQ(o.insert.exchange, c.market->contract.exchange);
        EXPECT_EQ(o.insert.contract, c.market->contract.code);
        EXPECT_EQ(o.insert.hedge, "0");
        EXPECT_EQ(o.insert.priceType, "1") << "a limit order: every exchange takes it";
        EXPECT_EQ(o.insert.confirm, "0") << "a stop goes without asking";
      }
    } else {
      EXPECT_EQ(verdict.message, c.expected);
      EXPECT_EQ(orders.size(), 1u) << "a refused pair builds nothing";
    }
  }
}

TEST(StopCheck, EachSideAndKindClosesTheWayItLoses) {
  // A long closes by selling and a short by buying; in the request lines these appear as direction
  // 1 and 0.
  EXPECT_STREQ(pnl::CloseDirection(true), ticket::kSell);
  EXPECT_STREQ(pnl::CloseDirection(false), ticket::kBuy);
  // "2": last <= trigger price; "1": last >= trigger price.
  EXPECT_STREQ(pnl::TriggerOf(Kind::kStopLoss, true), "2");
  EXPECT_STREQ(pnl::TriggerOf(Kind::kTakeProfit, true), "1");
  EXPECT_STREQ(pnl::TriggerOf(Kind::kStopLoss, false), "1");
  EXPECT_STREQ(pnl::TriggerOf(Kind::kTakeProfit, false), "2");
}

// Position items carry exchange, contract, side, available lots and average price. Side here is
// "1" for long and "2" for short, unlike the "0"/"1" side column of a position row.
TEST(StopItems, ReadThePositionTheQueryTabsSend) {
  struct ItemCase {
    std::vector<std::string> items;
    bool ok;
    const char* expected;  // the refusal, or "exchange contract long available average"
  };
  const ItemCase cases[] = {
      {{"S", "cu2507", "1", "5", "69500"}, true, "S cu2507 1 5 69500"},
      {{"J", "IF2507", "2", "0", ""}, true, "J IF2507 0 0 "},
      {{"S", "cu2507", "0", "5", "69500"}, false, "持仓方向必须是1（多头）或2（空头）！"},
      {{"S", "cu2507", "", "5", "69500"}, false, "持仓方向必须是1（多头）或2（空头）！"},
      {{"S", "", "1", "5", "69500"}, false, "请指定持仓的合约！"},
      {{"S", "cu2507", "1", "-5", "69500"}, false, "可平数量必须是整数！"},
      {{"S", "cu2507", "1", "", "69500"}, false, "可平数量必须是整数！"},
  };
  for (const ItemCase& c : cases) {
    SCOPED_TRACE(c.expected);
    Position p;
    std::string message;
    // ASSERT stops the case on a wrong result, so p is never read after a parse that was expected
    // to pass but failed.
    ASSERT_EQ(pnl::PositionOfItems(c.items, &p, &message), c.ok);
    if (c.ok) {
      EXPECT_EQ(p.exchange + " " + p.contract + " " + (p.isLong ? "1" : "0") + " " + std::to_string(p.available) +
                    " " + p.averagePrice,
                c.expected);
    } else {
      EXPECT_EQ(message, c.expected);
    }
  }
}

// Side "0" fills the buy columns and any other side fills the sell columns, so a row holds lots
// for one side only. Exchange is always "S", and hedge is "0" unless given.
kit::Row PositionRow(const std::string& contract, const std::string& side, const std::string& held,
                     const std::string& today, const std::string& last, const std::string& hedge = "0") {
  kit::Row row(pc::kCount);
  row[pc::kExchangeCode] = "S";
  row[pc::kContract] = contract;
  row[pc::kSide] = side;
  row[pc::kHedge] = hedge;
  row[side == "0" ? pc::kBuyVolume : pc::kSellVolume] = held;
  row[side == "0" ? pc::kBuyToday : pc::kSellToday] = today;
  row[pc::kLastPrice] = last;
  return row;
}

TEST(StopOffset, TodaysLotsAloneCloseAsTodaysTheRestAsHistory) {
  // All 5 held lots are today's, so they close with today's offset "2".
  EXPECT_EQ(pnl::CloseOffsetOf(PositionRow("cu2507", "0", "5", "5", ""), true), "2");
  // Only 3 of the 5 lots are today's, so the mixed holding closes with the history offset "1".
  EXPECT_EQ(pnl::CloseOffsetOf(PositionRow("cu2507", "0", "5", "3", ""), true), "1");
  EXPECT_EQ(pnl::CloseOffsetOf(PositionRow("cu2507", "0", "5", "0", ""), true), "1");
  EXPECT_EQ(pnl::CloseOffsetOf(PositionRow("cu2507", "1", "2", "2", ""), false), "2");
  // Asking for the long side of a short row reads the empty buy columns, which give "1".
  EXPECT_EQ(pnl::CloseOffsetOf(PositionRow("cu2507", "1", "2", "2", ""), true), "1") << "the other side's columns";
  // An empty row gives "1" too, the same offset LookupMarket falls back to when no row matches.
  EXPECT_EQ(pnl::CloseOffsetOf({}, true), "1") << "no row";
}

// Over the kit's fake modules: the look-ups and the conditional-order insert.
class StopRequestTest : public requests_test::RequestFixture {
 protected:
  // The short row comes first and carries hedge "1" and last 70100. The long row holds 5 lots, all
  // today's, with last 70200. A lookup that took the first copper row would get the wrong offset,
  // hedge and price.
  StopRequestTest() {
    data.AddContractRow(ContractRow("S", "cu2507", "10", "74000", "66000"));
    data.Rows("_TableQueryPosition") = {PositionRow("cu2507", "1", "2", "0", "70100", "1"),
                                        PositionRow("cu2507", "0", "5", "5", "70200")};
  }
  // Writes one quote at index quoteCount and raises the count, which makes the quote visible to
  // LookupMarket for that exchange and code.
  void SetWatchQuote(const char* exchange, const char* code, double last) {
    localdata::WatchList& list = data.set->watchList;
    localdata::QuoteRecord& r = list.quotes[list.quoteCount++];
    std::strcpy(r.quote.exchange, exchange);
    std::strcpy(r.quote.code, code);
    r.quote.lastPrice = last;
  }
};

TEST_F(StopRequestTest, LookupTakesTheContractTheSidesRowAndTheWatchListsLastPrice) {
  Market m;
  ASSERT_TRUE(pnl::LookupMarket(hub.Entry(), kLong, &m));
  EXPECT_EQ(m.contract.code, "cu2507");
  EXPECT_DOUBLE_EQ(m.contract.tick, 10.0);
  EXPECT_EQ(m.offset, "2") << "the long's five lots are all today's";
  EXPECT_EQ(m.hedge, "0");
  ASSERT_TRUE(m.hasLast);
  EXPECT_DOUBLE_EQ(m.last, 70200.0) << "the position row's, no watch-list quote";

  SetWatchQuote("S", "cu2507", 70350.0);
  ASSERT_TRUE(pnl::LookupMarket(hub.Entry(), kLong, &m));
  EXPECT_DOUBLE_EQ(m.last, 70350.0) << "the pushed quote is newer than the position query";

  // The short of the same contract picks the side-"1" row: 2 held and 0 today give offset "1", and
  // the row's hedge is "1".
  const Position shortCopper{"S", "cu2507", false, 2, "70000"};
  ASSERT_TRUE(pnl::LookupMarket(hub.Entry(), shortCopper, &m));
  EXPECT_EQ(m.offset, "1");
  EXPECT_EQ(m.hedge, "1");

  // No row and no quote: no last price; the contract alone decides.
  data.Rows("_TableQueryPosition").clear();
  data.set->watchList.quoteCount = 0;
  ASSERT_TRUE(pnl::LookupMarket(hub.Entry(), kLong, &m));
  EXPECT_FALSE(m.hasLast);
  EXPECT_EQ(m.offset, "1");
  // An unknown contract fails the lookup even though a position is given.
  EXPECT_FALSE(pnl::LookupMarket(hub.Entry(), Position{"S", "zz9999", true, 1, ""}, &m));
  // TearDown checks that every row block went back to the hub.
}

TEST_F(StopRequestTest, AcceptedPairGoesOutAsTwoConditionalInsertsWithTheStandardHeader) {
  Market m;
  ASSERT_TRUE(pnl::LookupMarket(hub.Entry(), kLong, &m));
  std::vector<pnl::StopOrder> orders;
  // The market from the lookup has offset "2", so both request lines close as today's.
  ASSERT_TRUE(pnl::Check(kLong, m, {"69000", "72000", "3"}, &orders).Accepted());
  ASSERT_EQ(orders.size(), 2u);
  // Replies for 条件单下单 are served one per call, in this order: the stop is accepted and the target
  // refused.
  comm.ScriptInTurn("条件单下单", {Reply{.multiRow = 0, .lines = {"A|5005|4711|Y|31|条件单已接受|"}},
                                   Reply{.multiRow = 0, .lines = {"A|5005|4711|N|0|价格不是最小变动价位的整数倍|"}}});
  char number[16] = "";
  char err[1024] = "";
  // The reply's 4711 is returned, and 31 is copied into number.
  EXPECT_EQ(requests::insertConditionalOrder(hub.Entry(), orders[0].insert, {number, sizeof number}, err, sizeof err),
            4711);
  EXPECT_STREQ(number, "31");
  // The refusal returns 0, and err gets the function name as a prefix before the back end's
  // reason.
  EXPECT_EQ(requests::insertConditionalOrder(hub.Entry(), orders[1].insert, {number, sizeof number}, err, sizeof err),
            0);
  EXPECT_STREQ(err, "条件单下单时未成功：价格不是最小变动价位的整数倍");
  // ReasonOf strips that prefix. A text without it, such as the module's own error, passes
  // unchanged.
  EXPECT_EQ(pnl::ReasonOf(err), "价格不是最小变动价位的整数倍") << "what the window shows";
  EXPECT_EQ(pnl::ReasonOf("交易网关未连接"), "交易网关未连接");
  ASSERT_EQ(comm.sent.size(), 2u);
  EXPECT_EQ(comm.sent[0].command, "_DoFunction");
  EXPECT_EQ(comm.sent[0].name, "条件单下单");
  EXPECT_EQ(comm.sent[0].multiRow, 0) << "a single reply line";
  // Sell 3 today's lots to close at the lower limit once the last price is <= 69000; then
  // once it is >= 72000.
  EXPECT_EQ(comm.sent[0].line, requests_test::RequestLine(std::string("5005|") + requests_test::kHeader +
                                                          "S|cu2507|1|2|0|66000|3|1|2|69000|0|||"));
  // The target differs from the stop only in trigger 1 and trigger price 72000; its limit price
  // stays 66000.
  EXPECT_EQ(comm.sent[1].line, requests_test::RequestLine(std::string("5005|") + requests_test::kHeader +
                                                          "S|cu2507|1|2|0|66000|3|1|1|72000|0|||"));
}

}  // namespace
