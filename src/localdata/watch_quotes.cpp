#include "localdata/watch_quotes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "localdata/fixed_text.h"
#include "localdata/quote_bytes.h"
#include "requests/query_catalogue.h"

namespace localdata {

namespace {

// A fixed-width field equal to a fixed-width text, both read up to their terminator.
bool sameText(const char* a, std::size_t aWidth, const char* b, std::size_t bWidth) {
  std::size_t i = 0;
  for (;; ++i) {
    const char ca = i < aWidth ? a[i] : '\0';
    const char cb = i < bWidth ? b[i] : '\0';
    if (ca != cb) return false;
    if (ca == '\0') return true;
  }
}

bool isZeroText(const char (&text)[2]) { return text[0] == '0' && text[1] == '\0'; }

void notify(WatchList& list, QuoteRecord* record) {
  const WatchListOperations* operations = list.operations;
  if (operations != nullptr && operations->quoteChanged != nullptr) {
    operations->quoteChanged(&list, record);
  }
}

// Copies bytes [from, to] of the quote.
void copyRange(Quote& to, const Quote& from, std::size_t first, std::size_t last) {
  std::memcpy(reinterpret_cast<unsigned char*>(&to) + first,
              reinterpret_cast<const unsigned char*>(&from) + first, last - first + 1);
}

void mergePartial(Quote& r, const Quote& p) {
  const double storedHigh = r.highestPrice;
  const double storedLow = r.lowestPrice;
  copyRange(r, p, 64, 87);
  if (p.highestPrice != 0) {
    r.highestPrice = p.highestPrice;
  } else {
    r.highestPrice = storedHigh > p.lastPrice ? storedHigh : p.lastPrice;
  }
  if (p.lowestPrice != 0) {
    r.lowestPrice = p.lowestPrice;
  } else if (storedLow > p.lastPrice) {
    r.lowestPrice = p.lastPrice;
  }
  copyRange(r, p, 120, 135);
  copyRange(r, p, 152, 171);
  copyRange(r, p, 176, 187);
  for (int j = 0; j < 3; ++j) {
    r.depth[j].bidPrice = p.depth[j].bidPrice;
    r.depth[j].bidVolume = p.depth[j].bidVolume;
    r.depth[j].askPrice = p.depth[j].askPrice;
    r.depth[j].askVolume = p.depth[j].askVolume;
  }
  r.level5BidPrice = p.level5BidPrice;
  r.level5BidVolume = p.level5BidVolume;
  copyRange(r, p, 304, 323);
}

// One side of a combination from strategy row s; stores into volume/price when it has both.
// One pass over the legs: the smallest volume of all of them, and the price summed while
// it is not the sentinel (once it is, the legs after it add nothing).
inline __attribute__((always_inline)) void computeSide(const StrategyRecord& s, int n,
                                                      QuoteRecord* const* legs, int32_t* volume,
                                                      double* price) {
  int64_t smallest = 0;
  double value = 0;
  for (int k = 0; k < n; ++k) {
    const Quote& leg = legs[k]->quote;
    const StrategyLeg& rule = s.legs[k];
    const bool bidSide = isZeroText(rule.direction);
    const int64_t v = bidSide ? leg.bidVolume : leg.askVolume;
    // Most divisors are 1; the others divide in 32 bits (a 64-bit division is several
    // times slower), all but the one quotient that does not fit them.
    const int32_t divisor = rule.divisor;
    const int64_t perLeg = divisor == 1    ? v
                           : divisor == -1 ? -v
                                           : static_cast<int32_t>(v) / divisor;
    if (k == 0 || perLeg < smallest) smallest = perLeg;
    const double p = bidSide ? leg.bidPrice : leg.askPrice;
    if (k == 0) {
      value = p > 0 ? rule.multiplier * p : kComboSentinel;
    } else if (value != kComboSentinel && p > 0) {
      value += rule.multiplier * p;
    }
  }
  if (value != kComboSentinel && smallest > 0) {
    *volume = clampToInt32(smallest);
    *price = Q4(value);
  }
}

// Step 2 onwards of a combination's computation (n legs, all present), with its
// strategy rows for the bid side (a) and the ask side (b), either of them null.
void computeWithStrategies(QuoteRecord* combo, int n, QuoteRecord* const* legs, StrategyRecord* a,
                           StrategyRecord* b) {
  Quote& q = combo->quote;
  q.comboBidVolume = q.bidVolume;
  q.comboAskVolume = q.askVolume;
  q.comboBidPrice = q.bidPrice;
  q.comboAskPrice = q.askPrice;
  if (a == nullptr || b == nullptr) return;
  // Eight legs in a row without a loop: this runs for every combination of every quote.
  auto readAsOne = [](StrategyLeg& leg) {
    if (leg.divisor == 0) leg.divisor = 1;
  };
  static_assert(kComboMaxLegs == 4, "four legs a row");
  readAsOne(a->legs[0]);
  readAsOne(a->legs[1]);
  readAsOne(a->legs[2]);
  readAsOne(a->legs[3]);
  readAsOne(b->legs[0]);
  readAsOne(b->legs[1]);
  readAsOne(b->legs[2]);
  readAsOne(b->legs[3]);

  double last = kComboSentinel;
  const double l1 = legs[0]->quote.lastPrice;
  const double l2 = legs[1]->quote.lastPrice;
  if (l1 > 0 && l2 > 0) last = a->legs[0].multiplier * l1 + a->legs[1].multiplier * l2;
  for (int k = 2; k < n; ++k) {
    const double lk = legs[k]->quote.lastPrice;
    if (last != kComboSentinel && lk > 0) last += a->legs[k].multiplier * lk;
  }
  q.lastPrice = Q4(last);

  computeSide(*a, n, legs, &q.comboBidVolume, &q.comboBidPrice);
  computeSide(*b, n, legs, &q.comboAskVolume, &q.comboAskPrice);
}

}  // namespace

double Q4(double x) {
  const double y = x * 10000 + 0.5;
  // floor(y) without the library's sequence (every combination of every quote rounds three
  // prices): y taken to an integer by adding and taking away 1.5 * 2^52, one less where
  // that went above y. Exact for |y| < 2^51 in every rounding mode; y is never -0 (x * 10000
  // would have to be -0.5, and -0.5 + 0.5 is +0).
  if (!(std::fabs(y) < 0x1p51)) return std::floor(y) * 0.0001;
  constexpr double kShift = 0x1.8p52;
  double whole = (y + kShift) - kShift;
  if (whole > y) whole -= 1.0;
  return whole * 0.0001;
}

void ParseComboCode(const char* exchangeCode, const char* code, ComboCode* out) {
  std::memset(out, 0, sizeof *out);
  char token[kQuoteCodeSize] = {};
  std::size_t tokenLength = 0;
  bool blankSeen = false;
  int legs = 0;
  auto take = [&](char* to, std::size_t size) {
    const std::size_t n = tokenLength < size - 1 ? tokenLength : size - 1;
    std::memcpy(to, token, n);
    to[n] = '\0';
    tokenLength = 0;
  };
  const char* k = code != nullptr ? code : "";
  for (std::size_t i = 0;; ++i) {
    const char c = i < kQuoteCodeSize ? k[i] : '\0';
    if (c == '\0') {
      if (blankSeen) {
        if (legs == kComboMaxLegs) return;
        take(out->legs[legs], kQuoteCodeSize);
        out->legCount = ++legs;
      } else {
        out->legCount = 1;
      }
      break;
    }
    if (c == ' ') {
      if (blankSeen) return;
      take(out->strategy, sizeof out->strategy);
      blankSeen = true;
    } else if (c == '&') {
      if (!blankSeen || legs == kComboMaxLegs) return;
      take(out->legs[legs], kQuoteCodeSize);
      out->legCount = ++legs;
    } else if (tokenLength < sizeof token - 1) {
      token[tokenLength++] = c;
    }
  }
  copyFixedText(out->exchange, sizeof out->exchange, exchangeCode != nullptr ? exchangeCode : "",
           kQuoteExchangeSize);
  copyFixedText(out->code, sizeof out->code, k, kQuoteCodeSize);
}

int watchQuoteCount(const WatchList& list) {
  if (list.quoteCount <= 0) return 0;
  return list.quoteCount < kMaxQuoteRecords ? list.quoteCount : kMaxQuoteRecords;
}

QuoteRecord* findWatchQuote(WatchList& list, const char* exchangeCode, const char* code) {
  for (int i = 0, n = watchQuoteCount(list); i < n; ++i) {
    QuoteRecord& r = list.quotes[i];
    if (sameText(r.quote.exchange, kQuoteExchangeSize, exchangeCode, kQuoteExchangeSize) &&
        sameText(r.quote.code, kQuoteCodeSize, code, kQuoteCodeSize)) {
      return &r;
    }
  }
  return nullptr;
}

int subscriptionText(const SubscriptionState& state, char* out, int outSize) {
  if (out == nullptr || outSize <= 0) return 0;
  int length = 0;
  out[0] = '\0';
  const int count = state.firstCount < 0                  ? 0
                    : state.firstCount > kMaxQuoteRecords ? kMaxQuoteRecords
                                                          : state.firstCount;
  for (int i = 0; i < count; ++i) {
    const SubscriptionEntry& e = state.first[i];
    const std::size_t exchangeLength = strnlen(e.exchange, sizeof e.exchange);
    const std::size_t codeLength = strnlen(e.code, sizeof e.code);
    const char* end = e.marker != 0 ? ";#;" : ";";
    const std::size_t entryLength = exchangeLength + 1 + codeLength + std::strlen(end);
    if (static_cast<std::size_t>(length) + entryLength > static_cast<std::size_t>(outSize - 1)) {
      continue;  // would not fit: the entry is left out whole
    }
    char* at = out + length;
    std::memcpy(at, e.exchange, exchangeLength);
    at += exchangeLength;
    *at++ = ',';
    std::memcpy(at, e.code, codeLength);
    at += codeLength;
    std::memcpy(at, end, std::strlen(end));
    length += static_cast<int>(entryLength);
    out[length] = '\0';
  }
  return length;
}

void fillSubscriptionLists(BusEntry bus, WatchList& list) {
  SubscriptionState& state = list.subscription;
  const bool first = state.subscribed == 0;
  int32_t* count = first ? &state.firstCount : &state.secondCount;
  SubscriptionEntry* entries = first ? state.first : state.second;
  *count = 0;
  std::memset(entries, 0, sizeof state.first);
  for (int i = 0, n = watchQuoteCount(list); i < n; ++i) {
    const QuoteRecord& r = list.quotes[i];
    SubscriptionEntry& e = entries[*count];
    copyFixedText(e.exchange, sizeof e.exchange, r.quote.exchange, kQuoteExchangeSize);
    copyFixedText(e.code, sizeof e.code, r.quote.code, kQuoteCodeSize);
    e.marker = r.subscribed;
    ++*count;
  }
  if (!first) return;
  requests::QuoteRegistration registration;
  registration.replyModule = "_GlobalData";
  registration.replyCommand = "_SubscibeQuotation";
  registration.number = -1;
  // The text must fit the request line whole: a line is cut at its end, which would lose
  // the last contract and the items after the list.
  char text[kSubscriptionTextBuffer];
  const int room = requests::quoteRegistrationListRoom(bus, registration);
  subscriptionText(state, text, room + 1 < kSubscriptionTextBuffer ? room + 1 : kSubscriptionTextBuffer);
  registration.contractList = text;
  requests::registerQuotes(bus, registration);
  state.subscribed = 1;
}

void ResubscribeWatchList(BusEntry bus) {
  GlobalTableSet* set = globalTableSet(bus);
  if (set == nullptr) return;
  std::memset(&set->watchList.subscription, 0, sizeof set->watchList.subscription);
  fillSubscriptionLists(bus, set->watchList);
}

void computeCombinationIn(GlobalTableSet* set, QuoteRecord* combo, const ComboCode& code,
                          QuoteRecord* const* legs) {
  const int n = code.legCount;
  if (n < 2 || n > kComboMaxLegs || combo == nullptr || legs == nullptr) return;
  for (int k = 0; k < n; ++k) {
    if (legs[k] == nullptr) return;
  }
  computeWithStrategies(combo, n, legs, findStrategyIn(set, code.exchange, code.strategy, "0", "0", "0"),
                        findStrategyIn(set, code.exchange, code.strategy, "0", "1", "0"));
}

namespace {

// A record's key as the lookups compare it: the exchange code (2 bytes) and the contract
// code (30 bytes), each up to its terminator or its width and zero-padded behind it, so
// that two keys are equal exactly when both texts are.
struct Key {
  unsigned char bytes[kQuoteExchangeSize + kQuoteCodeSize];
  bool operator==(const Key& other) const { return std::memcmp(bytes, other.bytes, sizeof bytes) == 0; }
};

Key keyOf(const char* exchange, const char* code) {
  Key key{};
  std::memcpy(key.bytes, exchange, strnlen(exchange, kQuoteExchangeSize));
  std::memcpy(key.bytes + kQuoteExchangeSize, code, strnlen(code, kQuoteCodeSize));
  return key;
}

// keyOf(q.exchange, q.code) without a call: the record's 32 leading bytes, each text's
// bytes from its terminator on cleared. Eight bytes a step; the high bit of a zero byte
// is found exactly (no carry crosses bytes), spread to every later byte of the step and
// carried into the steps after it.
Key keyOfRecord(const Quote& q) {
  static_assert(offsetof(Quote, exchange) == 0 && offsetof(Quote, code) == kQuoteExchangeSize &&
                    kQuoteExchangeSize == 2 && sizeof(Key) == 32,
                "the exchange's two bytes and the code's thirty lead the record");
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "byte i of a word is its bits 8i to 8i+7");
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  constexpr uint64_t kExchangeBytes = 0xFFFF;
  uint64_t words[4];
  std::memcpy(words, &q, sizeof words);
  auto zeroBytes = [](uint64_t w) { return ~(((w & kLow7) + kLow7) | w) & ~kLow7; };
  auto spread = [](uint64_t marks) {  // each mark to the bytes above it
    marks |= marks << 8;
    marks |= marks << 16;
    return marks | marks << 32;
  };
  auto asBytes = [](uint64_t marks) { return (marks >> 7) * 0xFF; };
  // Word 0: the exchange's two bytes, then the code's first six.
  const uint64_t first = zeroBytes(words[0]);
  const uint64_t exchangeEnded = spread(first & kExchangeBytes) & kExchangeBytes;
  uint64_t codeEnded = spread(first & ~kExchangeBytes);
  words[0] &= ~asBytes(exchangeEnded | codeEnded);
  uint64_t carried = 0 - (codeEnded >> 63);  // all ones once the code has ended
  for (int i = 1; i < 4; ++i) {
    codeEnded = spread(zeroBytes(words[i]));
    words[i] &= ~(asBytes(codeEnded) | carried);
    carried |= 0 - (codeEnded >> 63);
  }
  Key key;
  std::memcpy(key.bytes, words, sizeof key.bytes);
  return key;
}

// The bits in which the 32 bytes at p and at q differ, folded into 16 bytes (zero when
// they are the same raw bytes; no terminator rule). Sixteen bytes a load: the table is
// compared whole on every quote.
inline Bytes16 differences32(const void* p, const void* q) {
  return (load16(p, 0) ^ load16(q, 0)) | (load16(p, 16) ^ load16(q, 16));
}
inline bool none(Bytes16 bits) { return (bits[0] | bits[1]) == 0; }

constexpr std::size_t kRawKeySize = sizeof(Key);  // exchange and code lead every record
static_assert(offsetof(Quote, code) + kQuoteCodeSize == kRawKeySize, "the key leads the record");
constexpr std::size_t kStrategyKeySize = offsetof(StrategyRecord, zero18);  // its five texts

// What a pushed quote looks up in the watch-list table, worked out once for the table as
// it stands: the first record of every key, every combination code parsed with the records
// of itself and its legs and its two strategy rows, and for every record the combinations
// a push of it recomputes. The table belongs to other modules, which change it without
// telling the host: every update first compares the bytes the index was built from (the
// records' exchange and contract codes, the strategy rows' texts) and builds it again when
// any of them differs.
class WatchIndex {
 public:
  static constexpr int kNone = -1;

