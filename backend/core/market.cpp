/*
 * Keeps a simulated order book for each contract of the reference data and formats it as quote
 * push lines. The constructor opens a first day for every contract at its initial price. openDay
 * sets the price limits from the pre-settlement price and the product's limit in basis points,
 * then rebuilds the depth. step moves an unfixed book by a random walk of ticks, and place pins a
 * book at a given price, after which step leaves it alone. recordTrade folds in fills made
 * elsewhere, and the volume and price-times-lots sums it shares with step feed settlementPrice and
 * quoteLine's average.
 */
#include "backend/core/market.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "backend/core/wire.h"
#include "vocabulary/push_fields.h"

namespace backend {

namespace qf = vocabulary::quote_field;
namespace pf = vocabulary::push_field;

// Hours wrap at 24, so 90000 seconds gives "01:00:00".
std::string timeText(int s) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", s / 3600 % 24, s / 60 % 60, s % 60);
  return text;
}

Market::Market(const ReferenceData& reference, uint64_t seed)
    : reference_(reference), books_(reference.contracts().size()), random_(seed) {
  for (int c = 0; c < size(); ++c) {
    const Price p = reference.contracts()[c].initialPrice;
    openDay(c, p, p, 1000 + random_.below(50000));
  }
}

void Market::openDay(int contract, Price preSettlement, Price preClose, int64_t preOpenInterest) {
  Book& b = books_[contract];
  const Product& product = reference_.productOf(contract);
  const Price t = product.tick;
  b = Book();
  b.preSettlement = preSettlement;
  b.preClose = preClose;
  // Example: pre-settlement 3001, limit 500 bp and tick 2 give up 3151.05, floored to 1575 ticks
  // (3150), and down 2850.95, ceiled to 1426 ticks (2852). Both limits land on ticks inside the
  // band.
  const double up = static_cast<double>(preSettlement) * (10000 + product.limitBp) / 10000.0;
  const double down = static_cast<double>(preSettlement) * (10000 - product.limitBp) / 10000.0;
  b.upper = static_cast<Price>(std::floor(up / static_cast<double>(t))) * t;
  b.lower = static_cast<Price>(std::ceil(down / static_cast<double>(t))) * t;
  // A wide limit on a low price could round the lower limit to zero or below, so it is raised to
  // one tick.
  if (b.lower <= 0) b.lower = t;
  b.last = b.open = b.high = b.low = preSettlement;
  b.preOpenInterest = b.openInterest = preOpenInterest;
  rebuild(contract);
}

Price Market::clampToLimits(int contract, Price p) const {
  const Book& b = books_[contract];
  return std::clamp(p, b.lower, b.upper);
}

void Market::rebuild(int contract) {
  Book& b = books_[contract];
  const Price t = tick(contract);
  // Half the time the best bid is the last price, otherwise one tick under. Asks start one tick
  // above the best bid, so the spread is one tick. A level beyond a limit gets price and volume 0.
  const Price bid0 = random_.below(2) == 0 ? b.last : b.last - t;
  for (int i = 0; i < kLevels; ++i) {
    const Price bid = bid0 - i * t;
    const Price ask = bid0 + (i + 1) * t;
    const bool bidInside = bid >= b.lower;
    const bool askInside = ask <= b.upper;
    b.bid[i] = bidInside ? bid : 0;
    b.bidVolume[i] = bidInside ? random_.between(1, 300) : 0;
    b.ask[i] = askInside ? ask : 0;
    b.askVolume[i] = askInside ? random_.between(1, 300) : 0;
  }
}

void Market::step(int contract, int seconds) {
  Book& b = books_[contract];
  if (b.fixed) return;
  const Price t = tick(contract);
  // Small moves, pulled back towards the pre-settlement price when far from it.
  int move = random_.between(-2, 2);
  // The drift is the relative distance from pre-settlement. Beyond 3% either way, a move away is
  // turned back: with last 3100 and pre-settlement 3000 the drift is 0.033, so a move of +2
  // becomes -2.
  const double drift = static_cast<double>(b.last - b.preSettlement) / static_cast<double>(b.preSettlement);
  if (drift > 0.03 && move > 0) move = -move;
  if (drift < -0.03 && move < 0) move = -move;
  b.last = clampToLimits(contract, b.last + move * t);
  const int lots = random_.between(1, 40);
  const Product& product = reference_.productOf(contract);
  b.volume += lots;
  b.turnoverYuan += priceValue(b.last) * product.multiplier * lots;
  b.priceVolume += static_cast<double>(b.last) * lots;
  // Open interest shifts by at most the traded lots either way and is held at zero or above.
  b.openInterest = std::max<int64_t>(0, b.openInterest + random_.between(-lots, lots));
  b.high = std::max(b.high, b.last);
  b.low = std::min(b.low, b.last);
  b.updateSeconds = seconds;
  rebuild(contract);
}

