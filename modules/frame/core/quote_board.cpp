/*
 * Turns the watch-list's group tables and quote records into text rows for the board's grid, and
 * tracks which cells changed and for how long they flash. ReadGroups lists the groups;
 * GroupContracts and ShownGroup decide which contracts a group holds; PlaceGroup rewrites the
 * quote table so those contracts and their combination legs have records. Board::Show builds one
 * row per contract when a group is chosen. After that, Refresh rebuilds only rows whose record
 * changed or moved, and EndedFlashes hands back the cells whose flash time is over.
 * MakeReloginForm packs login details into the session's login form.
 */
#include "modules/frame/core/quote_board.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "localdata/fixed_text.h"
#include "localdata/price_text.h"
#include "localdata/watch_quotes.h"
#include "session/session_records.h"

namespace frame_board {

// One entry per grid column, each with a title, a width and a flag; kColumnCount entries in the
// order the cells of a Row are indexed.
const BoardColumn kColumns[kColumnCount] = {
    {"代码", 110, false}, {"名称", 100, false}, {"最新价", 80, true}, {"涨跌", 70, true},
    {"买价", 80, true},   {"买量", 60, true},   {"卖价", 80, true},   {"卖量", 60, true},
    {"成交量", 80, true}, {"持仓量", 80, true}, {"涨停", 80, true},   {"跌停", 80, true},
};

namespace {

// Reads a fixed-width field that may have no terminator: the text stops at the first NUL or at
// width, so a full four-byte field "IF23" still gives "IF23".
std::string FixedText(const char* text, std::size_t width) { return std::string(text, strnlen(text, width)); }

// Compares only the text before each field's first NUL, so bytes left after a terminator never
// make two contracts differ.
bool SameContract(const WatchItem& item, const localdata::Quote& quote) {
  return FixedText(item.exchange, sizeof item.exchange) == FixedText(quote.exchange, sizeof quote.exchange) &&
         FixedText(item.code, sizeof item.code) == FixedText(quote.code, sizeof quote.code);
}

// The same comparison between two items; used to skip duplicate legs and to check what the board
// shows.
bool SameItem(const WatchItem& a, const WatchItem& b) {
  return FixedText(a.exchange, sizeof a.exchange) == FixedText(b.exchange, sizeof b.exchange) &&
         FixedText(a.code, sizeof a.code) == FixedText(b.code, sizeof b.code);
}

// The quote record showing the contract, -1 when none does.
int RecordOf(const localdata::WatchList& list, const WatchItem& item) {
  // Linear scan, so when two records hold one contract the first wins.
  const int count = localdata::watchQuoteCount(list);
  for (int i = 0; i < count; ++i)
    if (SameContract(item, list.quotes[i].quote)) return i;
  return -1;
}

// Starts from a zeroed item, so fields shorter than their width stay terminated.
WatchItem ItemOf(const localdata::Quote& quote) {
  WatchItem item{};
  localdata::copyFixedText(item.exchange, sizeof item.exchange, quote.exchange, sizeof quote.exchange);
  localdata::copyFixedText(item.code, sizeof item.code, quote.code, sizeof quote.code);
  return item;
}

// The buffers are one byte wider than the fields so the parser always gets terminated text. It is
// a combination only when at least two legs and a combination code were parsed; parsed receives
// the result either way.
bool IsCombinationCode(const WatchItem& item, localdata::ComboCode* parsed = nullptr) {
  char exchange[sizeof item.exchange + 1], code[sizeof item.code + 1];
  localdata::copyFixedText(exchange, sizeof exchange, item.exchange, sizeof item.exchange);
  localdata::copyFixedText(code, sizeof code, item.code, sizeof item.code);
  localdata::ComboCode combo;
  localdata::ParseComboCode(exchange, code, &combo);
  if (parsed != nullptr) *parsed = combo;
  return combo.legCount >= 2 && combo.code[0] != '\0';
}

std::string Number(long long value) { return std::to_string(value); }

}  // namespace

// A combination group named after an exchange shares its name with that exchange's contract group;
// the suffix keeps the two tabs apart, so "X" becomes "X组合".
std::string GroupLabel(const Group& group) {
  return group.combination && !group.exchangeCode.empty() ? group.name + "组合" : group.name;
}

// Contract groups come first, then combination groups, so a result's index is not its place in its
// table; tableIndex keeps that place.
std::vector<Group> ReadGroups(const localdata::GlobalTableSet& set) {
  std::vector<Group> groups;
  const localdata::GroupTable* tables[] = {set.watchList.contractGroups, set.watchList.combinationGroups};
  for (int t = 0; t < 2; ++t) {
    const localdata::GroupTable* table = tables[t];
    for (int i = 0; i < localdata::groupCountOf(table); ++i) {
      const localdata::WatchGroup* source = localdata::groupAt(table, i);
      if (source == nullptr) continue;
      Group group;
      group.name = FixedText(source->name, sizeof source->name);
      group.combination = t == 1;
      group.tableIndex = i;
      // The stored count is trusted only within the capacity: itemCount 12 with capacity 10 reads
      // 10 items, and a negative count or capacity reads none.
      const int items = std::clamp(source->itemCount, 0, std::max(source->capacity, 0));
      // A group's items lie directly after its header.
      const auto* item = reinterpret_cast<const WatchItem*>(source + 1);
      group.items.assign(item, item + items);
      // A group named after an exchange stands for that exchange.
      const int exchanges = set.exchanges != nullptr ? std::max(set.exchanges->count, 0) : 0;
      // Bounded by both count and capacity; the first exchange whose name matches the group name
      // wins.
      for (int e = 0; e < exchanges && e < set.exchanges->capacity; ++e) {
        auto* exchange = localdata::listEntry<localdata::ExchangeRecord>(set.exchanges, e);
        if (FixedText(exchange->name, sizeof exchange->name) == group.name) {
          group.exchangeCode = FixedText(exchange->code, sizeof exchange->code);
          break;
        }
      }
      groups.push_back(std::move(group));
    }
  }
  return groups;
}

// Listed items win. Each is copied into terminated fields, items with an empty code are dropped,
// and the list stops at kMaxQuoteRecords. Without items, an exchange group takes the quote records
// of that exchange whose kind (combination or not) matches the group. A group with neither gives
// nothing.
std::vector<WatchItem> GroupContracts(const localdata::WatchList& list, const Group& group) {
  std::vector<WatchItem> contracts;
  if (!group.items.empty()) {
    for (const WatchItem& item : group.items) {
      if (contracts.size() >= static_cast<std::size_t>(localdata::kMaxQuoteRecords)) break;
      WatchItem clean{};  // terminated within their widths, whatever the item held
      localdata::copyFixedText(clean.exchange, sizeof clean.exchange, item.exchange, sizeof item.exchange);
      localdata::copyFixedText(clean.code, sizeof clean.code, item.code, sizeof item.code);
      if (clean.code[0] != '\0') contracts.push_back(clean);
    }
    return contracts;
  }
  if (group.exchangeCode.empty()) return contracts;
  const int count = localdata::watchQuoteCount(list);
  for (int i = 0; i < count; ++i) {
    const localdata::Quote& quote = list.quotes[i].quote;
    WatchItem item = ItemOf(quote);
    if (item.code[0] == '\0' || FixedText(item.exchange, sizeof item.exchange) != group.exchangeCode) continue;
    if (IsCombinationCode(item) == group.combination) contracts.push_back(item);
  }
  return contracts;
}

// Only a contract group named after an exchange and holding no items is filled, with every
// contract of that exchange from allContracts up to kMaxQuoteRecords; any other group comes back
// unchanged.
Group ShownGroup(const Group& group, const std::vector<WatchItem>& allContracts) {
  Group shown = group;
  if (!group.items.empty() || group.combination || group.exchangeCode.empty()) return shown;
  for (const WatchItem& item : allContracts) {
    if (shown.items.size() >= static_cast<std::size_t>(localdata::kMaxQuoteRecords)) break;
    if (FixedText(item.exchange, sizeof item.exchange) == group.exchangeCode) shown.items.push_back(item);
  }
  return shown;
}

// Reorders the quote table to the group's contracts. It returns false when the group is empty or
// the table already matches, and writes nothing in those cases.
bool PlaceGroup(localdata::WatchList& list, const Group& group) {
  if (group.items.empty()) return false;
  std::vector<WatchItem> wanted = GroupContracts(list, group);
  // The host computes a combination's prices from its legs' records: they join the table
  // behind the group's own contracts.
  const std::size_t shown = wanted.size();
  // Each leg takes the exchange of its combination. Example: group [A, B&C] becomes [A, B&C, B,
  // C]; a leg already present or past the cap is not added.
  for (std::size_t i = 0; i < shown; ++i) {
    localdata::ComboCode combo;
    if (!IsCombinationCode(wanted[i], &combo)) continue;
    for (int leg = 0; leg < combo.legCount && leg < localdata::kComboMaxLegs; ++leg) {
      WatchItem item{};
      std::memcpy(item.exchange, wanted[i].exchange, sizeof item.exchange);
      localdata::copyFixedText(item.code, sizeof item.code, combo.legs[leg], sizeof combo.legs[leg]);
      const bool known = std::any_of(wanted.begin(), wanted.end(), [&](const WatchItem& w) { return SameItem(w, item); });
      if (!known && wanted.size() < static_cast<std::size_t>(localdata::kMaxQuoteRecords)) wanted.push_back(item);
    }
  }
  const int count = localdata::watchQuoteCount(list);
  // The table already matches only when its count and every position agree.
  bool same = count == static_cast<int>(wanted.size());
  for (int i = 0; same && i < count; ++i) same = SameContract(wanted[i], list.quotes[i].quote);
  if (same) return false;
  // Copied first because the loop below overwrites list.quotes in place; a contract kept from
  // before keeps its last quote, and a new one starts zeroed with only exchange and code.
  std::vector<localdata::QuoteRecord> old(list.quotes, list.quotes + count);
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    localdata::QuoteRecord record{};
    auto kept = std::find_if(old.begin(), old.end(),
                             [&](const localdata::QuoteRecord& r) { return SameContract(wanted[i], r.quote); });
    if (kept != old.end()) {
      record = *kept;
    } else {
      std::memcpy(record.quote.exchange, wanted[i].exchange, sizeof wanted[i].exchange);
      std::memcpy(record.quote.code, wanted[i].code, sizeof wanted[i].code);
    }
    list.quotes[i] = record;
  }
  // Records past the new count are cleared so no stale contract stays behind the count.
  for (int i = static_cast<int>(wanted.size()); i < count; ++i) list.quotes[i] = localdata::QuoteRecord{};
  list.quoteCount = static_cast<int32_t>(wanted.size());
  return true;
}

