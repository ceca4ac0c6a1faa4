// Quote push decoding: every field of the line into its offset of the 344-byte record,
// absolute and base-relative prices, the split volumes, and lines that are short, not
// terminated or carry non-numbers.
#include "push/quote_push.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bus/bus_value.h"
#include "bus/contracts/global_data_commands.h"
#include "localdata/code_tables.h"
#include "localdata/global_table_set.h"
#include "localdata/quote_record.h"
#include "requests/request_record.h"
#include "tests/kit/fake_hub.h"
#include "vocabulary/push_fields.h"

namespace {

namespace QF = vocabulary::quote_field;

using localdata::Quote;

class QuotePushTest : public ::testing::Test {
 protected:
  QuotePushTest() {
    hub.Module("_GlobalData").On("_GetContractInfo", Answer::Do([this](const BusCall& c) {
      ++contractLookups;
      if (refuseLookups) return 0;
      requests::FieldRow* head = nullptr;
      requests::FieldRow* last = nullptr;
      for (const auto& [code, tick] : ticks) {
        auto* row = static_cast<requests::FieldRow*>(hub.Allocate(requests::FieldRowSize(13)));
        row->slotCount = row->filledCount = 13;
        std::strcpy(requests::SlotOf(row, 2), code.c_str());
        std::strcpy(requests::SlotOf(row, 12), tick.c_str());
        row->previous = last;
        (last ? last->next : head) = row;
        last = row;
      }
      const uint32_t address = static_cast<uint32_t>(AddressToBus(head));
      std::memcpy(c.out, &address, 4);
      return 1;
    }));
  }

  void TearDown() override {
    EXPECT_EQ(hub.LiveBlocks(), 0u);
    EXPECT_EQ(hub.BadFrees(), 0);
  }

  // A line of 56 fields, each "|"-terminated, with the given fields set.
  static std::string Line(const std::map<int, std::string>& fields, int count = 56) {
    std::string line;
    for (int n = 1; n <= count; ++n) {
      auto it = fields.find(n);
      line += (it != fields.end() ? it->second : std::string()) + "|";
    }
    return line;
  }

  Quote Decode(const std::string& line) {
    Quote q;
    std::memset(&q, 0x5A, sizeof q);
    EXPECT_EQ(push::decodeQuote(bus, line.c_str(), &q), 1);
    return q;
  }

  template <typename T>
  static T At(const Quote& q, std::size_t offset) {
    T value;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(&q) + offset, sizeof value);
    return value;
  }

  FakeHub hub;
  BusEntry bus = FakeHub::Entry();
  std::map<std::string, std::string> ticks{{"a0901", "0.2"}, {"b01", "0.05"}};
  int contractLookups = 0;
  bool refuseLookups = false;
};

