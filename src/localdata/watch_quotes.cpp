#include "localdata/watch_quotes.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// The records of every leg of a parsed combination; false when one is missing.
bool findLegs(WatchList& list, const ComboCode& code, QuoteRecord** legs) {
  for (int k = 0; k < code.legCount && k < kComboMaxLegs; ++k) {
    legs[k] = findWatchQuote(list, code.exchange, code.legs[k]);
    if (legs[k] == nullptr) return false;
  }
  return true;
}

// One side of a combination from strategy row s; stores into volume/price when it has both.
void computeSide(const StrategyRecord& s, int n, QuoteRecord* const* legs, int32_t* volume,
                 double* price) {
  int64_t smallest = 0;
  for (int k = 0; k < n; ++k) {
    const Quote& leg = legs[k]->quote;
    const int64_t v = isZeroText(s.legs[k].direction) ? leg.bidVolume : leg.askVolume;
    const int64_t perLeg = v / s.legs[k].divisor;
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
  Quote& q = combo->quote;
  q.comboBidVolume = q.bidVolume;
  q.comboAskVolume = q.askVolume;
  q.comboBidPrice = q.bidPrice;
  q.comboAskPrice = q.askPrice;

  StrategyRecord* a = findStrategyIn(set, code.exchange, code.strategy, "0", "0", "0");
  StrategyRecord* b = findStrategyIn(set, code.exchange, code.strategy, "0", "1", "0");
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

bool UpdateWatchQuote(BusEntry bus, const Quote& pushed) {
  GlobalTableSet* set = globalTableSet(bus);
  if (set == nullptr) return false;
  WatchList& list = set->watchList;
  QuoteRecord* r = findWatchQuote(list, pushed.exchange, pushed.code);
  if (r == nullptr) return false;

  if (pushed.name[0] != '\0') {
    r->quote = pushed;
  } else if (r->quote.name[0] == '\0') {
    fillSubscriptionLists(bus, list);
    return false;
  } else {
    mergePartial(r->quote, pushed);
  }

  ComboCode code;
  ParseComboCode(r->quote.exchange, r->quote.code, &code);
  QuoteRecord* legs[kComboMaxLegs] = {};
  if (code.legCount >= 2) {
    QuoteRecord* self = findWatchQuote(list, code.exchange, code.code);
    if (self == nullptr || !findLegs(list, code, legs)) return false;
    computeCombinationIn(set, self, code, legs);
    notify(list, self);
    return true;
  }

  notify(list, r);
  // Kept apart from r: r's texts are what every combination's legs are compared with.
  char exchange[kQuoteExchangeSize + 1];
  char contract[kQuoteCodeSize + 1];
  copyFixedText(exchange, sizeof exchange, r->quote.exchange, kQuoteExchangeSize);
  copyFixedText(contract, sizeof contract, r->quote.code, kQuoteCodeSize);
  for (int i = 0, n = watchQuoteCount(list); i < n; ++i) {
    // Only a code with a blank names legs; most watched codes are plain contracts and
    // need no parsing (this loop runs for every pushed quote).
    const char* listed = list.quotes[i].quote.code;
    if (std::memchr(listed, ' ', strnlen(listed, kQuoteCodeSize)) == nullptr) continue;
    ComboCode combo;
    ParseComboCode(list.quotes[i].quote.exchange, list.quotes[i].quote.code, &combo);
    if (combo.legCount < 2 ||
        !sameText(combo.exchange, kQuoteExchangeSize, exchange, sizeof exchange)) {
      continue;
    }
    // The combination is recomputed once for each of its legs that is the pushed
    // contract; the record and its legs are looked up only when there is one.
    int matches = 0;
    for (int k = 0; k < combo.legCount; ++k) {
      if (sameText(combo.legs[k], kQuoteCodeSize, contract, sizeof contract)) ++matches;
    }
    if (matches == 0) continue;
    QuoteRecord* self = findWatchQuote(list, combo.exchange, combo.code);
    if (self == nullptr || !findLegs(list, combo, legs)) continue;
    for (int k = 0; k < matches; ++k) {
      computeCombinationIn(set, self, combo, legs);
      notify(list, self);
    }
  }
  return true;
}

}  // namespace localdata