std::string PriceText(double price, int decimals) {
  // Zero, NaN and infinity all show as an empty cell.
  if (price == 0 || !std::isfinite(price)) return std::string();
  return localdata::PriceText(price, decimals);
}

double ReferencePrice(const localdata::Quote& quote) {
  if (quote.price88 > 0) return quote.price88;  // previous settlement
  if (quote.price96 > 0) return quote.price96;  // previous close
  return 0;
}

// NaN fails the > 0 tests, so a missing price or reference is flat, as is an equal price.
Tone ToneOf(double price, double reference) {
  if (!(price > 0) || !(reference > 0) || price == reference) return Tone::kFlat;
  return price > reference ? Tone::kUp : Tone::kDown;
}

// Every row gets its contract and code cell. The other cells are filled only once the record has a
// name or a last price, and row.quoted marks that.
Row BuildRow(const WatchItem& contract, const localdata::QuoteRecord* record, const DecimalsOf& decimals) {
  Row row;
  localdata::copyFixedText(row.contract.exchange, sizeof row.contract.exchange, contract.exchange,
                           sizeof contract.exchange);
  localdata::copyFixedText(row.contract.code, sizeof row.contract.code, contract.code, sizeof contract.code);
  localdata::ComboCode combo;
  row.combination = IsCombinationCode(row.contract, &combo);
  row.cells[kCode].text = row.contract.code;
  // A record without a name and a last price has had no full quote yet.
  if (record == nullptr || (record->quote.name[0] == '\0' && record->quote.lastPrice == 0)) return row;
  row.quoted = true;
  const localdata::Quote& q = record->quote;
  row.cells[kName].text = FixedText(q.name, sizeof q.name);
  // A combination's prices come from its legs: the first leg's decimals (at most the four
  // the combination prices are rounded to).
  const int d = row.combination ? std::min(decimals ? decimals(combo.legs[0]) : 0, 4)
                                : (decimals ? decimals(row.contract.code) : 0);
  auto price = [&](double value) {
    // The combination's "no price" is shown as none.
    return row.combination && value == localdata::kComboSentinel ? std::string() : PriceText(value, d);
  };
  const double reference = ReferencePrice(q);
  // The sentinel becomes 0, so the last price is flat and the change cell stays empty.
  const double last = row.combination && q.lastPrice == localdata::kComboSentinel ? 0 : q.lastPrice;
  row.cells[kLast] = {price(last), ToneOf(last, reference)};
  if (last > 0 && reference > 0) {
    char text[64];
    const double change = last - reference;
    // A nonzero change is signed and a zero one is not. Example: last 3512.4, reference 3500, d 1
    // gives "+12.4".
    std::snprintf(text, sizeof text, change == 0 ? "%.*f" : "%+.*f", std::clamp(d, 0, 8), change);
    row.cells[kChange] = {text, ToneOf(last, reference)};
  }
  const double bid = row.combination ? q.comboBidPrice : q.bidPrice;
  const double ask = row.combination ? q.comboAskPrice : q.askPrice;
  const int bidVolume = row.combination ? q.comboBidVolume : q.bidVolume;
  const int askVolume = row.combination ? q.comboAskVolume : q.askVolume;
  row.cells[kBid] = {price(bid), ToneOf(bid, reference)};
  row.cells[kAsk] = {price(ask), ToneOf(ask, reference)};
  // Zero bid or ask volume shows blank, while volume and open interest are always shown, 0
  // included.
  if (bidVolume != 0) row.cells[kBidVolume].text = Number(bidVolume);
  if (askVolume != 0) row.cells[kAskVolume].text = Number(askVolume);
  row.cells[kVolume].text = Number(q.number80);
  row.cells[kOpenInterest].text = Number(q.number84);
  row.cells[kUpperLimit].text = price(q.price144);
  row.cells[kLowerLimit].text = price(q.price152);
  return row;
}

