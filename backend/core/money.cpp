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
    if (whole > 100000000000LL) return false;
    whole = whole * 10 + (text[i] - '0');
  }
  int64_t fraction = 0;
  int decimals = 0;
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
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
  for (; decimals < 4; ++decimals) fraction *= 10;
  const Price p = whole * kPriceScale + fraction;
  *out = negative ? -p : p;
  return true;
}

int decimalsOfTick(Price tick) {
  int decimals = 4;
  while (decimals > 0 && tick % 10 == 0) {
    tick /= 10;
    --decimals;
  }
  return decimals;
}

std::string formatPrice(Price p, int decimals) {
  const bool negative = p < 0;
  const uint64_t a = negative ? static_cast<uint64_t>(-p) : static_cast<uint64_t>(p);
  char text[48];
  const uint64_t whole = a / kPriceScale;
  uint64_t fraction = a % kPriceScale;
  if (decimals <= 0) {
    std::snprintf(text, sizeof text, "%s%llu", negative && a ? "-" : "", static_cast<unsigned long long>(whole));
    return text;
  }
  if (decimals > 4) decimals = 4;
  for (int d = 4; d > decimals; --d) fraction /= 10;
  std::snprintf(text, sizeof text, "%s%llu.%0*llu", negative ? "-" : "",
                static_cast<unsigned long long>(whole), decimals,
                static_cast<unsigned long long>(fraction));
  return text;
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
