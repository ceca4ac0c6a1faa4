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
void computeSide(const StrategyRecord& s, int n, QuoteRecord* const* legs, int32_t* volume,
                 double* price) {
  int64_t smallest = 0;
  for (int k = 0; k < n; ++k) {
    const Quote& leg = legs[k]->quote;
    const int64_t v = isZeroText(s.legs[k].direction) ? leg.bidVolume : leg.askVolume;
    // Most divisors are 1; the others divide in 32 bits (a 64-bit division is several
    // times slower), all but the one quotient that does not fit them.
    const int32_t divisor = s.legs[k].divisor;
    const int64_t perLeg = divisor == 1    ? v
                           : divisor == -1 ? -v
                                           : static_cast<int32_t>(v) / divisor;
    if (k == 0 || perLeg < smallest) smallest = perLeg;
  }
  const Quote& first = legs[0]->quote;
  const double p1 = isZeroText(s.legs[0].direction) ? first.bidPrice : first.askPrice;
  double value = p1 > 0 ? s.legs[0].multiplier * p1 : kComboSentinel;
  for (int k = 1; k < n && value != kComboSentinel; ++k) {
    const Quote& leg = legs[k]->quote;
    const double p = isZeroText(s.legs[k].direction) ? leg.bidPrice : leg.askPrice;
    if (p > 0) value += s.legs[k].multiplier * p;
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
  for (StrategyRecord* row : {a, b}) {
    for (StrategyLeg& leg : row->legs) {
      if (leg.divisor == 0) leg.divisor = 1;
    }
  }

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

double Q4(double x) { return std::floor(x * 10000 + 0.5) * 0.0001; }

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

// The 32 bytes at p equal the 32 bytes at q (no terminator rule: the raw bytes).
inline uint64_t word(const void* p, std::size_t at) {
  uint64_t w;
  std::memcpy(&w, static_cast<const unsigned char*>(p) + at, sizeof w);
  return w;
}
inline bool same32(const void* p, const void* q) {
  return ((word(p, 0) ^ word(q, 0)) | (word(p, 8) ^ word(q, 8)) | (word(p, 16) ^ word(q, 16)) |
          (word(p, 24) ^ word(q, 24))) == 0;
}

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

  struct Combination {
    ComboCode code;
    int self = kNone;             // first record with the combination's own code
    int legs[kComboMaxLegs] = {};  // first record of every leg
    bool complete = false;        // self and every leg found
    int strategyA = kNone, strategyB = kNone;  // rows of the bid and the ask side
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
  int find(const char* exchange, const char* code) const { return find(keyOf(exchange, code)); }

  // After the record was written whole: its key is the same text, its bytes may not be.
  void rememberKey(int record, const QuoteRecord& r) { std::memcpy(raw_[record], &r, kRawKeySize); }

  const Combination& combination(int record) const { return combinations_[record]; }
  bool isCombination(int record) const { return combinations_[record].code.legCount >= 2; }
  const std::vector<Dependent>& dependents(int record) const { return dependents_[record]; }

  StrategyRecord* strategy(GlobalTableSet* set, int row) const {
    return row == kNone ? nullptr : listEntry<StrategyRecord>(set->strategies, row);
  }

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

  bool sameRecords(const WatchList& list) const {
    for (int i = 0; i < count_; ++i) {
      if (!same32(raw_[i], &list.quotes[i])) return false;
    }
    return true;
  }

  bool sameStrategies(GlobalTableSet* set) const {
    for (int i = 0; i < strategyCount_; ++i) {
      if (std::memcmp(&strategyRaw_[static_cast<std::size_t>(i) * kStrategyKeySize],
                      listEntry<StrategyRecord>(set->strategies, i), kStrategyKeySize) != 0) {
        return false;
      }
    }
    return true;
  }

  // The first strategy row with these five texts, as findStrategyIn finds it.
  static int strategyRow(GlobalTableSet* set, const ComboCode& code, const char* side) {
    StrategyRecord* row = findStrategyIn(set, code.exchange, code.strategy, "0", side, "0");
    return row == nullptr ? kNone : static_cast<int>(row - listEntry<StrategyRecord>(set->strategies, 0));
  }

  void build(GlobalTableSet* set, int count, int strategyCount) {
    const WatchList& list = set->watchList;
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
      c = Combination{};
      ParseComboCode(list.quotes[i].quote.exchange, list.quotes[i].quote.code, &c.code);
      if (c.code.legCount < 2) continue;
      c.self = find(c.code.exchange, c.code.code);
      c.complete = c.self != kNone;
      for (int k = 0; k < c.code.legCount; ++k) {
        c.legs[k] = find(c.code.exchange, c.code.legs[k]);
        if (c.legs[k] == kNone) c.complete = false;
      }
      c.strategyA = strategyRow(set, c.code, "0");
      c.strategyB = strategyRow(set, c.code, "1");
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
        if (c.code.legCount < 2 || !(keyOf(c.code.exchange, "") == exchangeOnly)) continue;
        int times = 0;
        for (int k = 0; k < c.code.legCount; ++k) {
          if (keyOf("", c.code.legs[k]) == contract) ++times;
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
  std::vector<Dependent> dependents_[kMaxQuoteRecords];
};

// Computes combination i of the index into its record and tells the watch-list.
void recompute(GlobalTableSet* set, const WatchIndex& index, int i) {
  const WatchIndex::Combination& c = index.combination(i);
  WatchList& list = set->watchList;
  QuoteRecord* legs[kComboMaxLegs] = {};
  for (int k = 0; k < c.code.legCount; ++k) legs[k] = &list.quotes[c.legs[k]];
  QuoteRecord* self = &list.quotes[c.self];
  computeWithStrategies(self, c.code.legCount, legs, index.strategy(set, c.strategyA),
                        index.strategy(set, c.strategyB));
  notify(list, self);
}

}  // namespace

bool UpdateWatchQuote(BusEntry bus, const Quote& pushed) {
  GlobalTableSet* set = globalTableSet(bus);
  if (set == nullptr) return false;
  WatchList& list = set->watchList;
  // Quotes are merged on the thread that drains the pushes; an index per thread all the same.
  thread_local WatchIndex index;
  index.refresh(set);
  const int found = index.find(pushed.exchange, pushed.code);
  if (found == WatchIndex::kNone) return false;
  QuoteRecord* r = &list.quotes[found];

  if (pushed.name[0] != '\0') {
    std::memcpy(&r->quote, &pushed, sizeof pushed);
    index.rememberKey(found, *r);
  } else if (r->quote.name[0] == '\0') {
    fillSubscriptionLists(bus, list);
    return false;
  } else {
    mergePartial(r->quote, pushed);
  }

  if (index.isCombination(found)) {
    if (!index.combination(found).complete) return false;
    recompute(set, index, found);
    return true;
  }

  notify(list, r);
  // Each combination with the pushed contract as a leg, once for each such leg.
  for (const WatchIndex::Dependent& d : index.dependents(found)) {
    for (int k = 0; k < d.times; ++k) recompute(set, index, d.combination);
  }
  return true;
}

}  // namespace localdata
