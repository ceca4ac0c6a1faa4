// The stop window's conditional close orders against the engine: the pair the window's
// checks build goes out through the client's own request routine, the engine keeps both
// waiting, and the last price reaching the stop enters the close order, which fills and
// takes the lots off the client's position; an unpaired target keeps waiting, a paired
// one is cancelled by the back end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/core/wire.h"
#include "modules/profit_loss/core/profit_loss.h"
#include "requests/query_catalogue.h"
#include "requests/table_query.h"
#include "tests/backend/engine_fixture.h"
#include "vocabulary/table_columns.h"

namespace backend_test {
namespace {

namespace fn = vocabulary::function_no;
namespace cc = vocabulary::contract_column;
namespace oc = vocabulary::order_column;
namespace pc = vocabulary::position_column;
namespace tc = vocabulary::term_column;
namespace table = requests::table_name;
using backend::LineReader;
using backend::Price;

class StopCrossCheckTest : public EngineFixture {
 protected:
  // The engine's contract row of the code, as the contract query delivers it to the client.
  std::vector<std::string> ContractRow(const std::string& code) {
    const backend::Reply reply = Send(fn::kContracts, {"", "", ""});
    for (const std::string& row : reply.rows) {
      const LineReader line(row);
      std::vector<std::string> columns;
      for (int k = 0; k < cc::kCount; ++k) columns.push_back(line.trimmed(cc::kFirstField + k));
      if (columns[cc::kContract] == code) return columns;
    }
    ADD_FAILURE() << "no contract row " << code;
    return std::vector<std::string>(cc::kCount);
  }
  void Place(int contract, Price last, int volume) {
    backend::Effects effects;
    std::string error;
    ASSERT_TRUE(engine.placeQuote(CodeOf(contract), last, volume, volume, effects, &error)) << error;
    Apply(effects);
  }
  double Price(backend::Price p) const { return static_cast<double>(p) / 10000.0; }
  // A long of 5 lots bought at the ask; the stop window's pair for 3 of them, the stop 3
  // ticks under the last price and the target 5 over, as its checks build them.
  struct Setup {
    int contract = 0;
    std::string code;
    backend::Price tick = 0;
    backend::Price last = 0;
    std::string offset;
    std::vector<pnl::StopOrder> orders;
  };
  void LongWithStops(Setup* s) {
    LoadExchanges();
    ASSERT_TRUE(QueryTable(fn::kQueryPositions, table::kPosition, pc::kCount));
    const int m = ContractOf("m");
    s->contract = m;
    s->code = CodeOf(m);
    const backend::Price t = Tick(m);
    s->tick = t;
    const backend::Price p = engine.market().book(m).preSettlement;
    Place(m, p, 10);
    const auto& contract = engine.reference().contracts()[m];
    const backend::Reply bought = Send(fn::kInsertOrder, {contract.exchange, s->code, "0", "0", "0",
                                                          PriceText(p + t), "5", "1", "", "ref"});
    ASSERT_NE(bought.status.find("|Y|"), std::string::npos) << bought.status;
    const auto held = One(table::kPosition, {{pc::kContract, s->code}, {pc::kSide, "0"}});
    ASSERT_EQ(held[pc::kBuyVolume], "5");

    // The window's position and market: the client's position row, the contract row, the
    // engine's last price as the watch-list would show it.
    pnl::Position position{contract.exchange, s->code, true, 5, held[pc::kHoldAverage]};
    pnl::Market market;
    market.contract = ticket::FactsOf(ContractRow(s->code));
    market.offset = pnl::CloseOffsetOf(held, true);
    s->offset = market.offset;
    market.hasLast = true;
    s->last = engine.market().book(m).last;
    market.last = Price(s->last);
    const std::string stop = PriceText(s->last - 3 * t);
    const std::string target = PriceText(s->last + 5 * t);
    const pnl::Verdict verdict = pnl::Check(position, market, {stop, target, "3"}, &s->orders);
    ASSERT_TRUE(verdict.Accepted()) << verdict.message;
    ASSERT_EQ(s->orders.size(), 2u);
  }
  // The conditional order goes out through the client's request routine; its number.
  std::string Insert(const requests::ConditionalInsert& insert) {
    char number[64] = "";
    char err[1024] = "";
    EXPECT_NE(requests::insertConditionalOrder(bus, insert, {number, sizeof number}, err, sizeof err), 0) << err;
    return number;
  }
};

TEST_F(StopCrossCheckTest, StopReachedEntersTheCloseOrderThatTakesTheLotsOff) {
  Setup s;
  ASSERT_NO_FATAL_FAILURE(LongWithStops(&s));
  const int m = s.contract;
  const std::string code = s.code;
  const backend::Price t = s.tick;
  const backend::Price last = s.last;
  const std::vector<pnl::StopOrder>& orders = s.orders;

  std::vector<std::string> numbers;
  for (const pnl::StopOrder& order : orders) numbers.push_back(Insert(order.insert));
  ASSERT_TRUE(QueryTable(fn::kQueryConditionalOrders, table::kTerm, tc::kCount));
  for (const std::string& number : numbers) {
    const auto term = One(table::kTerm, {{tc::kNumber, number}});
    EXPECT_EQ(term[tc::kStatus], "1") << "waiting";
    EXPECT_EQ(term[tc::kDirection], "1") << "a sell closes the long";
    EXPECT_EQ(term[tc::kVolume], "3");
  }
  EXPECT_EQ(One(table::kTerm, {{tc::kNumber, numbers[0]}})[tc::kTrigger], "2") << "stop: last <= stop";
  EXPECT_EQ(One(table::kTerm, {{tc::kNumber, numbers[1]}})[tc::kTrigger], "1") << "target: last >= target";

  // A move that reaches neither price leaves both waiting.
  Place(m, last - t, 10);
  EXPECT_EQ(One(table::kPosition, {{pc::kContract, code}, {pc::kSide, "0"}})[pc::kBuyVolume], "5");
  // The last price reaches the stop: the close order is entered at the lower limit and
  // fills at the bids.
  Place(m, last - 3 * t, 10);
  const auto stopTerm = One(table::kTerm, {{tc::kNumber, numbers[0]}});
  ASSERT_FALSE(stopTerm[tc::kOrderNumber].empty()) << "the stop entered its order";
  const auto order = One(table::kOrder, {{oc::kOrderNumber, stopTerm[tc::kOrderNumber]}});
  EXPECT_EQ(order[oc::kContract], code);
  EXPECT_EQ(order[oc::kDirection], "1");
  EXPECT_EQ(order[oc::kOffset], s.offset);
  EXPECT_EQ(order[oc::kState], "c") << "filled at once";
  EXPECT_EQ(One(table::kPosition, {{pc::kContract, code}, {pc::kSide, "0"}})[pc::kBuyVolume], "2");
  EXPECT_TRUE(One(table::kTerm, {{tc::kNumber, numbers[1]}})[tc::kOrderNumber].empty()) << "the target still waits";
  EXPECT_EQ(One(table::kTerm, {{tc::kNumber, numbers[1]}})[tc::kStatus], "1") << "unpaired: still waiting";
}

// The stop window sends the target paired with the stop: the stop reached enters its
// close, and the back end cancels the target at once, which the client's table shows
// through the conditional-order push; the other way round likewise.
TEST_F(StopCrossCheckTest, PairedStopAndTargetTheFirstEnteredCancelsTheOther) {
  Setup s;
  ASSERT_NO_FATAL_FAILURE(LongWithStops(&s));
  const std::string stop = Insert(s.orders[0].insert);
  requests::ConditionalInsert target = s.orders[1].insert;
  target.partner = stop;
  const std::string paired = Insert(target);
  ASSERT_NE(paired, "");
  ASSERT_TRUE(QueryTable(fn::kQueryConditionalOrders, table::kTerm, tc::kCount));
  EXPECT_EQ(One(table::kTerm, {{tc::kNumber, paired}})[tc::kStatus], "1");

  Place(s.contract, s.last - 3 * s.tick, 10);
  const auto stopped = One(table::kTerm, {{tc::kNumber, stop}});
  ASSERT_FALSE(stopped[tc::kOrderNumber].empty()) << "the stop entered its order";
  EXPECT_EQ(One(table::kOrder, {{oc::kOrderNumber, stopped[tc::kOrderNumber]}})[oc::kState], "c");
  auto cancelled = One(table::kTerm, {{tc::kNumber, paired}});
  EXPECT_EQ(cancelled[tc::kStatus], "d") << "the target cancelled, as pushed";
  EXPECT_TRUE(cancelled[tc::kOrderNumber].empty());
  // The price reaching the target afterwards enters nothing.
  Place(s.contract, s.last + 5 * s.tick, 10);
  EXPECT_TRUE(One(table::kTerm, {{tc::kNumber, paired}})[tc::kOrderNumber].empty());
  EXPECT_EQ(One(table::kPosition, {{pc::kContract, s.code}, {pc::kSide, "0"}})[pc::kBuyVolume], "2");
  ASSERT_TRUE(QueryTable(fn::kQueryConditionalOrders, table::kTerm, tc::kCount));
  cancelled = One(table::kTerm, {{tc::kNumber, paired}});
  EXPECT_EQ(cancelled[tc::kStatus], "d") << "the back end's own row agrees";
  EXPECT_EQ(cancelled[tc::kMessage], "关联条件单" + stop + "已下单，自动撤销");

  // A new pair on the remaining lots, the target reached first: the stop goes.
  requests::ConditionalInsert stop2 = s.orders[0].insert;
  stop2.volume = "2";
  stop2.triggerPrice = PriceText(s.last - s.tick);
  requests::ConditionalInsert target2 = s.orders[1].insert;
  target2.volume = "2";
  target2.triggerPrice = PriceText(s.last + 7 * s.tick);
  const std::string stopNumber = Insert(stop2);
  target2.partner = stopNumber;
  const std::string targetNumber = Insert(target2);
  ASSERT_TRUE(QueryTable(fn::kQueryConditionalOrders, table::kTerm, tc::kCount));
  Place(s.contract, s.last + 7 * s.tick, 10);
  EXPECT_FALSE(One(table::kTerm, {{tc::kNumber, targetNumber}})[tc::kOrderNumber].empty());
  EXPECT_EQ(One(table::kTerm, {{tc::kNumber, stopNumber}})[tc::kStatus], "d");
  EXPECT_EQ(One(table::kPosition, {{pc::kContract, s.code}, {pc::kSide, "0"}})[pc::kBuyVolume], "0");
}

}  // namespace
}  // namespace backend_test
