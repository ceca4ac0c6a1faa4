// The quote records of the watch-list: the 344-byte decoded quote (filled from a pushed
// quote line), the 352-byte watch-list record around it, the quote-subscription state,
// the parsed form of a combination code and the watch-list's table of operations.
// Every offset is shared with the modules that read the same memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bus/bus_types.h"

namespace localdata {

// One full depth level (levels 2 to 4 of a quote).
struct DepthLevel {
  double bidPrice;    // +0
  int32_t bidVolume;  // +8
  int32_t spare12;    // +12
  double askPrice;    // +16
  int32_t askVolume;  // +24
  int32_t spare28;    // +28
};
LAYOUT32_ASSERT(offsetof(DepthLevel, bidVolume) == 8, "level bid volume at +8");
LAYOUT32_ASSERT(offsetof(DepthLevel, askPrice) == 16, "level ask price at +16");
LAYOUT32_ASSERT(offsetof(DepthLevel, askVolume) == 24, "level ask volume at +24");
LAYOUT32_ASSERT(sizeof(DepthLevel) == 32, "a depth level is 32 bytes");

inline constexpr int kQuoteExchangeSize = 2;
inline constexpr int kQuoteCodeSize = 30;
inline constexpr int kQuoteNameSize = 32;

// A decoded quote: 344 bytes, zero-filled before decoding, texts terminated within their
// width. The last depth level shares its second spare word with comboBidVolume.
struct Quote {
  char exchange[kQuoteExchangeSize];  // 0
  char code[kQuoteCodeSize];          // 2
  char name[kQuoteNameSize];          // 32: empty in a partial push
  double lastPrice;                   // 64
  double value72;                     // 72: rounded to 2 decimals
  int32_t number80;                   // 80
  int32_t number84;                   // 84
  double price88;                     // 88
  double price96;                     // 96
  double highestPrice;                // 104
  double lowestPrice;                 // 112
  double price120;                    // 120
  double price128;                    // 128
  int32_t zero136;                    // 136
  int32_t spare140;                   // 140
  double price144;                    // 144
  double price152;                    // 152
  double bidPrice;                    // 160
  int32_t bidVolume;                  // 168
  int32_t spare172;                   // 172
  double askPrice;                    // 176
  int32_t askVolume;                  // 184
  int32_t spare188;                   // 188
  DepthLevel depth[3];                // 192: levels 2 to 4
  double level5BidPrice;              // 288
  int32_t level5BidVolume;            // 296
  int32_t spare300;                   // 300
  double level5AskPrice;              // 304
  int32_t level5AskVolume;            // 312
  int32_t comboBidVolume;             // 316
  int32_t comboAskVolume;             // 320
  int32_t zero324;                    // 324
  double comboBidPrice;               // 328
  double comboAskPrice;               // 336
};
LAYOUT32_ASSERT(offsetof(Quote, code) == 2, "contract code at 2");
LAYOUT32_ASSERT(offsetof(Quote, name) == 32, "contract name at 32");
LAYOUT32_ASSERT(offsetof(Quote, lastPrice) == 64, "last price at 64");
LAYOUT32_ASSERT(offsetof(Quote, value72) == 72, "value at 72");
LAYOUT32_ASSERT(offsetof(Quote, number80) == 80, "integer at 80");
LAYOUT32_ASSERT(offsetof(Quote, number84) == 84, "integer at 84");
LAYOUT32_ASSERT(offsetof(Quote, price88) == 88, "price at 88");
LAYOUT32_ASSERT(offsetof(Quote, price96) == 96, "price at 96");
LAYOUT32_ASSERT(offsetof(Quote, highestPrice) == 104, "highest price at 104");
LAYOUT32_ASSERT(offsetof(Quote, lowestPrice) == 112, "lowest price at 112");
LAYOUT32_ASSERT(offsetof(Quote, price120) == 120, "price at 120");
LAYOUT32_ASSERT(offsetof(Quote, price128) == 128, "price at 128");
LAYOUT32_ASSERT(offsetof(Quote, zero136) == 136, "zero word at 136");
LAYOUT32_ASSERT(offsetof(Quote, price144) == 144, "price at 144");
LAYOUT32_ASSERT(offsetof(Quote, price152) == 152, "price at 152");
LAYOUT32_ASSERT(offsetof(Quote, bidPrice) == 160, "bid price at 160");
LAYOUT32_ASSERT(offsetof(Quote, bidVolume) == 168, "bid volume at 168");
LAYOUT32_ASSERT(offsetof(Quote, askPrice) == 176, "ask price at 176");
LAYOUT32_ASSERT(offsetof(Quote, askVolume) == 184, "ask volume at 184");
LAYOUT32_ASSERT(offsetof(Quote, depth) == 192, "depth levels at 192");
LAYOUT32_ASSERT(offsetof(Quote, level5BidPrice) == 288, "level 5 bid price at 288");
LAYOUT32_ASSERT(offsetof(Quote, level5BidVolume) == 296, "level 5 bid volume at 296");
LAYOUT32_ASSERT(offsetof(Quote, level5AskPrice) == 304, "level 5 ask price at 304");
LAYOUT32_ASSERT(offsetof(Quote, level5AskVolume) == 312, "level 5 ask volume at 312");
LAYOUT32_ASSERT(offsetof(Quote, comboBidVolume) == 316, "combination bid volume at 316");
LAYOUT32_ASSERT(offsetof(Quote, comboAskVolume) == 320, "combination ask volume at 320");
LAYOUT32_ASSERT(offsetof(Quote, zero324) == 324, "zero word at 324");
LAYOUT32_ASSERT(offsetof(Quote, comboBidPrice) == 328, "combination bid price at 328");
LAYOUT32_ASSERT(offsetof(Quote, comboAskPrice) == 336, "combination ask price at 336");
LAYOUT32_ASSERT(sizeof(Quote) == 344, "a quote is 344 bytes");
static_assert(sizeof(Quote) == 344, "a quote is 344 bytes everywhere (no pointers inside)");

// One quote record of the watch-list table.
struct QuoteRecord {
  Quote quote;         // 0
  int32_t subscribed;  // 344: non-zero entries are subscribed with ";#;"
  int32_t unused348;   // 348
};
LAYOUT32_ASSERT(offsetof(QuoteRecord, subscribed) == 344, "subscription marker at 344");
LAYOUT32_ASSERT(sizeof(QuoteRecord) == 352, "a watch-list quote record is 352 bytes");

inline constexpr int kMaxQuoteRecords = 40;
inline constexpr int kSubscriptionTextSize = 50;

struct SubscriptionEntry {
  char exchange[kSubscriptionTextSize];  // 0
  char code[kSubscriptionTextSize];      // 50
  int32_t marker;                        // 100
};
LAYOUT32_ASSERT(offsetof(SubscriptionEntry, code) == 50, "entry code at 50");
LAYOUT32_ASSERT(offsetof(SubscriptionEntry, marker) == 100, "entry marker at 100");
LAYOUT32_ASSERT(sizeof(SubscriptionEntry) == 104, "a subscription entry is 104 bytes");

struct SubscriptionState {
  int32_t subscribed;                         // 0: 0 until the first list was sent
  int32_t firstCount;                         // 4
  SubscriptionEntry first[kMaxQuoteRecords];  // 8
  int32_t secondCount;                        // 4168
  SubscriptionEntry second[kMaxQuoteRecords]; // 4172
};
LAYOUT32_ASSERT(offsetof(SubscriptionState, first) == 8, "first list at 8");
LAYOUT32_ASSERT(offsetof(SubscriptionState, secondCount) == 4168, "second count at 4168");
LAYOUT32_ASSERT(offsetof(SubscriptionState, second) == 4172, "second list at 4172");
LAYOUT32_ASSERT(sizeof(SubscriptionState) == 8332, "subscription state is 8332 bytes");

inline constexpr int kComboStrategySize = 12;
inline constexpr int kComboMaxLegs = 4;

// A contract code taken apart: strategy code, one blank, legs joined by "&".
struct ComboCode {
  char strategy[kComboStrategySize];             // 0
  int32_t legCount;                              // 12: 1 for a plain contract
  char exchange[kQuoteExchangeSize];             // 16
  char code[kQuoteCodeSize];                     // 18
  char legs[kComboMaxLegs][kQuoteCodeSize];      // 48
};
LAYOUT32_ASSERT(offsetof(ComboCode, legCount) == 12, "leg count at 12");
LAYOUT32_ASSERT(offsetof(ComboCode, exchange) == 16, "exchange code at 16");
LAYOUT32_ASSERT(offsetof(ComboCode, code) == 18, "whole code at 18");
LAYOUT32_ASSERT(offsetof(ComboCode, legs) == 48, "legs at 48");
LAYOUT32_ASSERT(sizeof(ComboCode) == 168, "a parsed code is 168 bytes");

struct WatchList;

// The watch-list object's table of operations, provided by the global-data module. The
// host calls only the first one, with the record that changed.
struct WatchListOperations {
  void(BUS_CALL* quoteChanged)(WatchList* self, QuoteRecord* record);
};

}  // namespace localdata
