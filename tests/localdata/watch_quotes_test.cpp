// Watch-list quotes: code parsing, partial-push merging, combination prices from the
// strategy list, notifications through the watch-list's operations and the quote
// subscription text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "localdata/global_table_set.h"
#include "localdata/watch_quotes.h"
#include "requests/request_record.h"
#include "tests/kit/fake_communication.h"
#include "tests/kit/fake_global_data.h"
#include "tests/kit/fake_hub.h"

namespace {

using localdata::ComboCode;
using localdata::GlobalTableSet;
using localdata::Quote;
using localdata::QuoteRecord;
using localdata::StrategyRecord;
using localdata::WatchList;

class WatchQuoteTest : public ::testing::Test {
 protected:
  WatchQuoteTest() {
    current = this;
    data.set->watchList.operations = &operations;
    // A real machine address and full-width login texts: they take room in the line.
    std::strcpy(data.login.sessionCode, "202612120915001");
    std::strcpy(data.login.loginFormCode, "LF00000000000001");
    std::strcpy(data.login.accountId, "8000000000012345");
    std::strcpy(data.login.tradePassword, "secret88");
    comm.nextRequestNumber = 77;
  }

  ~WatchQuoteTest() override { current = nullptr; }

  void TearDown() override {
    for (const kit::SentRequest& request : comm.sent) {
      EXPECT_EQ(request.command, "_SADoFunction") << "subscriptions go through the second channel";
    }
    comm.FreeRecords();  // the communication module is done with them
    EXPECT_EQ(hub.LiveBlocks(), 0u);
    EXPECT_EQ(hub.BadFrees(), 0);
  }

  static void BUS_CALL QuoteChanged(WatchList* self, QuoteRecord* record) {
    EXPECT_EQ(self, &current->data.set->watchList);
    current->notified.push_back(record->quote.code);
  }

  QuoteRecord& Add(const char* exchange, const char* code, const char* name = "n",
                   int marker = 0) {
    WatchList& list = data.set->watchList;
    QuoteRecord& r = list.quotes[list.quoteCount++];
    std::strcpy(r.quote.exchange, exchange);
    std::strcpy(r.quote.code, code);
    std::strcpy(r.quote.name, name);
    r.subscribed = marker;
    return r;
  }

  // A strategy row: side "0" (bid, row A) or "1" (ask, row B), legs {direction, divisor, mult}.
  struct Leg {
    const char* direction;
    int divisor;
    int multiplier;
  };
  void Strategy(const char* exchange, const char* code, const char* side, std::vector<Leg> legs) {
    StrategyRecord row{};
    std::strcpy(row.exchangeCode, exchange);
    std::strcpy(row.code, code);
    std::strcpy(row.text12, "0");
    std::strcpy(row.text14, side);
    std::strcpy(row.text16, "0");
    for (std::size_t k = 0; k < legs.size(); ++k) {
      std::strcpy(row.legs[k].direction, legs[k].direction);
      row.legs[k].divisor = legs[k].divisor;
      row.legs[k].multiplier = legs[k].multiplier;
    }
    ASSERT_EQ(localdata::AddStrategy(bus, row), 1);
  }

  static Quote Push(const char* exchange, const char* code, const char* name, double last,
                    double bid = 0, int bidVolume = 0, double ask = 0, int askVolume = 0) {
    Quote q{};
    std::strcpy(q.exchange, exchange);
    std::strcpy(q.code, code);
    std::strcpy(q.name, name);
    q.lastPrice = last;
    q.bidPrice = bid;
    q.bidVolume = bidVolume;
    q.askPrice = ask;
    q.askVolume = askVolume;
    return q;
  }

  // The spread of the examples: SP a0901&a0905 with multipliers 1 and -1.
  void SpreadStrategies() {
    Strategy("A", "SP", "0", {{"0", 0, 1}, {"1", 2, -1}});
    Strategy("A", "SP", "1", {{"1", 1, 1}, {"0", 1, -1}});
  }

