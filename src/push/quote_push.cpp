#include "push/quote_push.h"

#include <climits>
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "localdata/code_tables.h"
#include "localdata/quote_bytes.h"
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

// A field copied into a fixed-width text of the record, "|" restored.
void copyText(Field f, char* out, std::size_t width) {
  requests::copyField(f.begin, f.length, out, static_cast<int>(width));
}

// A field as a terminated text, for the rare numbers strtod has to read.
struct FieldText {
  explicit FieldText(Field f) { requests::copyField(f.begin, f.length, text, sizeof text); }
  char text[requests::kLineSize];
};

// A plain decimal text ("-12.5", "3500", "7x": sign, digits, point, digits, then anything
// that ends a number) as its digits and the count of them after the point; with up to
// nine digits before and after the point also its whole part and the fraction's digits
// as integers (12 and 5 for "-12.5"), which the rounding to whole numbers works with.
struct PlainDecimal {
  bool plain = false;
  bool negative = false;
  uint64_t mantissa = 0;
  uint32_t whole = 0;
  uint32_t part = 0;
  int wholeDigits = 0;
  int digits = 0;
  int fraction = 0;
};

inline bool isDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }
// The digit's value, 10 or more for any other byte.
inline uint32_t digitValue(char c) { return static_cast<unsigned char>(c) - static_cast<uint32_t>('0'); }

// 10^0 to 10^9 in 32 bits: the mantissa of up to nine digits on each side of the point
// is whole * 10^fraction + part, one 32 x 32 bit multiplication in the 32-bit build.
constexpr uint32_t kPowersOf10In32Bits[] = {1,      10,      100,      1000,      10000,
                                            100000, 1000000, 10000000, 100000000, 1000000000};

