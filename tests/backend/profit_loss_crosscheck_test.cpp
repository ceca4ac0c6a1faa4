// The stop window's conditional close orders against the engine: the pair the window's
// checks build goes out through the client's own request routine, the engine keeps both
// waiting, and the last price reaching the stop enters the close order, which fills and
// takes the lots off the client's position; the target keeps waiting.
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
};

TEST_F(StopCrossCheckTest, StopReachedEntersTheCloseOrderThatTakesTheLotsOff) {
  LoadExchanges();
  ASSERT_TRUE(QueryTable(fn::kQueryPositions, table::kPosition, pc::kCount));
  const int m = ContractOf("m");
  const std::string code = CodeOf(m);
  const backend::Price t = Tick(m);
  const backend::Price p = engine.market().book(m).preSettlement;
  Place(m, p, 10);
  const auto& contract = engine.reference().contracts()[m];
  const backend::Reply bought = Send(fn::kInsertOrder, {contract.exchange, code, "0", "0", "0",
                                                        PriceText(p + t), "5", "1", "", "ref"});
  ASSERT_NE(bought.status.find("|Y|"), std::string::npos) << bought.status;
  const auto held = One(table::kPosition, {{pc::kContract, code}, {pc::kSide, "0"}});
  ASSERT_EQ(held[pc::kBuyVolume], "5");

  // The window's position and market: the client's position row, the contract row, the
  // engine's last price as the watch-list would show it.
  pnl::Position position{contract.exchange, code, true, 5, held[pc::kHoldAverage]};
  pnl::Market market;
  market.contract = ticket::FactsOf(ContractRow(code));
  market.offset = pnl::CloseOffsetOf(held, true);
  market.hasLast = true;
  const backend::Price last = engine.market().book(m).last;
  market.last = Price(last);
  const std::string stop = PriceText(last - 3 * t);
  const std::string target = PriceText(last + 5 * t);
  std::vector<pnl::StopOrder> orders;
  const pnl::Verdict verdict = pnl::Check(position, market, {stop, target, "3"}, &orders);
  ASSERT_TRUE(verdict.Accepted()) << verdict.message;
  ASSERT_EQ(orders.size(), 2u);

  std::vector<std::string> numbers;
  for (const pnl::StopOrder& order : orders) {
    char number[64] = "";
    char err[1024] = "";
    ASSERT_NE(requests::insertConditionalOrder(bus, order.insert, {number, sizeof number}, err, sizeof err), 0)
        << err;
    numbers.push_back(number);
  }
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
  EXPECT_EQ(order[oc::kOffset], market.offset);
  EXPECT_EQ(order[oc::kState], "c") << "filled at once";
  EXPECT_EQ(One(table::kPosition, {{pc::kContract, code}, {pc::kSide, "0"}})[pc::kBuyVolume], "2");
  EXPECT_TRUE(One(table::kTerm, {{tc::kNumber, numbers[1]}})[tc::kOrderNumber].empty()) << "the target still waits";
}

}  // namespace
}  // namespace backend_test
