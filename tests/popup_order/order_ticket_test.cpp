// The order ticket's checks and the order insert they lead to: every refusal with its
// message and the entry it points at, the prices and volumes that pass and how they are
// written into the request, the contract facts read from the global-data module, and the
// request line "_Communication" receives with the back end's answer or refusal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/popup_order/core/order_ticket.h"
#include "tests/requests/request_fixture.h"
#include "vocabulary/table_columns.h"

namespace {

using kit::Reply;
using ticket::ContractFacts;
using ticket::Field;
using ticket::Ticket;

namespace col = vocabulary::contract_column;

// A contract row as the contract query delivers it.
kit::Row ContractRow(const std::string& exchange, const std::string& code, const std::string& tick,
                     const std::string& upper, const std::string& lower, const std::string& maxVolume) {
  // The row gets col::kCount entries so every column index assigned below falls inside it. The
  // exchange name and contract name are filled only so the row looks like one the contract query
  // delivers.
  kit::Row row(col::kCount);
  row[col::kExchangeCode] = exchange;
  row[col::kExchangeName] = "交易所" + exchange;
  row[col::kContract] = code;
  row[col::kName] = code + "合约";
  row[col::kUpperLimit] = upper;
  row[col::kLowerLimit] = lower;
  row[col::kPriceTick] = tick;
  row[col::kMaxOrderVolume] = maxVolume;
  return row;
}

// Copper: tick 10, limits 66000..74000, at most 500 lots. Index: tick 0.2, no limits
// known, no maximum of its own. Gold: tick 0.02, limits 540.00..600.00.
const ContractFacts kCopper = ticket::FactsOf(ContractRow("S", "cu2507", "10", "74000", "66000", "500"));
// Empty upper, lower and maximum texts are read as no limits known and the default maximum, as the
// expectations below show.
const ContractFacts kIndex = ticket::FactsOf(ContractRow("J", "IF2507", "0.2", "", "", ""));
const ContractFacts kGold = ticket::FactsOf(ContractRow("S", "au2508", "0.02", "600.00", "540.00", "100"));

// The decimals follow the tick text's digits after the point: "10" gives 0, "0.2" gives 1 and
// "0.02" gives 2. The accepted cases below write each price with that many decimals.
TEST(ContractFacts, TakeTheTickItsDecimalsTheLimitsAndTheMaximumFromTheRow) {
  EXPECT_EQ(kCopper.exchange, "S");
  EXPECT_EQ(kCopper.code, "cu2507");
  EXPECT_EQ(kCopper.name, "cu2507合约");
  EXPECT_DOUBLE_EQ(kCopper.tick, 10.0);
  EXPECT_EQ(kCopper.decimals, 0);
  EXPECT_TRUE(kCopper.hasLimits);
  EXPECT_DOUBLE_EQ(kCopper.upper, 74000.0);
  EXPECT_DOUBLE_EQ(kCopper.lower, 66000.0);
  EXPECT_EQ(kCopper.maxVolume, 500);
  EXPECT_EQ(kGold.decimals, 2);
  EXPECT_EQ(kIndex.decimals, 1);
  EXPECT_FALSE(kIndex.hasLimits);
  EXPECT_EQ(kIndex.maxVolume, ticket::kDefaultMaxVolume);
  // A row without a usable tick: one whole unit; limits that contradict each other are
  // not trusted.
  const ContractFacts odd = ticket::FactsOf(ContractRow("D", "m2509", "", "3000", "3100", "0"));
  // An empty tick text becomes 1.0 rather than zero, so the tick check still has a non-zero
  // divisor for such a row.
  EXPECT_DOUBLE_EQ(odd.tick, 1.0);
  // Upper 3000 lies below lower 3100, so hasLimits is false: the same state as a row with no limit
  // texts at all.
  EXPECT_FALSE(odd.hasLimits);
  // A maximum of "0" falls back to kDefaultMaxVolume, just like the index row's empty maximum.
  EXPECT_EQ(odd.maxVolume, ticket::kDefaultMaxVolume);
}

// Each case points at the contract facts, with nullptr standing for a contract the lookup did not
// find. It holds the ticket's five texts in the order contract, direction, offset, price, volume.
struct Case {
  const char* what;
  const ContractFacts* contract;
  Ticket ticket;
  Field field;          // kNone: accepted
  const char* message;  // the refusal, or the price written into the request
  // Refused rows leave this empty; it is read only when field is kNone.
  const char* volume = "";  // accepted: the volume written into the request
};

// The first eight rows pass and show how texts are normalized: "70010.000" and "007" go out as
// "70010" and "7", while the gold price keeps the two decimals its 0.02 tick needs. Each refused
// row breaks one entry and keeps the rest valid, so the expected field names the check that
// catches it. The last row shows that a volume too long for a long is refused as over the maximum,
// not as malformed.
const Case kCases[] = {
    {"an opening buy on the tick", &kCopper, {"cu2507", "0", "0", "70010", "3"}, Field::kNone, "70010", "3"},
    {"a sell closing today at the upper limit", &kCopper, {"cu2507", "1", "2", "74000", "500"}, Field::kNone, "74000", "500"},
    {"a close of history lots at the lower limit", &kCopper, {"cu2507", "1", "1", "66000", "1"}, Field::kNone, "66000", "1"},
    {"decimals the tick does not need are dropped", &kCopper, {"cu2507", "0", "0", "70010.000", "007"}, Field::kNone, "70010", "7"},
    {"a decimal tick whose quotient is not exact in binary", &kIndex, {"IF2507", "0", "0", "3845.6", "2"}, Field::kNone, "3845.6", "2"},
    {"0.3 on a 0.1-ish grid: 3845.8 / 0.2", &kIndex, {"IF2507", "1", "0", "3845.8", "1"}, Field::kNone, "3845.8", "1"},
    {"two decimals on a 0.02 tick", &kGold, {"au2508", "0", "0", "560.06", "1"}, Field::kNone, "560.06", "1"},
    {"no limits known: any price on the tick", &kIndex, {"IF2507", "0", "0", "99999.8", "1000"}, Field::kNone, "99999.8", "1000"},

    {"no contract typed", &kCopper, {"", "0", "0", "70010", "1"}, Field::kContract, "请输入合约代码！"},
    {"a contract the table does not hold", nullptr, {"xx9999", "0", "0", "70010", "1"}, Field::kContract, "合约不存在：xx9999！"},
    {"no direction", &kCopper, {"cu2507", "", "0", "70010", "1"}, Field::kDirection, "请选择买卖方向！"},
    {"a direction code of the quote board, not of the back end", &kCopper, {"cu2507", "2", "0", "70010", "1"}, Field::kDirection, "请选择买卖方向！"},
    {"an unknown open/close code", &kCopper, {"cu2507", "0", "3", "70010", "1"}, Field::kOffset, "请选择开平方式！"},
    {"no price", &kCopper, {"cu2507", "0", "0", "", "1"}, Field::kPrice, "请输入委托价格！"},
    {"a price that is no number", &kCopper, {"cu2507", "0", "0", "7001O", "1"}, Field::kPrice, "委托价格必须是大于零的数字！"},
    {"a negative price", &kCopper, {"cu2507", "0", "0", "-70010", "1"}, Field::kPrice, "委托价格必须是大于零的数字！"},
    {"a zero price", &kCopper, {"cu2507", "0", "0", "0", "1"}, Field::kPrice, "委托价格必须是大于零的数字！"},
    {"two points", &kCopper, {"cu2507", "0", "0", "70.0.1", "1"}, Field::kPrice, "委托价格必须是大于零的数字！"},
    {"more digits than any price has", &kGold, {"au2508", "0", "0", "560.0600000000", "1"}, Field::kPrice, "委托价格必须是大于零的数字！"},
    {"an exponent", &kCopper, {"cu2507", "0", "0", "7e4", "1"}, Field::kPrice, "委托价格必须是大于零的数字！"},
    {"off the tick by 5", &kCopper, {"cu2507", "0", "0", "70015", "1"}, Field::kPrice, "价格不是最小变动价位的整数倍！"},
    {"off a decimal tick by a tenth of it", &kIndex, {"IF2507", "0", "0", "3845.62", "1"}, Field::kPrice, "价格不是最小变动价位的整数倍！"},
    {"off by a digit far behind the point", &kGold, {"au2508", "0", "0", "560.0600001", "1"}, Field::kPrice, "价格不是最小变动价位的整数倍！"},
    {"off by a small digit of a large price", &kIndex, {"IF2507", "0", "0", "1234567.40001", "1"}, Field::kPrice, "价格不是最小变动价位的整数倍！"},
    {"one tick over the upper limit", &kCopper, {"cu2507", "0", "0", "74010", "1"}, Field::kPrice, "价格超出涨跌停板（66000～74000）！"},
    {"one tick under the lower limit", &kGold, {"au2508", "1", "0", "539.98", "1"}, Field::kPrice, "价格超出涨跌停板（540.00～600.00）！"},
    {"no volume", &kCopper, {"cu2507", "0", "0", "70010", ""}, Field::kVolume, "请输入委托数量！"},
    {"zero lots", &kCopper, {"cu2507", "0", "0", "70010", "0"}, Field::kVolume, "委托数量必须是正整数！"},
    {"a fraction of a lot", &kCopper, {"cu2507", "0", "0", "70010", "1.5"}, Field::kVolume, "委托数量必须是正整数！"},
    {"a negative volume", &kCopper, {"cu2507", "0", "0", "70010", "-2"}, Field::kVolume, "委托数量必须是正整数！"},
    {"over the contract's maximum", &kCopper, {"cu2507", "0", "0", "70010", "501"}, Field::kVolume, "委托数量不能超过500手！"},
    {"over the default maximum", &kIndex, {"IF2507", "0", "0", "3845.6", "1001"}, Field::kVolume, "委托数量不能超过1000手！"},
    {"more digits than a long holds", &kIndex, {"IF2507", "0", "0", "3845.6", "99999999999999999999"}, Field::kVolume, "委托数量不能超过1000手！"},
};

TEST(TicketCheck, RefusesWithItsMessageAndFieldOrBuildsTheOrder) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    requests::OrderInsert order;
    // A preset price shows whether Check wrote into the order; a refused ticket has to leave it as
    // it is.
    order.price = "untouched";
    // For the unknown-contract row Check receives nullptr and has to refuse on kContract, with the
    // typed code in the message.
    const ticket::Verdict verdict = ticket::Check(c.ticket, c.contract, &order);
    EXPECT_EQ(verdict.field, c.field);
    if (c.field == Field::kNone) {
      EXPECT_TRUE(verdict.Accepted());
      EXPECT_EQ(verdict.message, "");
      // For accepted rows the message column holds the normalized price, not a refusal.
      EXPECT_EQ(order.price, c.message);
      EXPECT_EQ(order.volume, c.volume);
      // Exchange and contract code come from the facts, not from the ticket, which has no exchange
      // entry at all.
      EXPECT_EQ(order.exchange, c.contract->exchange);
      EXPECT_EQ(order.contract, c.contract->code);
      EXPECT_EQ(order.direction, c.ticket.direction);
      EXPECT_EQ(order.offset, c.ticket.offset);
      // Hedge "0" and price type "1" are the same for every accepted case, whatever the ticket
      // holds.
      EXPECT_EQ(order.hedge, "0");
      EXPECT_EQ(order.priceType, "1");
    } else {
      EXPECT_FALSE(verdict.Accepted());
      EXPECT_EQ(verdict.message, c.message);
      EXPECT_EQ(order.price, "untouched") << "a refused ticket builds no order";
    }
  }
}

