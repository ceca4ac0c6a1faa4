// Quote pushes: decoding into the 344-byte quote record, and the merge into the
// watch-list's records.
// - The decoder (one pass over the line, exact decimal arithmetic where it can) gives
//   the record the plain rules give: every field read with the field rule, prices
//   rounded with roundTo / roundOffset of the code tables, integers as strtoll reads
//   them, clamped to 32 bits.
// - The merge changes only what the merge rule names, at the record's byte offsets: a
//   full quote replaces the record, a partial one copies 64-87, 120-135, 152-171,
//   176-187, the depth levels without their spare words and 304-323, and keeps the
//   highest and lowest prices by their rule; a combination's last price (64) and its
//   combination fields (316-343) are recomputed afterwards; no other record changes
//   except in those fields of the combinations on the same exchange.
//
// Input: lines separated by line feeds: contract rows, watch-list records and strategy
// rows as fuzz/watch_lines.h reads them; every other line is a pushed quote.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/watch_lines.h"
#include "localdata/code_tables.h"
#include "localdata/global_table_set.h"
#include "localdata/quote_record.h"
#include "localdata/watch_quotes.h"
#include "push/quote_push.h"
#include "requests/line_format.h"
#include "tests/kit/push_world.h"

namespace {

using localdata::Quote;
using localdata::QuoteRecord;

std::string fieldOf(const char* line, int n) { return requests::field(line, n); }

using fuzz::copyCut;
// Integers as strtoll reads them, clamped to 32 bits.
int32_t plainInt(const std::string& text) { return fuzz::clampedInt(text); }

// The record as the plain rules make it.
Quote plainDecode(BusEntry bus, const char* line) {
  Quote r;
  std::memset(&r, 0, sizeof r);
  copyCut(r.exchange, fieldOf(line, 9));
  copyCut(r.code, fieldOf(line, 11));
  copyCut(r.name, fieldOf(line, 12));
  const int d = localdata::decimalsOf(localdata::priceTick(bus, r.code), 8);
  const double base = localdata::roundTo(fieldOf(line, 39).c_str(), d);
  const double flag = localdata::roundTo(fieldOf(line, 40).c_str(), d);
  const bool depth = !std::isnan(flag) && std::fabs(flag) >= 1.0;  // as an integer, not 0
  const bool relative = base != 0;
  auto price = [&](int n) {
    const std::string text = fieldOf(line, n);
    return relative ? localdata::roundOffset(base, text.c_str(), d) : localdata::roundTo(text.c_str(), d);
  };
  auto depthPrice = [&](int n) { return !relative || depth ? price(n) : 0.0; };
  auto volumes = [&](int n, int32_t* first, int32_t* second) {
    const std::string text = fieldOf(line, n);
    const std::size_t comma = text.find(',');
    *first = plainInt(text);
    *second = comma == std::string::npos ? 0 : plainInt(text.substr(comma + 1));
  };
  r.price88 = price(13);
  r.price96 = price(14);
  r.highestPrice = price(15);
  r.lowestPrice = price(16);
  r.lastPrice = price(17);
  r.bidPrice = price(21);
  r.askPrice = price(22);
  r.price128 = price(25);
  r.price120 = price(26);
  r.price144 = price(27);
  r.price152 = price(28);
  r.number80 = plainInt(fieldOf(line, 18));
  r.value72 = localdata::roundTo(fieldOf(line, 19).c_str(), 2);
  volumes(23, &r.bidVolume, &r.comboBidVolume);
  volumes(24, &r.askVolume, &r.comboAskVolume);
  r.number84 = plainInt(fieldOf(line, 31));
  for (int i = 0; i < 3; ++i) {
    r.depth[i].bidPrice = depthPrice(42 + 2 * i);
    r.depth[i].bidVolume = plainInt(fieldOf(line, 41 + 2 * i));
    r.depth[i].askPrice = depthPrice(50 + 2 * i);
    r.depth[i].askVolume = plainInt(fieldOf(line, 49 + 2 * i));
  }
  r.level5BidPrice = depthPrice(48);
  r.level5BidVolume = plainInt(fieldOf(line, 47));
  r.level5AskPrice = depthPrice(56);
  r.level5AskVolume = plainInt(fieldOf(line, 55));
  return r;
}

// Offsets of the record's doubles.
constexpr int kDoubles[] = {64,  72,  88,  96,  104, 112, 120, 128, 144, 152, 160,
                            176, 192, 208, 224, 240, 256, 272, 288, 304, 328, 336};

bool isDoubleAt(int offset) {
  for (int at : kDoubles) {
    if (offset == at) return true;
  }
  return false;
}

// First differing byte of two records, -1 when equal; two NaNs count as equal.
int firstDifference(const Quote& a, const Quote& b) {
  const auto* x = reinterpret_cast<const unsigned char*>(&a);
  const auto* y = reinterpret_cast<const unsigned char*>(&b);
  for (int i = 0; i < static_cast<int>(sizeof(Quote)); ++i) {
    if (isDoubleAt(i)) {
      double u;
      double v;
      std::memcpy(&u, x + i, 8);
      std::memcpy(&v, y + i, 8);
      if (std::isnan(u) && std::isnan(v)) {
        i += 7;
        continue;
      }
    }
    if (x[i] != y[i]) return i;
  }
  return -1;
}

// Copies bytes [first, last] of the quote.
void copyBytes(Quote& to, const Quote& from, int first, int last) {
  std::memcpy(reinterpret_cast<unsigned char*>(&to) + first,
              reinterpret_cast<const unsigned char*>(&from) + first, static_cast<std::size_t>(last - first + 1));
}

double doubleAt(const Quote& q, int offset) {
  double value;
  std::memcpy(&value, reinterpret_cast<const unsigned char*>(&q) + offset, sizeof value);
  return value;
}

// The merge rule of a partial quote, at the record's byte offsets.
Quote partialMerge(const Quote& held, const Quote& p) {
  Quote r = held;
  copyBytes(r, p, 64, 87);
  const double high = doubleAt(p, 104);
  const double low = doubleAt(p, 112);
  const double last = doubleAt(p, 64);
  const double heldHigh = doubleAt(held, 104);
  const double heldLow = doubleAt(held, 112);
  const double newHigh = high != 0 ? high : (heldHigh > last ? heldHigh : last);
  const double newLow = low != 0 ? low : (heldLow > last ? last : heldLow);
  std::memcpy(reinterpret_cast<unsigned char*>(&r) + 104, &newHigh, 8);
  std::memcpy(reinterpret_cast<unsigned char*>(&r) + 112, &newLow, 8);
  copyBytes(r, p, 120, 135);
  copyBytes(r, p, 152, 171);
  copyBytes(r, p, 176, 187);
  for (int level = 192; level <= 256; level += 32) {
    copyBytes(r, p, level, level + 11);        // bid price and volume
    copyBytes(r, p, level + 16, level + 27);   // ask price and volume
  }
  copyBytes(r, p, 288, 299);
  copyBytes(r, p, 304, 323);
  return r;
}

bool sameText(const char* a, const char* b, std::size_t width) {
  return std::strncmp(a, b, width) == 0;
}

bool isCombination(const Quote& q) {
  localdata::ComboCode code;
  localdata::ParseComboCode(q.exchange, q.code, &code);
  return code.legCount >= 2;
}

// Equal outside the fields a combination's computation writes (64-71 and 316-343).
bool sameOutsideCombination(const Quote& a, const Quote& b) {
  Quote x = a;
  Quote y = b;
  for (Quote* q : {&x, &y}) {
    std::memset(reinterpret_cast<unsigned char*>(q) + 64, 0, 8);
    std::memset(reinterpret_cast<unsigned char*>(q) + 316, 0, 344 - 316);
  }
  return firstDifference(x, y) == -1;
}

void checkMerge(BusEntry bus, localdata::WatchList& watch, const Quote& pushed) {
  const localdata::WatchList before = watch;
  const int n = localdata::watchQuoteCount(watch);
  int found = -1;
  for (int i = 0; i < n && found < 0; ++i) {
    const Quote& q = watch.quotes[i].quote;
    if (sameText(q.exchange, pushed.exchange, sizeof q.exchange) && sameText(q.code, pushed.code, sizeof q.code)) {
      found = i;
    }
  }
  const bool merged = localdata::UpdateWatchQuote(bus, pushed);
  if (found < 0) {
    FUZZ_CHECK(!merged && std::memcmp(&before, &watch, sizeof watch) == 0,
               "a quote for no record changed the watch-list");
    return;
  }
  const Quote& held = before.quotes[found].quote;
  const bool partial = pushed.name[0] == '\0';
  if (partial && held.name[0] == '\0') {
    FUZZ_CHECK(!merged, "a partial quote for a record without a name is not merged");
    FUZZ_CHECK(std::memcmp(&before.quotes, &watch.quotes, sizeof watch.quotes) == 0,
               "a partial quote for a record without a name changed the records");
    return;
  }
  FUZZ_CHECK(std::memcmp(&before.subscription, &watch.subscription, sizeof watch.subscription) == 0,
             "a merged quote changed the subscription lists");
  const Quote expected = partial ? partialMerge(held, pushed) : pushed;
  const Quote& now = watch.quotes[found].quote;
  const bool combination = isCombination(now);
  const int at = firstDifference(expected, now);
  FUZZ_CHECK(combination ? sameOutsideCombination(expected, now) : at == -1,
             std::string(partial ? "partial" : "full") + " quote merged wrongly at byte " + std::to_string(at) +
                 " of record " + fuzz::shown(now.code));
  for (int i = 0; i < 40; ++i) {
    if (i == found) continue;
    const Quote& was = before.quotes[i].quote;
    const Quote& is = watch.quotes[i].quote;
    const bool mayChange = i < n && isCombination(is) && sameText(is.exchange, now.exchange, sizeof is.exchange);
    FUZZ_CHECK(mayChange ? sameOutsideCombination(was, is) : firstDifference(was, is) == -1,
               "record " + std::to_string(i) + " changed by a quote for record " + std::to_string(found));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::vector<std::string> lines = fuzz::splitLines(data, size);
  if (lines.size() > 64) lines.resize(64);
  kit::PushWorld world;
  localdata::WatchList& watch = world.set->watchList;
  for (const std::string& line : lines) {
    if (fuzz::readWatchLine(world, line)) continue;
    char slot[requests::kLineSize];
    fuzz::toSlot(line, slot);
    Quote decoded;
    FUZZ_CHECK(push::decodeQuote(world.bus, slot, &decoded) == 1, "decodeQuote answers 1");
    const Quote plain = plainDecode(world.bus, slot);
    const int at = firstDifference(decoded, plain);
    FUZZ_CHECK(at == -1, "the decoder and the plain rules disagree at byte " + std::to_string(at) +
                             " of the quote from " + fuzz::shown(std::string(slot, strnlen(slot, requests::kLineMax))));
    checkMerge(world.bus, watch, decoded);
  }
  fuzz::checkHubBlocks(world.hub);
  return 0;
}
