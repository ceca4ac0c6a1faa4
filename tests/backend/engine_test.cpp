// The back end's core on its own: frames cut from a stream however it arrives, lines
// written so that no field splits, prices read and written exactly, an engine restarted
// from its records holding what it held, and the money of a settled day.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/core/engine.h"
#include "backend/core/wire.h"
#include "requests/line_format.h"
#include "tests/backend/engine_fixture.h"
#include "vocabulary/push_fields.h"
#include "vocabulary/request_fields.h"
#include "vocabulary/table_columns.h"

namespace backend_test {
namespace {

using backend::FrameReader;
using backend::FrameType;
using backend::LineWriter;
using backend::Price;

// Three frames fed in pieces of 1, 5, 12 and 4096 bytes must come out whole, as (number, body
// size) pairs 7/5, 8/0 and 9/3000, however the pieces split headers and bodies.
TEST(Frames, CutFromAStreamWhateverItsPieces) {
  std::string stream = backend::frame(FrameType::Request, 7, "R|a|\n") + backend::frame(FrameType::Heartbeat, 8, "") +
                       backend::frame(FrameType::Login, 9, std::string(3000, 'x'));
  for (std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{12}, std::size_t{4096}}) {
    SCOPED_TRACE(piece);
    // The limit must admit the 3000-byte login body.
    FrameReader reader(backend::kMaxClientBody);
    std::vector<std::pair<uint32_t, std::size_t>> got;
    // The last piece is shorter when the stream's length isn't a multiple of the piece size.
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      reader.feed(stream.data() + at, std::min(piece, stream.size() - at));
      backend::FrameHeader h;
      std::string body;
      while (reader.next(&h, &body) == FrameReader::Result::Frame) got.emplace_back(h.number, body.size());
    }
    EXPECT_EQ(got, (std::vector<std::pair<uint32_t, std::size_t>>{{7, 5}, {8, 0}, {9, 3000}}));
    // Nothing may stay buffered once the stream's last frame is out.
    EXPECT_EQ(reader.buffered(), 0u);
  }
}

TEST(Frames, HeadersNoServerAcceptsAreErrors) {
  struct Case {
    const char* name;
    std::string bytes;
    FrameReader::Result result;
  } cases[] = {
      {"longer than the limit", backend::frame(FrameType::Request, 1, std::string(100, 'x')),
       FrameReader::Result::Error},
      {"reserved bits", std::string("\0\0\0\0R\0\1\0\0\0\0\1", 12), FrameReader::Result::Error},
      {"a header cut short", std::string("\0\0\0\5R\0", 6), FrameReader::Result::NeedMore},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A 64-byte limit makes the first case's 100-byte body too long.
    FrameReader reader(64);
    reader.feed(c.bytes.data(), c.bytes.size());
    backend::FrameHeader h;
    std::string body;
    // A header cut short is not an error, only a wait for more bytes.
    EXPECT_EQ(reader.next(&h, &body), c.result);
  }
}

TEST(Lines, FieldsNeverSplitAndLongLinesEndOnAField) {
  LineWriter w;
  // A pipe inside a field becomes \x01, while NUL, newline and \x01 itself become spaces, so no
  // field splits and the line stays one line.
  w.add("a|b").add(std::string("c\0d\ne", 5)).add("\x01").add(42LL);
  const std::string line = w.str();
  EXPECT_EQ(line, "a\x01" "b|c d e| |42|");
  // The client reads the fields back with the pipe restored.
  EXPECT_EQ(requests::field(line.c_str(), 1), "a|b");
  // Fields are counted from 1, so field 4 is the number 42.
  EXPECT_EQ(requests::field(line.c_str(), 4), "42");
  LineWriter replaced;
  // at sets a field by position and pads missing ones with empty fields, so fields 2 and 4 stay
  // empty and the later at(3) overwrites the earlier one.
  replaced.at(3, "third").at(1, "first-longer").at(5, "fifth").at(3, "3");
  EXPECT_EQ(replaced.str(), "first-longer||3||fifth|");
  LineWriter longLine;
  // 200 fields of six characters each, pipe included, make 1200 characters.
  for (int i = 0; i < 200; ++i) longLine.add("field");
  const std::string cut = longLine.str();
  // The line is cut to at most 1023 characters on a field boundary: 170 whole fields, 1020
  // characters.
  EXPECT_LE(cut.size(), 1023u);
  EXPECT_EQ(cut.back(), '|');
  EXPECT_EQ(cut.size() % 6, 0u) << "whole fields only";
}

