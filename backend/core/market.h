// The simulated market: one order book per contract, moved by a tick-aligned random walk
// inside the day's price limits, with five levels of bid and ask, the day's statistics and
// the quote line the client decodes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "backend/core/money.h"
#include "backend/core/reference.h"

namespace backend {

inline constexpr int kLevels = 5;

// A small, fast, seedable generator (xorshift64*).
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
  uint64_t next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 2685821657736338717ull;
  }
  int below(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<uint64_t>(n)); }
  int between(int low, int high) { return low + below(high - low + 1); }

 private:
  uint64_t state_;
};

struct Book {
  Price preSettlement = 0;
  Price preClose = 0;
  Price upper = 0;
  Price lower = 0;
  Price open = 0;
  Price last = 0;
  Price high = 0;
  Price low = 0;
  Price settlement = 0;            // 0 until the day is settled
  Price bid[kLevels] = {};
  Price ask[kLevels] = {};
  int64_t bidVolume[kLevels] = {};
  int64_t askVolume[kLevels] = {};
  int64_t volume = 0;              // lots traded today
  double turnoverYuan = 0;         // value traded today
  double priceVolume = 0;          // sum of price x lots, for the average price
  int64_t openInterest = 0;
  int64_t preOpenInterest = 0;
  int updateSeconds = 0;           // time of day of the last change
  bool fixed = false;              // set by the operator: the walk leaves it alone
};

class Market {
 public:
  Market(const ReferenceData& reference, uint64_t seed);

  const ReferenceData& reference() const { return reference_; }
  int size() const { return static_cast<int>(books_.size()); }
  Book& book(int contract) { return books_[contract]; }
  const Book& book(int contract) const { return books_[contract]; }

  // A new day: pre-settlement and pre-close from the given prices, limits from them, the
  // statistics cleared and the book set around the pre-settlement price.
  void openDay(int contract, Price preSettlement, Price preClose, int64_t preOpenInterest);

  // One random step of the contract; the book follows the last price.
  void step(int contract, int seconds);
  // Places the book around a price (operator and tests): one tick wide, the given
  // volumes at every level; the walk leaves the contract alone until released.
  void place(int contract, Price last, int64_t bidVolume, int64_t askVolume, int seconds);
  void release(int contract) { books_[contract].fixed = false; }

  // Records lots traded at a price by the simulation's own accounts.
  void recordTrade(int contract, Price price, int64_t lots);

  // The day's settlement price: the average price of the day's trades on the tick, the
  // last price when nothing traded.
  Price settlementPrice(int contract) const;

  // The 15001 line of the contract (fields 9 .. 56 of vocabulary::quote_field).
  std::string quoteLine(int contract, const std::string& tradingDay) const;

  Price tick(int contract) const { return reference_.productOf(contract).tick; }

 private:
  void rebuild(int contract);  // levels around the last price
  Price clampToLimits(int contract, Price p) const;

  const ReferenceData& reference_;
  std::vector<Book> books_;
  Random random_;
};

std::string timeText(int secondsOfDay);  // HH:MM:SS

}  // namespace backend
