// Orders against the simulated book: checks, freezing of margin, fees and position lots,
// fills with their deals, positions with today/history lots and their costs, margin and
// close profit, cancellation.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "backend/core/engine.h"
#include "backend/core/engine_detail.h"
#include "vocabulary/push_fields.h"

namespace backend {

namespace kind = vocabulary::push_kind;
namespace txt = detail::text;

namespace {

// enterOrder refuses any order above this many lots.
constexpr int64_t kMaxOrderVolume = 1000;

bool oneOf(const std::string& v, std::initializer_list<const char*> allowed) {
  for (const char* a : allowed) {
    if (v == a) return true;
  }
  return false;
}

// price x lots / lots as a decimal text with up to six decimals, without trailing zeros.
std::string averageText(int64_t cost, int64_t lots) {
  if (lots <= 0) return "0";
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", static_cast<double>(cost) / static_cast<double>(lots) / kPriceScale);
  std::string s = text;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

}  // namespace

// Joins the parts with '/', for example account A, contract 3, trading code A1, side 0 and hedge 1
// give A/3/A1/0/1. Every position lookup goes through this key.
std::string Engine::positionKey(const std::string& account, int contract,
                                const std::string& tradingCode, const std::string& side,
                                const std::string& hedge) {
  return account + "/" + std::to_string(contract) + "/" + tradingCode + "/" + side + "/" + hedge;
}

// Only looks the position up and never creates one. Closing and cancellation use it so that no
// empty position is created.
Position* Engine::findPosition(const std::string& account, int contract,
                               const std::string& tradingCode, const std::string& side,
                               const std::string& hedge) {
  auto it = positions_.find(positionKey(account, contract, tradingCode, side, hedge));
  return it == positions_.end() ? nullptr : &it->second;
}

// The key is added to the account's positionKeys only when the position is created, so each key
// appears once there. The accounts_ lookup creates the account entry if it is missing.
Position& Engine::positionFor(const std::string& account, int contract,
                              const std::string& tradingCode, const std::string& side,
                              const std::string& hedge) {
  const std::string key = positionKey(account, contract, tradingCode, side, hedge);
  auto it = positions_.find(key);
  if (it != positions_.end()) return it->second;
  Position& p = positions_[key];
  p.account = account;
  p.contract = contract;
  p.tradingCode = tradingCode;
  p.side = side;
  p.hedge = hedge;
  accounts_[account].positionKeys.push_back(key);
  return p;
}

Money Engine::marginFor(int contract, Price price, int64_t lots) const {
  const Product& p = reference_->productOf(contract);
  return applyRatio(turnover(price, p.multiplier, lots), p.marginBp);
}

// When feeMode is 1, the fee is a fixed amount per lot. Otherwise it is the turnover times
// feeRatePpm over one million, rounded, so a turnover of 1,000,000 at rate 50 gives 50.
Money Engine::feeFor(int contract, Price price, int64_t lots) const {
  const Product& p = reference_->productOf(contract);
  if (p.feeMode == 1) return p.feePerLot * lots;
  return std::llround(static_cast<double>(turnover(price, p.multiplier, lots)) * p.feeRatePpm / 1e6);
}

// The trading code is the account id followed by the exchange's 1-based index, so account 8001 on
// the exchange at index 0 gets 80011. An unknown exchange gives an empty code.
std::string Engine::tradingCodeFor(const std::string& account, const std::string& exchange) const {
  const int index = reference_->exchangeIndex(exchange);
  return index < 0 ? std::string() : account + std::to_string(index + 1);
}

Money Engine::positionProfit(const Account& account) const {
  Money total = 0;
  for (const std::string& key : account.positionKeys) {
    auto it = positions_.find(key);
    if (it == positions_.end()) continue;
    const Position& p = it->second;
    if (p.volume() == 0) continue;
    const Product& product = reference_->productOf(p.contract);
    const int64_t value = market_->book(p.contract).last * p.volume();
    const int64_t held = p.holdCostHistory + p.openCostToday;
    const Money profit = std::llround(static_cast<double>(value - held) * product.multiplier / 100.0);
    total += p.side == "0" ? profit : -profit;
  }
  return total;
}

Money Engine::available(const Account& a) const {
  return a.preBalance + a.deposit - a.withdrawal + a.closeProfit - a.fee + positionProfit(a) - a.margin -
         a.frozenMargin - a.frozenFee;
}

// Returns the new order number, or 0 with *error set, so error must not be null. Every refusal
// happens before any account, position or order is changed. r.contract must index
// reference_->contracts() once it is not negative.
int64_t Engine::enterOrder(Account& account, const NewOrder& r, Effects& effects, std::string* error) {
  auto refuse = [error](const char* message) {
    *error = message;
    return int64_t{0};
  };
  if (status_ != vocabulary::broadcast_field::kStatusTrading) return refuse(txt::kClosed);
  if (r.contract < 0) return refuse(txt::kNoContract);
  if (!oneOf(r.direction, {"0", "1"}) || !oneOf(r.offset, {"0", "1", "2"}) ||
      !oneOf(r.hedge, {"0", "1", "2"}) || !oneOf(r.priceType, {"1", "2"})) {
    return refuse(txt::kBadField);
  }
  if (r.volume <= 0 || r.volume > kMaxOrderVolume) return refuse(txt::kBadVolume);
  const Contract& contract = reference_->contracts()[r.contract];
  const Exchange& exchange = *reference_->exchange(contract.exchange);
  const std::string code = tradingCodeFor(account.id, contract.exchange);
  if (!r.tradingCode.empty() && r.tradingCode != code) return refuse(txt::kNoTradingCode);
  const Book& book = market_->book(r.contract);
  Price price = r.price;
  // A market order is priced at the limit it could reach: the upper limit for a buy and the lower
  // limit for a sell. The frozen fee and margin are then computed at that price. Legs of combined
  // orders may be market orders even where the exchange refuses them.
  if (r.priceType == "2") {
    if (!exchange.marketOrders && r.leg == 0) return refuse(txt::kNoMarketOrders);
    price = r.direction == "0" ? book.upper : book.lower;  // what a market order may cost
  } else {
    // A limit price must be positive, a whole multiple of the contract's tick and inside the
    // book's lower and upper limits.
    if (price <= 0 || price % market_->tick(r.contract) != 0) return refuse(txt::kBadTick);
    if (price > book.upper || price < book.lower) return refuse(txt::kOutsideLimits);
  }

  Order order;
  order.day = tradingDay_;
  order.account = account.id;
  order.contract = r.contract;
  order.direction = r.direction;
  order.offset = r.offset;
  order.hedge = r.hedge;
  order.price = price;
  order.volume = r.volume;
  order.priceType = r.priceType;
  order.tradingCode = code;
  order.localReference = r.localReference;
  order.combined = r.combined;
  order.leg = r.leg;
  // The fee is frozen for the full volume at the order price. Margin is frozen only for opening
  // orders, and closing orders freeze lots instead.
  order.frozenFee = feeFor(r.contract, price, r.volume);
  Position* position = nullptr;
  if (r.offset == "0") {
    order.frozenMargin = marginFor(r.contract, price, r.volume);
  } else {
    // Closing: the lots come from the opposite side's position.
    const std::string side = r.direction == "0" ? "1" : "0";
    position = findPosition(account.id, r.contract, code, side, r.hedge);
    // Only lots not already frozen by other closing orders can be closed. A missing position
    // counts as zero lots.
    const int64_t history = position ? position->history - position->frozenHistory : 0;
    const int64_t today = position ? position->today - position->frozenToday : 0;
    if (exchange.closeToday) {
      // Today's lots close with "2" only, yesterday's with "1" only.
      if (r.offset == "2") {
        if (today < r.volume) return refuse(txt::kNoPosition);
        order.frozenToday = r.volume;
      } else {
        if (history < r.volume) return refuse(txt::kNoPosition);
        order.frozenHistory = r.volume;
      }
    } else {
      // Without close-today rules, history lots are taken first. For example, 3 free history lots,
      // 5 today lots and a volume of 4 freeze 3 history lots and 1 today lot.
      if (history + today < r.volume) return refuse(txt::kNoPosition);
      order.frozenHistory = std::min(history, r.volume);
      order.frozenToday = r.volume - order.frozenHistory;
    }
  }
  // This compares with available, which already subtracts the account's existing frozen amounts. A
  // closing order only needs its frozen fee to fit.
  if (available(account) < order.frozenMargin + order.frozenFee) return refuse(txt::kNoFunds);

  // The order number is drawn only after every check has passed, so refused orders use no number.
  order.number = nextOrder_++;
  order.sequence = 1;
  order.insertTime = order.updateTime = nowTime();
  order.message = txt::kAccepted;
  account.frozenMargin += order.frozenMargin;
  account.frozenFee += order.frozenFee;
  if (position != nullptr) {
    position->frozenHistory += order.frozenHistory;
    position->frozenToday += order.frozenToday;
    markPosition(*position);
  }
  const auto key = std::make_pair(order.day, order.number);
  // held refers to the stored order, and everything below changes that copy. Orders are keyed by
  // trading day and number.
  Order& held = orders_[key] = std::move(order);
  // Legs of a combined order are reported by the combined order's own pushes.
  if (held.combined.empty()) {
    push(account, kind::kOrderReport, orderReportLine(held, kind::kOrderReport), effects);
  }
  account.openOrders.push_back(held.number);
  // A combined order's legs trade together, when the spread allows (matchCombined).
  if (held.leg == 0) {
    restingByContract_[held.contract].push_back(held.number);
    matchOrder(held, effects);
    if (held.working() && held.priceType == "2") finishOrder(held, "", effects);
  }
  markOrder(held);
  markAccount(account);
  return held.number;
}

// Walks up to kLevels opposite levels from index 0. It skips empty levels and stops at the first
// price beyond the order's limit. Each fill takes the smaller of the level's volume and the
// remaining lots, and it takes those lots out of the book.
void Engine::matchOrder(Order& order, Effects& effects) {
  if (!order.working()) return;
  Book& book = market_->book(order.contract);
  const bool buy = order.direction == "0";
  for (int i = 0; i < kLevels && order.remaining() > 0; ++i) {
    Price& level = buy ? book.ask[i] : book.bid[i];
    int64_t& volume = buy ? book.askVolume[i] : book.bidVolume[i];
    if (level == 0 || volume <= 0) continue;
    if (buy ? level > order.price : level < order.price) break;
    const int64_t lots = std::min(volume, order.remaining());
    volume -= lots;
    fill(order, level, lots, effects);
  }
}

void Engine::fill(Order& order, Price price, int64_t lots, Effects& effects) {
  Account& account = accounts_[order.account];
  const Product& product = reference_->productOf(order.contract);
  const int64_t before = order.remaining();
  const Money fee = feeFor(order.contract, price, lots);

  // What the order held for these lots is released.
  const Money marginRelease = lots == before ? order.frozenMargin : order.frozenMargin * lots / before;
  const Money feeRelease = lots == before ? order.frozenFee : order.frozenFee * lots / before;
  order.frozenMargin -= marginRelease;
  order.frozenFee -= feeRelease;
  account.frozenMargin -= marginRelease;
  account.frozenFee -= feeRelease;
  account.fee += fee;
  order.fee += fee;

  Deal deal;
  deal.day = tradingDay_;
  deal.number = nextDeal_++;
  deal.order = order.number;
  deal.account = order.account;
  deal.contract = order.contract;
  deal.direction = order.direction;
  deal.offset = order.offset;
  deal.hedge = order.hedge;
  deal.volume = lots;
  deal.price = price;
  deal.time = nowTime();
  deal.tradingCode = order.tradingCode;
  deal.fee = fee;

  if (order.offset == "0") {
    Position& p = positionFor(order.account, order.contract, order.tradingCode, order.direction, order.hedge);
    // The creation price is set only when the position was empty before this fill.
    if (p.volume() == 0) p.creationPrice = price;
    p.today += lots;
    p.openCostToday += price * lots;
    const Money margin = marginFor(order.contract, price, lots);
    p.margin += margin;
    account.margin += margin;
    deal.margin = margin;
    markPosition(p);
  } else {
    const std::string side = order.direction == "0" ? "1" : "0";
    Position& p = positionFor(order.account, order.contract, order.tradingCode, side, order.hedge);
    // Frozen history lots are used before today's lots, in the same order enterOrder froze them.
    const int64_t fromHistory = std::min(order.frozenHistory, lots);
    const int64_t fromToday = lots - fromHistory;
    order.frozenHistory -= fromHistory;
    order.frozenToday -= fromToday;
    p.frozenHistory -= fromHistory;
    p.frozenToday -= fromToday;
    int64_t openRemoved = 0;
    int64_t holdRemoved = 0;
    if (fromHistory > 0) {
      // History cost is removed in proportion to the lots closed, or all of it when all history
      // lots close. For example, open cost 300 over 3 lots less 1 lot removes 100.
      const int64_t o = fromHistory == p.history ? p.openCostHistory : p.openCostHistory * fromHistory / p.history;
      const int64_t h = fromHistory == p.history ? p.holdCostHistory : p.holdCostHistory * fromHistory / p.history;
      p.openCostHistory -= o;
      p.holdCostHistory -= h;
      openRemoved += o;
      holdRemoved += h;
    }
    if (fromToday > 0) {
      const int64_t o = fromToday == p.today ? p.openCostToday : p.openCostToday * fromToday / p.today;
      p.openCostToday -= o;
      openRemoved += o;
      // Today's lots carry their open cost as their hold cost, so the same amount leaves both
      // totals.
      holdRemoved += o;
    }
    // The volume is read before the lots are taken off, so margin is released in the right
    // proportion. A full close releases all of it.
    const int64_t volumeBefore = p.volume();
    const Money margin = lots == volumeBefore ? p.margin : p.margin * lots / volumeBefore;
    p.margin -= margin;
    account.margin -= margin;
    p.history -= fromHistory;
    p.today -= fromToday;
    // Close profit is fill value minus removed hold cost, times the multiplier, divided by 100 and
    // rounded. The sign is flipped when the closed position is on side "1".
    const Money difference =
        std::llround(static_cast<double>(price * lots - holdRemoved) * product.multiplier / 100.0);
    const Money profit = side == "0" ? difference : -difference;
    p.closeProfit += profit;
    account.closeProfit += profit;
    deal.closeProfit = profit;
    deal.margin = margin;
    deal.closedOpenPrice = averageText(openRemoved, lots);
    deal.closedHoldPrice = averageText(holdRemoved, lots);
    markPosition(p);
  }

  order.dealt += lots;
  order.dealCost += price * lots;
  order.sequence += 1;
  order.lastDealTime = order.updateTime = deal.time;
  // The state becomes "c" once nothing remains and "p" while lots remain.
  order.state = order.remaining() == 0 ? "c" : "p";
  order.message = txt::kFilled;
  market_->recordTrade(order.contract, price, lots);
  effects.quotes.push_back(order.contract);

  // A leg's fill moves its combined order on; the deal reports the combined order.
  CombinedOrder* combined = order.leg > 0 ? combinedOf(order) : nullptr;
  if (combined != nullptr) {
    (order.leg == 1 ? combined->leg1Dealt : combined->leg2Dealt) += lots;
    (order.leg == 1 ? combined->leg1Price : combined->leg2Price) = price;
    combined->sequence += 1;
    combined->state = combined->completed() == combined->volume ? "c" : "p";
  }
  deal.line = dealLine(order, deal, combined);
  push(account, kind::kDeal, deal.line, effects);
  if (combined != nullptr) {
    saveCombined(*combined, effects);
    // The combined report is pushed only on a leg-2 fill that completes the combined order.
    if (combined->state == "c" && order.leg == 2) {
      push(account, kind::kCombinedOrderReport, combinedLine(*combined, kind::kCombinedOrderReport), effects);
    }
  }
  saveDeal(deal, effects);
  deals_.push_back(std::move(deal));
  // A fully dealt order leaves the account's open orders. Its resting entry is dropped later by
  // matchContract, which prunes orders that are no longer working.
  if (order.remaining() == 0) {
    auto& open = account.openOrders;
    open.erase(std::remove(open.begin(), open.end(), order.number), open.end());
  }
  markOrder(order);
  markAccount(account);
}

// Does nothing for an order that is no longer working. Otherwise it releases everything the order
// still holds: margin, fee and the frozen position lots. All lots that have not dealt are added to
// the cancelled volume.
void Engine::finishOrder(Order& order, const std::string& state, Effects& effects) {
  if (!order.working()) return;
  Account& account = accounts_[order.account];
  account.frozenMargin -= order.frozenMargin;
  account.frozenFee -= order.frozenFee;
  order.frozenMargin = 0;
  order.frozenFee = 0;
  if (order.frozenHistory > 0 || order.frozenToday > 0) {
    const std::string side = order.direction == "0" ? "1" : "0";
    if (Position* p = findPosition(order.account, order.contract, order.tradingCode, side, order.hedge)) {
      p->frozenHistory -= order.frozenHistory;
      p->frozenToday -= order.frozenToday;
      markPosition(*p);
    }
    order.frozenHistory = 0;
    order.frozenToday = 0;
  }
  order.cancelled += order.remaining();
  // An empty state picks "b" when some lots dealt and "d" when none did.
  order.state = !state.empty() ? state : order.dealt > 0 ? "b" : "d";
  order.sequence += 1;
  order.cancelTime = order.updateTime = nowTime();
  order.message = txt::kCancelled;
  auto& open = account.openOrders;
  open.erase(std::remove(open.begin(), open.end(), order.number), open.end());
  if (order.combined.empty()) {
    push(account, kind::kCancellation, orderReportLine(order, kind::kCancellation), effects);
  }
  markOrder(order);
  markAccount(account);
}

// Matches every resting order of the contract, walking a copy of the list. Afterwards it drops
// numbers whose order is missing under the current trading day or is no longer working.
void Engine::matchContract(int contract, Effects& effects) {
  std::vector<int64_t>& resting = restingByContract_[contract];
  for (int64_t number : std::vector<int64_t>(resting)) {
    auto it = orders_.find({tradingDay_, number});
    if (it != orders_.end()) matchOrder(it->second, effects);
  }
  resting.erase(std::remove_if(resting.begin(), resting.end(),
                               [this](int64_t number) {
                                 auto it = orders_.find({tradingDay_, number});
                                 return it == orders_.end() || !it->second.working();
                               }),
                resting.end());
}

// A contract that belongs to another exchange is treated as unknown, so enterOrder refuses it. An
// empty price type defaults to "1", and the price is parsed only for non-market orders.
Reply Engine::insertOrder(Account& account, const Request& request, Effects& effects) {
  namespace item = vocabulary::order_item;
  NewOrder r;
  const std::string exchange = request.trimmed(item::kExchangeCode);
  r.contract = reference_->contractIndex(request.trimmed(item::kContract));
  if (r.contract >= 0 && reference_->contracts()[r.contract].exchange != exchange) r.contract = -1;
  r.direction = request.trimmed(item::kDirection);
  r.offset = request.trimmed(item::kOffset);
  r.hedge = request.trimmed(item::kHedge);
  r.priceType = request.trimmed(item::kPriceType);
  if (r.priceType.empty()) r.priceType = "1";
  r.tradingCode = request.trimmed(item::kTradingCode);
  r.localReference = request.trimmed(item::kLocalReference);
  std::string error;
  if (!request.line.isInteger(item::kVolume)) {
    return detail::failReply(request.function, request.number, txt::kBadVolume);
  }
  r.volume = request.line.integer(item::kVolume);
  if (r.priceType != "2" && !parsePrice(request.trimmed(item::kPrice), &r.price)) {
    return detail::failReply(request.function, request.number, txt::kBadTick);
  }
  const int64_t number = enterOrder(account, r, effects, &error);
  // enterOrder signals refusal with 0, and its message goes into the failure reply.
  if (number == 0) return detail::failReply(request.function, request.number, error);
  return detail::okReply(request.function, request.number,
                         {std::to_string(number), txt::kAccepted, exchange, tradingDay_});
}

Reply Engine::cancelOrder(Account& account, const Request& request, Effects& effects) {
  namespace item = vocabulary::cancel_item;
  std::string day = request.trimmed(item::kTradingDay);
  if (day.empty()) day = tradingDay_;
  const std::string numberText = request.trimmed(item::kOrderNumber);
  // Only digit strings shorter than 18 characters are parsed, which keeps strtoll within int64
  // range. Anything else is treated as not found.
  auto it = isDigits(numberText) && numberText.size() < 18
                ? orders_.find({day, std::strtoll(numberText.c_str(), nullptr, 10)})
                : orders_.end();
  // Another account's order is answered as if it did not exist.
  if (it == orders_.end() || it->second.account != account.id || !it->second.combined.empty() ||
      reference_->contracts()[it->second.contract].exchange != request.trimmed(item::kExchangeCode)) {
    // An order that is missing, belongs to another account, is a combined order's leg or is on
    // another exchange gets the same reply.
    return detail::failReply(request.function, request.number, txt::kNoOrder);
  }
  Order& order = it->second;
  if (!order.working()) return detail::failReply(request.function, request.number, txt::kOrderDone);
  finishOrder(order, "", effects);
  auto& resting = restingByContract_[order.contract];
  // finishOrder does not touch the resting list, so the cancelled order is removed from it here.
  resting.erase(std::remove(resting.begin(), resting.end(), order.number), resting.end());
  return detail::okReply(request.function, request.number, {numberText, txt::kCancelled});
}

}  // namespace backend
