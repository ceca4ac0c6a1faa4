// Watch-list quotes: the quote subscription of the contracts the watch-list windows show,
// merging pushed quotes into their records and the prices of combinations computed from
// their legs and the combination-strategy list.
#pragma once

#include "bus/bus_types.h"
#include "localdata/global_table_set.h"
#include "localdata/quote_record.h"

namespace localdata {

inline constexpr double kComboSentinel = 100000.0;  // "no price" of a combination
// Room of the subscription text, its terminator included.
inline constexpr int kSubscriptionTextBuffer = 1024;

// x to four decimals, halves upward.
double Q4(double x);

// Takes a code apart: "strategy leg1&leg2..." (at most 4 legs) or a plain code (leg count
// 1, no leg stored). A malformed code (a second blank, "&" before the blank, a fifth leg)
// leaves the exchange and whole code empty so that it matches no record.
void ParseComboCode(const char* exchangeCode, const char* code, ComboCode* out);

// Records of the table that are safe to read: the stored count clamped to 0..40.
int watchQuoteCount(const WatchList& list);

// The first record whose exchange code and contract code equal the texts, or null.
QuoteRecord* findWatchQuote(WatchList& list, const char* exchangeCode, const char* code);

// The text of the first list: "exchange,code;" per entry, ";#;" for a marked entry. An
// entry that would take the text past 1023 characters is left out whole.
int subscriptionText(const SubscriptionState& state, char* out, int outSize);

// Fills the first list from the table and sends it (then sets the subscribed flag) when
// nothing was sent yet; otherwise only refreshes the second list.
void fillSubscriptionLists(BusEntry bus, WatchList& list);

// Thread message 1130: clears the subscription state, fills and sends the first list.
void ResubscribeWatchList(BusEntry bus);

// Merges a pushed quote into its record and recomputes the combinations it belongs to.
bool UpdateWatchQuote(BusEntry bus, const Quote& pushed);

// Combination prices of record combo from its legs (legs[0..n-1], n = code.legCount),
// the strategy rows looked up in the set (no strategy row without a set).
void computeCombinationIn(GlobalTableSet* set, QuoteRecord* combo, const ComboCode& code,
                          QuoteRecord* const* legs);

}  // namespace localdata