  inline static WatchQuoteTest* current = nullptr;
  localdata::WatchListOperations operations{&WatchQuoteTest::QuoteChanged};
  FakeHub hub;
  kit::FakeCommunication comm{hub};
  kit::FakeGlobalData data{hub};
  BusEntry bus = FakeHub::Entry();
  std::vector<std::string> notified;
};

TEST(ComboCodeTest, ParsesStrategyAndLegsAndRejectsMalformedCodes) {
  struct Case {
    const char* code;
    const char* strategy;
    int legCount;
    std::vector<std::string> legs;
    bool matches;  // exchange and whole code kept
  };
  const Case cases[] = {
      {"a0901", "", 1, {}, true},
      {"SP a0901&a0905", "SP", 2, {"a0901", "a0905"}, true},
      {"SPC a&b&c&d", "SPC", 4, {"a", "b", "c", "d"}, true},
      {"SP a&b&c&d&e", "SP", 4, {"a", "b", "c", "d"}, false},
      {"SP a&b x", "SP", 1, {"a"}, false},
      {"a&b", "", 0, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ComboCode code;
    std::memset(&code, 0x5A, sizeof code);
    localdata::ParseComboCode("A", c.code, &code);
    EXPECT_STREQ(code.strategy, c.strategy);
    EXPECT_EQ(code.legCount, c.legCount);
    for (std::size_t k = 0; k < 4; ++k) {
      EXPECT_STREQ(code.legs[k], k < c.legs.size() ? c.legs[k].c_str() : "");
    }
    EXPECT_STREQ(code.exchange, c.matches ? "A" : "");
    EXPECT_STREQ(code.code, c.matches ? c.code : "");
  }
}

TEST(ComboCodeTest, Q4RoundsHalvesUpToFourDecimals) {
  EXPECT_DOUBLE_EQ(localdata::Q4(1.23456), 1.2346);
  EXPECT_DOUBLE_EQ(localdata::Q4(-1.23455), -1.2345);
  EXPECT_DOUBLE_EQ(localdata::Q4(100000), 100000);
}

// Q4 is floor(x * 10000 + 0.5) * 0.0001 bit for bit: around zero and every half, for
// prices of every size and sign, at and beyond the range its own rounding covers, and
// for the sentinel, infinities and NaN.
TEST(ComboCodeTest, Q4IsTheFloorFormulaBitForBit) {
  auto reference = [](double x) { return std::floor(x * 10000 + 0.5) * 0.0001; };
  auto sameBits = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  std::vector<double> values = {0.0, -0.0, 0.00005, -0.00005, 0.00004999999, -0.00005000001,
                                -0.0001, 1e-300, -1e-300, 0.5e-4, 2251799813685.2475,
                                -2251799813685.2475, 0x1p51 / 10000, -0x1p51 / 10000, 0x1p52 / 10000,
                                1e20, -1e20, localdata::kComboSentinel, HUGE_VAL, -HUGE_VAL, NAN};
  // Halves and their neighbours, and prices spread over magnitudes, both signs.
  std::uint64_t state = 12345;
  auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return state >> 11;
  };
  for (int i = 0; i < 200000; ++i) {
    const double half = (static_cast<double>(next() % 2000000000) - 1000000000.0 + 0.5) / 10000;
    values.push_back(half);
    values.push_back(std::nextafter(half, 0.0));
    values.push_back(std::nextafter(half, 1e300));
    const double scale = std::pow(10.0, static_cast<double>(next() % 16) - 6);
    values.push_back((static_cast<double>(next() % 100000000) / 1e4 - 5000) * scale);
  }
  int wrong = 0;
  for (double x : values) {
    const double got = localdata::Q4(x);
    const double want = reference(x);
    if (std::isnan(want) ? !std::isnan(got) : !sameBits(got, want)) {
      if (++wrong <= 5) ADD_FAILURE() << std::hexfloat << x << ": " << got << ", not " << want;
    }
  }
  EXPECT_EQ(wrong, 0) << "of " << values.size();
}

TEST_F(WatchQuoteTest, SpreadPricesFollowTheStrategyRows) {
  SpreadStrategies();
  Add("A", "a0901");
  Add("A", "a0905");
  QuoteRecord& spread = Add("A", "SP a0901&a0905");
  spread.quote.bidPrice = 5;
  spread.quote.bidVolume = 9;
  spread.quote.askPrice = 7;
  spread.quote.askVolume = 2;

  ASSERT_TRUE(localdata::UpdateWatchQuote(bus, Push("A", "a0905", "n", 3400.25, 3398, 4, 3402, 6)));
  ASSERT_TRUE(localdata::UpdateWatchQuote(bus, Push("A", "a0901", "n", 3500.5, 3499, 10, 3501, 8)));
  EXPECT_EQ(notified, (std::vector<std::string>{"a0905", "SP a0901&a0905", "a0901",
                                                "SP a0901&a0905"}));
  const Quote& q = spread.quote;
  EXPECT_DOUBLE_EQ(q.lastPrice, 100.25);
  EXPECT_EQ(q.comboBidVolume, 3);          // min(10 / 1, 6 / 2)
  EXPECT_DOUBLE_EQ(q.comboBidPrice, 97);   // 3499 - 3402
  EXPECT_EQ(q.comboAskVolume, 4);          // min(8, 4)
  EXPECT_DOUBLE_EQ(q.comboAskPrice, 103);  // 3501 - 3398
  // The divisor 0 was turned into 1 in the strategy list itself.
  EXPECT_EQ(localdata::FindStrategy(bus, "A", "SP", "0", "0", "0")->legs[0].divisor, 1);

  // The second leg without a last price gives the sentinel; a0905 without an ask price
  // adds nothing to the bid side.
  ASSERT_TRUE(localdata::UpdateWatchQuote(bus, Push("A", "a0905", "n", 0, 3398, 4, 0, 6)));
  EXPECT_DOUBLE_EQ(q.lastPrice, 100000);
  EXPECT_DOUBLE_EQ(q.comboBidPrice, 3499);  // a leg without a positive price adds nothing
  EXPECT_DOUBLE_EQ(q.comboAskPrice, 103);

  // One lot on a0905's ask with divisor 2 makes 0 combinations: the exchange's own bid stays.
  ASSERT_TRUE(localdata::UpdateWatchQuote(bus, Push("A", "a0905", "n", 3400, 3398, 4, 3402, 1)));
  EXPECT_EQ(q.comboBidVolume, 9);
  EXPECT_DOUBLE_EQ(q.comboBidPrice, 5);
  EXPECT_EQ(q.comboAskVolume, 4);
  EXPECT_DOUBLE_EQ(q.comboAskPrice, 103);
}

TEST_F(WatchQuoteTest, MissingStrategyKeepsTheExchangesOwnCombinationQuote) {
  Add("A", "a0901");
  Add("A", "a0905");
  QuoteRecord& spread = Add("A", "SP a0901&a0905");
  ASSERT_TRUE(localdata::UpdateWatchQuote(
      bus, Push("A", "SP a0901&a0905", "n", 12.5, 11, 3, 14, 2)));
  EXPECT_EQ(notified, std::vector<std::string>{"SP a0901&a0905"});
  EXPECT_DOUBLE_EQ(spread.quote.lastPrice, 12.5);
  EXPECT_EQ(spread.quote.comboBidVolume, 3);
  EXPECT_DOUBLE_EQ(spread.quote.comboBidPrice, 11);
  EXPECT_EQ(spread.quote.comboAskVolume, 2);
  EXPECT_DOUBLE_EQ(spread.quote.comboAskPrice, 14);
}

TEST_F(WatchQuoteTest, LegPushUpdatesOnlyWellFormedCombinationsOfItsExchange) {
  SpreadStrategies();
  Strategy("B", "SP", "0", {{"0", 1, 1}, {"1", 1, -1}});
  Strategy("B", "SP", "1", {{"1", 1, 1}, {"0", 1, -1}});
  Add("A", "a0901");
  Add("A", "a0905");
  Add("B", "a0901");
  Add("B", "a0905");
  Add("B", "SP a0901&a0905");
  Add("A", "SP a0901&a0905");
  Add("A", "SP a0901&a0901");      // the same leg twice: computed twice
  Add("A", "SP a0901&a0909");      // a leg without a record: skipped
  Add("A", "SP a0901&a0905 x");    // two blanks: never computed
  ASSERT_TRUE(localdata::UpdateWatchQuote(bus, Push("A", "a0905", "n", 10)));
  notified.clear();
  ASSERT_TRUE(localdata::UpdateWatchQuote(bus, Push("A", "a0901", "n", 30)));
  EXPECT_EQ(notified, (std::vector<std::string>{"a0901", "SP a0901&a0905", "SP a0901&a0901",
                                                "SP a0901&a0901"}));
  EXPECT_DOUBLE_EQ(data.set->watchList.quotes[5].quote.lastPrice, 20);
  EXPECT_DOUBLE_EQ(data.set->watchList.quotes[4].quote.lastPrice, 0);  // exchange B untouched

  notified.clear();
  EXPECT_FALSE(localdata::UpdateWatchQuote(bus, Push("A", "SP a0901&a0909", "n", 1)));
  EXPECT_FALSE(localdata::UpdateWatchQuote(bus, Push("A", "zz", "n", 1)));
  EXPECT_TRUE(notified.empty());
  data.hasSet = false;
  EXPECT_FALSE(localdata::UpdateWatchQuote(bus, Push("A", "a0901", "n", 1)));
}

// A pushed quote finds the record whose exchange and contract texts equal its own: the
// bytes behind a terminator do not count, and a text filling its whole field has none.
// The codes end at every place around the record's 8-byte steps.
TEST_F(WatchQuoteTest, CodesMatchAsTextsWhateverFollowsTheirTerminators) {
  const int lengths[] = {1, 5, 6, 7, 13, 14, 15, 21, 22, 23, 29, 30};
  // A code of each length in a letter of its own: no code is the start of another.
  auto code = [](int length) {
    return std::string(static_cast<std::size_t>(length), static_cast<char>('a' + length % 26));
  };
  // Texts written with the given bytes behind their terminators (where there is room).
  auto fill = [](char* field, std::size_t width, const std::string& text, char junk) {
    std::memset(field, junk, width);
    std::memcpy(field, text.data(), text.size());
    if (text.size() < width) field[text.size()] = '\0';
  };
  WatchList& list = data.set->watchList;
  for (int length : lengths) {
    QuoteRecord& r = Add("A", "");
    fill(r.quote.code, sizeof r.quote.code, code(length), 'x');
  }
  QuoteRecord& wide = Add("AB", "w");
  struct Case {
    const char* what;
    std::string exchange;
    char exchangeJunk;
    std::string code;
    char codeJunk;
    const QuoteRecord* expected;  // null: no record
  };
  std::vector<Case> cases;
  for (std::size_t i = 0; i < std::size(lengths); ++i) {
    const int length = lengths[i];
    cases.push_back({"the same code, other bytes behind it", "A", 'q', code(length), 'y',
                     &list.quotes[i]});
    if (length > 1) {
      cases.push_back({"one byte shorter", "A", 'q', code(length).substr(1), 'x', nullptr});
    }
    if (length < 30) {
      cases.push_back({"one byte longer", "A", 'q', code(length) + code(length)[0], 'x', nullptr});
    }
  }
  cases.push_back({"a two-byte exchange", "AB", 'q', "w", 'z', &wide});
  cases.push_back({"an empty exchange with a byte behind it", "", 'A', code(5), 'x', nullptr});
  double last = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ": " + c.exchange + " " + c.code);
    Quote q = Push("", "", "n", ++last);
    fill(q.exchange, sizeof q.exchange, c.exchange, c.exchangeJunk);
    fill(q.code, sizeof q.code, c.code, c.codeJunk);
    EXPECT_EQ(localdata::UpdateWatchQuote(bus, q), c.expected != nullptr);
    for (int i = 0; i < list.quoteCount; ++i) {
      const QuoteRecord& r = list.quotes[i];
      EXPECT_EQ(r.quote.lastPrice == last, &r == c.expected) << "record " << i;
    }
  }
}