inline __attribute__((always_inline)) PlainDecimal readPlain(Field f) {
  PlainDecimal n;
  const char* p = f.begin;
  const char* const end = f.end();
  if (p < end && (*p == '-' || *p == '+')) n.negative = *p++ == '-';
  // Prices have a handful of digits: both parts are summed in 32 bits and the digits
  // are summed again in 64 bits only when a part has more than nine.
  const char* const first = p;
  uint32_t whole = 0;
  for (; p < end && isDigit(*p); ++p) whole = whole * 10 + static_cast<uint32_t>(*p - '0');
  n.wholeDigits = static_cast<int>(p - first);
  uint32_t part = 0;
  if (p < end && *p == '.') {
    const char* const point = ++p;
    for (; p < end && isDigit(*p); ++p) part = part * 10 + static_cast<uint32_t>(*p - '0');
    n.fraction = static_cast<int>(p - point);
  }
  n.digits = n.wholeDigits + n.fraction;
  n.whole = whole;
  n.part = part;
  if (n.wholeDigits <= 9 && n.fraction <= 9) {
    n.mantissa = static_cast<uint64_t>(whole) * kPowersOf10In32Bits[n.fraction] + part;
  } else {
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
#if defined(__x86_64__)
  return static_cast<double>(v);  // one instruction here
#else
  return v >= INT32_MIN && v <= INT32_MAX ? static_cast<double>(static_cast<int32_t>(v))
                                          : static_cast<double>(v);
#endif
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

// The rounding to whole numbers (d = 0) of a price text with decimals, worked out in
// integers: floor(x + base + 0.5), x = mantissa / 10^fraction exactly. The floating-point
// rule rounds x to a double and rounds the sum and the half again, errors of at most
// 2^-51 of the largest value, which can move the result only when the exact sum lies
// that close to a whole number; so the integers decide where it lies more than 2^-48 of
// that size away, and the floating-point rule everywhere else (false).
inline __attribute__((always_inline)) bool wholeHalfUp(const PlainDecimal& n, int64_t base,
                                                       double* out) {
  if (!n.plain || n.fraction < 1 || n.fraction > 8 || n.wholeDigits > 9 ||
      base > 1000000000 || base < -1000000000) {
    return false;
  }
  // With S = 10^f and the signed text x * S = Q * S + R (0 <= R < S, read off the whole
  // part and the fraction's digits without a division), 2 (x + base + 0.5) S is
  // 2 S (Q + base) + (2 R + S), and 2 R + S lies in [S, 3 S): the quotient by 2 S and
  // its remainder r follow from one comparison.
  const int64_t scale = kPowersOf10In32Bits[n.fraction];
  int64_t wholeQ = n.whole;
  int64_t rest = n.part;
  if (n.negative) {
    wholeQ = -wholeQ;
    if (rest != 0) {
      --wholeQ;
      rest = scale - rest;
    }
  }
  const int64_t divisor = 2 * scale;
  int64_t q = wholeQ + base;
  int64_t r = 2 * rest + scale;
  if (r >= divisor) {
    ++q;
    r -= divisor;
  }
  const int64_t size = kPowersOf10In32Bits[n.wholeDigits] + (base < 0 ? -base : base) + 2;
  const int64_t margin = ((size * divisor) >> 48) + 1;
  if (r <= margin || divisor - r <= margin) return false;
  *out = exactDouble(q);
  return true;
}

// The price as rounded (base 0) or roundedOffset (relative) give it, for the texts prices
// nearly always are: digits with at most one point and more digits, nothing else (no
// sign, no exponent, no trailing text). These take the same integer paths as there
// (unitsOf, wholeHalfUp) without the generality; false leaves every other text to them.
// The byte at a field's end is its separator (or the zero of an empty field that the line
// does not have), neither a digit nor a point: the digits are read up to the first byte
// that is not one, without comparing positions, and the text qualifies when that byte is
// the field's end.
inline __attribute__((always_inline)) bool quickPrice(Field f, int d, int64_t baseUnits, double* out) {
  const char* p = f.begin;
  const char* const end = f.end();
  const char* const first = p;
  uint32_t whole = 0;
  for (uint32_t digit; (digit = digitValue(*p)) < 10; ++p)
    whole = whole * 10 + digit;
  const int wholeDigits = static_cast<int>(p - first);
  uint32_t part = 0;
  int fraction = 0;
  if (*p == '.') {
    const char* const point = ++p;
    for (uint32_t digit; (digit = digitValue(*p)) < 10; ++p)
      part = part * 10 + digit;
    fraction = static_cast<int>(p - point);
  }
  if (p != end || wholeDigits == 0 || wholeDigits > 9 || fraction > 8) return false;
  if (fraction <= d) {
    // unitsOf: at most 8 decimals, and digits + (d - fraction) = wholeDigits + d <= 13.
    if (d > 8 || wholeDigits + d > 13) return false;
    const int64_t units = static_cast<int64_t>(whole) * kPowersOf10In32Bits[d] +
                          static_cast<int64_t>(part) * kPowersOf10In32Bits[d - fraction];
    *out = scaledDown(exactDouble(units + baseUnits), power10(d), d);
    return true;
  }
  if (d != 0 || wholeDigits + fraction > 15) return false;
  // wholeHalfUp of a text without a sign: Q is the whole part, R the fraction's digits.
  if (baseUnits > 1000000000 || baseUnits < -1000000000) return false;
  const int64_t scale = kPowersOf10In32Bits[fraction];
  const int64_t divisor = 2 * scale;
  int64_t q = static_cast<int64_t>(whole) + baseUnits;
  int64_t r = 2 * static_cast<int64_t>(part) + scale;
  if (r >= divisor) {
    ++q;
    r -= divisor;
  }
  // A sum exactly halfway (r = 0) is decided by the integers too: the text is then a
  // half-integer below 10^9, exact in a double, and so are its sum with the whole base,
  // the half added and the floor, which give q (and +0 for 0, as the floating-point rule).
  // With at most four decimals the margin is 1 (size * divisor stays below
  // (2 * 10^9 + 2) * 2 * 10^4 < 2^48), and r and the divisor are even: only r = 0 would
  // fall inside it, so the integers always decide.
  if (fraction > 4) {
    const int64_t size = kPowersOf10In32Bits[wholeDigits] + (baseUnits < 0 ? -baseUnits : baseUnits) + 2;
    const int64_t margin = ((size * divisor) >> 48) + 1;
    if ((r != 0 && r <= margin) || divisor - r <= margin) return false;
  }
  *out = exactDouble(q);
  return true;
}

// As roundTo of the code tables: the text rounded half up to d decimals.
double rounded(Field f, int d) {
  double quick = 0;
  if (quickPrice(f, d, 0, &quick)) return quick;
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

__attribute__((noinline)) BasePrice basePrice(Field f, int d) {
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
inline __attribute__((always_inline)) int32_t toInt(const char* p, const char* end) {
  bool negative = false;
  if (p < end && !isDigit(*p)) {  // counts nearly always start with a digit
    while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  }
  // Past 2^31 the value is clamped anyway: stop counting there. The byte at the end is a
  // separator or a zero (as for quickPrice): the digits run out by then.
  constexpr int64_t kBeyond = int64_t{1} << 32;
  int64_t value = 0;
  for (uint32_t digit; (digit = digitValue(*p)) < 10; ++p) {
    if (value < kBeyond) value = value * 10 + digit;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

inline int32_t toInt(Field f) { return toInt(f.begin, f.end()); }

// A rounded value as an integer; not-a-number counts as 0, values beyond the 32-bit
// range are clamped.
int32_t roundedToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// Field split at its first comma: the part before and the part after (0 without one).
// The fields are a few bytes long: looked through inline.
inline void splitVolumes(Field f, int32_t* first, int32_t* second) {
  *first = toInt(f);
  const char* comma = f.begin;
  const char* const end = f.end();
  while (comma < end && *comma != ',') ++comma;
  *second = comma < end ? toInt(comma + 1, end) : 0;
}

// The record's prices and the fields they come from, decoded in one loop (one copy of
// the inlined rounding serves them all). Depth prices read as 0 in a relative line
// without the depth flag.
struct PriceField {
  int field;
  std::size_t offset;
  bool depth;
};

constexpr PriceField kPriceFields[] = {
    {qf::kPreSettlement, offsetof(Quote, price88), false},
    {qf::kPreClose, offsetof(Quote, price96), false},
    {qf::kHighest, offsetof(Quote, highestPrice), false},
    {qf::kLowest, offsetof(Quote, lowestPrice), false},
    {qf::kLast, offsetof(Quote, lastPrice), false},
    {qf::kBid, offsetof(Quote, bidPrice), false},
    {qf::kAsk, offsetof(Quote, askPrice), false},
    {qf::kSettlement, offsetof(Quote, price128), false},
    {qf::kAverage, offsetof(Quote, price120), false},
    {qf::kUpperLimit, offsetof(Quote, price144), false},
    {qf::kLowerLimit, offsetof(Quote, price152), false},
    {qf::bidPrice(0), offsetof(Quote, depth[0].bidPrice), true},
    {qf::askPrice(0), offsetof(Quote, depth[0].askPrice), true},
    {qf::bidPrice(1), offsetof(Quote, depth[1].bidPrice), true},
    {qf::askPrice(1), offsetof(Quote, depth[1].askPrice), true},
    {qf::bidPrice(2), offsetof(Quote, depth[2].bidPrice), true},
    {qf::askPrice(2), offsetof(Quote, depth[2].askPrice), true},
    {qf::bidPrice(3), offsetof(Quote, level5BidPrice), true},
    {qf::askPrice(3), offsetof(Quote, level5AskPrice), true},
};

}  // namespace

namespace {

// The record from the fields of a line (field(n) gives field n), which the caller cleared.
template <typename Fields>
inline __attribute__((always_inline)) void decodeFields(BusEntry bus, const Fields& field, Quote* record) {
  copyText(field(qf::kExchangeCode), record->exchange, sizeof record->exchange);
  copyText(field(qf::kContract), record->code, sizeof record->code);
  copyText(field(qf::kName), record->name, sizeof record->name);

  const int d = localdata::priceDecimals(bus, record->code);
  const BasePrice base = basePrice(field(qf::kBasePrice), d);
  const int32_t depthFlag = roundedToInt(rounded(field(qf::kDepthFlag), d));
  const bool relative = base.value != 0;
  const bool noDepth = relative && depthFlag == 0;
  char* const bytes = reinterpret_cast<char*>(record);
  // An absolute line rounds as with a base of 0 units; a relative one needs its base in
  // units for the quick path.
  const bool quick = !relative || base.exact;
  const int64_t baseUnits = relative ? base.units : 0;
  for (const PriceField& p : kPriceFields) {
    if (p.depth && noDepth) continue;  // stays 0 from the clearing above
    const Field f = field(p.field);
    double value;
    if (!quick || !quickPrice(f, d, baseUnits, &value))
      value = relative ? roundedOffset(base, f, d) : rounded(f, d);
    std::memcpy(bytes + p.offset, &value, sizeof value);
  }

  record->number80 = toInt(field(qf::kVolume));
  record->value72 = rounded(field(qf::kTurnover), 2);
  splitVolumes(field(qf::kBidVolume), &record->bidVolume, &record->comboBidVolume);
  splitVolumes(field(qf::kAskVolume), &record->askVolume, &record->comboAskVolume);
  record->number84 = toInt(field(qf::kOpenInterest));
  record->zero136 = 0;

  for (int i = 0; i < 3; ++i) {
    record->depth[i].bidVolume = toInt(field(qf::bidVolume(i)));
    record->depth[i].askVolume = toInt(field(qf::askVolume(i)));
  }
  record->level5BidVolume = toInt(field(qf::bidVolume(3)));
  record->level5AskVolume = toInt(field(qf::askVolume(3)));
}

}  // namespace

int decodeQuote(BusEntry bus, const char* line, Quote* record) {
  localdata::clearQuote(*record);
  const requests::LineFields q(line);
  // A whole quote line (nearly every one) has every field: they are read unchecked.
  if (q.count() >= qf::kLastField) {
    decodeFields(bus, [&q](int n) { return q.known(n); }, record);
  } else {
    decodeFields(bus, [&q](int n) { return q[n]; }, record);
  }
  return 1;
}

void onQuote(BusEntry bus, const char* line) {
  Quote record;
  decodeQuote(bus, line, &record);
  localdata::UpdateWatchQuote(bus, record);
}

}  // namespace push