  // What a quote reads of a combination, in one cache line (the parsed code is kept
  // apart: only building the index reads it).
  struct Combination {
    QuoteRecord* self = nullptr;                 // first record with the combination's own code
    QuoteRecord* legs[kComboMaxLegs] = {};       // first record of every leg
    StrategyRecord* bidRow = nullptr;            // strategy rows of the bid and the ask side
    StrategyRecord* askRow = nullptr;
    int legCount = 0;                            // 2 or more: a combination
    bool complete = false;                       // self and every leg found
  };
  // A combination a push of a plain record recomputes, as often as it has that leg.
  struct Dependent {
    int combination;  // record whose code it is
    int times;
  };

  // Brings the index up to date with the set; true when it had to be built again.
  bool refresh(GlobalTableSet* set) {
    const WatchList& list = set->watchList;
    const int count = watchQuoteCount(list);
    const int strategyCount = listCount(set->strategies);
    if (set == set_ && count == count_ && set->strategies == strategies_ &&
        strategyCount == strategyCount_ && sameRecords(list) && sameStrategies(set)) {
      return false;
    }
    build(set, count, strategyCount);
    return true;
  }

  // The first record whose key is the pushed quote's, or kNone.
  int find(const Quote& pushed) const { return find(keyOfRecord(pushed)); }

