// Combined orders: reports and deletions keep the record of the global table set; fills
// on both legs give the completed count by the strategy ratios (0 without a usable
// strategy) and keep the leg positions.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bus/bus_value.h"
#include "bus/global_memory.h"
#include "localdata/global_table_set.h"
#include "push/push_handlers.h"
#include "tests/push/push_fixture.h"
#include "vocabulary/table_columns.h"

namespace push_test {
namespace {

namespace CF = vocabulary::combined_field;
namespace DF = vocabulary::deal_field;
namespace DC = vocabulary::deal_column;
namespace PC = vocabulary::position_column;

// A combined order CO1 of exchange A: 5 combinations of a0901&a0905 at 100.5.
std::string CombinedLine(int function, const Fields& overrides = {}) {
  // CO1 is 5 lots at 100.5 with spread 0.5 on legs a0901 and a0905. Legs 3 and 4 are blank or
  // empty.
  Fields f{{CF::kNumber, "CO1"},     {CF::kState, "a"},       {CF::kSequence, "7"},
           {CF::kExchangeCode, "A"}, {CF::kTradingDay, "TK"}, {CF::kPriceType, "z"},
           {CF::kRemaining, "5"},    {CF::kCompleted, "0"},   {CF::kSpreadPrice, "0.5"},
           {CF::kVolume, "5"},       {CF::kPrice, "100.5"},   {CF::kDirection, "0"},
           {CF::kOffset, "0"},       {CF::kHedge, "2"},       {CF::kLeg1, "a0901"},
           {CF::kLeg2, "a0905"},     {CF::kLeg3, " "},        {CF::kLeg4, ""}};
  // Each override replaces or adds the field with that key, so a test changes one field without
  // restating the rest.
  for (const auto& [k, v] : overrides) f[k] = v;
  return Line(function, f, CF::kLast);
}

// A fill of one leg of CO1 (a deal report whose field 39 is 1).
std::string FillLine(const Fields& overrides) {
  // The order number CO1 and exchange A point the fill at the combined record. Strategy SP of kind
  // 0 is looked up for the leg ratios.
  Fields f{{DF::kExchangeCode, "A"},
           {DF::kOrderNumber, "CO1"},
           {DF::kState, "p"},
           {DF::kContract, "a0901"},
           {DF::kProduct, "x15"},
           {DF::kDirection, "0"},
           {DF::kDirectionText, "买入"},
           {DF::kOffset, "0"},
           {DF::kOffsetText, "开仓"},
           {DF::kHedge, "0"},
           {DF::kHedgeText, "投机"},
           {DF::kVolume, "3"},
           {DF::kRemaining, "2"},
           {DF::kPrice, "3500"},
           {DF::kTradingCode, "K1"},
           {DF::kDealNumber, "D1"},
           {DF::kAccount, "f30"},
           {DF::kSeat, "S32"},
           {DF::kSequence, "9"},
           {DF::kMessage, "组合"},
           {DF::kTradingDay, "TK"},
           {DF::kDealKind, "y"},
           {DF::kCombinedMarker, "1"},
           {DF::kStrategyKind, "0"},
           {DF::kStrategyCode, "SP"}};
  for (const auto& [k, v] : overrides) f[k] = v;
  return Line(Kind::kDeal, f, DF::kLast);
}

class CombinedTest : public PushFixture {
 protected:
  // The i-th raw combined-order record. EXPECT_GT only records a failure when the list is shorter,
  // and the entry is still read.
  const unsigned char* Record(int i = 0) {
    EXPECT_GT(localdata::listCount(set->combinedOrders), i);
    return localdata::listEntry<localdata::CombinedOrderRecord>(set->combinedOrders, i)->bytes;
  }
  // memcpy reads the 4 bytes at any byte offset without relying on the record's alignment.
  static int32_t Int(const unsigned char* r, int offset) {
    int32_t v;
    std::memcpy(&v, r + offset, 4);
    return v;
  }
  // Reads an 8-byte double the same way.
  static double Double(const unsigned char* r, int offset) {
    double v;
    std::memcpy(&v, r + offset, 8);
    return v;
  }
  // Reads the NUL-terminated text that starts at the offset.
  static std::string Text(const unsigned char* r, int offset) {
    return reinterpret_cast<const char*>(r + offset);
  }
};

// The stub checks the row handed to _ConbineOrderReport as a bus pointer: 32 slots with CO1 in
// slot 0. It answers 1, and Dispatch is expected to return 1 too.
TEST_F(CombinedTest, ReportCreatesTheRecordWhenTheListIsEmpty) {
  const void* rowAddress = nullptr;
  hub.Module("_TabQuery").On("_ConbineOrderReport", Answer::Do([&](const BusCall& c) {
    rowAddress = BusToPointer<const void*>(c.Item(0).c_str());
    const auto* row = static_cast<const requests::FieldRow*>(rowAddress);
    EXPECT_EQ(row->slotCount, 32);
    EXPECT_STREQ(requests::SlotOf(row, 0), "CO1");
    return 1;
  }));
  EXPECT_EQ(Dispatch(CombinedLine(Kind::kCombinedOrderReport)), 1);
  EXPECT_NE(rowAddress, nullptr);
  // With the list empty, the report creates the record. The byte offsets checked below hold
  // number, state, sequence, exchange, trading day, price type, remaining, spread, volume, price
  // and the two legs.
  const unsigned char* r = Record();
  EXPECT_EQ(Text(r, 0), "CO1");
  EXPECT_EQ(Text(r, 10), "a");
  EXPECT_EQ(Int(r, 12), 7);
  EXPECT_EQ(Text(r, 40), "A");
  EXPECT_EQ(Text(r, 62), "TK");
  EXPECT_EQ(Text(r, 82), "z");
  EXPECT_EQ(Int(r, 140), 5);
  EXPECT_DOUBLE_EQ(Double(r, 152), 0.5);
  EXPECT_EQ(Int(r, 160), 5);
  EXPECT_DOUBLE_EQ(Double(r, 168), 100.5);
  EXPECT_EQ(Text(r, 192), "0");
  EXPECT_EQ(Text(r, 196), "2");
  EXPECT_EQ(Text(r, 198), "a0901");
  EXPECT_EQ(Text(r, 208), "a0905");
  // The same text goes to the hint line and the taskbar, and hedge "2" is shown as 套利.
  const std::string message = "组合委托单：CO1/a0901&a0905/已经报入/买入/开仓/套利/100.5/5";
  EXPECT_EQ(Hints(1), std::vector<std::string>{message});
  EXPECT_EQ(Sent("_FrameWindow", "_ShowTaskBarInfo"), std::vector<std::string>{message});
  EXPECT_TRUE(ui.calls.empty());
}

// State "e" opens exactly one box with the order-error title and still writes "e" into the record.
TEST_F(CombinedTest, ErrorStateOpensTheBoxAndStillUpdates) {
  Dispatch(CombinedLine(Kind::kCombinedOrderReport));
  Dispatch(CombinedLine(Kind::kCombinedOrderReport, {{CF::kState, "e"}}));
  ASSERT_EQ(ui.calls.size(), 1u);
  EXPECT_EQ(ui.calls[0].title, "委托错误提示信息");
  EXPECT_EQ(Text(Record(), 10), "e");
}

// Once CO1 is held, a report for CO2 neither appends nor overwrites it, although both reports
// still reach _ConbineOrderReport.
TEST_F(CombinedTest, ReportForAnOrderNotInANonEmptyListChangesNothing) {
  Dispatch(CombinedLine(Kind::kCombinedOrderReport));
  Dispatch(CombinedLine(Kind::kCombinedOrderReport, {{CF::kNumber, "CO2"}}));
  EXPECT_EQ(localdata::listCount(set->combinedOrders), 1);
  EXPECT_EQ(Text(Record(), 0), "CO1");
  EXPECT_EQ(Sent("_TabQuery", "_ConbineOrderReport").size(), 2u);
}

// A deletion goes to _ConbineOrderDeletePush instead of the report command and updates the held
// state to "d". Its hint starts with 委托单 and puts the state before the legs.
TEST_F(CombinedTest, DeletionAndContractUpdate) {
  Dispatch(CombinedLine(Kind::kCombinedOrderReport));
  hub.ClearCalls();
  Dispatch(CombinedLine(Kind::kCombinedOrderDeletion, {{CF::kState, "d"}}));
  EXPECT_EQ(Hints(1), std::vector<std::string>{"委托单：CO1/已经撤销/a0901&a0905/买入/开仓/套利/100.5/5"});
  EXPECT_EQ(Sent("_TabQuery", "_ConbineOrderDeletePush").size(), 1u);
  EXPECT_TRUE(Sent("_TabQuery", "_ConbineOrderReport").empty());
  EXPECT_EQ(Text(Record(), 10), "d");
  hub.ClearCalls();
  // A combined contract update with no fields sends only the one refresh command, without a list.
  Dispatch(Line(Kind::kCombinedContractUpdate, {}, 9));
  EXPECT_EQ(CommandsInOrder(), std::vector<std::string>{"_TabQuery _TabQueryUpdateCombineContract"});
  EXPECT_FALSE(hub.CallsTo("_TabQuery", "_TabQueryUpdateCombineContract")[0].hadList);
}

// The ratios are 1 for leg 1 and 2 for leg 2. Fills of 3 on leg 1 and 4 on leg 2 give 3/1 = 3 and
// 4/2 = 2, so 2 combinations complete and 5 - 2 = 3 remain. The spread becomes 3500 - 3400 = 100.
TEST_F(CombinedTest, FillsOnBothLegsCompleteByTheStrategyRatios) {
  AddStrategy("A", "SP", "0", "0", "0", 1, 2);
  AddContract("a0901", "名称1", "c3-1", "1");
  Dispatch(CombinedLine(Kind::kCombinedOrderReport));
  Dispatch(FillLine(
      {{DF::kContract, "a0901"}, {DF::kVolume, "3"}, {DF::kRemaining, "2"}, {DF::kPrice, "3500"}}));
  // One leg alone completes nothing and leaves the spread at 0.
  EXPECT_EQ(Int(Record(), 144), 0) << "leg 2 has no fills yet";
  EXPECT_DOUBLE_EQ(Double(Record(), 152), 0);
  hub.ClearCalls();
  Dispatch(FillLine({{DF::kContract, "a0905"},
                     {DF::kVolume, "4"},
                     {DF::kRemaining, "1"},
                     {DF::kPrice, "3400"},
                     {DF::kDealNumber, "D2"}}));
  const unsigned char* r = Record();
  // The per-leg dealt volumes (offsets 248 and 264) and prices (240 and 256) are kept separately,
  // one pair per leg.
  EXPECT_EQ(Int(r, 248), 3);
  EXPECT_EQ(Int(r, 264), 4);
  EXPECT_DOUBLE_EQ(Double(r, 240), 3500);
  EXPECT_DOUBLE_EQ(Double(r, 256), 3400);
  EXPECT_EQ(Int(r, 144), 2);
  EXPECT_EQ(Int(r, 140), 3);
  EXPECT_DOUBLE_EQ(Double(r, 152), 100);
  // State, sequence and deal kind are taken from the latest fill.
  EXPECT_EQ(Text(r, 10), "p");
  EXPECT_EQ(Int(r, 12), 9);
  EXPECT_EQ(Text(r, 82), "y");
  EXPECT_EQ(Sent("_TabQuery", "_ConbineOrderDealPush").size(), 1u);
  // The hint gives order 5, this fill 4 and total 2 completed combinations. It prints the order
  // price with six decimals.
  EXPECT_EQ(Hints(7), std::vector<std::string>{
                          "组合委托单：CO1|委托5手,本次成交4手,共成交2手|x15|买入|开仓|投机|100.500000[组合]"});
  EXPECT_EQ(Sent("_TabQuery", "_TabQueryFocus"),
            std::vector<std::string>{"1|a0905|K1|0|4|0"});
  EXPECT_EQ(Sent("_TabQuery", "_TabQueryCombinePosition").size(), 1u);
  // A combined fill refreshes the combined position but not the account funds.
  EXPECT_TRUE(Sent("_TabQuery", "_IDF_TabQueryAccountRefreshFund").empty());
  // The deal rows, unformatted; the leg positions, built fresh.
  EXPECT_EQ(Rows(kDeal).size(), 2u);
  // Deal rows keep the price text as received, "3400" rather than a formatted number.
  EXPECT_EQ(One(kDeal, {{DC::kDealNumber, "D2"}})[DC::kPrice], "3400");
  // Each leg gets its own 24-column position row, named from AddContract. The creation price is
  // left empty.
  const auto leg1 = One(kPosition, {{PC::kContract, "a0901"}, {PC::kSide, "0"}});
  EXPECT_EQ(leg1.size(), 24u);
  EXPECT_EQ(leg1[PC::kExchangeName], "名称1");
  EXPECT_EQ(leg1[PC::kProduct], "c3-1");
  EXPECT_EQ(leg1[PC::kHedgeText], "投机");
  EXPECT_EQ(leg1[PC::kBuyVolume], "3");
  EXPECT_EQ(leg1[PC::kBuyToday], "3");
  EXPECT_EQ(leg1[PC::kBuyOpenPrice], "3500");
  EXPECT_EQ(leg1[PC::kCreationPrice], "");
  EXPECT_EQ(One(kPosition, {{PC::kContract, "a0905"}, {PC::kSide, "0"}})[PC::kBuyVolume], "4");
}

TEST_F(CombinedTest, NoUsableStrategyCompletesNothing) {
  struct Case {
    const char* name;
    bool strategy;
    int ratio1;
    int ratio2;
    const char* lastVolume;
    int completed;
  } cases[] = {
      {"no strategy", false, 0, 0, "4", 0},
      {"leg 1 ratio 0", true, 0, 2, "4", 0},
      {"leg 2 ratio 0", true, 1, 0, "4", 0},
      {"whole volume in one fill", false, 0, 0, "5", 5},
  };
  // Strategies, the combined list and all tables are reset for each case, so no record, ratio or
  // fill carries over from the previous case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (set->strategies != nullptr) set->strategies->count = 0;
    GlobalZeroFree(set->combinedOrders);
    set->combinedOrders = nullptr;
    if (c.strategy) AddStrategy("A", "SP", "0", "0", "0", c.ratio1, c.ratio2);
    tables.clear();
    Dispatch(CombinedLine(Kind::kCombinedOrderReport));
    // The last case has no strategy, yet its second fill of 5 equals the order volume, so all 5
    // complete.
    Dispatch(FillLine({{DF::kContract, "a0901"}, {DF::kVolume, "3"}, {DF::kRemaining, "2"}}));
    Dispatch(
        FillLine({{DF::kContract, "a0905"}, {DF::kVolume, c.lastVolume}, {DF::kRemaining, "1"}}));
    EXPECT_EQ(Int(Record(), 144), c.completed);
    // Remaining always equals the order's 5 lots minus the completed count.
    EXPECT_EQ(Int(Record(), 140), 5 - c.completed);
  }
}

// Without a CO1 record, the fill only fetches the global table set and writes no deal or position
// row.
TEST_F(CombinedTest, FillOfAnUnknownCombinedOrderChangesNothing) {
  Dispatch(FillLine({}));
  EXPECT_TRUE(Rows(kDeal).empty());
  EXPECT_TRUE(Rows(kPosition).empty());
  EXPECT_EQ(CommandsInOrder(), std::vector<std::string>{"_GlobalData _GetGlobalTableSet"});
}

TEST_F(CombinedTest, ClosingLegUsesTheDealPriceUnrounded) {
  Dispatch(CombinedLine(Kind::kCombinedOrderReport));
  // A short position of 3 lots held at 10, with nothing opened today.
  Put(kPosition,
      {{PC::kExchangeCode, "A"},
       {PC::kContract, "a0901"},
       {PC::kHedge, "0"},
       {PC::kTradingCode, "K1"},
       {PC::kSide, "1"},
       {PC::kSellVolume, "3"},
       {PC::kSellToday, "0"},
       {PC::kHoldAverage, "10"},
       {PC::kOpenAverage, "10"}},
      24);
  // Buying to close 1 of 3 held short lots at 9: (3 x 10 - 1 x 9) / 2 = 10.5.
  Dispatch(FillLine({{DF::kDirection, "0"},
                     {DF::kOffset, "1"},
                     {DF::kVolume, "1"},
                     {DF::kPrice, "9"},
                     {DF::kClosedOpenPrice, "1"},
                     {DF::kClosedHoldPrice, "1"}}));
  const auto leg = One(kPosition, {{PC::kContract, "a0901"}, {PC::kSide, "1"}});
  EXPECT_EQ(leg[PC::kSellVolume], "2");
  EXPECT_EQ(leg[PC::kHoldAverage], "10.5");
  EXPECT_EQ(leg[PC::kOpenAverage], "10.5");
}

}  // namespace
}  // namespace push_test