// Every field of an absolute line lands at its offset, read back by byte offset.
TEST_F(QuotePushTest, AbsoluteLineFillsEveryOffset) {
  std::map<int, std::string> f{{QF::kExchangeCode, "A"},   {QF::kContract, "a0901"},
                               {QF::kName, "名称"},        {QF::kPreSettlement, "3500.26"},
                               {QF::kPreClose, "3501"},    {QF::kHighest, "3510.14"},
                               {QF::kLowest, "3490"},      {QF::kLast, "3505.05"},
                               {QF::kVolume, "77"},        {QF::kTurnover, "1.239"},
                               {QF::kBid, "3504.9"},       {QF::kAsk, "3505.2"},
                               {QF::kBidVolume, "120,15"}, {QF::kAskVolume, "7"},
                               {QF::kSettlement, "25"},    {QF::kAverage, "26"},
                               {QF::kUpperLimit, "27"},    {QF::kLowerLimit, "28"},
                               {QF::kOpenInterest, "31"},  {QF::kBasePrice, "0"},
                               {QF::kDepthFlag, "0"}};
  for (int i = 0; i < 4; ++i) {
    f[41 + 2 * i] = std::to_string(410 + i);
    f[42 + 2 * i] = std::to_string(4200 + i) + ".04";
    f[49 + 2 * i] = std::to_string(490 + i);
    f[50 + 2 * i] = std::to_string(5000 + i);
  }
  const Quote q = Decode(Line(f));
  EXPECT_STREQ(q.exchange, "A");
  EXPECT_STREQ(q.code, "a0901");
  EXPECT_STREQ(q.name, "名称");
  struct DoubleAt {
    std::size_t offset;
    double value;
  };
  const DoubleAt doubles[] = {{64, 3505.1}, {72, 1.24},  {88, 3500.3}, {96, 3501},
                              {104, 3510.1}, {112, 3490}, {120, 26},    {128, 25},
                              {144, 27},     {152, 28},   {160, 3504.9}, {176, 3505.2},
                              {328, 0},      {336, 0}};
  for (const DoubleAt& d : doubles) EXPECT_DOUBLE_EQ(At<double>(q, d.offset), d.value) << d.offset;
  struct IntAt {
    std::size_t offset;
    int32_t value;
  };
  const IntAt ints[] = {{80, 77}, {84, 31}, {136, 0}, {168, 120}, {184, 7}, {316, 15}, {320, 0},
                        {324, 0}};
  for (const IntAt& d : ints) EXPECT_EQ(At<int32_t>(q, d.offset), d.value) << d.offset;
  for (int i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(At<double>(q, 192 + 32 * i), 4200 + i) << i;  // tick 0.2: one decimal
    EXPECT_EQ(At<int32_t>(q, 200 + 32 * i), 410 + i);
    EXPECT_DOUBLE_EQ(At<double>(q, 208 + 32 * i), 5000 + i);
    EXPECT_EQ(At<int32_t>(q, 216 + 32 * i), 490 + i);
  }
  // Bytes that no field fills stay zero.
  for (std::size_t offset : {140u, 172u, 188u, 204u, 236u, 268u, 300u}) {
    EXPECT_EQ(At<int32_t>(q, offset), 0) << offset;
  }
  for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(At<int32_t>(q, 220 + 32 * k), 0) << k;
}