// Columns whose text or tone differ, in column order.
std::vector<int> ChangedColumns(const Row& before, const Row& after) {
  std::vector<int> changed;
  for (int c = 0; c < kColumnCount; ++c)
    if (before.cells[c] != after.cells[c]) changed.push_back(c);
  return changed;
}

// Starts over: old rows and flashes are dropped. records_ keeps each row's record index, or -1, so
// Refresh can tell when a contract moved.
void Board::Show(const localdata::WatchList& list, const Group& group, const DecimalsOf& decimals) {
  rows_.clear();
  records_.clear();
  flashes_.clear();
  for (const WatchItem& item : GroupContracts(list, group)) {
    const int record = RecordOf(list, item);
    rows_.push_back(BuildRow(item, record >= 0 ? &list.quotes[record] : nullptr, decimals));
    records_.push_back(record);
  }
}

// A row is rebuilt when readAll is set, when its record's bit is set (record 3 is bit value 8), or
// when its record index moved. Records from 64 up have no bit, so they refresh only on readAll or
// a move.
std::vector<Board::CellRef> Board::Refresh(const localdata::WatchList& list, uint64_t changedRecords,
                                           bool readAll, const DecimalsOf& decimals, uint32_t now) {
  std::vector<CellRef> changed;
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    const int record = RecordOf(list, rows_[r].contract);
    const bool bit = record >= 0 && record < 64 && (changedRecords >> record & 1u) != 0;
    if (!readAll && !bit && record == records_[r]) continue;
    Row fresh = BuildRow(rows_[r].contract, record >= 0 ? &list.quotes[record] : nullptr, decimals);
    for (int column : ChangedColumns(rows_[r], fresh)) {
      const CellRef cell{static_cast<int>(r), column};
      changed.push_back(cell);
      // A cell that changes again restarts its flash: its old entry goes before the new one is
      // added.
      flashes_.erase(std::remove_if(flashes_.begin(), flashes_.end(),
                                    [&](const Flash& f) { return f.cell == cell; }),
                     flashes_.end());
      flashes_.push_back({cell, now});
    }
    rows_[r] = std::move(fresh);
    records_[r] = record;
  }
  return changed;
}