// Other modules change the table between quotes without telling the host: every push
// works with the records and strategy rows as they stand at that moment.
TEST_F(WatchQuoteTest, EveryPushSeesTheTableAsItStandsThen) {
  SpreadStrategies();
  Add("A", "a0901");
  QuoteRecord& second = Add("A", "a0905");
  QuoteRecord& spread = Add("A", "SP a0901&a0905");
  auto push = [&](const char* code, double last) {
    notified.clear();
    return localdata::UpdateWatchQuote(bus, Push("A", code, "n", last, last, 10, last, 10));
  };
  const std::vector<std::string> legAndSpread{"a0901", "SP a0901&a0905"};
  ASSERT_TRUE(push("a0905", 10));
  ASSERT_TRUE(push("a0901", 30));
  EXPECT_EQ(notified, legAndSpread);
  EXPECT_DOUBLE_EQ(spread.quote.lastPrice, 20);

  // A leg's record now holds another contract: the spread lacks a leg.
  std::strcpy(second.quote.code, "a0907");
  EXPECT_FALSE(push("a0905", 11));
  ASSERT_TRUE(push("a0901", 31));
  EXPECT_EQ(notified, std::vector<std::string>{"a0901"});
  EXPECT_DOUBLE_EQ(spread.quote.lastPrice, 20);

  // The leg comes back as a record at the end of the table.
  Add("A", "a0905");
  ASSERT_TRUE(push("a0905", 12));
  EXPECT_EQ(notified, (std::vector<std::string>{"a0905", "SP a0901&a0905"}));
  EXPECT_DOUBLE_EQ(spread.quote.lastPrice, 19);

  // The bid side's strategy row becomes another strategy's: only the exchange's own
  // combination quote is kept, the last price stays.
  StrategyRecord* bidRow = localdata::FindStrategy(bus, "A", "SP", "0", "0", "0");
  ASSERT_NE(bidRow, nullptr);
  std::strcpy(bidRow->code, "SQ");
  spread.quote.bidPrice = 4;
  ASSERT_TRUE(push("a0901", 40));
  EXPECT_EQ(notified, legAndSpread);
  EXPECT_DOUBLE_EQ(spread.quote.lastPrice, 19);
  EXPECT_DOUBLE_EQ(spread.quote.comboBidPrice, 4);

  // A new strategy list (another block) with the row back.
  std::strcpy(bidRow->code, "SP");
  for (int i = 0; i < 10; ++i) Strategy("C", "X", "0", {{"0", 1, 1}});  // the block grows
  ASSERT_TRUE(push("a0901", 41));
  EXPECT_DOUBLE_EQ(spread.quote.lastPrice, 29);

  // The combination's own record now names other legs.
  std::strcpy(spread.quote.code, "SP a0901&a0907");
  ASSERT_TRUE(push("a0901", 42));
  EXPECT_DOUBLE_EQ(spread.quote.lastPrice, 42 - 10);  // a0907 still holds 10
}

