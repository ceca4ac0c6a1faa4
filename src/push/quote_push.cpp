#include "push/quote_push.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "localdata/code_tables.h"
#include "localdata/watch_quotes.h"
#include "requests/line_format.h"

namespace push {

namespace {

using localdata::Quote;

inline constexpr int kLastField = 56;  // the highest field a quote line uses
inline constexpr int kFieldBuffer = 1024;

// The fields of one line, located in a single pass; field text is read into one reused
// buffer (0x01 turned back into "|").
class QuoteLine {
 public:
  explicit QuoteLine(const char* line) : line_(line != nullptr ? line : "") {
    const int length = requests::lineLength(line_);
    int begin = 0;
    int n = 1;
    for (int i = 0; i < length && n <= kLastField; ++i) {
      if (line_[i] == requests::kSeparator) {
        start_[n] = begin;
        length_[n] = i - begin;
        ++n;
        begin = i + 1;
      }
    }
    present_ = n - 1;
  }

  // Field n as a terminated text ("" when the line does not have it).
  const char* text(int n) {
    if (n < 1 || n > present_) {
      buffer_[0] = '\0';
      return buffer_;
    }
    const char* from = line_ + start_[n];
    const int length = length_[n] < kFieldBuffer - 1 ? length_[n] : kFieldBuffer - 1;
    for (int i = 0; i < length; ++i) {
      buffer_[i] = from[i] == requests::kEscapedSeparator ? requests::kSeparator : from[i];
    }
    buffer_[length] = '\0';
    return buffer_;
  }

  // Field n copied into a fixed-width text of the record (width - 1 bytes at most).
  void copyText(int n, char* out, std::size_t width) {
    const char* t = text(n);
    std::size_t length = std::strlen(t);
    if (length > width - 1) length = width - 1;
    std::memcpy(out, t, length);
    out[length] = '\0';
  }

