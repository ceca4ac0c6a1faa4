// Combined orders: a spread of two legs entered as one order, filled leg by leg whenever
// the book offers the spread, reported with the combined-order pushes and deal reports
// that carry the leg number.
#include <algorithm>

#include "backend/core/engine.h"
#include "backend/core/engine_detail.h"
#include "vocabulary/push_fields.h"

namespace backend {

namespace kind = vocabulary::push_kind;
namespace txt = detail::text;

// Finds a leg's combined order by the leg's day and the combined number the leg holds as text. A
// leg with no combined number, or whose combined order is not held, gives null.
CombinedOrder* Engine::combinedOf(const Order& leg) {
  if (leg.combined.empty()) return nullptr;
  auto it = combinedOrders_.find({leg.day, std::strtoll(leg.combined.c_str(), nullptr, 10)});
  return it == combinedOrders_.end() ? nullptr : &it->second;
}

Reply Engine::insertCombined(Account& account, const Request& request, Effects& effects) {
  namespace item = vocabulary::order_item;
  const std::string exchange = request.trimmed(item::kExchangeCode);
  const int index = reference_->combinedIndex(request.trimmed(item::kContract));
  if (index < 0 || reference_->combined()[index].exchange != exchange) {
    return detail::failReply(request.function, request.number, txt::kNotCombined);
  }
  const CombinedContract& cc = reference_->combined()[index];
  CombinedOrder c;
  c.day = tradingDay_;
  c.account = account.id;
  c.combined = index;
  c.direction = request.trimmed(item::kDirection);
  c.offset = request.trimmed(item::kOffset);
  c.hedge = request.trimmed(item::kHedge);
  c.priceType = request.trimmed(item::kPriceType);
  // An empty price type becomes "1". Only type "1" needs a price, which must be a multiple of leg
  // 1's tick.
  if (c.priceType.empty()) c.priceType = "1";
  if ((c.direction != "0" && c.direction != "1") || (c.priceType != "1" && c.priceType != "2")) {
    return detail::failReply(request.function, request.number, txt::kBadField);
  }
  if (!request.line.isInteger(item::kVolume)) {
    return detail::failReply(request.function, request.number, txt::kBadVolume);
  }
  c.volume = request.line.integer(item::kVolume);
  if (c.priceType == "1") {
    if (!parsePrice(request.trimmed(item::kPrice), &c.price) || c.price % market_->tick(cc.leg1) != 0) {
      return detail::failReply(request.function, request.number, txt::kBadTick);
    }
  }
  c.tradingCode = tradingCodeFor(account.id, exchange);
  // The number is taken now, but nextCombined_ advances only after both legs are accepted, so a
  // refused combination leaves the number for the next one.
  c.number = nextCombined_;

  // Both legs enter as orders of the combined order; they trade only together.
  NewOrder leg;
  leg.direction = c.direction;
  leg.offset = c.offset;
  leg.hedge = c.hedge;
  // Legs carry price type "2" and no price of their own; matchCombined fills them at the book
  // prices that make up the spread.
  leg.priceType = "2";
  leg.volume = c.volume;
  leg.tradingCode = request.trimmed(item::kTradingCode);
  leg.combined = std::to_string(c.number);
  leg.contract = cc.leg1;
  leg.leg = 1;
  std::string error;
  c.leg1Order = enterOrder(account, leg, effects, &error);
  if (c.leg1Order == 0) return detail::failReply(request.function, request.number, error);
  leg.contract = cc.leg2;
  leg.leg = 2;
  // Leg 2 trades opposite to leg 1: buying the spread sells leg 2, and selling it buys leg 2.
  leg.direction = c.direction == "0" ? "1" : "0";
  c.leg2Order = enterOrder(account, leg, effects, &error);
  if (c.leg2Order == 0) {
    // A refused second leg ends the first (no report: legs are the combined order's).
    finishOrder(orders_[{tradingDay_, c.leg1Order}], "", effects);
    return detail::failReply(request.function, request.number, error);
  }
  ++nextCombined_;
  c.sequence = 1;
  c.insertTime = nowTime();
  // The order is reported before matching, so the insertion push precedes any fills. It is saved
  // after matching, with whatever matching changed.
  CombinedOrder& held = combinedOrders_[{c.day, c.number}] = std::move(c);
  push(account, kind::kCombinedOrderReport, combinedLine(held, kind::kCombinedOrderReport), effects);
  matchCombined(held, effects);
  saveCombined(held, effects);
  saveMeta(effects);
  return detail::okReply(request.function, request.number,
                         {std::to_string(held.number), txt::kAccepted, exchange, tradingDay_});
}

// Fills both legs together from the top level of each book, once per call. This happens only while
// the combined order is in state "a" or "p" and both leg orders are held.
void Engine::matchCombined(CombinedOrder& c, Effects& effects) {
  if (c.state != "a" && c.state != "p") return;
  const CombinedContract& cc = reference_->combined()[c.combined];
  auto leg1 = orders_.find({c.day, c.leg1Order});
  auto leg2 = orders_.find({c.day, c.leg2Order});
  if (leg1 == orders_.end() || leg2 == orders_.end()) return;
  Book& b1 = market_->book(cc.leg1);
  Book& b2 = market_->book(cc.leg2);
  const bool buy = c.direction == "0";
  // Buying the spread buys leg 1 at its ask and sells leg 2 at its bid.
  Price& p1 = buy ? b1.ask[0] : b1.bid[0];
  int64_t& v1 = buy ? b1.askVolume[0] : b1.bidVolume[0];
  Price& p2 = buy ? b2.bid[0] : b2.ask[0];
  int64_t& v2 = buy ? b2.bidVolume[0] : b2.askVolume[0];
  if (p1 == 0 || p2 == 0 || v1 <= 0 || v2 <= 0) return;
  const Price spread = p1 - p2;
  // A limit buy needs the spread no higher than its price, and a limit sell needs it no lower. For
  // example, buying at 50 with leg 1's ask at 3000 and leg 2's bid at 2960 gives a spread of 40,
  // which trades.
  if (c.priceType == "1" && (buy ? spread > c.price : spread < c.price)) return;
  // Lots are the least of the remaining volume and the two top volumes; with 5 remaining, 4 asked
  // and 2 bid, 2 lots trade. The book volumes are reduced through the references before the legs
  // are filled.
  const int64_t lots = std::min({c.volume - c.completed(), v1, v2});
  if (lots <= 0) return;
  v1 -= lots;
  v2 -= lots;
  fill(leg1->second, p1, lots, effects);
  fill(leg2->second, p2, lots, effects);
}

Reply Engine::cancelCombined(Account& account, const Request& request, Effects& effects) {
  namespace item = vocabulary::cancel_item;
  std::string day = request.trimmed(item::kTradingDay);
  if (day.empty()) day = tradingDay_;
  const std::string numberText = request.trimmed(item::kOrderNumber);
  // Only digit strings under 18 characters are parsed, which keeps strtoll within range.
  auto it = isDigits(numberText) && numberText.size() < 18
                ? combinedOrders_.find({day, std::strtoll(numberText.c_str(), nullptr, 10)})
                : combinedOrders_.end();
  if (it == combinedOrders_.end() || it->second.account != account.id ||
      reference_->combined()[it->second.combined].exchange != request.trimmed(item::kExchangeCode)) {
    return detail::failReply(request.function, request.number, txt::kNoOrder);
  }
  CombinedOrder& c = it->second;
  if (c.state != "a" && c.state != "p") return detail::failReply(request.function, request.number, txt::kOrderDone);
  for (int64_t number : {c.leg1Order, c.leg2Order}) {
    auto leg = orders_.find({c.day, number});
    if (leg != orders_.end()) finishOrder(leg->second, "", effects);
  }
  // With both legs finished, the state becomes "b" if any lots were completed and "d" if none
  // were. The sequence then moves on for the deletion push.
  c.state = c.completed() > 0 ? "b" : "d";
  c.sequence += 1;
  c.cancelTime = nowTime();
  push(account, kind::kCombinedOrderDeletion, combinedLine(c, kind::kCombinedOrderDeletion), effects);
  saveCombined(c, effects);
  return detail::okReply(request.function, request.number, {numberText, txt::kCancelled});
}

}  // namespace backend