TEST_F(WatchQuoteTest, PartialPushMergesPricesAndExtremes) {
  struct Case {
    const char* what;
    double storedHigh, storedLow, pushedHigh, pushedLow, last;
    double high, low;
  };
  const Case cases[] = {
      {"last above the high raises it", 100, 90, 0, 0, 105, 105, 90},
      {"last below the high keeps it", 100, 90, 0, 0, 95, 100, 90},
      {"pushed extremes win", 100, 90, 120, 80, 95, 120, 80},
      {"last below the low lowers it", 100, 90, 0, 0, 85, 100, 85},
      {"a low of 0 is never raised", 100, 0, 0, 0, 95, 100, 0},
  };
  QuoteRecord& r = Add("A", "a0901", "name");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    r.quote.highestPrice = c.storedHigh;
    r.quote.lowestPrice = c.storedLow;
    r.quote.price88 = 1;
    r.quote.depth[0].spare12 = 9;
    r.quote.depth[2].askVolume = 1;
    Quote p = Push("A", "a0901", "", c.last, 3, 4, 5, 6);
    p.highestPrice = c.pushedHigh;
    p.lowestPrice = c.pushedLow;
    p.price88 = 2;                 // not merged
    p.depth[0].spare12 = 7;        // spare bytes are not merged
    p.depth[2].askVolume = 11;     // level 4 ask volume is merged
    p.level5BidVolume = 12;
    p.level5AskVolume = 13;
    p.comboBidVolume = 14;
    ASSERT_TRUE(localdata::UpdateWatchQuote(bus, p));
    EXPECT_DOUBLE_EQ(r.quote.highestPrice, c.high);
    EXPECT_DOUBLE_EQ(r.quote.lowestPrice, c.low);
    EXPECT_DOUBLE_EQ(r.quote.lastPrice, c.last);
    EXPECT_STREQ(r.quote.name, "name");
    EXPECT_DOUBLE_EQ(r.quote.price88, 1);
    EXPECT_EQ(r.quote.depth[0].spare12, 9);
    EXPECT_EQ(r.quote.depth[2].askVolume, 11);
    EXPECT_EQ(r.quote.level5BidVolume, 12);
    EXPECT_EQ(r.quote.level5AskVolume, 13);
    EXPECT_EQ(r.quote.comboBidVolume, 14);
    EXPECT_EQ(r.quote.bidVolume, 4);
    EXPECT_EQ(r.quote.askVolume, 6);
  }
}