 private:
  const char* line_;
  int start_[kLastField + 1] = {};
  int length_[kLastField + 1] = {};
  int present_ = 0;
  char buffer_[kFieldBuffer];
};

constexpr double kPowersOf10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kExactPowers = static_cast<int>(sizeof kPowersOf10 / sizeof kPowersOf10[0]);

double powerOf10(int d) { return d >= 0 && d < kExactPowers ? kPowersOf10[d] : std::pow(10.0, d); }

// A plain decimal text ("-12.5", "3500", "7x": sign, digits, point, digits, then anything
// that ends a number) as its digits and the count of them after the point.
struct PlainDecimal {
  bool plain = false;
  bool negative = false;
  uint64_t mantissa = 0;
  int digits = 0;
  int fraction = 0;
};

PlainDecimal readPlain(const char* text) {
  PlainDecimal n;
  const char* p = text;
  if (*p == '-' || *p == '+') n.negative = *p++ == '-';
  for (; *p >= '0' && *p <= '9'; ++p, ++n.digits) {
    n.mantissa = n.mantissa * 10 + static_cast<uint64_t>(*p - '0');
  }
  if (*p == '.') {
    for (++p; *p >= '0' && *p <= '9'; ++p, ++n.digits, ++n.fraction) {
      n.mantissa = n.mantissa * 10 + static_cast<uint64_t>(*p - '0');
    }
  }
  // At most 15 digits are exact in a double; exponents and hexadecimal go to strtod.
  n.plain = n.digits > 0 && n.digits <= 15 && *p != 'e' && *p != 'E' && *p != 'x' && *p != 'X';
  return n;
}

// The text read as strtod reads it. A plain decimal is an exact integer divided once by an
// exact power of ten, which is the correctly rounded value strtod gives too.
double readNumber(const char* text) {
  const PlainDecimal n = readPlain(text);
  if (!n.plain) return text[0] == '\0' ? 0.0 : std::strtod(text, nullptr);
  const double value = static_cast<double>(static_cast<int64_t>(n.mantissa)) / kPowersOf10[n.fraction];
  return n.negative ? -value : value;
}

// The text in units of 10^-d when it is a plain decimal with at most d decimals (and the
// result stays exact in a double): then rounding to d decimals changes nothing and the
// value is units / 10^d, the same double the floating-point rounding below arrives at.
bool unitsOf(const char* text, int d, int64_t* units) {
  if (d < 0 || d > 8) return false;
  const PlainDecimal n = readPlain(text);
  if (!n.plain || n.fraction > d || n.digits + (d - n.fraction) > 13) return false;
  const int64_t u = static_cast<int64_t>(n.mantissa) * static_cast<int64_t>(kPowersOf10[d - n.fraction]);
  *units = n.negative ? -u : u;
  return true;
}

// As roundTo of the code tables: the text rounded half up to d decimals.
double rounded(const char* text, int d) {
  const double p = powerOf10(d);
  int64_t units = 0;
  if (unitsOf(text, d, &units)) return static_cast<double>(units) / p;
  return std::floor(readNumber(text) * p + 0.5) / p;
}

// The base price of a line, kept also in units of 10^-d when that is exact.
struct BasePrice {
  double value = 0;
  bool exact = false;
  int64_t units = 0;
};

BasePrice basePrice(const char* text, int d) {
  BasePrice base;
  base.value = rounded(text, d);
  const double scaled = std::floor(base.value * powerOf10(d) + 0.5);
  if (d >= 0 && d <= 8 && std::fabs(scaled) < 1e13) {
    base.exact = true;
    base.units = static_cast<int64_t>(scaled);
  }
  return base;
}

// As roundOffset of the code tables: 0 for an empty text, else (text + base) rounded.
double roundedOffset(const BasePrice& base, const char* text, int d) {
  if (text[0] == '\0') return 0.0;
  const double p = powerOf10(d);
  int64_t units = 0;
  if (base.exact && unitsOf(text, d, &units)) return static_cast<double>(units + base.units) / p;
  return std::floor((readNumber(text) + base.value) * p + 0.5) / p;
}

// Decimal conversion of a text: leading digits with their sign, 0 when it is no number,
// clamped to the 32-bit range.
int32_t toInt(const char* text) {
  const long long value = std::strtoll(text, nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// A rounded value as an integer; not-a-number counts as 0, values beyond the 32-bit
// range are clamped.
int32_t roundedToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// Field split at its first comma: the part before and the part after (0 without one).
void splitVolumes(const char* text, int32_t* first, int32_t* second) {
  *first = toInt(text);
  const char* comma = std::strchr(text, ',');
  *second = comma != nullptr ? toInt(comma + 1) : 0;
}

}  // namespace

int decodeQuote(BusEntry bus, const char* line, Quote* record) {
  std::memset(record, 0, sizeof *record);
  QuoteLine q(line);
  q.copyText(9, record->exchange, sizeof record->exchange);
  q.copyText(11, record->code, sizeof record->code);
  q.copyText(12, record->name, sizeof record->name);

  const int d = localdata::decimalsOf(localdata::priceTick(bus, record->code), 8);
  const BasePrice base = basePrice(q.text(39), d);
  const int32_t depthFlag = roundedToInt(rounded(q.text(40), d));
  const bool relative = base.value != 0;
  auto price = [&](int n) {
    return relative ? roundedOffset(base, q.text(n), d) : rounded(q.text(n), d);
  };
  auto depthPrice = [&](int n) { return !relative || depthFlag != 0 ? price(n) : 0.0; };

  record->price88 = price(13);
  record->price96 = price(14);
  record->highestPrice = price(15);
  record->lowestPrice = price(16);
  record->lastPrice = price(17);
  record->bidPrice = price(21);
  record->askPrice = price(22);
  record->price128 = price(25);
  record->price120 = price(26);
  record->price144 = price(27);
  record->price152 = price(28);

  record->number80 = toInt(q.text(18));
  record->value72 = rounded(q.text(19), 2);
  splitVolumes(q.text(23), &record->bidVolume, &record->comboBidVolume);
  splitVolumes(q.text(24), &record->askVolume, &record->comboAskVolume);
  record->number84 = toInt(q.text(31));
  record->zero136 = 0;

  for (int i = 0; i < 3; ++i) {
    localdata::DepthLevel& level = record->depth[i];
    level.bidPrice = depthPrice(42 + 2 * i);
    level.bidVolume = toInt(q.text(41 + 2 * i));
    level.askPrice = depthPrice(50 + 2 * i);
    level.askVolume = toInt(q.text(49 + 2 * i));
  }
  record->level5BidPrice = depthPrice(48);
  record->level5BidVolume = toInt(q.text(47));
  record->level5AskPrice = depthPrice(56);
  record->level5AskVolume = toInt(q.text(55));
  return 1;
}

void onQuote(BusEntry bus, const char* line) {
  Quote record;
  decodeQuote(bus, line, &record);
  localdata::UpdateWatchQuote(bus, record);
}

}  // namespace push