std::vector<Board::CellRef> Board::EndedFlashes(uint32_t now) {
  std::vector<CellRef> ended;
  // Unsigned subtraction keeps the elapsed time right across a wrap of the millisecond count: now
  // 5 with since 0xFFFFFFF0 gives 21.
  auto over = [&](const Flash& f) { return now - f.since >= flashMilliseconds_; };
  for (const Flash& f : flashes_)
    if (over(f)) ended.push_back(f.cell);
  flashes_.erase(std::remove_if(flashes_.begin(), flashes_.end(), over), flashes_.end());
  return ended;
}

// True only for the same contracts in the same order.
bool Board::Shows(const std::vector<WatchItem>& contracts) const {
  if (contracts.size() != rows_.size()) return false;
  for (std::size_t i = 0; i < contracts.size(); ++i)
    if (!SameItem(contracts[i], rows_[i].contract)) return false;
  return true;
}

bool Board::Flashing(int row, int column) const {
  return std::any_of(flashes_.begin(), flashes_.end(),
                     [&](const Flash& f) { return f.cell.row == row && f.cell.column == column; });
}

bool OrderFromClick(const Row& row, int column, OrderAsk* ask) {
  // Only bid and ask cells of a quoted row with a shown price make an order; the ask column gives
  // direction "1" and the bid column "2".
  if (ask == nullptr || !row.quoted || (column != kBid && column != kAsk)) return false;
  const std::string& price = row.cells[column].text;
  if (price.empty()) return false;
  ask->code = row.contract.code;
  ask->direction = column == kAsk ? "1" : "2";
  // The price is the text as shown, at the row's decimals.
  ask->price = price;
  return true;
}