// 0.3 / 0.1 in doubles gives 2.9999999999999996, so an exact whole-number test would refuse 0.3 on
// a 0.1 tick. OnTick allows for that rounding but not for a real miss such as 0.30000001.
TEST(TicketCheck, TickToleranceCoversBinaryRoundingOnly) {
  // Quotients that are whole numbers in decimal but not in binary.
  EXPECT_TRUE(ticket::OnTick(0.3, 0.1));
  EXPECT_TRUE(ticket::OnTick(4.35, 0.05));
  EXPECT_TRUE(ticket::OnTick(99999.99, 0.01));
  // 1e7 on a 0.0001 tick is a quotient of 1e11, so the tolerance has to hold for large quotients
  // as well.
  EXPECT_TRUE(ticket::OnTick(1e7, 0.0001));
  // The smallest step a price text of the ticket can miss by is still seen.
  EXPECT_FALSE(ticket::OnTick(0.30000001, 0.1));
  EXPECT_FALSE(ticket::OnTick(99999.991, 0.01));
  EXPECT_FALSE(ticket::OnTick(1000000.00005, 0.0001));
  EXPECT_FALSE(ticket::OnTick(99999999.9999, 0.0002)) << "twelve digits, off by half a tick";
  // A zero tick is never on tick, so no price passes against it.
  EXPECT_FALSE(ticket::OnTick(5.0, 0.0));
}

