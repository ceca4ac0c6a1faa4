// Prices and money as integers: a price in ten-thousandths of a yuan (every tick of the
// Chinese exchanges is a whole number of them), money in fen. Products of prices,
// multipliers and volumes go through double, which is exact far beyond any real amount.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace backend {

using Price = int64_t;  // 1/10000 yuan
using Money = int64_t;  // 1/100 yuan

inline constexpr Price kPriceScale = 10000;

inline double priceValue(Price p) { return static_cast<double>(p) / kPriceScale; }

// Reads a decimal price text ("3500", "3500.2", "-0.5"); false when it is no plain
// decimal or has more than four decimals.
bool parsePrice(std::string_view text, Price* out);

// The price with the decimals its tick needs ("3500", "0.125").
std::string formatPrice(Price p, int decimals);
// Decimals a tick needs (0.2 -> 1, 0.005 -> 3, 10 -> 0).
int decimalsOfTick(Price tick);

// Money as yuan with two decimals ("-12.50").
std::string formatMoney(Money m);

// Value of volume lots at a price: price x multiplier x volume, in fen.
inline Money turnover(Price price, int multiplier, int64_t volume) {
  return std::llround(static_cast<double>(price) * multiplier * static_cast<double>(volume) / 100.0);
}
// A ratio given in parts per ten thousand applied to an amount of fen.
inline Money applyRatio(Money amount, int64_t partsPer10000) {
  return std::llround(static_cast<double>(amount) * static_cast<double>(partsPer10000) / 10000.0);
}

}  // namespace backend