void Market::place(int contract, Price last, int64_t bidVolume, int64_t askVolume, int seconds) {
  Book& b = books_[contract];
  const Price t = tick(contract);
  // With fixed set, step returns at once, so the placed book stays until openDay replaces the
  // whole book.
  b.fixed = true;
  b.last = clampToLimits(contract, last);
  b.high = std::max(b.high, b.last);
  b.low = std::min(b.low, b.last);
  // Unlike rebuild, the best bid is the last price itself and every level inside the limits
  // carries the same given volumes.
  for (int i = 0; i < kLevels; ++i) {
    const Price bid = b.last - i * t;
    const Price ask = b.last + (i + 1) * t;
    b.bid[i] = bid >= b.lower ? bid : 0;
    b.bidVolume[i] = bid >= b.lower ? bidVolume : 0;
    b.ask[i] = ask <= b.upper ? ask : 0;
    b.askVolume[i] = ask <= b.upper ? askVolume : 0;
  }
  b.updateSeconds = seconds;
}

// The price is taken as given: no clamp to the limits and no depth rebuild here.
void Market::recordTrade(int contract, Price price, int64_t lots) {
  Book& b = books_[contract];
  const Product& product = reference_.productOf(contract);
  b.volume += lots;
  b.turnoverYuan += priceValue(price) * product.multiplier * static_cast<double>(lots);
  b.priceVolume += static_cast<double>(price) * static_cast<double>(lots);
  b.last = price;
  b.high = std::max(b.high, price);
  b.low = std::min(b.low, price);
}

Price Market::settlementPrice(int contract) const {
  const Book& b = books_[contract];
  // With no volume the settlement is the last price. Otherwise the volume-weighted average is
  // rounded to the nearest tick and clamped: an average of 3001.2 with tick 2 gives floor(1500.6 +
  // 0.5) = 1501 ticks, so 3002.
  if (b.volume <= 0) return b.last;
  const Price t = tick(contract);
  const double average = b.priceVolume / static_cast<double>(b.volume);
  return std::clamp(static_cast<Price>(std::floor(average / static_cast<double>(t) + 0.5)) * t,
                    b.lower, b.upper);
}

std::string Market::quoteLine(int contract, const std::string& tradingDay) const {
  const Book& b = books_[contract];
  const Contract& c = reference_.contracts()[contract];
  const Exchange& e = *reference_.exchange(c.exchange);
  const int d = decimalsOfTick(tick(contract));
  auto price = [d](Price p) { return formatPrice(p, d); };
  LineWriter w;
  w.at(pf::kTag, "P").at(pf::kSequence, "0").at(pf::kFunction, "15001");
  w.at(pf::kTradingDay, tradingDay).at(pf::kTime, timeText(b.updateSeconds)).at(pf::kMillis, "0");
  w.at(qf::kExchangeCode, c.exchange);
  w.at(qf::kExchangeName, e.name);
  w.at(qf::kContract, c.code);
  w.at(qf::kName, c.name);
  w.at(qf::kPreSettlement, price(b.preSettlement));
  w.at(qf::kPreClose, price(b.preClose));
  w.at(qf::kHighest, price(b.high));
  w.at(qf::kLowest, price(b.low));
  w.at(qf::kLast, price(b.last));
  w.at(qf::kVolume, std::to_string(b.volume));
  char turnover[64];
  std::snprintf(turnover, sizeof turnover, "%.2f", b.turnoverYuan);
  w.at(qf::kTurnover, turnover);
  w.at(qf::kOpen, price(b.open));
  w.at(qf::kBid, price(b.bid[0]));
  w.at(qf::kAsk, price(b.ask[0]));
  w.at(qf::kBidVolume, std::to_string(b.bidVolume[0]));
  w.at(qf::kAskVolume, std::to_string(b.askVolume[0]));
  w.at(qf::kSettlement, price(b.settlement));
  // This average is truncated rather than rounded, and it is written with two more decimals than
  // the tick uses, at most four.
  const Price average = b.volume > 0 ? static_cast<Price>(b.priceVolume / static_cast<double>(b.volume)) : b.last;
  w.at(qf::kAverage, formatPrice(average, std::min(d + 2, 4)));
  w.at(qf::kUpperLimit, price(b.upper));
  w.at(qf::kLowerLimit, price(b.lower));
  w.at(qf::kPreOpenInterest, std::to_string(b.preOpenInterest));
  w.at(qf::kUpdateTime, timeText(b.updateSeconds));
  w.at(qf::kOpenInterest, std::to_string(b.openInterest));
  w.at(qf::kBasePrice, "0");
  w.at(qf::kDepthFlag, "1");
  // Levels 1 to 4 fill the depth fields, since level 0 was written above as the best bid and ask.
  for (int i = 0; i < 4; ++i) {
    w.at(qf::bidVolume(i), std::to_string(b.bidVolume[i + 1]));
    w.at(qf::bidPrice(i), price(b.bid[i + 1]));
  }
  for (int i = 0; i < 4; ++i) {
    w.at(qf::askVolume(i), std::to_string(b.askVolume[i + 1]));
    w.at(qf::askPrice(i), price(b.ask[i + 1]));
  }
  return w.str();
}

}  // namespace backend