// Prices count units of 0.0001, so 3500 is 35000000 and 0.125 is 1250. A fifth decimal is accepted
// only when it is 0, exponents, trailing letters and empty text fail, and a missing leading zero
// is allowed.
TEST(Prices, ReadAndWrittenExactly) {
  struct Case {
    const char* text;
    bool ok;
    Price units;
  } cases[] = {{"3500", true, 35000000}, {"0.125", true, 1250},     {"-0.5", true, -5000},
               {"107.005", true, 1070050}, {"1.00000", true, 10000}, {"1.00001", false, 0},
               {"", false, 0},           {"1e3", false, 0},        {".5", true, 5000},
               {"12a", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Price p = 0;
    EXPECT_EQ(backend::parsePrice(c.text, &p), c.ok);
    if (c.ok) {
      EXPECT_EQ(p, c.units);
    }
  }
  // The second argument is the number of decimals written.
  EXPECT_EQ(backend::formatPrice(1070050, 3), "107.005");
  EXPECT_EQ(backend::formatPrice(35000000, 0), "3500");
  EXPECT_EQ(backend::formatPrice(-5000, 1), "-0.5");
  // -4 units is -0.0004, which shows as zero at two decimals and is written without a sign.
  EXPECT_EQ(backend::formatPrice(-4, 2), "0.00") << "no minus before a zero";
  // Money counts hundredths, so -1250 is -12.50.
  EXPECT_EQ(backend::formatMoney(-1250), "-12.50");
  // A tick of 200 units is 0.02 and needs two decimals; 100000 units is 10 and needs none.
  EXPECT_EQ(backend::decimalsOfTick(200), 2) << "0.02";
  EXPECT_EQ(backend::decimalsOfTick(100000), 0) << "10";
}

// Each product's first contract on the reference day, with its tick, multiplier and exchange
// letter, is checked against fixed values.
TEST(ReferenceData, RealTicksMultipliersAndMonthNames) {
  const backend::ReferenceData reference("20250106");
  struct Case {
    const char* product;
    const char* firstContract;
    const char* tick;
    int multiplier;
    const char* exchange;
  } cases[] = {{"cu", "cu2502", "10", 5, "S"},  {"au", "au2502", "0.02", 1000, "S"}, {"m", "m2503", "1", 10, "D"},
               {"SR", "SR503", "1", 10, "Z"},   {"IF", "IF2501", "0.2", 300, "J"},   {"T", "T2503", "0.005", 10000, "J"},
               {"sc", "sc2502", "0.1", 1000, "N"}, {"lc", "lc2502", "50", 1, "G"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.product);
    int found = -1;
    // The search stops at the first contract whose product matches.
    for (int i = 0; i < static_cast<int>(reference.contracts().size()) && found < 0; ++i) {
      if (reference.productOf(i).code == c.product) found = i;
    }
    ASSERT_GE(found, 0);
    const auto& product = reference.productOf(found);
    EXPECT_EQ(reference.contracts()[found].code, c.firstContract);
    // The tick is formatted with just the decimals it needs, so it compares as text such as 0.02
    // or 10.
    EXPECT_EQ(backend::formatPrice(product.tick, backend::decimalsOfTick(product.tick)), c.tick);
    EXPECT_EQ(product.multiplier, c.multiplier);
    EXPECT_EQ(reference.contracts()[found].exchange, c.exchange);
    // Every checked starting price lies on its product's tick.
    EXPECT_EQ(reference.contracts()[found].initialPrice % product.tick, 0);
  }
  EXPECT_GT(reference.contracts().size(), 500u);
  EXPECT_GT(reference.combined().size(), 50u);
  // The fixture's trading day is a Monday, numbered 1, and nextWeekday skips the weekend after a
  // Friday.
  EXPECT_EQ(backend::weekdayOf("20250106"), 1);
  EXPECT_EQ(backend::nextWeekday("20250110"), "20250113") << "Friday to Monday";
}

class EngineTest : public EngineFixture {
 protected:
  // Sends an insert-order request after Send's standard header; the tests pass offset 1 and
  // direction 1 to close.
  int64_t Buy(int contract, Price price, int volume, const char* offset = "0", const char* direction = "0") {
    const auto& k = engine.reference().contracts()[contract];
    const backend::Reply r = Send(vocabulary::function_no::kInsertOrder,
                                  {k.exchange, k.code, direction, offset, "0", PriceText(price),
                                   std::to_string(volume), "1", "", ""});
    EXPECT_NE(r.status.find("|Y|"), std::string::npos) << r.status;
    // Returns field 5 of the accepted reply line as a number.
    return backend::LineReader(r.status).integer(5);
  }
  void Book(int contract, Price last, int volume) {
    backend::Effects effects;
    std::string error;
    // The quote is placed straight in the engine, outside any session, and its effects still go
    // through Apply.
    ASSERT_TRUE(engine.placeQuote(CodeOf(contract), last, volume, volume, effects, &error));
    Apply(effects);
  }
};

TEST_F(EngineTest, ARestartedEngineHoldsWhatItHeld) {
  const int m = ContractOf("m");
  const Price p = engine.market().book(m).preSettlement;
  Book(m, p, 5);
  // Three lots above the quote trade, two below it rest, and a close sells one of the three, so
  // the restarted engine must rebuild positions, a resting order and a close.
  Buy(m, p + Tick(m), 3);
  Buy(m, p - Tick(m), 2);  // rests
  Buy(m, p, 1, "1", "1");  // closes one of the three
  const backend::Account& before = *engine.findAccount("8001");

  PlainHasher hasher2;
  // Default options and a fresh hasher: whatever else the second engine knows must come from the
  // store that Apply wrote.
  backend::Engine again(clock, hasher2, backend::EngineOptions());
  again.load(store);
  ASSERT_TRUE(again.initialised());
  EXPECT_EQ(again.tradingDay(), engine.tradingDay());
  EXPECT_EQ(again.orderRows("8001", engine.tradingDay()), engine.orderRows("8001", engine.tradingDay()));
  EXPECT_EQ(again.dealRows("8001", engine.tradingDay()), engine.dealRows("8001", engine.tradingDay()));
  const backend::Account& after = *again.findAccount("8001");
  EXPECT_EQ(after.fee, before.fee);
  EXPECT_EQ(after.margin, before.margin);
  EXPECT_EQ(after.frozenMargin, before.frozenMargin);
  EXPECT_EQ(after.closeProfit, before.closeProfit);
  EXPECT_EQ(after.sequence, before.sequence);
  // Pushes after sequence 2 up to the newest inclusive, newest - 2 of them.
  EXPECT_EQ(again.pushesAfter("8001", 2, after.sequence).size(), static_cast<std::size_t>(after.sequence - 2));
  // The resting order rests again: a new book fills it.
  backend::Effects effects;
  again.tick(effects, false);
  std::string error;
  // A quote two ticks below the previous settlement meets the buy resting one tick below, adding
  // one deal in the restarted engine.
  ASSERT_TRUE(again.placeQuote(CodeOf(m), p - 2 * Tick(m), 5, 5, effects, &error));
  EXPECT_EQ(again.deals().size(), engine.deals().size() + 1);
}

TEST_F(EngineTest, ReplayReachesBackPastWhatMemoryKeeps) {
  const int m = ContractOf("m");
  const Price p = engine.market().book(m).preSettlement;
  // The large volume lets all 2100 orders below trade against one quote.
  Book(m, p, 1000000);
  // Each order is accepted and filled: two reports; memory keeps the last 4096 only.
  for (int i = 0; i < 1050; ++i) {
    // 1050 rounds of an open and a close make 2100 orders of two reports each, at least 4200
    // sequences, more than the 4096 kept in memory.
    Buy(m, p + Tick(m), 1);
    Buy(m, p, 1, "1", "1");
  }
  const int64_t newest = engine.findAccount("8001")->sequence;
  ASSERT_GE(newest, 4200);
  // Asking from sequence 10 reaches further back than memory holds.
  const auto replay = engine.pushesAfter("8001", 10, newest);
  ASSERT_EQ(replay.size(), static_cast<std::size_t>(newest - 10));
  for (std::size_t i = 0; i < replay.size(); ++i) {
    // Sequences run without gaps from 11, and each line carries its own sequence in its push
    // field.
    ASSERT_EQ(replay[i].first, static_cast<int64_t>(11 + i));
    ASSERT_EQ(backend::LineReader(replay[i].second).integer(vocabulary::push_field::kSequence), replay[i].first);
  }
  // From newest - 3 exclusive to newest - 1 inclusive gives two pushes and leaves the newest out.
  EXPECT_EQ(engine.pushesAfter("8001", newest - 3, newest - 1).size(), 2u) << "bounded above as asked";
}

TEST_F(EngineTest, SettlementMarksPositionsToTheSettlementPrice) {
  const int m = ContractOf("m");
  const Price t = Tick(m);
  const Price p = engine.market().book(m).preSettlement;
  Book(m, p, 10);
  // Two lots one tick above the previous settlement are the only trade, so the day settles at p +
  // t.
  Buy(m, p + t, 2);  // two lots at p + t, the only trade of the day
  const backend::Account a = *engine.findAccount("8001");
  const auto& product = engine.reference().productOf(m);
  backend::Effects effects;
  engine.settle(effects);
  Apply(effects);
  // Nothing else traded in this contract: it settles at p + t, so the day's profit is 0.
  EXPECT_EQ(engine.market().book(m).preSettlement, p + t);
  const backend::Account& settled = *engine.findAccount("8001");
  // The day's fee comes out of the balance carried forward, and the fee counter restarts at zero.
  EXPECT_EQ(settled.preBalance, a.preBalance - a.fee);
  EXPECT_EQ(settled.fee, 0);
  // Margin is recomputed at the new settlement price for the two lots held.
  EXPECT_EQ(settled.margin, backend::applyRatio(backend::turnover(p + t, product.multiplier, 2), product.marginBp));
  // The next day the lots are history; closing them at p + 3 ticks gains 2 ticks a lot.
  Book(m, p + 3 * t, 10);
  // The close is measured from the settlement price p + t: 2 ticks a lot, times the multiplier,
  // for two lots.
  Buy(m, p + 3 * t, 2, "1", "1");
  EXPECT_EQ(engine.findAccount("8001")->closeProfit, backend::turnover(2 * t, product.multiplier, 2));
  // No position is left, so no margin remains.
  EXPECT_EQ(engine.findAccount("8001")->margin, 0);
}

TEST_F(EngineTest, RefusedOrdersChangeNothing) {
  const int m = ContractOf("m");
  const Price p = engine.market().book(m).preSettlement;
  const auto& k = engine.reference().contracts()[m];
  struct Case {
    const char* name;
    std::vector<std::string> items;
    const char* message;
  } cases[] = {
      {"unknown contract", {"D", "zz9999", "0", "0", "0", "1", "1", "1", "", ""}, "合约不存在"},
      {"contract of another exchange", {"S", k.code, "0", "0", "0", PriceText(p), "1", "1", "", ""}, "合约不存在"},
      {"off the tick", {"D", k.code, "0", "0", "0", PriceText(p + 1), "1", "1", "", ""}, "价格不是最小变动价位的整数倍"},
      {"above the limit", {"D", k.code, "0", "0", "0", PriceText(p * 2), "1", "1", "", ""}, "价格超出涨跌停板"},
      {"no volume", {"D", k.code, "0", "0", "0", PriceText(p), "0", "1", "", ""}, "委托数量错误"},
      {"a volume that is no number", {"D", k.code, "0", "0", "0", PriceText(p), "1x", "1", "", ""}, "委托数量错误"},
      {"nothing to close", {"D", k.code, "1", "1", "0", PriceText(p), "1", "1", "", ""}, "可平仓位不足"},
      {"too much", {"D", k.code, "0", "0", "0", PriceText(p), "1000", "1", "", ""}, "可用资金不足"},
      {"an unknown direction", {"D", k.code, "5", "0", "0", PriceText(p), "1", "1", "", ""}, "委托参数错误"},
      {"another trading code", {"D", k.code, "0", "0", "0", PriceText(p), "1", "1", "99", ""}, "交易编码不存在"},
  };
  backend::Effects effects;
  std::string error;
  // The account holds too little for 1000 lots, which makes the "too much" case a funds refusal.
  ASSERT_TRUE(engine.createAccount("8003", password, "", 100000, effects, &error)) << error;  // 1,000 yuan
  Apply(effects);
  // Later requests go out as 8003, and only its pushes are delivered.
  Login("8003", password);
  const int64_t sequence = engine.findAccount("8003")->sequence;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const backend::Reply r = Send(vocabulary::function_no::kInsertOrder, c.items);
    // Each case must be refused with its own message; p + 1 adds one 0.0001 unit, off the tick,
    // and the trading code is the ninth item.
    EXPECT_NE(r.status.find(c.message), std::string::npos) << r.status;
  }
  // A refused order leaves no order row, no report and no frozen margin.
  EXPECT_TRUE(engine.orderRows("8003", engine.tradingDay()).empty());
  EXPECT_EQ(engine.findAccount("8003")->sequence, sequence) << "no report of a refused order";
  EXPECT_EQ(engine.findAccount("8003")->frozenMargin, 0);
}