TEST_F(WatchQuoteTest, SubscriptionIsSentOnceUntilTheNextResubscription) {
  Add("A", "a0901", "");
  Add("A", "a0905", "", 1);
  localdata::ResubscribeWatchList(bus);
  ASSERT_EQ(comm.sent.size(), 1u);
  EXPECT_NE(comm.sent[0].line.find("|A,a0901;A,a0905;#;|-1|"), std::string::npos) << comm.sent[0].line;
  const auto& state = data.set->watchList.subscription;
  EXPECT_EQ(state.subscribed, 1);
  EXPECT_EQ(state.firstCount, 2);
  EXPECT_STREQ(state.first[1].code, "a0905");
  EXPECT_EQ(state.first[1].marker, 1);

  // A partial push for a record without a name refreshes only the second list.
  Add("B", "b1");
  EXPECT_FALSE(localdata::UpdateWatchQuote(bus, Push("A", "a0901", "", 1)));
  EXPECT_EQ(comm.sent.size(), 1u);
  EXPECT_EQ(state.firstCount, 2);
  EXPECT_EQ(state.secondCount, 3);
  EXPECT_STREQ(state.second[2].exchange, "B");

  localdata::ResubscribeWatchList(bus);
  ASSERT_EQ(comm.sent.size(), 2u);
  EXPECT_NE(comm.sent[1].line.find("|A,a0901;A,a0905;#;B,b1;|-1|"), std::string::npos) << comm.sent[1].line;
  EXPECT_EQ(state.secondCount, 0);
}

