/*
 * Parses and prints the fixed-point prices and money amounts without floating point. parsePrice
 * turns decimal text into ten-thousandths. decimalsOfTick works out how many decimals a tick
 * needs. formatPrice writes a price with that many decimals, cutting off the extra digits.
 * formatMoney prints fen as yuan with two decimals.
 */
#include "backend/core/money.h"

#include <cstdio>

namespace backend {

bool parsePrice(std::string_view text, Price* out) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t whole = 0;
  int digits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    // Stops before the next multiply can come near int64 overflow. With this guard, whole stays at
    // most about 1e12, so whole * kPriceScale still fits.
    if (whole > 100000000000LL) return false;
    whole = whole * 10 + (text[i] - '0');
  }
  int64_t fraction = 0;
  int decimals = 0;
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      // Digits past the fourth decimal are accepted only if they are zeros, so "1.50000" parses
      // but "1.00005" is refused.
      if (decimals == 4) {
        if (text[i] != '0') return false;  // finer than the price unit
        continue;
      }
      fraction = fraction * 10 + (text[i] - '0');
      ++decimals;
      ++digits;
    }
  }
  if (digits == 0 || i != text.size()) return false;
  // Pads the fraction to four places: "3500.2" reads fraction 2, which becomes 2000, giving a
  // price of 35002000.
  for (; decimals < 4; ++decimals) fraction *= 10;
  const Price p = whole * kPriceScale + fraction;
  *out = negative ? -p : p;
  return true;
}

int decimalsOfTick(Price tick) {
  int decimals = 4;
  // Strips the tick's trailing zeros: tick 2000 (0.2) is divided three times, leaving 2 and
  // decimals 1. A tick of 0 also ends at decimals 0.
  while (decimals > 0 && tick % 10 == 0) {
    tick /= 10;
    --decimals;
  }
  return decimals;
}

std::string formatPrice(Price p, int decimals) {
  // Digits written by hand: quote lines carry some thirty prices each.
  if (decimals > 4) decimals = 4;
  if (decimals < 0) decimals = 0;
  const bool negative = p < 0;
  uint64_t a = negative ? static_cast<uint64_t>(-p) : static_cast<uint64_t>(p);
  // Cuts off the digits rather than rounding: 12345 (1.2345) with two decimals becomes 123 and
  // prints "1.23".
  for (int d = 4; d > decimals; --d) a /= 10;
  const bool zero = a == 0;
  char text[32];
  char* end = text + sizeof text;
  char* q = end;
  for (int d = 0; d < decimals; ++d) {
    *--q = static_cast<char>('0' + a % 10);
    a /= 10;
  }
  if (decimals > 0) *--q = '.';
  do {
    *--q = static_cast<char>('0' + a % 10);
    a /= 10;
  } while (a != 0);
  // Writes no minus sign when the cut-off value is zero, so -1 with zero decimals prints "0".
  if (negative && !zero) *--q = '-';
  return std::string(q, static_cast<std::size_t>(end - q));
}

std::string formatMoney(Money m) {
  const bool negative = m < 0;
  const uint64_t a = negative ? static_cast<uint64_t>(-m) : static_cast<uint64_t>(m);
  char text[48];
  std::snprintf(text, sizeof text, "%s%llu.%02llu", negative ? "-" : "",
                static_cast<unsigned long long>(a / 100), static_cast<unsigned long long>(a % 100));
  return text;
}

}  // namespace backend
