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

namespace push_test {
namespace {

// A combined order CO1 of exchange A: 5 combinations of a0901&a0905 at 100.5.
std::string CombinedLine(int function, const Fields& overrides = {}) {
  Fields f{{9, "CO1"},  {10, "a"},   {11, "7"},   {14, "A"},  {16, "TK"},  {17, "z"},
           {25, "5"},   {26, "0"},   {27, "0.5"}, {28, "5"},  {29, "100.5"}, {34, "0"},
           {35, "0"},   {36, "2"},   {37, "a0901"}, {38, "a0905"}, {39, " "}, {40, ""}};
  for (const auto& [k, v] : overrides) f[k] = v;
  return Line(function, f, 40);
}

// A fill of one leg of CO1 (a deal report whose field 39 is 1).
std::string FillLine(const Fields& overrides) {
  Fields f{{9, "A"},   {11, "CO1"}, {12, "p"},  {14, "a0901"}, {15, "x15"}, {16, "0"},
           {17, "买入"}, {18, "0"},   {19, "开仓"}, {20, "0"},     {21, "投机"},  {22, "3"},
           {23, "2"},   {24, "3500"}, {27, "K1"}, {29, "D1"},    {30, "f30"}, {32, "S32"},
           {35, "9"},   {36, "组合"},  {37, "TK"}, {38, "y"},     {39, "1"},   {40, "0"},
           {43, "SP"}};
  for (const auto& [k, v] : overrides) f[k] = v;
  return Line(15005, f, 54);
}

class CombinedTest : public PushFixture {
 protected:
  const unsigned char* Record(int i = 0) {
    EXPECT_GT(localdata::listCount(set->combinedOrders), i);
    return localdata::listEntry<localdata::CombinedOrderRecord>(set->combinedOrders, i)->bytes;
  }
  static int32_t Int(const unsigned char* r, int offset) {
    int32_t v;
    std::memcpy(&v, r + offset, 4);
    return v;
  }
  static double Double(const unsigned char* r, int offset) {
    double v;
    std::memcpy(&v, r + offset, 8);
    return v;
  }
  static std::string Text(const unsigned char* r, int offset) {
    return reinterpret_cast<const char*>(r + offset);
  }
};

TEST_F(CombinedTest, ReportCreatesTheRecordWhenTheListIsEmpty) {
  const void* rowAddress = nullptr;
  hub.Module("_TabQuery").On("_ConbineOrderReport", Answer::Do([&](const BusCall& c) {
    rowAddress = BusToPointer<const void*>(c.Item(0).c_str());
    const auto* row = static_cast<const requests::FieldRow*>(rowAddress);
    EXPECT_EQ(row->slotCount, 32);
    EXPECT_STREQ(requests::SlotOf(row, 0), "CO1");
    return 1;
  }));
  EXPECT_EQ(Dispatch(CombinedLine(15008)), 1);
  EXPECT_NE(rowAddress, nullptr);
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
  const std::string message = "组合委托单：CO1/a0901&a0905/已经报入/买入/开仓/套利/100.5/5";
  EXPECT_EQ(Hints(1), std::vector<std::string>{message});
  EXPECT_EQ(Sent("_FrameWindow", "_ShowTaskBarInfo"), std::vector<std::string>{message});
  EXPECT_TRUE(ui.calls.empty());
}

TEST_F(CombinedTest, ErrorStateOpensTheBoxAndStillUpdates) {
  Dispatch(CombinedLine(15008));
  Dispatch(CombinedLine(15008, {{10, "e"}}));
  ASSERT_EQ(ui.calls.size(), 1u);
  EXPECT_EQ(ui.calls[0].title, "委托错误提示信息");
  EXPECT_EQ(Text(Record(), 10), "e");
}

TEST_F(CombinedTest, ReportForAnOrderNotInANonEmptyListChangesNothing) {
  Dispatch(CombinedLine(15008));
  Dispatch(CombinedLine(15008, {{9, "CO2"}}));
  EXPECT_EQ(localdata::listCount(set->combinedOrders), 1);
  EXPECT_EQ(Text(Record(), 0), "CO1");
  EXPECT_EQ(Sent("_TabQuery", "_ConbineOrderReport").size(), 2u);
}

TEST_F(CombinedTest, DeletionAndContractUpdate) {
  Dispatch(CombinedLine(15008));
  hub.ClearCalls();
  Dispatch(CombinedLine(15009, {{10, "d"}}));
  EXPECT_EQ(Hints(1), std::vector<std::string>{"委托单：CO1/已经撤销/a0901&a0905/买入/开仓/套利/100.5/5"});
  EXPECT_EQ(Sent("_TabQuery", "_ConbineOrderDeletePush").size(), 1u);
  EXPECT_TRUE(Sent("_TabQuery", "_ConbineOrderReport").empty());
  EXPECT_EQ(Text(Record(), 10), "d");
  hub.ClearCalls();
  Dispatch(Line(15010, {}, 9));
  EXPECT_EQ(CommandsInOrder(), std::vector<std::string>{"_TabQuery _TabQueryUpdateCombineContract"});
  EXPECT_FALSE(hub.CallsTo("_TabQuery", "_TabQueryUpdateCombineContract")[0].hadList);
}

TEST_F(CombinedTest, FillsOnBothLegsCompleteByTheStrategyRatios) {
  AddStrategy("A", "SP", "0", "0", "0", 1, 2);
  AddContract("a0901", "名称1", "c3-1", "1");
  Dispatch(CombinedLine(15008));
  Dispatch(FillLine({{14, "a0901"}, {22, "3"}, {23, "2"}, {24, "3500"}}));
  EXPECT_EQ(Int(Record(), 144), 0) << "leg 2 has no fills yet";
  EXPECT_DOUBLE_EQ(Double(Record(), 152), 0);
  hub.ClearCalls();
  Dispatch(FillLine({{14, "a0905"}, {22, "4"}, {23, "1"}, {24, "3400"}, {29, "D2"}}));
  const unsigned char* r = Record();
  EXPECT_EQ(Int(r, 248), 3);
  EXPECT_EQ(Int(r, 264), 4);
  EXPECT_DOUBLE_EQ(Double(r, 240), 3500);
  EXPECT_DOUBLE_EQ(Double(r, 256), 3400);
  EXPECT_EQ(Int(r, 144), 2);
  EXPECT_EQ(Int(r, 140), 3);
  EXPECT_DOUBLE_EQ(Double(r, 152), 100);
  EXPECT_EQ(Text(r, 10), "p");
  EXPECT_EQ(Int(r, 12), 9);
  EXPECT_EQ(Text(r, 82), "y");
  EXPECT_EQ(Sent("_TabQuery", "_ConbineOrderDealPush").size(), 1u);
  EXPECT_EQ(Hints(7), std::vector<std::string>{
                          "组合委托单：CO1|委托5手,本次成交4手,共成交2手|x15|买入|开仓|投机|100.500000[组合]"});
  EXPECT_EQ(Sent("_TabQuery", "_TabQueryFocus"),
            std::vector<std::string>{"1|a0905|K1|0|4|0"});
  EXPECT_EQ(Sent("_TabQuery", "_TabQueryCombinePosition").size(), 1u);
  EXPECT_TRUE(Sent("_TabQuery", "_IDF_TabQueryAccountRefreshFund").empty());
  // The deal rows, unformatted; the leg positions, built fresh.
  EXPECT_EQ(Rows(kDeal).size(), 2u);
  EXPECT_EQ(One(kDeal, {{16, "D2"}})[12], "3400");
  const auto leg1 = One(kPosition, {{2, "a0901"}, {21, "0"}});
  EXPECT_EQ(leg1.size(), 24u);
  EXPECT_EQ(leg1[1], "名称1");
  EXPECT_EQ(leg1[16], "c3-1");
  EXPECT_EQ(leg1[11], "投机");
  EXPECT_EQ(leg1[4], "3");
  EXPECT_EQ(leg1[17], "3");
  EXPECT_EQ(leg1[5], "3500");
  EXPECT_EQ(leg1[10], "");
  EXPECT_EQ(One(kPosition, {{2, "a0905"}, {21, "0"}})[4], "4");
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (set->strategies != nullptr) set->strategies->count = 0;
    GlobalZeroFree(set->combinedOrders);
    set->combinedOrders = nullptr;
    if (c.strategy) AddStrategy("A", "SP", "0", "0", "0", c.ratio1, c.ratio2);
    tables.clear();
    Dispatch(CombinedLine(15008));
    Dispatch(FillLine({{14, "a0901"}, {22, "3"}, {23, "2"}}));
    Dispatch(FillLine({{14, "a0905"}, {22, c.lastVolume}, {23, "1"}}));
    EXPECT_EQ(Int(Record(), 144), c.completed);
    EXPECT_EQ(Int(Record(), 140), 5 - c.completed);
  }
}

TEST_F(CombinedTest, FillOfAnUnknownCombinedOrderChangesNothing) {
  Dispatch(FillLine({}));
  EXPECT_TRUE(Rows(kDeal).empty());
  EXPECT_TRUE(Rows(kPosition).empty());
  EXPECT_EQ(CommandsInOrder(), std::vector<std::string>{"_GlobalData _GetGlobalTableSet"});
}

TEST_F(CombinedTest, ClosingLegUsesTheDealPriceUnrounded) {
  Dispatch(CombinedLine(15008));
  Put(kPosition, {{0, "A"}, {2, "a0901"}, {3, "0"}, {13, "K1"}, {21, "1"}, {6, "3"}, {18, "0"},
                  {19, "10"}, {20, "10"}},
      24);
  // Buying to close 1 of 3 held short lots at 9: (3 x 10 - 1 x 9) / 2 = 10.5.
  Dispatch(FillLine({{16, "0"}, {18, "1"}, {22, "1"}, {24, "9"}, {53, "1"}, {54, "1"}}));
  const auto leg = One(kPosition, {{2, "a0901"}, {21, "1"}});
  EXPECT_EQ(leg[6], "2");
  EXPECT_EQ(leg[19], "10.5");
  EXPECT_EQ(leg[20], "10.5");
}

}  // namespace
}  // namespace push_test
