/*
 * Checks stop-loss and take-profit entries for an open position and turns them into conditional
 * close orders. LookupMarket first gathers the contract facts, the position row for the side, the
 * offset that closes it, the hedge flag and a last price taken from the watch-list or the position
 * row. Check then reads the entries against those facts and the last price, refusing at the first
 * fault and naming the entry to focus. Prices are read with the order ticket's decimal parsing and
 * tick check, so both windows accept the same texts.
 */
#include "modules/profit_loss/core/profit_loss.h"

#include <cmath>
#include <cstdio>

#include "bus/contracts/global_data_commands.h"
#include "localdata/global_table_set.h"
#include "localdata/price_text.h"
#include "localdata/watch_quotes.h"
#include "requests/request_command.h"
#include "vocabulary/table_columns.h"

namespace pnl {

namespace {

using localdata::PriceText;

namespace pc = vocabulary::position_column;

constexpr char kPositionTable[] = "_TableQueryPosition";

Verdict Refuse(Field field, std::string message) { return Verdict{field, std::move(message)}; }

// A column past the row's end reads as an empty text.
std::string Slot(const std::vector<std::string>& row, int column) {
  return column < static_cast<int>(row.size()) ? row[column] : std::string();
}

// The position row of the side, or an empty row.
std::vector<std::string> PositionRow(BusEntry bus, const Position& position) {
  // Queries the position table by contract and side ("0" long, "1" short); when the position names
  // an exchange, rows of other exchanges are skipped. Only the first remaining row is copied.
  void* head = nullptr;
  const char* side = position.isLong ? "0" : "1";
  std::vector<std::string> slots;
  if (gdata::GetTableRecord(bus, kPositionTable,
                            {{pc::kContract, position.contract.c_str()}, {pc::kSide, side}}, &head) == 1 &&
      head != nullptr) {
    for (auto* row = static_cast<requests::FieldRow*>(head); row != nullptr && slots.empty(); row = row->next) {
      if (row->slotCount > pc::kExchangeCode && !position.exchange.empty() &&
          position.exchange != requests::SlotOf(row, pc::kExchangeCode))
        continue;
      for (int k = 0; k < row->slotCount; ++k) slots.emplace_back(requests::SlotOf(row, k));
    }
  }
  // The list is freed whenever the call left a head, even when its result was not 1.
  if (head != nullptr) requests::freeRows(bus, static_cast<requests::FieldRow*>(head));
  return slots;
}

// The last price of the contract's watch-list quote, 0 when the watch-list has none.
double WatchListLast(BusEntry bus, const Position& position) {
  void* set = nullptr;
  // A missing table set, quote or finite last price gives 0, and LookupMarket then falls back to
  // the position row.
  if (gdata::GetGlobalTableSet(bus, &set) != 1 || set == nullptr) return 0.0;
  auto* tables = static_cast<localdata::GlobalTableSet*>(set);
  const localdata::QuoteRecord* quote =
      localdata::findWatchQuote(tables->watchList, position.exchange.c_str(), position.contract.c_str());
  return quote != nullptr && std::isfinite(quote->quote.lastPrice) ? quote->quote.lastPrice : 0.0;
}

// A price entry: "" is no price; otherwise a number on the tick inside the day's limits.
// *value is the grid point itself.
Verdict ReadPrice(const std::string& text, const std::string& name, Field field, const ticket::ContractFacts& c,
                  double* value) {
  // Callers pass only non-empty text. The grid and limit rules are the same as in the order
  // ticket's Check, with the entry's name in the messages.
  double price = 0.0;
  if (!ticket::ParseDecimal(text, &price) || !(price > 0.0))
    return Refuse(field, name + "必须是大于零的数字！");
  if (!ticket::OnTick(price, c.tick)) return Refuse(field, name + "不是最小变动价位的整数倍！");
  *value = std::nearbyint(price / c.tick) * c.tick;
  if (c.hasLimits) {
    const double slack = c.tick * 1e-6;
    if (*value > c.upper + slack || *value < c.lower - slack)
      return Refuse(field, name + "超出涨跌停板（" + PriceText(c.lower, c.decimals) + "～" +
                               PriceText(c.upper, c.decimals) + "）！");
  }
  return Verdict{};
}

}  // namespace

std::string ReasonOf(const std::string& err) {
  const std::string prefix = std::string(requests::kInsertConditionalOrderName) + "时未成功：";
  // Strips the prefix made of the conditional-insert request's name and a fixed failure phrase,
  // leaving only the reason; a shorter or different text is returned whole.
  return err.compare(0, prefix.size(), prefix) == 0 ? err.substr(prefix.size()) : err;
}

// Items are exchange, contract, direction ("1" long, "2" short), available lots and average price.
// *position is written only on success, and an empty available item fails ParseWhole.
bool PositionOfItems(const std::vector<std::string>& items, Position* position, std::string* message) {
  Position p;
  p.exchange = Slot(items, 0);
  p.contract = Slot(items, 1);
  const std::string direction = Slot(items, 2);
  if (p.contract.empty()) {
    *message = "请指定持仓的合约！";
    return false;
  }
  if (direction != "1" && direction != "2") {
    *message = "持仓方向必须是1（多头）或2（空头）！";
    return false;
  }
  p.isLong = direction == "1";
  if (!ticket::ParseWhole(Slot(items, 3), &p.available)) {
    *message = "可平数量必须是整数！";
    return false;
  }
  p.averagePrice = Slot(items, 4);
  *position = p;
  return true;
}

std::string CloseOffsetOf(const std::vector<std::string>& positionRow, bool isLong) {
  long held = 0;
  long today = 0;
  if (!ticket::ParseWhole(Slot(positionRow, isLong ? pc::kBuyVolume : pc::kSellVolume), &held) ||
      !ticket::ParseWhole(Slot(positionRow, isLong ? pc::kBuyToday : pc::kSellToday), &today))
    return ticket::kCloseHistory;
  // Close-today is chosen only when today's volume covers everything held: held 5 and today 5
  // gives close today, while held 5 and today 3 gives close history. Unreadable slots, and so an
  // empty row, also give close history.
  return held > 0 && today >= held ? ticket::kCloseToday : ticket::kCloseHistory;
}

// Fails only when the contract isn't found. A missing position row still gives close history,
// Market's own hedge and possibly no last price.
bool LookupMarket(BusEntry bus, const Position& position, Market* market) {
  Market m;
  if (!ticket::LookupContract(bus, position.contract, &m.contract)) return false;
  const std::vector<std::string> row = PositionRow(bus, position);
  m.offset = CloseOffsetOf(row, position.isLong);
  const std::string hedge = Slot(row, pc::kHedge);
  if (!hedge.empty()) m.hedge = hedge;
  double last = WatchListLast(bus, position);
  // The watch-list's last price is tried first, then the row's; when neither is positive, hasLast
  // stays false.
  if (!(last > 0.0) && !(ticket::ParseDecimal(Slot(row, pc::kLastPrice), &last) && last > 0.0)) last = 0.0;
  m.hasLast = last > 0.0;
  m.last = last;
  *market = m;
  return true;
}

const char* CloseDirection(bool isLong) { return isLong ? ticket::kSell : ticket::kBuy; }

const char* TriggerOf(Kind kind, bool isLong) {
  // A long loses as the price falls, a short as it rises.
  const bool falling = (kind == Kind::kStopLoss) == isLong;
  return falling ? "2" : "1";
}

Verdict Check(const Position& position, const Market& market, const Entries& entries,
              std::vector<StopOrder>* orders) {
  const ticket::ContractFacts& c = market.contract;
  if (entries.stop.empty() && entries.target.empty()) return Refuse(Field::kStop, "请输入止损价或止盈价！");
  double stop = 0.0;
  double target = 0.0;
  if (!entries.stop.empty()) {
    Verdict v = ReadPrice(entries.stop, "止损价", Field::kStop, c, &stop);
    if (!v.Accepted()) return v;
  }
  if (!entries.target.empty()) {
    Verdict v = ReadPrice(entries.target, "止盈价", Field::kTarget, c, &target);
    if (!v.Accepted()) return v;
  }
  // The stop on the losing side of the last price, the target on the winning side; a
  // price already reached would fire at once.
  const double slack = c.tick * 1e-6;
  const std::string side = position.isLong ? "多头" : "空头";
  // With a last price, each given entry is tested against it. For a long with last 3500 and tick
  // 1, a stop of 3500 is refused, because 3500 > 3499.999999, while a stop of 3499 passes. Without
  // a last price the stop and the target are compared with each other, and only when both are
  // given.
  if (market.hasLast) {
    const std::string last = PriceText(market.last, c.decimals);
    if (!entries.stop.empty() && (position.isLong ? stop > market.last - slack : stop < market.last + slack))
      return Refuse(Field::kStop, side + "止损价必须" + (position.isLong ? "低于" : "高于") + "最新价（" + last + "）！");
    if (!entries.target.empty() &&
        (position.isLong ? target < market.last + slack : target > market.last - slack))
      return Refuse(Field::kTarget,
                    side + "止盈价必须" + (position.isLong ? "高于" : "低于") + "最新价（" + last + "）！");
  } else if (!entries.stop.empty() && !entries.target.empty() &&
             (position.isLong ? stop > target - slack : stop < target + slack)) {
    return Refuse(Field::kStop, side + "止损价必须" + (position.isLong ? "低于" : "高于") + "止盈价！");
  }

  // A position with nothing to close is refused before the volume entry is read.
  if (position.available <= 0) return Refuse(Field::kVolume, "该持仓没有可平的手数！");
  long volume = 0;
  if (entries.volume.empty()) return Refuse(Field::kVolume, "请输入数量！");
  if (!ticket::ParseWhole(entries.volume, &volume) || volume <= 0)
    return Refuse(Field::kVolume, "数量必须是正整数！");
  if (volume > position.available)
    return Refuse(Field::kVolume, "数量不能超过可平数量" + std::to_string(position.available) + "手！");
  if (volume > c.maxVolume) return Refuse(Field::kVolume, "数量不能超过" + std::to_string(c.maxVolume) + "手！");

  if (orders != nullptr) {
    orders->clear();
    const std::string direction = CloseDirection(position.isLong);
    // Each order closes the position: the opposite direction, with the offset and hedge from
    // LookupMarket. With known limits the order price is the limit on the close side (lower for a
    // sell, upper for a buy), otherwise it is the trigger price itself.
    auto make = [&](Kind kind, double trigger) {
      requests::ConditionalInsert insert;
      insert.exchange = c.exchange;
      insert.contract = c.code;
      insert.direction = direction;
      insert.offset = market.offset;
      insert.hedge = market.hedge;
      const double limit = direction == ticket::kSell ? c.lower : c.upper;
      insert.price = PriceText(c.hasLimits ? limit : trigger, c.decimals);
      insert.volume = std::to_string(volume);
      insert.priceType = "1";
      insert.trigger = TriggerOf(kind, position.isLong);
      insert.triggerPrice = PriceText(trigger, c.decimals);
      insert.confirm = "0";
      orders->push_back(StopOrder{kind, insert});
    };
    // The stop is added before the target, so orders holds one or two entries in that order.
    if (!entries.stop.empty()) make(Kind::kStopLoss, stop);
    if (!entries.target.empty()) make(Kind::kTakeProfit, target);
  }
  return Verdict{};
}

}  // namespace pnl
