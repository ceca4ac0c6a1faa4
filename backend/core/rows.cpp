// The lines the engine pushes and the rows its queries answer, laid out by the shared
// vocabulary: an order report is made from the same order columns as the order query's
// row, a deal query row from the same fields as the deal report.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "backend/core/engine.h"
#include "backend/core/engine_detail.h"
#include "localdata/code_tables.h"
#include "vocabulary/push_fields.h"
#include "vocabulary/table_columns.h"

namespace backend {

namespace oc = vocabulary::order_column;
namespace of = vocabulary::order_report_field;
namespace df = vocabulary::deal_field;
namespace dc = vocabulary::deal_column;
namespace pc = vocabulary::position_column;
namespace tc = vocabulary::term_column;
namespace cf = vocabulary::combined_field;
namespace cdf = vocabulary::conditional_field;
namespace fr = vocabulary::fund_row;

namespace {

// A price without trailing zeros ("3500", "560.2").
std::string minimalPrice(Price p) {
  // Stripping zeros stops at the decimal point, which is then dropped as well. Text such as
  // 3500.0000 becomes 3500 and 560.2000 becomes 560.2. Zeros before the point survive because the
  // loop ends at the '.'.
  std::string s = formatPrice(p, 4);
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// A value the way the client writes computed prices: "%.*f" with the decimals it needs.
std::string clientNumber(double value) {
  char text[64];
  // The number of decimals comes from localdata::decimalsOf for this value, with 8 passed as its
  // second argument. The same double can therefore print with different widths depending on its
  // value.
  std::snprintf(text, sizeof text, "%.*f", localdata::decimalsOf(value, 8), value);
  return text;
}

// Rounds half up to six decimals. For example, 3500.1234567 scales to 3500123456.7, adding 0.5 and
// flooring gives 3500123457, and scaling back gives 3500.123457.
double round6(double x) { return std::floor(x * 1000000 + 0.5) * 0.000001; }

// The body of a pushed line from field 8 on: fields[n] is line field n.
std::string bodyFrom(const std::vector<std::string>& fields) {
  // Vectors handed in are sized kLast + 1 and indexed by line field number. Slots below 8 stay
  // empty and are skipped here, because the push header supplies those fields. dealRows relies on
  // this: it rebuilds the whole line by putting pushHeader in front of the stored body, so the
  // same field numbers read back.
  LineWriter w;
  for (std::size_t n = 8; n < fields.size(); ++n) w.add(fields[n]);
  return w.str();
}

}  // namespace

// Every order table column as text, indexed by order_column. Both the order query row (orderRows)
// and the order and cancellation reports (orderReportLine) are built from this one vector, so a
// column changed here changes both.
std::vector<std::string> Engine::orderColumns(const Order& o) const {
  const Contract& k = reference_->contracts()[o.contract];
  const Exchange& e = *reference_->exchange(k.exchange);
  // Order and limit prices print with as many decimals as the contract's tick needs.
  const int decimals = decimalsOfTick(market_->tick(o.contract));
  std::vector<std::string> c(oc::kCount);
  c[oc::kExchangeCode] = k.exchange;
  c[oc::kExchangeName] = e.name;
  c[oc::kOrderNumber] = std::to_string(o.number);
  c[oc::kContract] = k.code;
  c[oc::kProduct] = reference_->productOf(o.contract).code;
  c[oc::kState] = o.state;
  c[oc::kStateText] = detail::stateText(o.state);
  c[oc::kDirection] = o.direction;
  c[oc::kDirectionText] = detail::directionText(o.direction);
  c[oc::kOffset] = o.offset;
  c[oc::kOffsetText] = detail::offsetText(o.offset);
  c[oc::kHedge] = o.hedge;
  c[oc::kHedgeText] = detail::hedgeText(o.hedge);
  c[oc::kVolume] = std::to_string(o.volume);
  c[oc::kPrice] = formatPrice(o.price, decimals);
  c[oc::kDealtVolume] = std::to_string(o.dealt);
  // The average fill price is dealCost over dealt lots, in integer price units, so any remainder
  // is dropped. An order with nothing dealt shows "0" instead of dividing by zero.
  c[oc::kDealPrice] = o.dealt > 0 ? minimalPrice(o.dealCost / o.dealt) : "0";
  c[oc::kRemaining] = std::to_string(o.remaining());
  c[oc::kPriceType] = o.priceType;
  c[oc::kTradingCode] = o.tradingCode;
  c[oc::kAccount] = o.account;
  c[oc::kUpdateTime] = o.updateTime;
  c[oc::kInsertTime] = o.insertTime;
  c[oc::kCancelTime] = o.cancelTime;
  c[oc::kLocalReference] = o.localReference;
  c[oc::kCombinedMarker] = "0";
  c[oc::kChannel] = "3";
  c[oc::kSeat] = e.seat;
  c[oc::kFee] = formatMoney(o.fee);
  c[oc::kMessage] = o.message;
  c[oc::kSequence] = std::to_string(o.sequence);
  c[oc::kMessageCopy] = o.message;
  c[oc::kTradingDay] = o.day;
  // The exchange order id is the order number zero-padded to eight digits, for example 42 becomes
  // 00000042.
  c[oc::kExchangeOrderId] = paddedNumber(o.number, 8);
  c[oc::kFrozenMargin] = formatMoney(o.frozenMargin);
  c[oc::kFrozenFee] = formatMoney(o.frozenFee);
  c[oc::kLastDealTime] = o.lastDealTime;
  c[oc::kRemark] = "";
  c[oc::kCancelledVolume] = std::to_string(o.cancelled);
  return c;
}

// Builds the column vector, then moves each column into the report field the client reads it from,
// through oc::kFromReportField. The loop stops one short of kCount, so that table must cover the
// first kCount - 1 columns.
std::string Engine::orderReportLine(const Order& order, int) const {
  const std::vector<std::string> columns = orderColumns(order);
  std::vector<std::string> fields(of::kLast + 1);
  // The report carries each column in the field the client takes it from; the last
  // column travels in the field only cancellation reports read.
  for (int c = 0; c < oc::kCount - 1; ++c) fields[oc::kFromReportField[c]] = columns[c];
  // The cancelled volume is placed by hand into the field that cancellation reports read.
  fields[oc::kCancellationLast] = columns[oc::kCancelledVolume];
  return bodyFrom(fields);
}

// fill calls this after it has already added the deal's lots to the order. The remaining volume
// and the order's average deal price therefore include this deal.
std::string Engine::dealLine(const Order& order, const Deal& deal, const CombinedOrder* combined) const {
  // A leg's fill is reported as its combined order's: number, state and sequence.
  const std::string stateAfter = combined != nullptr ? combined->state : order.state;
  const Contract& k = reference_->contracts()[order.contract];
  const Exchange& e = *reference_->exchange(k.exchange);
  std::vector<std::string> f(df::kLast + 1);
  f[df::kExchangeCode] = k.exchange;
  f[df::kExchangeName] = e.name;
  f[df::kOrderNumber] = std::to_string(combined != nullptr ? combined->number : order.number);
  f[df::kState] = stateAfter;
  f[df::kStateText] = detail::stateText(stateAfter);
  f[df::kContract] = k.code;
  f[df::kProduct] = reference_->productOf(order.contract).code;
  f[df::kDirection] = deal.direction;
  f[df::kDirectionText] = detail::directionText(deal.direction);
  f[df::kOffset] = deal.offset;
  f[df::kOffsetText] = detail::offsetText(deal.offset);
  f[df::kHedge] = deal.hedge;
  f[df::kHedgeText] = detail::hedgeText(deal.hedge);
  f[df::kVolume] = std::to_string(deal.volume);
  f[df::kRemaining] = std::to_string(order.remaining());
  f[df::kPrice] = minimalPrice(deal.price);
  // This is the same integer average as the order columns' deal price, taken over the order's
  // fills up to and including this one.
  f[df::kOrderDealPrice] = order.dealt > 0 ? minimalPrice(order.dealCost / order.dealt) : "0";
  f[df::kDealTime] = deal.time;
  f[df::kTradingCode] = deal.tradingCode;
  f[df::kPriceType] = order.priceType;
  f[df::kDealNumber] = std::to_string(deal.number);
  f[df::kAccount] = order.account;
  f[df::kFee] = formatMoney(deal.fee);
  f[df::kSeat] = e.seat;
  f[df::kCloseProfit] = formatMoney(deal.closeProfit);
  f[df::kMargin] = formatMoney(deal.margin);
  f[df::kSequence] = std::to_string(combined != nullptr ? combined->sequence : order.sequence);
  f[df::kMessage] = detail::text::kFilled;
  f[df::kTradingDay] = order.day;
  f[df::kDealKind] = "0";
  // The combined marker carries the leg number (1 or 2) for a leg and "0" otherwise. Legs also
  // show no frozen margin.
  f[df::kCombinedMarker] = order.leg > 0 ? std::to_string(order.leg) : "0";
  f[df::kFrozenMargin] = order.leg > 0 ? "0" : formatMoney(order.frozenMargin);
  f[df::kFrozenFee] = formatMoney(order.frozenFee);
  f[df::kLastDealTime] = order.lastDealTime;
  // The strategy code is filled only when the fill belongs to a combined order, and it is looked
  // up through the combined contract's index.
  if (combined != nullptr) f[df::kStrategyCode] = reference_->combined()[combined->combined].strategy;
  f[df::kLocalReference] = order.localReference;
  f[df::kInsertTime] = order.insertTime;
  f[df::kOrderVolume] = std::to_string(order.volume);
  // The order's own limit price uses tick decimals, while the deal price above is printed without
  // trailing zeros.
  f[df::kOrderPrice] = formatPrice(order.price, decimalsOfTick(market_->tick(order.contract)));
  f[df::kExchangeDealId] = paddedNumber(deal.number, 8);
  f[df::kClosedOpenPrice] = deal.closedOpenPrice;
  f[df::kClosedHoldPrice] = deal.closedHoldPrice;
  return bodyFrom(f);
}

// Answers the order query for one account and trading day. It skips legs of combined orders,
// matching enterOrder and finishOrder, which push no report for them. Rows come out in the
// iteration order of orders_.
std::vector<std::string> Engine::orderRows(const std::string& account, const std::string& day) const {
  std::vector<std::string> rows;
  for (const auto& [key, order] : orders_) {
    if (order.account != account || order.day != day || !order.combined.empty()) continue;
    rows.push_back(detail::rowData(orderColumns(order)));
  }
  return rows;
}

// Rebuilds each deal's table row from the stored deal report text (deal.line) instead of from the
// Deal fields. This keeps the row identical to what the client derives from the pushed report.
std::vector<std::string> Engine::dealRows(const std::string& account, const std::string& day) const {
  std::vector<std::string> rows;
  for (const Deal& deal : deals_) {
    if (deal.account != account || deal.day != day) continue;
    // The deal table's row as the client's deal handler makes it from the report.
    const std::string full = pushHeader(account, 0, vocabulary::push_kind::kDeal) + deal.line;
    const LineReader line(full);
    std::vector<std::string> columns(dc::kCount);
    for (int c = 0; c < dc::kCount; ++c) columns[c] = line.trimmed(dc::kFromDealField[c]);
    // The price column is re-read as a double and rewritten in the client's computed-number
    // format, replacing the report's trimmed text.
    columns[dc::kPrice] = clientNumber(std::strtod(line.trimmed(df::kPrice).c_str(), nullptr));
    const std::string offset = columns[dc::kOffset];
    // Any offset other than "0" or "1" is shown as "2" in the deal table.
    if (offset != "0" && offset != "1") columns[dc::kOffset] = "2";
    rows.push_back(detail::rowData(columns));
  }
  return rows;
}

// An unknown account yields no rows at all, not even subtotals. Positions whose volume is zero are
// skipped and add nothing to the subtotals.
std::vector<std::string> Engine::positionRows(const std::string& accountId) const {
  std::vector<std::string> rows;
  auto it = accounts_.find(accountId);
  if (it == accounts_.end()) return rows;
  int64_t buy = 0, sell = 0, buyToday = 0, sellToday = 0;
  std::vector<std::vector<std::string>> positions;
  for (const std::string& key : it->second.positionKeys) {
    auto p = positions_.find(key);
    // A key listed on the account but missing from positions_ is skipped as well.
    if (p == positions_.end() || p->second.volume() == 0) continue;
    const Position& pos = p->second;
    const Contract& k = reference_->contracts()[pos.contract];
    const Exchange& e = *reference_->exchange(k.exchange);
    const Product& product = reference_->productOf(pos.contract);
    const Book& book = market_->book(pos.contract);
    const bool long_ = pos.side == "0";
    const int64_t volume = pos.volume();
    // Both averages divide total cost by lots and by kPriceScale, then round to six decimals. The
    // hold average uses the history lots' hold cost where the open average uses their open cost;
    // today's lots count at open cost in both.
    const double openAverage = round6(static_cast<double>(pos.openCostToday + pos.openCostHistory) /
                                      static_cast<double>(volume) / kPriceScale);
    const double holdAverage = round6(static_cast<double>(pos.openCostToday + pos.holdCostHistory) /
                                      static_cast<double>(volume) / kPriceScale);
    // Profit is last price times lots minus held cost (today's open cost plus history hold cost),
    // times the product multiplier, divided by 100 and rounded. positionProfit uses the same
    // formula, so the fund row's position profit is the sum of these per-position values.
    const Money profit = std::llround(
        static_cast<double>(book.last * volume - pos.openCostToday - pos.holdCostHistory) *
        product.multiplier / 100.0);
    std::vector<std::string> c(pc::kCount);
    c[pc::kExchangeCode] = k.exchange;
    c[pc::kExchangeName] = e.name;
    c[pc::kContract] = k.code;
    c[pc::kHedge] = pos.hedge;
    // Side "0" fills the buy columns and any other side fills the sell columns. The columns of the
    // other side are left empty.
    c[long_ ? pc::kBuyVolume : pc::kSellVolume] = std::to_string(volume);
    c[long_ ? pc::kBuyOpenPrice : pc::kSellOpenPrice] = clientNumber(openAverage);
    c[long_ ? pc::kBuyFrozen : pc::kSellFrozen] = std::to_string(pos.frozenToday + pos.frozenHistory);
    c[pc::kCreationPrice] = minimalPrice(pos.creationPrice);
    c[pc::kHedgeText] = detail::hedgeText(pos.hedge);
    c[pc::kLastPrice] = minimalPrice(book.last);
    c[pc::kTradingCode] = pos.tradingCode;
    // Held cost is subtracted from value for both sides, so the sign is flipped for side "1": a
    // falling last price is a gain there.
    c[pc::kPositionProfit] = formatMoney(long_ ? profit : -profit);
    c[pc::kMargin] = formatMoney(pos.margin);
    c[pc::kProduct] = product.code;
    c[long_ ? pc::kBuyToday : pc::kSellToday] = std::to_string(pos.today);
    c[pc::kHoldAverage] = clientNumber(holdAverage);
    c[pc::kOpenAverage] = clientNumber(openAverage);
    c[pc::kSide] = pos.side;
    c[pc::kAccount] = pos.account;
    c[pc::kSeat] = e.seat;
    c[pc::kMultiplier] = std::to_string(product.multiplier);
    c[pc::kPreSettlement] = minimalPrice(book.preSettlement);
    c[pc::kCloseProfit] = formatMoney(pos.closeProfit);
    (long_ ? buy : sell) += volume;
    (long_ ? buyToday : sellToday) += pos.today;
    positions.push_back(std::move(c));
  }
  // The two subtotal rows, side "0" then side "1", come first and the positions follow. The label
  // goes in the exchange name column.
  for (const char* side : {"0", "1"}) {
    const bool long_ = side[0] == '0';
    std::vector<std::string> c(pc::kCount);
    c[pc::kExchangeName] = long_ ? pc::kBuySubtotal : pc::kSellSubtotal;
    c[long_ ? pc::kBuyVolume : pc::kSellVolume] = std::to_string(long_ ? buy : sell);
    c[long_ ? pc::kBuyToday : pc::kSellToday] = std::to_string(long_ ? buyToday : sellToday);
    c[pc::kSide] = side;
    rows.push_back(detail::rowData(c));
  }
  for (const auto& c : positions) rows.push_back(detail::rowData(c));
  return rows;
}

// The static balance is the previous balance plus deposits minus withdrawals plus close profit
// minus fees. The balance adds position profit on top. available applies the same terms and then
// subtracts margin and frozen amounts.
std::string Engine::fundRow(const Account& a) const {
  const Money profit = positionProfit(a);
  const Money staticBalance = a.preBalance + a.deposit - a.withdrawal + a.closeProfit - a.fee;
  const Money balance = staticBalance + profit;
  std::vector<std::string> f(fr::kTradingDay + 1);
  f[fr::kAccount] = a.id;
  f[fr::kCurrency] = "CNY";
  f[fr::kPreBalance] = formatMoney(a.preBalance);
  f[fr::kDeposit] = formatMoney(a.deposit);
  f[fr::kWithdrawal] = formatMoney(a.withdrawal);
  f[fr::kCloseProfit] = formatMoney(a.closeProfit);
  f[fr::kPositionProfit] = formatMoney(profit);
  f[fr::kFee] = formatMoney(a.fee);
  f[fr::kBalance] = formatMoney(balance);
  f[fr::kMargin] = formatMoney(a.margin);
  f[fr::kFrozenMargin] = formatMoney(a.frozenMargin);
  f[fr::kFrozenFee] = formatMoney(a.frozenFee);
  f[fr::kAvailable] = formatMoney(available(a));
  char ratio[32];
  // The risk ratio is margin as a percentage of balance, with two decimals. For example, margin
  // 25000 against balance 100000 gives 25.00. A zero or negative balance shows 0.00 rather than
  // dividing.
  std::snprintf(ratio, sizeof ratio, "%.2f", balance > 0 ? 100.0 * static_cast<double>(a.margin) / static_cast<double>(balance) : 0.0);
  f[fr::kRiskRatio] = ratio;
  f[fr::kTradingDay] = tradingDay_;
  // The row starts at the account field. Any slots below fr::kAccount are cut off before the row
  // is encoded.
  return detail::rowData(std::vector<std::string>(f.begin() + fr::kAccount, f.end()));
}

// One conditional order as a query row. Its order number and order state stay empty until the
// conditional order has produced an order.
std::string Engine::termRow(const ConditionalOrder& c) const {
  const Contract& k = reference_->contracts()[c.contract];
  const int decimals = decimalsOfTick(market_->tick(c.contract));
  std::vector<std::string> t(tc::kCount);
  t[tc::kNumber] = c.number;
  t[tc::kOrderNumber] = c.order > 0 ? std::to_string(c.order) : "";
  t[tc::kExchangeCode] = k.exchange;
  t[tc::kContract] = k.code;
  t[tc::kDirection] = c.direction;
  if (c.order > 0) {
    // The order is looked up under the conditional order's own trading day. If no order is found
    // there, the state column stays empty.
    auto it = orders_.find({c.day, c.order});
    if (it != orders_.end()) t[tc::kOrderState] = it->second.state;
  }
  t[tc::kOffset] = c.offset;
  t[tc::kHedge] = c.hedge;
  t[tc::kVolume] = std::to_string(c.volume);
  t[tc::kPrice] = formatPrice(c.price, decimals);
  t[tc::kPriceType] = c.priceType;
  t[tc::kTrigger] = c.trigger;
  t[tc::kTriggerPrice] = formatPrice(c.triggerPrice, decimals);
  t[tc::kConfirm] = c.confirm ? "1" : "0";
  t[tc::kCreateTime] = c.createTime;
  t[tc::kTriggerTime] = c.triggerTime;
  t[tc::kMessage] = c.message;
  // The status the client shows: the same mapping its conditional-order handler applies.
  const std::string& s = c.status;
  // Stored status codes are remapped one by one. Any code not listed here leaves the status column
  // empty.
  t[tc::kStatus] = s == "0" || s == "7" ? "1" : s == "1" ? "0" : s == "2" ? "d"
                   : s == "3" || s == "4" || s == "5" ? "2" : s == "6" ? "3" : "";
  t[tc::kAccount] = c.account;
  t[tc::kTradingDay] = c.day;
  return detail::rowData(t);
}

// Builds the body of a conditional-order push. Status and text come from the caller instead of the
// stored order.
std::string Engine::conditionalLine(const ConditionalOrder& c, int kindNumber, const std::string& status,
                                    const std::string& text, const std::string& list) const {
  std::vector<std::string> f(cdf::kLast + 1);
  f[cdf::kAccount] = c.account;
  f[cdf::kKind] = std::to_string(kindNumber);
  f[cdf::kNumber] = c.number;
  f[cdf::kTradingDay] = c.day;
  f[cdf::kStatus] = status;
  // The style field is "1" only for the choice-question kind and empty for every other kind.
  f[cdf::kStyle] = kindNumber == cdf::kChoiceQuestion ? "1" : "";
  f[cdf::kText] = text;
  f[cdf::kList] = list;
  return bodyFrom(f);
}

// Prices print with the decimals of leg 1's tick, and that includes the spread between the legs.
std::string Engine::combinedLine(const CombinedOrder& c, int) const {
  const CombinedContract& cc = reference_->combined()[c.combined];
  const Exchange& e = *reference_->exchange(cc.exchange);
  const int decimals = decimalsOfTick(market_->tick(cc.leg1));
  std::vector<std::string> f(cf::kLast + 1);
  f[cf::kNumber] = std::to_string(c.number);
  f[cf::kState] = c.state;
  f[cf::kSequence] = std::to_string(c.sequence);
  f[cf::kChannel] = "3";
  f[cf::kInsertTime] = c.insertTime;
  f[cf::kExchangeCode] = cc.exchange;
  f[cf::kExchangeName] = e.name;
  f[cf::kTradingDay] = c.day;
  f[cf::kPriceType] = c.priceType;
  f[cf::kStrategyKind] = "0";
  f[cf::kStrategyCode] = cc.strategy;
  f[cf::kTradingCode] = c.tradingCode;
  f[cf::kAccount] = c.account;
  f[cf::kCombinedCode] = cc.code;
  // The remaining volume is the combined order's volume minus the completed volume reported by
  // CombinedOrder::completed.
  f[cf::kRemaining] = std::to_string(c.volume - c.completed());
  f[cf::kCompleted] = std::to_string(c.completed());
  // The spread is printed only once both legs have a fill price, because fill stores each leg's
  // last price. Until then it is "0".
  f[cf::kSpreadPrice] = c.leg1Price != 0 && c.leg2Price != 0 ? formatPrice(c.leg1Price - c.leg2Price, decimals) : "0";
  f[cf::kVolume] = std::to_string(c.volume);
  f[cf::kPrice] = formatPrice(c.price, decimals);
  f[cf::kCancelTime] = c.cancelTime;
  f[cf::kDirection] = c.direction;
  f[cf::kOffset] = c.offset;
  f[cf::kHedge] = c.hedge;
  f[cf::kLeg1] = reference_->contracts()[cc.leg1].code;
  f[cf::kLeg2] = reference_->contracts()[cc.leg2].code;
  return bodyFrom(f);
}

}  // namespace backend