TEST_F(QuotePushTest, RelativePricesAndTheDepthFlag) {
  struct Case {
    const char* what;
    std::string code, base, depthFlag;
    double price88, price96, depthBid, depthAsk;
  };
  const Case cases[] = {
      {"base 3500 adds to each price", "a0901", "3500", "1", 3502, 0, 3499.6, 3500.4},
      {"depth flag 0 leaves depth prices 0", "a0901", "3500", "0", 3502, 0, 0, 0},
      {"depth flag rounding to 0 counts as 0", "a0901", "3500", "0.04", 3502, 0, 0, 0},
      {"missing contract rounds to whole numbers", "zz", "3500", "1", 3502, 0, 3500, 3500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Quote q = Decode(Line({{QF::kContract, c.code},
                                 {QF::kPreSettlement, "2"},
                                 {QF::kPreClose, ""},
                                 {QF::kBasePrice, c.base},
                                 {QF::kDepthFlag, c.depthFlag},
                                 {QF::bidVolume(0), "5"},
                                 {QF::bidPrice(0), "-0.4"},
                                 {QF::askPrice(0), "0.4"},
                                 {QF::askVolume(0), "6"}}));
    EXPECT_DOUBLE_EQ(q.price88, c.price88);
    EXPECT_DOUBLE_EQ(q.price96, c.price96);
    EXPECT_DOUBLE_EQ(q.depth[0].bidPrice, c.depthBid);
    EXPECT_DOUBLE_EQ(q.depth[0].askPrice, c.depthAsk);
    EXPECT_EQ(q.depth[0].bidVolume, 5);
    EXPECT_EQ(q.depth[0].askVolume, 6);
  }
}

TEST_F(QuotePushTest, NumbersThatAreNotNumbersReadAsZero) {
  const Quote q = Decode(Line({{QF::kContract, "b01"},
                               {QF::kLast, "abc"},
                               {QF::kVolume, "x9"},
                               {QF::kBidVolume, "x,y"},
                               {QF::kAskVolume, "12,"},
                               {QF::kOpenInterest, "99999999999"},
                               {QF::kDepthFlag, "1e300"},
                               {QF::bidVolume(1), "7z"}}));
  EXPECT_DOUBLE_EQ(q.lastPrice, 0);
  EXPECT_EQ(q.number80, 0);
  EXPECT_EQ(q.bidVolume, 0);
  EXPECT_EQ(q.comboBidVolume, 0);
  EXPECT_EQ(q.askVolume, 12);
  EXPECT_EQ(q.comboAskVolume, 0);
  EXPECT_EQ(q.number84, INT32_MAX);  // clamped, not wrapped
  EXPECT_EQ(q.depth[1].bidVolume, 7);
}

// Lines in exactly sized heap blocks: a short line, one without its terminating zero,
// one whose field fills the whole slot. The sanitizer build catches any read past them.
TEST_F(QuotePushTest, ShortAndUnterminatedLinesNeverReadPastTheirBytes) {
  {
    const std::string text = "1|2|3|4|5|6|7|8|A|10|a0901|";  // ends after field 11
    std::unique_ptr<char[]> line(new char[text.size() + 1]);
    std::memcpy(line.get(), text.c_str(), text.size() + 1);
    Quote q;
    ASSERT_EQ(push::decodeQuote(bus, line.get(), &q), 1);
    EXPECT_STREQ(q.exchange, "A");
    EXPECT_STREQ(q.code, "a0901");
    EXPECT_STREQ(q.name, "");
    EXPECT_DOUBLE_EQ(q.lastPrice, 0);
  }
  {
    // 1024 bytes, no zero: fields 1..11 and then a name running to the end of the slot.
    std::string text = "1|2|3|4|5|6|7|8|A|10|a0901|";
    text += std::string(requests::kSlotSize - text.size(), 'N');
    std::unique_ptr<char[]> line(new char[text.size()]);
    std::memcpy(line.get(), text.data(), text.size());
    Quote q;
    ASSERT_EQ(push::decodeQuote(bus, line.get(), &q), 1);
    EXPECT_STREQ(q.code, "a0901");
    EXPECT_STREQ(q.name, "");  // field 12 has no separator within 1023 bytes: missing
  }
  {
    // Field 12 of 1000 bytes with its separator: cut to the 31 bytes of the name.
    const std::string text = Line(
        {{QF::kExchangeCode, "A"}, {QF::kContract, "a0901"}, {QF::kName, std::string(1000, 'N')}},
        12);
    const Quote q = Decode(text);
    EXPECT_EQ(std::string(q.name), std::string(31, 'N'));
  }
  {
    Quote q;
    ASSERT_EQ(push::decodeQuote(bus, nullptr, &q), 1);
    EXPECT_STREQ(q.code, "");
  }
}

// Decoded prices are exactly what the code tables' roundTo and roundOffset give for the
// same texts, whatever form the number takes.
TEST_F(QuotePushTest, PricesRoundExactlyAsTheCodeTablesDo) {
  const char* texts[] = {"3500.26", "-2.5",    "1.005",  "0.15",   "7x",       "abc",
                         "1e3",     "0x10",    " 7",     "-0",     ".5",       "5.",
                         "-",       "+3.25",   "123456789012345", "1234567890123456789",
                         "0.000000001", "99.99999", "-0.05", "inf", "0.35", "-3499.95",
                         "1234567890123", "-0.01", "2.675"};
  for (const char* code : {"a0901", "b01", "zz"}) {  // 1, 2 and 0 decimals
    const int d = localdata::decimalsOf(localdata::priceTick(bus, code), 8);
    for (const char* text : texts) {
      SCOPED_TRACE(std::string(code) + " " + text);
      const Quote absolute = Decode(Line({{QF::kContract, code}, {QF::kPreSettlement, text}}));
      const double wanted = localdata::roundTo(text, d);
      EXPECT_EQ(std::memcmp(&absolute.price88, &wanted, sizeof wanted), 0)
          << absolute.price88 << " != " << wanted;
      const Quote relative = Decode(
          Line({{QF::kContract, code}, {QF::kPreSettlement, text}, {QF::kBasePrice, "3500"}}));
      const double offset = localdata::roundOffset(3500, text, d);
      EXPECT_EQ(std::memcmp(&relative.price88, &offset, sizeof offset), 0)
          << relative.price88 << " != " << offset;
    }
  }
}

// The same for many more texts of the forms prices take and a few they should not: whole
// parts from 0 to past nine digits, fractions from none to nine digits (halves, values
// just off a half, many nines), signs, absolute and relative to bases of either sign and
// a base that itself rounds; every price field of the record, depth levels included.
TEST_F(QuotePushTest, PriceTextsOfEveryShapeRoundAsTheCodeTablesDo) {
  const char* wholes[] = {"", "0", "1", "9", "12", "3499", "3500", "99999", "999999999", "1234567890"};
  const char* fractions[] = {"",     ".",     ".0",      ".5",        ".25",       ".05",
                             ".45",  ".50",   ".995",    ".4999999",  ".5000001",  ".99999999",
                             ".125", ".0001", ".00000001", ".123456789", ".55",     ".15"};
  std::vector<std::string> texts;
  for (const char* sign : {"", "-", "+"})
    for (const char* whole : wholes)
      for (const char* fraction : fractions) texts.push_back(std::string(sign) + whole + fraction);
  texts.push_back("3.5x");
  texts.push_back("2.5e1");
  const int priceFields[] = {QF::kPreSettlement, QF::kHighest, QF::kBid, QF::kLowerLimit,
                             QF::bidPrice(0), QF::askPrice(3)};
  for (const char* code : {"a0901", "b01", "zz"}) {  // 1, 2 and 0 decimals
    const int d = localdata::decimalsOf(localdata::priceTick(bus, code), 8);
    for (const char* baseText : {"", "3500", "-3500", "2.5", "1000000001"}) {
      const double base = localdata::roundTo(baseText, d);
      for (std::size_t t = 0; t < texts.size(); ++t) {
        const std::string& text = texts[t];
        const int field = priceFields[t % (sizeof priceFields / sizeof priceFields[0])];
        const Quote q = Decode(Line({{QF::kContract, code}, {field, text}, {QF::kBasePrice, baseText},
                                     {QF::kDepthFlag, "1"}}));
        const double wanted = base != 0 ? localdata::roundOffset(base, text.c_str(), d)
                                        : localdata::roundTo(text.c_str(), d);
        double got = 0;
        switch (field) {
          case QF::kPreSettlement: got = q.price88; break;
          case QF::kHighest: got = q.highestPrice; break;
          case QF::kBid: got = q.bidPrice; break;
          case QF::kLowerLimit: got = q.price152; break;
          case QF::bidPrice(0): got = q.depth[0].bidPrice; break;
          default: got = q.level5AskPrice; break;
        }
        ASSERT_EQ(std::memcmp(&got, &wanted, sizeof got), 0)
            << code << " base \"" << baseText << "\" text \"" << text << "\": " << got << " != " << wanted;
      }
    }
  }
}

// Counts and volumes are read as strtoll reads the field text (white space, sign,
// digits, anything else ends the number), clamped to 32 bits; the part after the first
// comma of a volume field likewise.
TEST_F(QuotePushTest, CountsReadAsStrtollReadsThemClampedTo32Bits) {
  auto strtollClamped = [](const std::string& text) {
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
  };
  const std::string texts[] = {"77", " 12", "\t\n\v\f\r-5", "+7", "-", "+", "", "x9", "9x",
                               "0x1F", "2147483647", "2147483648", "-2147483648",
                               "-2147483649", "99999999999999999999999", "-0", "007",
                               "1 2", "3.9", "-3.9", std::string(40, ' ') + "5",
                               "12\x01" "3"};
  for (const std::string& text : texts) {
    SCOPED_TRACE("[" + text.substr(0, 24) + "] of " + std::to_string(text.size()));
    const int32_t wanted = strtollClamped(text);
    const Quote q = Decode(Line({{QF::kContract, "zz"},
                                 {QF::kVolume, text},
                                 {QF::kBidVolume, text + "," + text},
                                 {QF::kAskVolume, "4," + text},
                                 {QF::bidVolume(0), text}}));
    EXPECT_EQ(q.number80, wanted);
    EXPECT_EQ(q.depth[0].bidVolume, wanted);
    EXPECT_EQ(q.bidVolume, wanted);
    EXPECT_EQ(q.comboBidVolume, wanted);
    EXPECT_EQ(q.comboAskVolume, wanted);
    EXPECT_EQ(q.askVolume, 4);
  }
}

TEST_F(QuotePushTest, EscapedSeparatorsComeBackInTexts) {
  const Quote q = Decode(Line({{QF::kContract, "a0901"}, {QF::kName, "x\x01y"}}));
  EXPECT_STREQ(q.name, "x|y");
}

// A contract's decimals are asked for once, not for every quote; whatever may change the
// contract table (a table written to the global-data module, the module started or ended,
// another hub) makes the very next quote ask again and round with the new tick.
TEST_F(QuotePushTest, AChangedContractTableIsSeenByTheNextQuote) {
  const std::string line = Line({{QF::kContract, "a0901"}, {QF::kLast, "3505.06"}});
  struct Change {
    const char* what;
    std::function<void()> change;
  };
  const int columns[] = {2};
  const Change changes[] = {
      {"table received", [&] { gdata::ReveiveTableQuery(bus, "_TableQueryVariety", nullptr); }},
      {"row written by key columns",
       [&] { gdata::ModifyTableRecordByKeys(bus, "_TableQueryVariety", nullptr, columns, 1); }},
      {"row written by key value",
       [&] { gdata::ModifyTableRecordByKeyValue(bus, "_TableQueryVariety", nullptr, 0, "a0901"); }},
      {"module started", [&] { gdata::Initialize(bus, "Config", nullptr, 0); }},
      {"module ended", [&] { gdata::Terminate(bus, nullptr, 0); }},
      {"another hub", [&] { FakeHub other; }},
  };
  const char* tick = "0.2";
  for (const Change& c : changes) {
    ticks["a0901"] = tick;
    const double before = Decode(line).lastPrice;
    const int lookups = contractLookups;
    EXPECT_DOUBLE_EQ(Decode(line).lastPrice, before) << c.what;
    EXPECT_EQ(contractLookups, lookups) << c.what << ": the second quote asked again";
    // The module's table changes to another tick ...
    tick = std::strcmp(tick, "0.2") == 0 ? "0.01" : "0.2";
    ticks["a0901"] = tick;
    c.change();
    // ... and the next quote rounds with it.
    EXPECT_DOUBLE_EQ(Decode(line).lastPrice, std::strcmp(tick, "0.2") == 0 ? 3505.1 : 3505.06)
        << c.what;
  }
}

// A lookup the module did not answer is not kept: the next quote asks again.
TEST_F(QuotePushTest, AnUnansweredTickLookupIsAskedAgain) {
  const std::string line = Line({{QF::kContract, "a0901"}, {QF::kLast, "3505.06"}});
  refuseLookups = true;
  EXPECT_DOUBLE_EQ(Decode(line).lastPrice, 3505);  // no tick: whole numbers
  refuseLookups = false;
  EXPECT_DOUBLE_EQ(Decode(line).lastPrice, 3505.1);
}

TEST_F(QuotePushTest, OnQuoteMergesIntoTheWatchList) {
  std::unique_ptr<localdata::GlobalTableSet> set(new localdata::GlobalTableSet());
  hub.Module("_GlobalData").On("_GetGlobalTableSet", Answer::Do([&](const BusCall& c) {
    const uint32_t address = static_cast<uint32_t>(AddressToBus(set.get()));
    std::memcpy(c.out, &address, 4);
    return 1;
  }));
  static std::vector<std::string> changed;
  changed.clear();
  const localdata::WatchListOperations operations{
      [](localdata::WatchList*, localdata::QuoteRecord* r) { changed.push_back(r->quote.code); }};
  set->watchList.operations = &operations;
  set->watchList.quoteCount = 1;
  std::strcpy(set->watchList.quotes[0].quote.exchange, "A");
  std::strcpy(set->watchList.quotes[0].quote.code, "a0901");
  push::onQuote(bus, Line({{QF::kExchangeCode, "A"},
                           {QF::kContract, "a0901"},
                           {QF::kName, "n"},
                           {QF::kLast, "3505.06"}})
                         .c_str());
  EXPECT_DOUBLE_EQ(set->watchList.quotes[0].quote.lastPrice, 3505.1);
  EXPECT_EQ(changed, std::vector<std::string>{"a0901"});
}

}  // namespace