  // After the record was written whole: its key is the same text, its bytes may not be.
  void rememberKey(int record, const QuoteRecord& r) { std::memcpy(raw_[record], &r, kRawKeySize); }

  const Combination& combination(int record) const { return combinations_[record]; }
  bool isCombination(int record) const { return combinations_[record].legCount >= 2; }
  const std::vector<Dependent>& dependents(int record) const { return dependents_[record]; }

 private:
  static constexpr int kSlots = 128;  // open addressing, at most 40 keys

  static uint32_t hashOf(const Key& key) {
    uint64_t words[4];
    std::memcpy(words, key.bytes, sizeof words);
    uint64_t h = words[0] * 0x9E3779B97F4A7C15ull;
    h = (h ^ words[1]) * 0x9E3779B97F4A7C15ull;
    h = (h ^ words[2]) * 0x9E3779B97F4A7C15ull;
    h = (h ^ words[3]) * 0x9E3779B97F4A7C15ull;
    return static_cast<uint32_t>(h >> 32);
  }

  int find(const Key& key) const {
    for (uint32_t slot = hashOf(key) % kSlots;; slot = (slot + 1) % kSlots) {
      const int record = slots_[slot];
      if (record == kNone) return kNone;
      if (keys_[record] == key) return record;
    }
  }

