/*
 * Tests the code-to-text tables and the small helpers beside them: joining up to four leg codes,
 * counting a value's decimals, half-up rounding of numeric text, and contract lookups through the
 * fake hub. The lookup tests place contract rows in the kit's global-data module and call the
 * lookups through a bus entry. TearDown then checks the items of every recorded call, and checks
 * that each row chain the lookups received was freed. Each case carries its input text, so a
 * failed expectation names it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "localdata/code_tables.h"
#include "tests/kit/fake_global_data.h"
#include "tests/kit/fake_hub.h"

namespace {

using localdata::decimalsOf;

// One row of the table-driven case: the converter under test, the code passed to it, and the text
// it must return. An empty expected text marks a code the converter does not list.
struct CodeCase {
  const char* (*convert)(const char*);
  const char* code;
  const char* text;
};

TEST(CodeTables, ConvertsEveryListedCodeAndNothingElse) {
  // Codes match only as the whole string. A listed code with a second character, with a leading or
  // trailing space, or in the other case gives the empty text, and so does the empty code.
  const CodeCase cases[] = {
      {localdata::directionText, "0", "买入"},     {localdata::directionText, "1", "卖出"},
      {localdata::directionText, "2", ""},         {localdata::directionText, "01", ""},
      {localdata::directionText, "0 ", ""},        {localdata::directionText, "", ""},
      {localdata::offsetText, "0", "开仓"},        {localdata::offsetText, "1", "平仓"},
      {localdata::offsetText, "2", "平今"},        {localdata::offsetText, "3", ""},
      {localdata::hedgeText, "0", "投机"},         {localdata::hedgeText, "1", "保值"},
      {localdata::hedgeText, "2", "套利"},         {localdata::hedgeText, " 2", ""},
      {localdata::orderStateText, "n", "等待发出"}, {localdata::orderStateText, "a", "已经报入"},
      {localdata::orderStateText, "p", "部分成交"}, {localdata::orderStateText, "c", "全部成交"},
      {localdata::orderStateText, "f", "等待撤除"}, {localdata::orderStateText, "d", "已经撤销"},
      {localdata::orderStateText, "q", "场内拒绝"}, {localdata::orderStateText, "m", "主机撤单"},
      {localdata::orderStateText, "e", "错误委托"}, {localdata::orderStateText, "b", "部成部撤"},
      {localdata::orderStateText, "g", "撤单发出"}, {localdata::orderStateText, "s", "正在申报"},
      {localdata::orderStateText, "N", ""},        {localdata::orderStateText, "qm", ""},
  };
  for (const CodeCase& c : cases) {
    EXPECT_STREQ(c.convert(c.code), c.text) << "code \"" << c.code << "\"";
  }
  // A null code gives the empty text instead of being read.
  EXPECT_STREQ(localdata::directionText(nullptr), "");
  EXPECT_STREQ(localdata::orderStateText(nullptr), "");
}

TEST(CodeTables, ErrorStatesAreThoseInsideQme) {
  // The true cases are each contiguous piece of "qme", the empty code among them. Pieces out of
  // order ("eq"), pieces with a gap ("qe"), capitals and other letters are false.
  for (const char* code : {"q", "m", "e", "", "qm", "me", "qme"}) {
    EXPECT_TRUE(localdata::isErrorState(code)) << code;
  }
  for (const char* code : {"a", "c", "d", "qe", "Q", "eq"}) {
    EXPECT_FALSE(localdata::isErrorState(code)) << code;
  }
}

struct JoinCase {
  int n;
  std::vector<const char*> texts;
  std::string expected;
};

TEST(CodeTables, JoinLegs) {
  // A later leg that is null, empty or only spaces ends the join there, so legs after it are
  // dropped even when they hold text ("a", "b", "   ", "d" gives "a&b"). An empty first leg is
  // still taken, which gives "&b&c". Legs are not trimmed, so " b " keeps its spaces.
  const JoinCase cases[] = {
      {1, {"IF1601", "IF1602"}, "IF1601"},
      {2, {"IF1601", "IF1602"}, "IF1601&IF1602"},
      {4, {"a", "b", "   ", "d"}, "a&b"},
      {4, {"a", "b", "c", "d"}, "a&b&c&d"},
      {3, {"a", " b ", "c"}, "a& b &c"},
      {2, {"a", ""}, "a"},
      {2, {"a", nullptr}, "a"},
      {3, {"", "b", "c"}, "&b&c"},
  };
  for (const JoinCase& c : cases) {
    // The vector is padded with nulls up to the four leg arguments. Legs past n do not reach the
    // result: n = 1 with two legs gives only the first.
    std::vector<const char*> t = c.texts;
    t.resize(4, nullptr);
    char out[64] = "old";
    localdata::joinLegs(out, sizeof out, c.n, t[0], t[1], t[2], t[3]);
    EXPECT_EQ(std::string(out), c.expected) << "n=" << c.n;
  }
}

TEST(CodeTables, JoinLegsOutsideOneToFourLeavesOutAndCutsToBuffer) {
  // A count outside one to four leaves the buffer exactly as it was; it is not even emptied.
  for (int n : {0, 5, -1}) {
    char out[16] = "old";
    localdata::joinLegs(out, sizeof out, n, "a", "b");
    EXPECT_STREQ(out, "old") << n;
  }
  // The six-byte buffer holds five characters and a terminator. "abc" + "&" + "defg" is cut after
  // the first letter of the second leg, giving "abc&d". The 'x' fill shows that joinLegs writes
  // the terminator itself.
  char small[6];
  std::memset(small, 'x', sizeof small);
  localdata::joinLegs(small, sizeof small, 2, "abc", "defg");
  EXPECT_STREQ(small, "abc&d");
}

struct DecimalsCase {
  double value;
  int maxDecimals;
  int expected;
};

TEST(CodeTables, DecimalsOf) {
  // The count stops at maxDecimals: 0.123456789 with 8 gives 8, and 0.125 with 2 gives 2. It
  // follows the value as written in decimal, so binary error adds no digits: 3500.2 gives 1. A
  // negative value counts like its magnitude.
  const DecimalsCase cases[] = {
      {0.2, 8, 1},  {0.05, 8, 2},   {5, 8, 0},      {0.125, 8, 3},       {0, 8, 0},
      {-0.25, 8, 2}, {0.0001, 8, 4}, {1e-8, 8, 8},   {0.123456789, 8, 8}, {0.125, 2, 2},
      {2.5, 0, 0},  {3500.2, 8, 1},  {0.0005, 8, 4},
  };
  for (const DecimalsCase& c : cases) {
    EXPECT_EQ(decimalsOf(c.value, c.maxDecimals), c.expected) << c.value << " / " << c.maxDecimals;
  }
  // Every tick from 0.0001 to 9.9999 needs exactly the decimals it is written with.
  for (int k = 1; k < 100000; ++k) {
    // Each trailing zero of k drops one decimal. For k = 1200 (0.12) the loop goes 1200 → 120 → 12
    // and takes the expected count from 4 down to 2.
    int expected = 4;
    for (int kk = k; expected > 0 && kk % 10 == 0; kk /= 10) --expected;
    ASSERT_EQ(decimalsOf(k * 0.0001, 8), expected) << k;
  }
}

struct RoundCase {
  const char* text;
  int d;
  double expected;
};

TEST(CodeTables, RoundToHalfUp) {
  // A half rounds upward, toward positive infinity: "2.5" becomes 3, but "-2.5" becomes -2.
  // "0.125" at two places gives 0.13. Empty or non-numeric text gives 0, and a whole number is
  // returned unchanged whatever d is.
  const RoundCase cases[] = {
      {"3500.25", 1, 3500.3}, {"3500.24", 1, 3500.2}, {"2.5", 0, 3.0}, {"-2.5", 0, -2.0},
      {"0.125", 2, 0.13},     {"", 2, 0.0},           {"abc", 2, 0.0}, {"12", 3, 12.0},
  };
  for (const RoundCase& c : cases) EXPECT_DOUBLE_EQ(localdata::roundTo(c.text, c.d), c.expected) << c.text;
}

TEST(CodeTables, RoundOffsetAddsTheBase) {
  // The rounded offset is added to the base of 3500. "0.05" at one place rounds to 0.1, giving
  // 3500.1, while "0.04" rounds to 0 and gives the base. An empty text gives 0, not the base,
  // whereas "0" gives the base.
  const RoundCase cases[] = {
      {"2.2", 1, 3502.2}, {"-10", 0, 3490.0}, {"0.05", 1, 3500.1}, {"0.04", 1, 3500.0},
      {"", 1, 0.0},       {"0", 2, 3500.0},
  };
  for (const RoundCase& c : cases) {
    EXPECT_DOUBLE_EQ(localdata::roundOffset(3500, c.text, c.d), c.expected) << c.text;
  }
  // With empty or null text the result is 0 whatever the base, negative or not.
  EXPECT_DOUBLE_EQ(localdata::roundOffset(-7.5, "", 0), 0.0);
  EXPECT_DOUBLE_EQ(localdata::roundOffset(1, nullptr, 0), 0.0);
}

// The kit's "_GlobalData" answering "_GetContractInfo" with rows of 13 slots:
// {column 1, code, column 3, tick}, every row whose code begins with the asked one.
class ContractLookupTest : public ::testing::Test {
 protected:
  // The fields are in the order the tests write them. SetRows hands them to the kit with the code
  // first.
  struct Row {
    std::string column1, code, column3, tick;
  };

  // The module's contract rows, in this order, duplicates kept.
  void SetRows(const std::vector<Row>& rows) {
    data.contracts.clear();
    for (const Row& r : rows) data.contracts.push_back({r.code, r.column1, r.column3, r.tick});
  }

  // Collects the code each lookup asked for, taken from the second of the three items every
  // "_GetContractInfo" call must carry. A call with too few items yields an empty code rather than
  // a read past its items.
  std::vector<std::string> AskedCodes() const {
    std::vector<std::string> codes;
    for (const RecordedCall& call : hub.CallsTo("_GlobalData", "_GetContractInfo")) {
      EXPECT_EQ(call.items.size(), 3u);
      codes.push_back(call.items.size() > 1 ? call.items[1] : "");
    }
    return codes;
  }

  // Runs after each test. It re-checks the item count of every call, and requires that every block
  // the hub handed out for rows was given back and that no unknown block was freed.
  void TearDown() override {
    AskedCodes();  // every call had its three items
    EXPECT_EQ(hub.LiveBlocks(), 0u) << "row chain not freed";
    EXPECT_EQ(hub.BadFrees(), 0);
  }

  FakeHub hub;
  kit::FakeGlobalData data{hub};
  BusEntry bus = FakeHub::Entry();
};

TEST_F(ContractLookupTest, PriceTickAndItsDecimals) {
  // "T10" comes first in the rows of "T1": the lookup must pass over it.
  SetRows({{"a", "cu1601", "x", "10"},   {"b", "IF1601", "y", "0.2"},  {"c", "au1601", "z", "0.05"},
           {"d", "ZZ", "", "0.00004"},   {"t", "T10", "", "7"},         {"e", "T1", "", "0.005"},
           {"f", "TT", "", "0.00005"},   {"g", "IF1601", "dup", "99"}, {"h", "neg", "", "-0.2"}});
  struct TickCase {
    const char* code;
    double tick;
    int decimals;
  };
  // Ticks come from the first row whose code equals the asked one exactly. The later duplicate
  // with 99 is not used, and "T10" is passed over for "T1". As the cases show, a tick that rounds
  // to zero at four decimals ("0.00004") falls back to 1, while "0.00005" rounds up to 0.0001.
  // Missing and empty codes give 1, and a negative tick is kept.
  const TickCase cases[] = {
      {"cu1601", 10.0, 0}, {"IF1601", 0.2, 1}, {"au1601", 0.05, 2}, {"ZZ", 1.0, 0},
      {"T1", 0.005, 3},    {"TT", 0.0001, 4},  {"missing", 1.0, 0}, {"", 1.0, 0},
      {"neg", -0.2, 1},
  };
  for (const TickCase& c : cases) {
    const double tick = localdata::priceTick(bus, c.code);
    EXPECT_NEAR(tick, c.tick, 1e-12) << c.code;
    EXPECT_EQ(decimalsOf(tick, 8), c.decimals) << c.code;
  }
  ASSERT_FALSE(AskedCodes().empty());
  // The first lookup of the test asked with the code itself, not with a shortened prefix.
  EXPECT_EQ(AskedCodes().front(), "cu1601");
}

TEST_F(ContractLookupTest, ContractColumnsOfTheFirstMatchingRow) {
  // Both columns come from the first row with the exact code and are cut to 16 characters. A
  // prefix of a code ("IF160") or a null code finds nothing and gives the empty text.
  SetRows({{"Copper", "cu1601", "SHFE", "10"},
           {"First", "IF1601", "CFFEX", "0.2"},
           {"Second", "IF1601", "other", "0.2"},
           {"ABCDEFGHIJKLMNOPQRST", "long", "0123456789abcdefXYZ", "1"}});
  EXPECT_EQ(localdata::contractColumn1(bus, "IF1601"), "First");
  EXPECT_EQ(localdata::contractColumn3(bus, "IF1601"), "CFFEX");
  EXPECT_EQ(localdata::contractColumn1(bus, "long"), "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(localdata::contractColumn3(bus, "long"), "0123456789abcdef");
  EXPECT_EQ(localdata::contractColumn1(bus, "IF160"), "");
  EXPECT_EQ(localdata::contractColumn3(bus, nullptr), "");
}

TEST_F(ContractLookupTest, NoRowsOrAFailingModuleGiveTheDefaults) {
  EXPECT_EQ(localdata::priceTick(bus, "cu1601"), 1.0);
  EXPECT_EQ(localdata::contractColumn1(bus, "cu1601"), "");
  // Marking the call as refused makes the module fail it. The lookups then give the same defaults
  // as with no rows.
  data.refused.insert("_GetContractInfo");
  EXPECT_EQ(localdata::priceTick(bus, "cu1601"), 1.0);
  EXPECT_EQ(localdata::contractColumn3(bus, "cu1601"), "");
}

}  // namespace
