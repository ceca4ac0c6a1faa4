// The quote board's logic over a global table set made here: the groups of the
// watch-list, the quote table a group puts in place, row texts and colours, the cells
// that changed and flash, the order a price click asks for, and the relogin form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bus/global_memory.h"
#include "localdata/global_table_set.h"
#include "localdata/watch_quotes.h"
#include "modules/frame/core/quote_board.h"
#include "modules/frame/core/watch_edit.h"
#include "session/session_records.h"

namespace {

using frame_board::Board;
using frame_board::Group;
using frame_board::Row;
using frame_board::Tone;
using frame_board::WatchItem;

// Copies at most size − 1 bytes into zeroed fields, so each field stays terminated and longer
// strings are cut.
WatchItem Item(const char* exchange, const char* code) {
  WatchItem item{};
  std::memcpy(item.exchange, exchange, std::min(std::strlen(exchange), sizeof item.exchange - 1));
  std::memcpy(item.code, code, std::min(std::strlen(code), sizeof item.code - 1));
  return item;
}

// Test tick rule keyed on the code's first letter: 'm' codes show one decimal, 'i' codes two, and
// any other code none. The board receives it through decimals.
int Decimals(const char* code) {
  // a: tick 1 (no decimals), m: tick 0.5, i: tick 0.25
  if (code[0] == 'm') return 1;
  if (code[0] == 'i') return 2;
  return 0;
}

class QuoteBoardTest : public ::testing::Test {
 protected:
  // Two exchanges and two group tables: the contract table has room for 3 groups and the
  // combination table for 1. The second contract group bears exchange B's name, and ReadGroups
  // reports it as an exchange group of B.
  QuoteBoardTest() : set(std::make_unique<localdata::GlobalTableSet>()) {
    AddExchange("A", "郑商所");
    AddExchange("B", "大商所");
    contracts = Table(3);
    combinations = Table(1);
    set->watchList.contractGroups = contracts;
    set->watchList.combinationGroups = combinations;
    AddGroup(contracts, "自选一", {Item("B", "m2505"), Item("A", "a0901"), Item("B", "i2509")});
    AddGroup(contracts, "大商所", {});
    AddGroup(contracts, "空组", {});
    AddGroup(combinations, "组合", {Item("B", "SP m2505&m2509")});
  }
  // Frees every group of both tables, then the tables and the exchange block, all through the
  // global allocator that made them.
  ~QuoteBoardTest() override {
    for (localdata::GroupTable* table : {contracts, combinations}) {
      for (int i = 0; i < table->count; ++i) GlobalZeroFree(localdata::groupAt(table, i));
      GlobalZeroFree(table);
    }
    GlobalZeroFree(set->exchanges);
  }

  void AddExchange(const char* code, const char* name) {
    // The exchange block is made on first use with room for 10 records; count then indexes the
    // next free record.
    if (set->exchanges == nullptr) {
      set->exchanges = static_cast<localdata::ListBlock*>(
          GlobalZeroAlloc(sizeof(localdata::ListBlock) + 10 * sizeof(localdata::ExchangeRecord)));
      set->exchanges->capacity = 10;
    }
    auto* e = localdata::listEntry<localdata::ExchangeRecord>(set->exchanges, set->exchanges->count++);
    std::strcpy(e->code, code);
    std::strcpy(e->name, name);
  }
  static localdata::GroupTable* Table(int capacity) {
    auto* table = static_cast<localdata::GroupTable*>(GlobalZeroAlloc(localdata::groupTableSize(capacity)));
    table->capacity = capacity;
    return table;
  }
  static void AddGroup(localdata::GroupTable* table, const char* name, const std::vector<WatchItem>& items) {
    // A group is one block: the WatchGroup header, followed by room for capacity items starting at
    // group + 1.
    auto* group = static_cast<localdata::WatchGroup*>(GlobalZeroAlloc(localdata::watchGroupSize(10)));
    std::strcpy(group->name, name);
    group->exchangeGroup = 1;
    group->capacity = 10;
    group->itemCount = static_cast<int32_t>(items.size());
    if (!items.empty()) std::memcpy(group + 1, items.data(), items.size() * sizeof(WatchItem));
    // Fills the slot at count and advances count, so groups keep the order they were added in.
    localdata::setGroupAt(table, table->count++, group);
  }
  // Writes exchange and code into quote slot index and raises quoteCount to cover it; the other
  // fields keep their values.
  localdata::Quote& Record(int index, const char* exchange, const char* code) {
    localdata::WatchList& list = set->watchList;
    localdata::Quote& q = list.quotes[index].quote;
    std::strcpy(q.exchange, exchange);
    std::strcpy(q.code, code);
    if (list.quoteCount <= index) list.quoteCount = index + 1;
    return q;
  }
  // Lists the quote table as "exchange,code" up to quoteCount.
  std::vector<std::string> TableCodes() const {
    std::vector<std::string> codes;
    for (int i = 0; i < set->watchList.quoteCount; ++i)
      codes.push_back(std::string(set->watchList.quotes[i].quote.exchange) + "," + set->watchList.quotes[i].quote.code);
    return codes;
  }