  // Every record compared, without a branch per record: the table rarely changes.
  bool sameRecords(const WatchList& list) const {
    Bytes16 differ = {0, 0};
    for (int i = 0; i < count_; ++i) differ |= differences32(raw_[i], &list.quotes[i]);
    return none(differ);
  }

  // The 18 bytes of every row's texts, as bytes 0-15 and 2-17.
  bool sameStrategies(GlobalTableSet* set) const {
    static_assert(kStrategyKeySize > 16 && kStrategyKeySize <= 32, "two loads cover the texts");
    constexpr std::size_t kTail = kStrategyKeySize - 16;
    Bytes16 differ = {0, 0};
    const unsigned char* kept = strategyRaw_.data();
    for (int i = 0; i < strategyCount_; ++i, kept += kStrategyKeySize) {
      const StrategyRecord* row = listEntry<StrategyRecord>(set->strategies, i);
      differ |= (load16(kept, 0) ^ load16(row, 0)) | (load16(kept, kTail) ^ load16(row, kTail));
    }
    return none(differ);
  }

  // The first record of a key, or null.
  QuoteRecord* recordOf(WatchList& list, const char* exchange, const char* code) const {
    const int record = find(keyOf(exchange, code));
    return record == kNone ? nullptr : &list.quotes[record];
  }