// Builds the form in a zeroed LoginForm and copies all of it into form, which must hold
// kLoginFormSize bytes. When serverGroup is given, every byte from kServerGroupOffset to the end
// is then replaced from it, so it must hold that many bytes.
void MakeReloginForm(const requests::LoginInfo& info, const void* serverGroup, unsigned char* form) {
  // Ties the struct to the form size, so the copy below fills the form exactly.
  static_assert(sizeof(session::LoginForm) == session::kLoginFormSize, "the login form");
  session::LoginForm out{};
  localdata::copyFixedText(out.accountId, sizeof out.accountId, info.accountId, sizeof info.accountId);
  localdata::copyFixedText(out.tradePassword, sizeof out.tradePassword, info.tradePassword,
                           sizeof info.tradePassword);
  localdata::copyFixedText(out.loginFormCode, sizeof out.loginFormCode, info.loginFormCode,
                           sizeof info.loginFormCode);
  localdata::copyFixedText(out.certType, sizeof out.certType, info.certType, sizeof info.certType);
  localdata::copyFixedText(out.certPassword, sizeof out.certPassword, info.certPassword, sizeof info.certPassword);
  std::memcpy(form, &out, sizeof out);
  if (serverGroup != nullptr)
    std::memcpy(form + session::kServerGroupOffset, serverGroup, session::kLoginFormSize - session::kServerGroupOffset);
}

}  // namespace frame_board
