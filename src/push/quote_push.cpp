#include "push/quote_push.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "localdata/code_tables.h"
#include "localdata/watch_quotes.h"
#include "requests/line_format.h"
#include "requests/request_record.h"
#include "vocabulary/push_fields.h"

namespace push {

namespace {

using localdata::kPowersOf10;
using localdata::power10;
using localdata::Quote;

using Field = requests::FieldSpan;
namespace qf = vocabulary::quote_field;

// Numbers are read straight from the line: a field always ends at its separator, and
// neither the separator nor its escape (0x01) can be part of a number.

// Field n of the line copied into a fixed-width text of the record, "|" restored.
void copyText(const requests::LineFields& q, int n, char* out, std::size_t width) {
  requests::copyField(q[n].begin, q[n].length, out, static_cast<int>(width));
}

// A field as a terminated text, for the rare numbers strtod has to read.
struct FieldText {
  explicit FieldText(Field f) { requests::copyField(f.begin, f.length, text, sizeof text); }
  char text[requests::kLineSize];
};

// A plain decimal text ("-12.5", "3500", "7x": sign, digits, point, digits, then anything
// that ends a number) as its digits and the count of them after the point.
struct PlainDecimal {
  bool plain = false;
  bool negative = false;
  uint64_t mantissa = 0;
  int digits = 0;
  int fraction = 0;
};

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

inline __attribute__((always_inline)) PlainDecimal readPlain(Field f) {
  PlainDecimal n;
  const char* p = f.begin;
  const char* const end = f.end();
  if (p < end && (*p == '-' || *p == '+')) n.negative = *p++ == '-';
  // Prices have a handful of digits: they are summed in 32 bits (one multiplication in
  // the 32-bit build) and summed again in 64 bits only when there are more than nine.
  const char* const first = p;
  uint32_t small = 0;
  for (; p < end && isDigit(*p); ++p, ++n.digits) small = small * 10 + static_cast<uint32_t>(*p - '0');
  if (p < end && *p == '.') {
    for (++p; p < end && isDigit(*p); ++p, ++n.digits, ++n.fraction) {
      small = small * 10 + static_cast<uint32_t>(*p - '0');
    }
  }
  n.mantissa = small;
  if (n.digits > 9) {
    n.mantissa = 0;
    for (const char* q = first; q < p; ++q) {
      if (*q != '.') n.mantissa = n.mantissa * 10 + static_cast<uint64_t>(*q - '0');
    }
  }
  // At most 15 digits are exact in a double; exponents and hexadecimal go to strtod.
  const char next = p < end ? *p : '\0';
  n.plain = n.digits > 0 && n.digits <= 15 && next != 'e' && next != 'E' && next != 'x' &&
            next != 'X';
  return n;
}

// 10^0 to 10^9 as integers: the scale of a price in units of 10^-d.
constexpr int64_t kIntPowersOf10[] = {1,         10,         100,         1000,      10000,
                                      100000,    1000000,    10000000,    100000000, 1000000000};

// An exact integer as a double; from 32 bits where it fits (the 32-bit build converts a
// 64-bit integer in several steps).
inline double exactDouble(int64_t v) {
  return v >= INT32_MIN && v <= INT32_MAX ? static_cast<double>(static_cast<int32_t>(v))
                                          : static_cast<double>(v);
}

// The text read as strtod reads it. A plain decimal is an exact integer divided once by an
// exact power of ten, which is the correctly rounded value strtod gives too.
double valueOf(const PlainDecimal& n, Field f) {
  if (!n.plain) return f.length == 0 ? 0.0 : std::strtod(FieldText(f).text, nullptr);
  const double value = exactDouble(static_cast<int64_t>(n.mantissa)) / kPowersOf10[n.fraction];
  return n.negative ? -value : value;
}

// The text in units of 10^-d when it is a plain decimal with at most d decimals (and the
// result stays exact in a double): then rounding to d decimals changes nothing and the
// value is units / 10^d, the same double the floating-point rounding below arrives at.
bool unitsOf(const PlainDecimal& n, int d, int64_t* units) {
  if (d < 0 || d > 8) return false;
  if (!n.plain || n.fraction > d || n.digits + (d - n.fraction) > 13) return false;
  const int64_t u = static_cast<int64_t>(n.mantissa) * kIntPowersOf10[d - n.fraction];
  *units = n.negative ? -u : u;
  return true;
}

// x times and divided by p = 10^d. For d = 0 both are the identity (x * 1 and x / 1 are
// x exactly, not-a-number and infinities included), and the division is no small part of
// a price.
inline double scaledUp(double x, double p, int d) { return d == 0 ? x : x * p; }
inline double scaledDown(double x, double p, int d) { return d == 0 ? x : x / p; }

// N = q * D + r with 0 <= r < D, for D = 2 * 10^F (a constant: no division instruction).
template <int F>
inline void floorDivide(int64_t n, int64_t* q, int64_t* r) {
  constexpr int64_t kD = 2 * kIntPowersOf10[F];
  *q = n / kD;
  *r = n % kD;
  if (*r < 0) {
    *r += kD;
    --*q;
  }
}

// The rounding to whole numbers (d = 0) of a price text with decimals, worked out in
// integers: floor(x + base + 0.5), x = mantissa / 10^fraction exactly. The floating-point
// rule rounds x to a double and rounds the sum and the half again, errors of at most
// 2^-51 of the largest value, which can move the result only when the exact sum lies
// that close to a whole number; so the integers decide where it lies more than 2^-48 of
// that size away, and the floating-point rule everywhere else (false).
bool wholeHalfUp(const PlainDecimal& n, int64_t base, double* out) {
  if (!n.plain || n.fraction < 1 || n.fraction > 8 || n.digits - n.fraction > 9 ||
      base > 1000000000 || base < -1000000000) {
    return false;
  }
  const int64_t scale = kIntPowersOf10[n.fraction];
  const int64_t m = static_cast<int64_t>(n.mantissa);
  const int64_t twice = 2 * (n.negative ? -m : m) + (2 * base + 1) * scale;  // 2 (x + base + 0.5) 10^f
  int64_t q = 0;
  int64_t r = 0;
  switch (n.fraction) {
    case 1: floorDivide<1>(twice, &q, &r); break;
    case 2: floorDivide<2>(twice, &q, &r); break;
    case 3: floorDivide<3>(twice, &q, &r); break;
    case 4: floorDivide<4>(twice, &q, &r); break;
    case 5: floorDivide<5>(twice, &q, &r); break;
    case 6: floorDivide<6>(twice, &q, &r); break;
    case 7: floorDivide<7>(twice, &q, &r); break;
    default: floorDivide<8>(twice, &q, &r); break;
  }
  const int64_t divisor = 2 * scale;
  const int64_t size = kIntPowersOf10[n.digits - n.fraction] + (base < 0 ? -base : base) + 2;
  const int64_t margin = ((size * divisor) >> 48) + 1;
  if (r <= margin || divisor - r <= margin) return false;
  *out = exactDouble(q);
  return true;
}

// As roundTo of the code tables: the text rounded half up to d decimals.
double rounded(Field f, int d) {
  const double p = power10(d);
  const PlainDecimal n = readPlain(f);
  int64_t units = 0;
  if (unitsOf(n, d, &units)) return scaledDown(exactDouble(units), p, d);
  double whole = 0;
  if (d == 0 && wholeHalfUp(n, 0, &whole)) return whole;
  return scaledDown(std::floor(scaledUp(valueOf(n, f), p, d) + 0.5), p, d);
}

// The base price of a line, kept also in units of 10^-d when that is exact.
struct BasePrice {
  double value = 0;
  bool exact = false;
  int64_t units = 0;
};

BasePrice basePrice(Field f, int d) {
  BasePrice base;
  base.value = rounded(f, d);
  const double scaled = std::floor(base.value * power10(d) + 0.5);
  if (d >= 0 && d <= 8 && std::fabs(scaled) < 1e13) {
    base.exact = true;
    base.units = static_cast<int64_t>(scaled);
  }
  return base;
}

// As roundOffset of the code tables: 0 for an empty text, else (text + base) rounded.
double roundedOffset(const BasePrice& base, Field f, int d) {
  if (f.length == 0) return 0.0;
  const double p = power10(d);
  const PlainDecimal n = readPlain(f);
  int64_t units = 0;
  if (base.exact && unitsOf(n, d, &units)) return scaledDown(exactDouble(units + base.units), p, d);
  double whole = 0;
  if (d == 0 && base.exact && wholeHalfUp(n, base.units, &whole)) return whole;
  return scaledDown(std::floor(scaledUp(valueOf(n, f) + base.value, p, d) + 0.5), p, d);
}

// Decimal conversion as strtoll reads it (leading white space, a sign, digits; 0 when it
// is no number), clamped to the 32-bit range.
int32_t toInt(const char* p, const char* end) {
  while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
  bool negative = false;
  if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  // Past 2^31 the value is clamped anyway: stop counting there.
  constexpr int64_t kBeyond = int64_t{1} << 32;
  int64_t value = 0;
  for (; p < end && isDigit(*p); ++p) {
    if (value < kBeyond) value = value * 10 + (*p - '0');
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

int32_t toInt(Field f) { return toInt(f.begin, f.end()); }

// A rounded value as an integer; not-a-number counts as 0, values beyond the 32-bit
// range are clamped.
int32_t roundedToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// Field split at its first comma: the part before and the part after (0 without one).
void splitVolumes(Field f, int32_t* first, int32_t* second) {
  *first = toInt(f);
  const void* comma = std::memchr(f.begin, ',', static_cast<std::size_t>(f.length));
  *second = comma != nullptr ? toInt(static_cast<const char*>(comma) + 1, f.end()) : 0;
}

}  // namespace

int decodeQuote(BusEntry bus, const char* line, Quote* record) {
  std::memset(record, 0, sizeof *record);
  const requests::LineFields q(line);
  copyText(q, qf::kExchangeCode, record->exchange, sizeof record->exchange);
  copyText(q, qf::kContract, record->code, sizeof record->code);
  copyText(q, qf::kName, record->name, sizeof record->name);

  const int d = localdata::priceDecimals(bus, record->code);
  const BasePrice base = basePrice(q[qf::kBasePrice], d);
  const int32_t depthFlag = roundedToInt(rounded(q[qf::kDepthFlag], d));
  const bool relative = base.value != 0;
  auto price = [&](int n) {
    return relative ? roundedOffset(base, q[n], d) : rounded(q[n], d);
  };
  auto depthPrice = [&](int n) { return !relative || depthFlag != 0 ? price(n) : 0.0; };

  record->price88 = price(qf::kPreSettlement);
  record->price96 = price(qf::kPreClose);
  record->highestPrice = price(qf::kHighest);
  record->lowestPrice = price(qf::kLowest);
  record->lastPrice = price(qf::kLast);
  record->bidPrice = price(qf::kBid);
  record->askPrice = price(qf::kAsk);
  record->price128 = price(qf::kSettlement);
  record->price120 = price(qf::kAverage);
  record->price144 = price(qf::kUpperLimit);
  record->price152 = price(qf::kLowerLimit);

  record->number80 = toInt(q[qf::kVolume]);
  record->value72 = rounded(q[qf::kTurnover], 2);
  splitVolumes(q[qf::kBidVolume], &record->bidVolume, &record->comboBidVolume);
  splitVolumes(q[qf::kAskVolume], &record->askVolume, &record->comboAskVolume);
  record->number84 = toInt(q[qf::kOpenInterest]);
  record->zero136 = 0;

  for (int i = 0; i < 3; ++i) {
    localdata::DepthLevel& level = record->depth[i];
    level.bidPrice = depthPrice(qf::bidPrice(i));
    level.bidVolume = toInt(q[qf::bidVolume(i)]);
    level.askPrice = depthPrice(qf::askPrice(i));
    level.askVolume = toInt(q[qf::askVolume(i)]);
  }
  record->level5BidPrice = depthPrice(qf::bidPrice(3));
  record->level5BidVolume = toInt(q[qf::bidVolume(3)]);
  record->level5AskPrice = depthPrice(qf::askPrice(3));
  record->level5AskVolume = toInt(q[qf::askVolume(3)]);
  return 1;
}

void onQuote(BusEntry bus, const char* line) {
  Quote record;
  decodeQuote(bus, line, &record);
  localdata::UpdateWatchQuote(bus, record);
}

}  // namespace push