  void build(GlobalTableSet* set, int count, int strategyCount) {
    WatchList& list = set->watchList;
    set_ = set;
    count_ = count;
    strategies_ = set->strategies;
    strategyCount_ = strategyCount;
    strategyRaw_.resize(static_cast<std::size_t>(strategyCount) * kStrategyKeySize);
    for (int i = 0; i < strategyCount; ++i) {
      std::memcpy(&strategyRaw_[static_cast<std::size_t>(i) * kStrategyKeySize],
                  listEntry<StrategyRecord>(set->strategies, i), kStrategyKeySize);
    }
    std::fill(std::begin(slots_), std::end(slots_), kNone);
    for (int i = 0; i < count; ++i) {
      std::memcpy(raw_[i], &list.quotes[i], kRawKeySize);
      keys_[i] = keyOf(list.quotes[i].quote.exchange, list.quotes[i].quote.code);
      if (find(keys_[i]) != kNone) continue;  // only the first record of a key is found
      uint32_t slot = hashOf(keys_[i]) % kSlots;
      while (slots_[slot] != kNone) slot = (slot + 1) % kSlots;
      slots_[slot] = i;
    }
    for (int i = 0; i < count; ++i) {
      Combination& c = combinations_[i];
      ComboCode& code = codes_[i];
      c = Combination{};
      ParseComboCode(list.quotes[i].quote.exchange, list.quotes[i].quote.code, &code);
      c.legCount = code.legCount;
      if (code.legCount < 2) continue;
      c.self = recordOf(list, code.exchange, code.code);
      c.complete = c.self != nullptr;
      for (int k = 0; k < code.legCount; ++k) {
        c.legs[k] = recordOf(list, code.exchange, code.legs[k]);
        if (c.legs[k] == nullptr) c.complete = false;
      }
      c.bidRow = findStrategyIn(set, code.exchange, code.strategy, "0", "0", "0");
      c.askRow = findStrategyIn(set, code.exchange, code.strategy, "0", "1", "0");
    }
    // The combinations of every plain record: those on its exchange with a leg of its
    // code, in table order, whose records are all there.
    for (int r = 0; r < count; ++r) {
      dependents_[r].clear();
      if (isCombination(r)) continue;
      const Key exchangeOnly = keyOf(list.quotes[r].quote.exchange, "");
      const Key contract = keyOf("", list.quotes[r].quote.code);
      for (int i = 0; i < count; ++i) {
        const Combination& c = combinations_[i];
        const ComboCode& code = codes_[i];
        if (code.legCount < 2 || !(keyOf(code.exchange, "") == exchangeOnly)) continue;
        int times = 0;
        for (int k = 0; k < code.legCount; ++k) {
          if (keyOf("", code.legs[k]) == contract) ++times;
        }
        if (times > 0 && c.complete) dependents_[r].push_back(Dependent{i, times});
      }
    }
  }