TEST(TicketShowItems, MapTheQuoteBoardsDirectionsToTheBackEndsCodes) {
  EXPECT_STREQ(ticket::DirectionOfShowItem("1"), ticket::kBuy);
  EXPECT_STREQ(ticket::DirectionOfShowItem("2"), ticket::kSell);
  // Only the exact texts "1" and "2" map. "12", " 1" and "0" give an empty code, and Check refuses
  // an empty direction with the no-direction message.
  for (const char* other : {"", "0", "3", "12", " 1"}) EXPECT_STREQ(ticket::DirectionOfShowItem(other), "") << other;
}

// Over the kit's fake modules: the contract lookup and the order insert.
class TicketRequestTest : public requests_test::RequestFixture {
 protected:
  // The two codes share a prefix: "cu25071" begins with "cu2507". A lookup that matched by prefix
  // would therefore return tick 5 where tick 10 is expected.
  TicketRequestTest() {
    data.AddContractRow(ContractRow("S", "cu2507", "10", "74000", "66000", "500"));
    data.AddContractRow(ContractRow("S", "cu25071", "5", "", "", ""));  // answers "cu2507" too
  }
};

TEST_F(TicketRequestTest, LookupTakesTheRowWithExactlyTheCodeAndFreesTheRows) {
  ContractFacts facts;
  // The longer code is looked up first and has tick 5, so the next lookup only gets 10 if it
  // matches the whole code.
  ASSERT_TRUE(ticket::LookupContract(hub.Entry(), "cu25071", &facts));
  EXPECT_DOUBLE_EQ(facts.tick, 5.0);
  ASSERT_TRUE(ticket::LookupContract(hub.Entry(), "cu2507", &facts));
  EXPECT_DOUBLE_EQ(facts.tick, 10.0);
  EXPECT_EQ(facts.maxVolume, 500);
  // A prefix of both codes finds neither row.
  EXPECT_FALSE(ticket::LookupContract(hub.Entry(), "cu250", &facts)) << "a prefix is no contract";
  EXPECT_FALSE(ticket::LookupContract(hub.Entry(), "", &facts));
  EXPECT_FALSE(ticket::LookupContract(hub.Entry(), "zz", &facts));
  // TearDown checks that every row block went back to the hub.
}