  std::unique_ptr<localdata::GlobalTableSet> set;
  localdata::GroupTable* contracts = nullptr;
  localdata::GroupTable* combinations = nullptr;
  // The board calls this for each row's decimals.
  frame_board::DecimalsOf decimals = &Decimals;
};

TEST_F(QuoteBoardTest, GroupsComeInTableOrderWithTheirItemsAndExchange) {
  std::vector<Group> groups = frame_board::ReadGroups(*set);
  // Contract groups come first and combination groups after, each in table order: three plus one.
  ASSERT_EQ(groups.size(), 4u);
  struct Expected {
    const char* name;
    bool combination;
    const char* exchange;
    std::size_t items;
  };
  // Only the group named like exchange B reports an exchange code, and groups without items are
  // still listed.
  const Expected expected[] = {
      {"自选一", false, "", 3}, {"大商所", false, "B", 0}, {"空组", false, "", 0}, {"组合", true, "", 1}};
  for (std::size_t i = 0; i < groups.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(groups[i].name, expected[i].name);
    EXPECT_EQ(groups[i].combination, expected[i].combination);
    EXPECT_EQ(groups[i].exchangeCode, expected[i].exchange);
    EXPECT_EQ(groups[i].items.size(), expected[i].items);
  }
  EXPECT_STREQ(groups[0].items[1].code, "a0901");

  // A count beyond the capacity reads no further than the capacity.
  localdata::groupAt(contracts, 0)->itemCount = 500;
  // With itemCount 500 and capacity 10, ReadGroups takes 10 items: the three real ones and seven
  // zeroed slots of the block.
  EXPECT_EQ(frame_board::ReadGroups(*set)[0].items.size(), 10u);
}

TEST_F(QuoteBoardTest, AnExchangesCombinationGroupIsToldApartFromItsContractGroup) {
  Group contracts{"大商所", false, "B", {}};
  Group combinations{"大商所", true, "B", {}};
  Group own{"组合", true, "", {}};
  EXPECT_EQ(frame_board::GroupLabel(contracts), "大商所");
  // A combination group of an exchange gets a suffix after the exchange's name, so it reads apart
  // from the contract group. A user's own combination group keeps its plain name.
  EXPECT_EQ(frame_board::GroupLabel(combinations), "大商所组合");
  EXPECT_EQ(frame_board::GroupLabel(own), "组合");
}

TEST_F(QuoteBoardTest, PlacingAGroupKeepsTheQuotesOfContractsAlreadyShown) {
  // Quotes seeded before placing: a0901 is in the group and y2505 is not.
  Record(0, "A", "a0901").lastPrice = 3500;
  Record(1, "B", "y2505").lastPrice = 7000;
  std::vector<Group> groups = frame_board::ReadGroups(*set);

  // The table becomes the group's items in order. A contract already shown carries its quote to
  // its new slot (a0901 moves from 0 to 1), and a new one starts zeroed. PlaceGroup returns
  // whether the table changed.
  EXPECT_TRUE(frame_board::PlaceGroup(set->watchList, groups[0]));
  EXPECT_EQ(TableCodes(), (std::vector<std::string>{"B,m2505", "A,a0901", "B,i2509"}));
  EXPECT_EQ(set->watchList.quotes[1].quote.lastPrice, 3500) << "a0901 keeps its quote";
  EXPECT_EQ(set->watchList.quotes[0].quote.lastPrice, 0) << "m2505 waits for its first quote";
  EXPECT_FALSE(frame_board::PlaceGroup(set->watchList, groups[0])) << "nothing to renew";

  // The combination group replaces the table, its legs behind it (m2505 keeps its
  // quote); the old records behind them are cleared.
  set->watchList.quotes[0].quote.lastPrice = 3012;
  // Each combination's legs follow it, each leg once: m2505 and m2509 come from "SP m2505&m2509".
  // m2505 brings its 3012 to slot 1.
  EXPECT_TRUE(frame_board::PlaceGroup(set->watchList, groups[3]));
  EXPECT_EQ(TableCodes(), (std::vector<std::string>{"B,SP m2505&m2509", "B,m2505", "B,m2509"}));
  EXPECT_EQ(set->watchList.quotes[1].quote.lastPrice, 3012);
  EXPECT_EQ(set->watchList.quotes[3].quote.code[0], '\0');

  // A group without items leaves the table as it is.
  EXPECT_FALSE(frame_board::PlaceGroup(set->watchList, groups[1]));
  EXPECT_EQ(TableCodes().size(), 3u);

  // Legs take the room that is left: a full group of combinations keeps its 40 records.
  Group many = groups[3];
  many.items.clear();
  for (int i = 0; i < 45; ++i) many.items.push_back(Item("B", ("SP x" + std::to_string(i) + "&y").c_str()));
  EXPECT_TRUE(frame_board::PlaceGroup(set->watchList, many));
  EXPECT_EQ(set->watchList.quoteCount, localdata::kMaxQuoteRecords);
  EXPECT_STREQ(set->watchList.quotes[39].quote.code, "SP x39&y");
}

TEST_F(QuoteBoardTest, AnExchangeGroupWithoutItemsShowsThatExchangesRecords) {
  Record(0, "A", "a0901");
  Record(1, "B", "m2505");
  Record(2, "B", "SP m2505&m2509");
  Record(3, "B", "y2505");
  std::vector<Group> groups = frame_board::ReadGroups(*set);
  // Collects the codes GroupContracts finds for a group in the current quote table.
  auto codes = [&](const Group& group) {
    std::vector<std::string> out;
    for (const WatchItem& item : frame_board::GroupContracts(set->watchList, group)) out.push_back(item.code);
    return out;
  };
  // An exchange group without items takes the table's records of that exchange in table order,
  // contracts or combinations by the group's flag. a0901 belongs to A and is left out.
  EXPECT_EQ(codes(groups[1]), (std::vector<std::string>{"m2505", "y2505"}));
  EXPECT_TRUE(codes(groups[2]).empty()) << "a user's empty group shows nothing";
  Group exchangeCombinations = groups[1];
  exchangeCombinations.combination = true;
  EXPECT_EQ(codes(exchangeCombinations), (std::vector<std::string>{"SP m2505&m2509"}));
}

TEST_F(QuoteBoardTest, AnExchangeGroupWithoutItemsShowsTheExchangesContracts) {
  std::vector<Group> groups = frame_board::ReadGroups(*set);
  std::vector<WatchItem> all = {Item("A", "a0901"), Item("B", "m2505"), Item("B", "y2505")};
  for (int i = 0; i < 50; ++i) all.push_back(Item("B", ("c" + std::to_string(i)).c_str()));
  // Takes B's contracts from all in order and stops at 40: m2505, y2505, then c0 through c37.
  const Group shown = frame_board::ShownGroup(groups[1], all);  // 大商所
  ASSERT_EQ(shown.items.size(), 40u) << "as many as the quote table holds";
  EXPECT_STREQ(shown.items[0].code, "m2505");
  EXPECT_STREQ(shown.items[1].code, "y2505");
  EXPECT_STREQ(shown.items[39].code, "c37");
  EXPECT_EQ(frame_board::ShownGroup(groups[0], all).items.size(), 3u) << "a group of the user keeps its items";
  EXPECT_TRUE(frame_board::ShownGroup(groups[2], all).items.empty()) << "a user's empty group stays empty";
  EXPECT_EQ(frame_board::ShownGroup(groups[3], all).items.size(), 1u);
}

TEST_F(QuoteBoardTest, RowTextsUseTheTickDecimalsAndColoursAgainstThePreviousSettlement) {
  struct Case {
    const char* name;
    const char* code;
    double preSettlement, preClose, last, bid, ask;
    const char* lastText;
    const char* changeText;
    Tone tone;
  };
  // The reference is the previous settlement (price88), or the previous close (price96) when that
  // is 0. The change is last minus reference, signed, in the code's decimals: 3012.5 − 3000 gives
  // "+12.5". A zero change under two decimals is "0.00". With no reference the change is empty and
  // the tone flat, and a last price of 0 leaves both empty.
  const Case cases[] = {
      {"up from settlement", "m2505", 3000, 2990, 3012.5, 3012, 3013, "3012.5", "+12.5", Tone::kUp},
      {"down from settlement", "a0901", 3500, 3600, 3490, 3489, 3491, "3490", "-10", Tone::kDown},
      {"unchanged", "i2509", 800.25, 0, 800.25, 800, 800.5, "800.25", "0.00", Tone::kFlat},
      {"no settlement: previous close", "m2509", 0, 3100, 3090, 3089.5, 3090.5, "3090.0", "-10.0", Tone::kDown},
      {"no reference: flat, no change", "a0905", 0, 0, 3400, 3399, 3401, "3400", "", Tone::kFlat},
      {"no trade yet", "a0909", 3500, 0, 0, 0, 0, "", "", Tone::kFlat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    localdata::QuoteRecord record{};
    std::strcpy(record.quote.code, c.code);
    std::strcpy(record.quote.name, "名称");
    record.quote.price88 = c.preSettlement;
    record.quote.price96 = c.preClose;
    record.quote.lastPrice = c.last;
    record.quote.bidPrice = c.bid;
    record.quote.askPrice = c.ask;
    record.quote.bidVolume = 12;
    record.quote.number80 = 4000;
    record.quote.number84 = 150000;
    record.quote.price144 = 3300;
    Row row = frame_board::BuildRow(Item("B", c.code), &record, decimals);
    EXPECT_TRUE(row.quoted);
    EXPECT_EQ(row.cells[frame_board::kCode].text, c.code);
    EXPECT_EQ(row.cells[frame_board::kName].text, "名称");
    EXPECT_EQ(row.cells[frame_board::kLast].text, c.lastText);
    EXPECT_EQ(row.cells[frame_board::kLast].tone, c.tone);
    EXPECT_EQ(row.cells[frame_board::kChange].text, c.changeText);
    // Bid and upper limit (price144) are checked against PriceText with the code's decimals, the
    // formatter the row is expected to use.
    EXPECT_EQ(row.cells[frame_board::kBid].text, frame_board::PriceText(c.bid, Decimals(c.code)));
    EXPECT_EQ(row.cells[frame_board::kBidVolume].text, "12");
    EXPECT_EQ(row.cells[frame_board::kAskVolume].text, "") << "no volume, no text";
    // number80 shows as volume and number84 as open interest, both as whole numbers; an unset
    // lower limit of 0 shows as empty text.
    EXPECT_EQ(row.cells[frame_board::kVolume].text, "4000");
    EXPECT_EQ(row.cells[frame_board::kOpenInterest].text, "150000");
    EXPECT_EQ(row.cells[frame_board::kUpperLimit].text, frame_board::PriceText(3300, Decimals(c.code)));
    EXPECT_EQ(row.cells[frame_board::kLowerLimit].text, "");
  }
  // Without a record, and with a record that had no full quote yet, only the code shows.
  localdata::QuoteRecord waiting{};
  std::strcpy(waiting.quote.code, "y2505");
  const localdata::QuoteRecord* const records[] = {nullptr, &waiting};
  for (const localdata::QuoteRecord* record : records) {
    // With a null record the code still comes from the item. A record holding only its code is not
    // quoted either, and its other cells stay empty.
    Row missing = frame_board::BuildRow(Item("B", "y2505"), record, decimals);
    EXPECT_FALSE(missing.quoted);
    EXPECT_EQ(missing.cells[frame_board::kCode].text, "y2505");
    EXPECT_EQ(missing.cells[frame_board::kVolume].text, "");
  }
}

TEST_F(QuoteBoardTest, CombinationRowsShowTheCombinationBidAndAsk) {
  localdata::QuoteRecord record{};
  std::strcpy(record.quote.code, "SP m2505&m2509");
  record.quote.lastPrice = localdata::kComboSentinel;  // a leg without a last price
  record.quote.bidPrice = 11;                          // the exchange's own: not shown
  record.quote.comboBidPrice = -12.5;
  record.quote.comboBidVolume = 5;
  record.quote.comboAskPrice = localdata::kComboSentinel;
  record.quote.comboAskVolume = 3;
  // kComboSentinel counts as no price, so the last cell stays empty, and the exchange's own
  // bidPrice is passed over for comboBidPrice.
  Row row = frame_board::BuildRow(Item("B", "SP m2505&m2509"), &record, decimals);
  EXPECT_TRUE(row.combination);
  EXPECT_EQ(row.cells[frame_board::kLast].text, "");
  // Decimals gives 0 for a code starting with 'S', so the one decimal shown means the board asked
  // with the first leg's code.
  EXPECT_EQ(row.cells[frame_board::kBid].text, "-12.5") << "first leg's decimals";
  EXPECT_EQ(row.cells[frame_board::kBidVolume].text, "5");
  EXPECT_EQ(row.cells[frame_board::kAsk].text, "") << "no combination ask price";
  EXPECT_EQ(row.cells[frame_board::kAskVolume].text, "3");
}

TEST_F(QuoteBoardTest, OnlyFlaggedRowsAreReadAgainAndTheirChangedCellsFlashForAWhile) {
  std::vector<Group> groups = frame_board::ReadGroups(*set);
  frame_board::PlaceGroup(set->watchList, groups[0]);
  localdata::Quote& m = set->watchList.quotes[0].quote;
  localdata::Quote& a = set->watchList.quotes[1].quote;
  m.price88 = 3000;
  m.lastPrice = 3000;
  a.price88 = 3500;
  a.lastPrice = 3500;
  // Show builds one row for each contract of the group from the current records.
  Board board;
  board.Show(set->watchList, groups[0], decimals);
  ASSERT_EQ(board.Rows().size(), 3u);
  EXPECT_TRUE(board.Shows(frame_board::GroupContracts(set->watchList, groups[0])));

  m.lastPrice = 3010;  // record 0 changed and is flagged
  a.lastPrice = 3400;  // record 1 changed without its flag: not read yet
  // Bit i of the mask flags record i; with read-all off, only flagged rows are read. Refresh
  // returns the cells that changed and starts their flash at the given millisecond time.
  std::vector<Board::CellRef> changed = board.Refresh(set->watchList, 1u, false, decimals, 1000);
  EXPECT_EQ(changed, (std::vector<Board::CellRef>{{0, frame_board::kLast}, {0, frame_board::kChange}}));
  EXPECT_EQ(board.Rows()[0].cells[frame_board::kLast].tone, Tone::kUp);
  EXPECT_EQ(board.Rows()[1].cells[frame_board::kLast].text, "3500");
  EXPECT_TRUE(board.Flashing(0, frame_board::kLast));
  EXPECT_FALSE(board.Flashing(0, frame_board::kBid));

  // Reading all takes in row 1; its tone turns to down.
  changed = board.Refresh(set->watchList, 0, true, decimals, 1300);
  EXPECT_EQ(changed, (std::vector<Board::CellRef>{{1, frame_board::kLast}, {1, frame_board::kChange}}));
  EXPECT_EQ(board.Rows()[1].cells[frame_board::kLast].tone, Tone::kDown);
  EXPECT_TRUE(board.Refresh(set->watchList, ~uint64_t{0}, true, decimals, 1400).empty()) << "nothing new";

  // A flash lasts 600 ms: cells flashed at 1000 end at 1600 and not at 1599.
  EXPECT_TRUE(board.EndedFlashes(1599).empty());
  EXPECT_EQ(board.EndedFlashes(1600), (std::vector<Board::CellRef>{{0, frame_board::kLast}, {0, frame_board::kChange}}));
  EXPECT_FALSE(board.Flashing(0, frame_board::kLast));
  EXPECT_EQ(board.EndedFlashes(1900).size(), 2u) << "row 1's flashes end 600 ms after they began";
  EXPECT_TRUE(board.EndedFlashes(5000).empty());

  // A changed cell that changes again flashes from the later change; the clock may wrap.
  m.lastPrice = 3020;
  // The times are 32-bit unsigned, so the sums below wrap: 0xFFFFFF00 + 600 is 344 and 0xFFFFFFF0
  // + 600 is 584.
  board.Refresh(set->watchList, 1u, false, decimals, 0xFFFFFF00u);
  m.lastPrice = 3030;
  board.Refresh(set->watchList, 1u, false, decimals, 0xFFFFFFF0u);
  // At 344 only 360 ms have passed since the second change at 0xFFFFFFF0, so the restarted flash
  // is still on; at 584 the 600 ms are up.
  EXPECT_TRUE(board.EndedFlashes(0xFFFFFF00u + 600).empty());
  EXPECT_EQ(board.EndedFlashes(0xFFFFFFF0u + 600).size(), 2u);

  // A contract that moves to another record is read again without a flag.
  std::swap(set->watchList.quotes[0], set->watchList.quotes[1]);
  m.lastPrice = 1;  // now the record of a0901
  // Neither a flag nor read-all is given, yet row 1 is read again, because a0901 is now found in
  // record 0.
  changed = board.Refresh(set->watchList, 0, false, decimals, 9000);
  EXPECT_EQ(board.Rows()[1].cells[frame_board::kLast].text, "1");
  EXPECT_EQ(board.Rows()[0].cells[frame_board::kLast].text, "3030.0");
}

TEST_F(QuoteBoardTest, AClickOnTheAskBuysAndOnTheBidSellsAtTheShownPrice) {
  localdata::QuoteRecord record{};
  std::strcpy(record.quote.code, "m2505");
  std::strcpy(record.quote.name, "豆粕2505");
  record.quote.bidPrice = 3011.5;
  record.quote.askPrice = 3012;
  Row row = frame_board::BuildRow(Item("B", "m2505"), &record, decimals);
  struct Case {
    int column;
    bool asks;
    const char* direction;
    const char* price;
  };
  // The ask column gives direction "1" at the ask price and the bid column "2" at the bid price,
  // both in the row's decimals (3012 shows as "3012.0"). Other columns make no order.
  const Case cases[] = {
      {frame_board::kAsk, true, "1", "3012.0"},
      {frame_board::kBid, true, "2", "3011.5"},
      {frame_board::kLast, false, "", ""},
      {frame_board::kAskVolume, false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    frame_board::OrderAsk ask;
    ASSERT_EQ(frame_board::OrderFromClick(row, c.column, &ask), c.asks);
    if (!c.asks) continue;
    EXPECT_EQ(ask.code, "m2505");
    EXPECT_EQ(ask.direction, c.direction);
    EXPECT_EQ(ask.price, c.price);
  }
  record.quote.askPrice = 0;
  row = frame_board::BuildRow(Item("B", "m2505"), &record, decimals);
  frame_board::OrderAsk ask;
  EXPECT_FALSE(frame_board::OrderFromClick(row, frame_board::kAsk, &ask)) << "no price to order at";
  EXPECT_FALSE(frame_board::OrderFromClick(frame_board::BuildRow(Item("B", "m2505"), nullptr, decimals),
                                           frame_board::kBid, &ask));
}

// ---- editing the user's groups -----------------------------------------------------

using frame_board::EditResult;

// Lists a group's items as "exchange,code" for order checks.
std::vector<std::string> Codes(const Group& group) {
  std::vector<std::string> codes;
  for (const WatchItem& item : group.items) codes.push_back(std::string(item.exchange) + "," + item.code);
  return codes;
}

TEST_F(QuoteBoardTest, AddingToAFullGroupBlockMovesItIntoALargerOneAndKeepsTheOrder) {
  const int empty = 2;  // 空组: capacity 10
  // Fills the empty third group's ten places exactly.
  for (int i = 0; i < 10; ++i)
    ASSERT_EQ(frame_board::AddToGroup(contracts, empty, Item("A", ("c" + std::to_string(i)).c_str())),
              EditResult::kDone);
  const localdata::WatchGroup* before = localdata::groupAt(contracts, empty);
  EXPECT_EQ(before->capacity, 10);
  struct Case {
    WatchItem item;
    EditResult result;
    int count;
  };
  // The eleventh item moves the group into a block for 20. An item matching both exchange and code
  // is refused as present, while the same code under another exchange is added.
  const Case cases[] = {
      {Item("B", "m2509"), EditResult::kDone, 11},     // the eleventh: a block for 20
      {Item("A", "c3"), EditResult::kPresent, 11},     // already there
      {Item("B", "c3"), EditResult::kDone, 12},        // same code, another exchange
  };
  for (const Case& c : cases) {
    EXPECT_EQ(frame_board::AddToGroup(contracts, empty, c.item), c.result) << c.item.exchange << c.item.code;
    EXPECT_EQ(localdata::groupAt(contracts, empty)->itemCount, c.count);
  }
  const localdata::WatchGroup* after = localdata::groupAt(contracts, empty);
  EXPECT_EQ(after->capacity, 20);
  EXPECT_STREQ(after->name, "空组");
  EXPECT_EQ(after->exchangeGroup, 1) << "the header travels with the items";
  // Order survives the move: the first ten items, then the two added.
  const Group group = frame_board::ReadGroups(*set)[empty];
  ASSERT_EQ(group.items.size(), 12u);
  EXPECT_EQ(Codes(group).front(), "A,c0");
  EXPECT_EQ(Codes(group)[10], "B,m2509");
  EXPECT_EQ(Codes(group)[11], "B,c3");
}

TEST_F(QuoteBoardTest, AGroupTakesNoMoreContractsThanTheBoardCanShow) {
  const int empty = 2;
  // kGroupItemLimit adds succeed; the next returns kFull and leaves the count at the limit.
  for (int i = 0; i < frame_board::kGroupItemLimit; ++i)
    ASSERT_EQ(frame_board::AddToGroup(contracts, empty, Item("A", ("c" + std::to_string(i)).c_str())),
              EditResult::kDone);
  EXPECT_EQ(frame_board::AddToGroup(contracts, empty, Item("A", "one more")), EditResult::kFull);
  EXPECT_EQ(localdata::groupAt(contracts, empty)->itemCount, frame_board::kGroupItemLimit);
  EXPECT_EQ(frame_board::EditMessage(EditResult::kFull), "自选组最多只能有40个合约！");
}

TEST_F(QuoteBoardTest, RemovingClosesTheGapAndRefusesWhatIsNotThere) {
  struct Case {
    int index;
    WatchItem item;
    EditResult result;
    std::vector<std::string> left;  // 自选一 afterwards
  };
  // The cases run in turn on the same group, each seeing the earlier removals. A match needs both
  // exchange and code, and an index outside the table gives kNoGroup.
  const Case cases[] = {
      {0, Item("A", "a0901"), EditResult::kDone, {"B,m2505", "B,i2509"}},
      {0, Item("A", "a0901"), EditResult::kMissing, {"B,m2505", "B,i2509"}},
      {0, Item("A", "m2505"), EditResult::kMissing, {"B,m2505", "B,i2509"}},  // code alone is not enough
      {7, Item("B", "m2505"), EditResult::kNoGroup, {"B,m2505", "B,i2509"}},
      {-1, Item("B", "m2505"), EditResult::kNoGroup, {"B,m2505", "B,i2509"}},
      {0, Item("B", "i2509"), EditResult::kDone, {"B,m2505"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(frame_board::RemoveFromGroup(contracts, c.index, c.item), c.result) << c.item.code;
    EXPECT_EQ(Codes(frame_board::ReadGroups(*set)[0]), c.left) << c.item.code;
  }
  // Items sit right after the WatchGroup header. After two of three are removed, the slot just
  // past the count reads as cleared.
  const auto* items = reinterpret_cast<const WatchItem*>(localdata::groupAt(contracts, 0) + 1);
  EXPECT_EQ(items[1].code[0], '\0') << "the freed place is cleared";
}

TEST_F(QuoteBoardTest, AGroupThatCannotGrowStaysAsItWas) {
  struct NoMemory {
    // Every allocation fails while this is installed, and freeing still goes to the platform
    // allocator.
    static void* Alloc(std::size_t) { return nullptr; }
    static void Free(void* block) { platformGlobalMemory().free(block); }
  };
  for (int i = 0; i < 10; ++i) frame_board::AddToGroup(contracts, 2, Item("A", ("c" + std::to_string(i)).c_str()));
  const localdata::WatchGroup* before = localdata::groupAt(contracts, 2);
  {
    // Installed for this block only; the previous allocator is back once failing is destroyed.
    ScopedGlobalMemory failing({&NoMemory::Alloc, &NoMemory::Free});
    EXPECT_EQ(frame_board::AddToGroup(contracts, 2, Item("A", "c10")), EditResult::kNoMemory);
  }
  // After the failed growth the table still holds the old block, with its count unchanged.
  EXPECT_EQ(localdata::groupAt(contracts, 2), before);
  EXPECT_EQ(before->itemCount, 10);
}

TEST_F(QuoteBoardTest, DeletingAGroupClosesTheTable) {
  // Index 3 is past the three contract groups, so nothing is deleted.
  EXPECT_FALSE(frame_board::DeleteGroup(contracts, 3));
  ASSERT_TRUE(frame_board::DeleteGroup(contracts, 0));
  std::vector<std::string> names;
  // tableIndex is a group's place within its own table, so the combination group counts from 0
  // again.
  for (const Group& group : frame_board::ReadGroups(*set)) names.push_back(group.name + "@" + std::to_string(group.tableIndex));
  EXPECT_EQ(names, (std::vector<std::string>{"大商所@0", "空组@1", "组合@0"}));
  EXPECT_EQ(contracts->count, 2);
  // The slot past the new count is emptied.
  EXPECT_EQ(localdata::groupAt(contracts, 2), nullptr);
}

TEST_F(QuoteBoardTest, ANewGroupNeedsAFreeNameThatIsNoExchanges) {
  struct Case {
    std::string name;
    bool combination;
    const char* problem;
  };
  // An empty string means the name is allowed. Names over 30 bytes are refused, and a taken name
  // is refused only within the same table. A name equal to an exchange's is refused in both
  // tables.
  const Case cases[] = {
      {"", false, "组名不能为空！"},
      {std::string(31, 'x'), false, "组名不能超过30个字节！"},
      {std::string(30, 'x'), false, ""},
      {"自选一", false, "组名已经存在，不允许增加同名组！"},
      {"自选一", true, ""},  // the other table
      {"组合", true, "组名已经存在，不允许增加同名组！"},
      {"郑商所", false, "组名不能与交易所同名！"},
      {"郑商所", true, "组名不能与交易所同名！"},
      {"我的组", false, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(frame_board::GroupNameProblem(c.name, *set, c.combination), c.problem) << c.name << c.combination;
  Group exchange;
  exchange.exchangeCode = "B";
  // A group with an exchange code is not the user's, and a default Group is.
  EXPECT_FALSE(frame_board::IsUserGroup(exchange));
  EXPECT_TRUE(frame_board::IsUserGroup(Group()));
}

TEST(ReloginFormTest, CarriesTheLoginAndTheServerGroupAtTheirPlaces) {
  requests::LoginInfo info{};
  // The 'x' fill gives every field non-zero neighbours, so a copy that ran past a field's
  // terminator would show in the form.
  std::memset(&info, 'x', sizeof info);  // neighbours of every field are not copied along
  std::memcpy(info.accountId, "8001\0", 5);
  std::memcpy(info.tradePassword, "pw1\0", 4);
  std::memcpy(info.loginFormCode, "F01\0", 4);
  std::memcpy(info.certType, "2\0", 2);
  std::memcpy(info.certPassword, "cp\0", 3);
  // A varying byte pattern, so a shifted or partial copy to kServerGroupOffset fails the compare.
  std::vector<unsigned char> group(1252);
  for (std::size_t i = 0; i < group.size(); ++i) group[i] = static_cast<unsigned char>(i * 7 + 1);
  // 0xEE marks bytes the form maker left unwritten; the reserved bytes must come out zero.
  std::vector<unsigned char> form(session::kLoginFormSize, 0xEE);
  frame_board::MakeReloginForm(info, group.data(), form.data());
  const auto* f = reinterpret_cast<const session::LoginForm*>(form.data());
  EXPECT_STREQ(f->accountId, "8001");
  EXPECT_STREQ(f->tradePassword, "pw1");
  EXPECT_STREQ(f->loginFormCode, "F01");
  EXPECT_STREQ(f->certType, "2");
  EXPECT_STREQ(f->certPassword, "cp");
  EXPECT_EQ(form[49], 0);
  EXPECT_EQ(form[1275], 0) << "the reserved bytes are zero";
  EXPECT_EQ(std::memcmp(form.data() + session::kServerGroupOffset, group.data(), group.size()), 0);
  // A 17-byte field without terminator stays within its width.
  std::memset(info.accountId, '9', sizeof info.accountId);
  // With all 17 bytes of accountId set and no terminator, the form's field holds exactly those 17.
  // A null server group leaves the first byte at its offset zero.
  frame_board::MakeReloginForm(info, nullptr, form.data());
  EXPECT_EQ(std::string(f->accountId), std::string(17, '9'));
  EXPECT_EQ(form[session::kServerGroupOffset], 0);
}

}  // namespace