  const GlobalTableSet* set_ = nullptr;
  int count_ = -1;
  const ListBlock* strategies_ = nullptr;
  int strategyCount_ = -1;
  unsigned char raw_[kMaxQuoteRecords][kRawKeySize] = {};
  std::vector<unsigned char> strategyRaw_;
  Key keys_[kMaxQuoteRecords] = {};
  int slots_[kSlots] = {};
  Combination combinations_[kMaxQuoteRecords];
  ComboCode codes_[kMaxQuoteRecords];
  std::vector<Dependent> dependents_[kMaxQuoteRecords];
};

// Computes combination i of the index into its record and tells the watch-list.
void recompute(WatchList& list, const WatchIndex& index, int i) {
  const WatchIndex::Combination& c = index.combination(i);
  computeWithStrategies(c.self, c.legCount, c.legs, c.bidRow, c.askRow);
  notify(list, c.self);
}

}  // namespace

bool UpdateWatchQuote(BusEntry bus, const Quote& pushed) {
  GlobalTableSet* set = globalTableSet(bus);
  if (set == nullptr) return false;
  WatchList& list = set->watchList;
  // Quotes are merged on the thread that drains the pushes; an index per thread all the same.
  thread_local WatchIndex index;
  index.refresh(set);
  const int found = index.find(pushed);
  if (found == WatchIndex::kNone) return false;
  QuoteRecord* r = &list.quotes[found];

  if (pushed.name[0] != '\0') {
    copyQuote(r->quote, pushed);
    index.rememberKey(found, *r);
  } else if (r->quote.name[0] == '\0') {
    fillSubscriptionLists(bus, list);
    return false;
  } else {
    mergePartial(r->quote, pushed);
  }

  if (index.isCombination(found)) {
    if (!index.combination(found).complete) return false;
    recompute(list, index, found);
    return true;
  }

  notify(list, r);
  // Each combination with the pushed contract as a leg, once for each such leg.
  for (const WatchIndex::Dependent& d : index.dependents(found)) {
    for (int k = 0; k < d.times; ++k) recompute(list, index, d.combination);
  }
  return true;
}

}  // namespace localdata