// A conditional order names its partner when it is made: one of the account's, on the
// same contract, waiting and unpaired. Anything else is refused and pairs nothing; a
// pair made survives a restart.
TEST_F(EngineTest, ConditionalPartnersAreCheckedAndKept) {
  namespace fn = vocabulary::function_no;
  const int m = ContractOf("m");
  const int other = ContractOf("y");
  const Price p = engine.market().book(m).preSettlement;
  // Builds a conditional order at the contract's previous settlement, with a second price 50 ticks
  // above it and the partner's key last; only the contract and the partner vary.
  auto conditional = [&](int contract, const std::string& partner) {
    const auto& k = engine.reference().contracts()[contract];
    const Price at = engine.market().book(contract).preSettlement;
    const Price tick = Tick(contract);
    return std::vector<std::string>{k.exchange, k.code, "1", "0", "0", PriceText(at), "1", "1", "1",
                                    PriceText(at + 50 * tick), "0", "", partner};
  };
  auto insert = [&](int contract, const std::string& partner) {
    const backend::Reply r = Send(fn::kInsertConditionalOrder, conditional(contract, partner));
    EXPECT_NE(r.status.find("|Y|"), std::string::npos) << r.status;
    // Field 5 of the reply is the order's key, which is used for cancelling, for pairing and in
    // conditionals().
    return backend::LineReader(r.status).trimmed(5);
  };
  Book(m, p, 5);
  const std::string first = insert(m, "");
  // A second order is cancelled at once so it can be named as a partner that is no longer waiting.
  const std::string cancelled = insert(m, "");
  ASSERT_NE(Send(fn::kCancelConditionalOrder, {cancelled}).status.find("|Y|"), std::string::npos);
  // A waiting order on another contract, to be refused as a partner.
  const std::string onOther = insert(other, "");

  struct Case {
    const char* name;
    std::string partner;
    const char* message;
  } cases[] = {
      {"no such order", "999999", "条件单不存在"},
      {"another contract's", onOther, "条件单不存在"},
      {"a cancelled one", cancelled, "关联的条件单不在等待触发，不能关联"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each refused pairing must reply |N| with its own message.
    const backend::Reply r = Send(fn::kInsertConditionalOrder, conditional(m, c.partner));
    EXPECT_NE(r.status.find("|N|"), std::string::npos) << r.status;
    EXPECT_NE(r.status.find(c.message), std::string::npos) << r.status;
  }
  // A valid pairing: second names first, and the engine records the pair both ways.
  const std::string second = insert(m, first);
  {
    SCOPED_TRACE("paired already");
    // first is now paired, so naming it again is refused with the same message as a cancelled
    // partner.
    const backend::Reply r = Send(fn::kInsertConditionalOrder, conditional(m, first));
    EXPECT_NE(r.status.find("关联的条件单不在等待触发，不能关联"), std::string::npos) << r.status;
  }
  ASSERT_EQ(engine.conditionals().at(first).partner, second);
  ASSERT_EQ(engine.conditionals().at(second).partner, first);
  EXPECT_TRUE(engine.conditionals().at(cancelled).partner.empty()) << "a refused pairing pairs nothing";

  PlainHasher hasher2;
  // A second engine built from the store alone must see the same pair.
  backend::Engine again(clock, hasher2, backend::EngineOptions());
  again.load(store);
  EXPECT_EQ(again.conditionals().at(first).partner, second);
  EXPECT_EQ(again.conditionals().at(second).partner, first);
  // A cancel refused for one that is no longer held.
  const backend::Reply refused = Send(fn::kCancelConditionalOrder, {cancelled});
  EXPECT_NE(refused.status.find("条件单已经触发或撤销，不能撤单"), std::string::npos) << refused.status;
}

}  // namespace
}  // namespace backend_test