TEST_F(TicketRequestTest, AcceptedTicketGoesOutAsOneOrderInsertWithTheStandardHeader) {
  ContractFacts facts;
  ASSERT_TRUE(ticket::LookupContract(hub.Entry(), "cu2507", &facts));
  requests::OrderInsert order;
  // Check turns "70010.0" into "70010", and the request line below carries that text.
  ASSERT_TRUE(ticket::Check({"cu2507", "1", "2", "70010.0", "4"}, &facts, &order).Accepted());
  // Check does not set localReference; the caller does, and it lands after the empty field near
  // the end of the line.
  order.localReference = "T1";
  // The reply carries 4711 and 88. The expectations show insertOrder returning the first and
  // copying the second into number.
  Script(Reply{.multiRow = 0, .lines = {"A|5001|4711|Y|88|成功|S|20250701|"}});
  char number[16] = "";
  char err[1024] = "";
  EXPECT_EQ(requests::insertOrder(hub.Entry(), order, {number, sizeof number}, err, sizeof err), 4711);
  EXPECT_STREQ(number, "88");
  ASSERT_EQ(comm.sent.size(), 1u);
  EXPECT_EQ(comm.sent[0].command, "_DoFunction");
  EXPECT_EQ(comm.sent[0].name, "委托下单");
  EXPECT_EQ(comm.sent[0].multiRow, 0) << "a single reply line";
  // The fields after the header are exchange, contract, direction, offset, hedge, price, volume,
  // price type, an empty field, then the local reference.
  EXPECT_EQ(comm.sent[0].line,
            requests_test::RequestLine(std::string("5001|") + requests_test::kHeader + "S|cu2507|1|2|0|70010|4|1||T1|"));
}

TEST_F(TicketRequestTest, RefusedOrderLeavesTheBackEndsReasonAndNoNumber) {
  // The order is built directly, without Check, since only the reply handling is under test here.
  requests::OrderInsert order{.exchange = "S", .contract = "cu2507", .direction = "0", .offset = "1",
                              .price = "70010", .volume = "1"};
  // On an "N" reply insertOrder returns 0 and writes the back end's reason into err, prefixed with
  // the function name. It leaves number as it was, here "none".
  Script(Reply{.multiRow = 0, .lines = {"A|5001|4711|N|0|可平仓位不足|"}});
  char number[16] = "none";
  char err[1024] = "";
  EXPECT_EQ(requests::insertOrder(hub.Entry(), order, {number, sizeof number}, err, sizeof err), 0);
  EXPECT_STREQ(err, "委托下单时未成功：可平仓位不足");
  EXPECT_STREQ(number, "none");
  // The communication module failing: its own text.
  Script(Reply{.result = 0, .busError = "交易网关未连接"});
  EXPECT_EQ(requests::insertOrder(hub.Entry(), order, {number, sizeof number}, err, sizeof err), 0);
  EXPECT_STREQ(err, "交易网关未连接");
}

}  // namespace