// Forty long codes do not all fit one request line: the text takes whole entries up to
// what the line leaves after the address, the login texts and the items after the list,
// and the line keeps its last items whatever the request number's width.
TEST_F(WatchQuoteTest, SubscriptionTextTakesWholeEntriesThatFitTheRequestLine) {
  for (int i = 0; i < localdata::kMaxQuoteRecords; ++i) {
    std::string code = std::to_string(100 + i) + std::string(26, 'x');  // 29 characters
    Add("A", code.c_str(), "n", i == 0 ? 1 : 0);
  }
  for (const int32_t number : {77, -2147483647 - 1}) {
    SCOPED_TRACE(number);
    comm.nextRequestNumber = static_cast<uint32_t>(number);
    comm.sent.clear();
    std::memset(&data.set->watchList.subscription, 0, sizeof data.set->watchList.subscription);
    localdata::fillSubscriptionLists(bus, data.set->watchList);
    ASSERT_EQ(comm.sent.size(), 1u);
    const std::string& line = comm.sent[0].line;
    EXPECT_LE(line.size(), static_cast<std::size_t>(requests::kLineMax));
    const std::string tail = "|-1|3|1|";
    ASSERT_GE(line.size(), tail.size());
    EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << line;
    const std::size_t listStart = line.find("|A,") + 1;
    const std::string list = line.substr(listStart, line.size() - tail.size() - listStart);
    // Every entry whole: the marked first one (34 bytes), then 32 bytes each, in order.
    ASSERT_GE(list.size(), 34u);
    EXPECT_EQ(list.substr(0, 34), "A,100xxxxxxxxxxxxxxxxxxxxxxxxxx;#;");
    ASSERT_EQ((list.size() - 34) % 32, 0u) << list;
    const std::size_t entries = 1 + (list.size() - 34) / 32;
    EXPECT_EQ(list.substr(list.size() - 32), "A," + std::to_string(100 + entries - 1) +
                                                 std::string(26, 'x') + ";");
    // And no further entry would have fitted beside the widest request number.
    const std::size_t widest = line.size() - std::to_string(number).size() + 11;
    EXPECT_GT(widest + 32, static_cast<std::size_t>(requests::kLineMax));
    EXPECT_LT(entries, static_cast<std::size_t>(localdata::kMaxQuoteRecords));
  }
}

}  // namespace
