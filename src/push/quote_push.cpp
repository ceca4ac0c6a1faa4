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
  for (; p < end && isDigit(*p); ++p, ++n.digits) {
    n.mantissa = n.mantissa * 10 + static_cast<uint64_t>(*p - '0');
  }
  if (p < end && *p == '.') {
    for (++p; p < end && isDigit(*p); ++p, ++n.digits, ++n.fraction) {
      n.mantissa = n.mantissa * 10 + static_cast<uint64_t>(*p - '0');
    }
  }
  // At most 15 digits are exact in a double; exponents and hexadecimal go to strtod.
  const char next = p < end ? *p : '\0';
  n.plain = n.digits > 0 && n.digits <= 15 && next != 'e' && next != 'E' && next != 'x' &&
            next != 'X';
  return n;
}

// The text read as strtod reads it. A plain decimal is an exact integer divided once by an
// exact power of ten, which is the correctly rounded value strtod gives too.
double valueOf(const PlainDecimal& n, Field f) {
  if (!n.plain) return f.length == 0 ? 0.0 : std::strtod(FieldText(f).text, nullptr);
  const double value = static_cast<double>(static_cast<int64_t>(n.mantissa)) / kPowersOf10[n.fraction];
  return n.negative ? -value : value;
}

// The text in units of 10^-d when it is a plain decimal with at most d decimals (and the
// result stays exact in a double): then rounding to d decimals changes nothing and the
// value is units / 10^d, the same double the floating-point rounding below arrives at.
bool unitsOf(const PlainDecimal& n, int d, int64_t* units) {
  if (d < 0 || d > 8) return false;
  if (!n.plain || n.fraction > d || n.digits + (d - n.fraction) > 13) return false;
  const int64_t u = static_cast<int64_t>(n.mantissa) * static_cast<int64_t>(kPowersOf10[d - n.fraction]);
  *units = n.negative ? -u : u;
  return true;
}

// As roundTo of the code tables: the text rounded half up to d decimals.
double rounded(Field f, int d) {
  const double p = power10(d);
  const PlainDecimal n = readPlain(f);
  int64_t units = 0;
  if (unitsOf(n, d, &units)) return static_cast<double>(units) / p;
  return std::floor(valueOf(n, f) * p + 0.5) / p;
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
  if (base.exact && unitsOf(n, d, &units)) return static_cast<double>(units + base.units) / p;
  return std::floor((valueOf(n, f) + base.value) * p + 0.5) / p;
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

  const int d = localdata::decimalsOf(localdata::priceTick(bus, record->code), 8);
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
