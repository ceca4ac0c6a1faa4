// The function numbers of the pushed kinds and the fields of each kind of pushed line,
// named once for the push handlers, the back end that writes the lines and the tests.
// Fields are numbered from 1 as the line format numbers them.
#pragma once

namespace vocabulary {

// Function numbers of the push kinds (field 4 of a pushed line).
namespace push_kind {
inline constexpr int kQuote = 15001;
inline constexpr int kOrderReport = 15002;
inline constexpr int kConditionalOrder = 15003;
inline constexpr int kCancellation = 15004;
inline constexpr int kDeal = 15005;
inline constexpr int kBroadcast = 15006;
inline constexpr int kConnectionInterrupted = 15007;
inline constexpr int kCombinedOrderReport = 15008;
inline constexpr int kCombinedOrderDeletion = 15009;
inline constexpr int kCombinedContractUpdate = 15010;
}  // namespace push_kind

// The fields every pushed line begins with.
namespace push_field {
inline constexpr int kTag = 1;         // "P"
inline constexpr int kAccount = 2;     // empty for pushes to everybody
inline constexpr int kSequence = 3;    // the account's push sequence; 0 when not sequenced
inline constexpr int kFunction = 4;
inline constexpr int kTradingDay = 5;
inline constexpr int kTime = 6;        // HH:MM:SS
inline constexpr int kMillis = 7;
inline constexpr int kField8 = 8;      // the account of a conditional-order message
inline constexpr int kFirstData = 9;
inline constexpr int kInterruptedReason = 9;  // connection interrupted (15007)
}  // namespace push_field

// Order reports (15002) and cancellation reports (15004), fields 9 .. 47. The order
// columns they fill are order_column::kFromReportField.
namespace order_report_field {
inline constexpr int kFirst = 9;
inline constexpr int kOrderNumber = 9;
inline constexpr int kExchangeCode = 10;
inline constexpr int kExchangeName = 11;
inline constexpr int kContract = 12;
inline constexpr int kProduct = 13;
inline constexpr int kState = 14;
inline constexpr int kStateText = 15;
inline constexpr int kDirection = 16;
inline constexpr int kDirectionText = 17;
inline constexpr int kOffset = 18;
inline constexpr int kOffsetText = 19;
inline constexpr int kHedge = 20;
inline constexpr int kHedgeText = 21;
inline constexpr int kVolume = 22;
inline constexpr int kPrice = 23;
inline constexpr int kDealtVolume = 24;
inline constexpr int kDealPrice = 25;
inline constexpr int kRemaining = 26;
inline constexpr int kPriceType = 27;
inline constexpr int kTradingCode = 28;
inline constexpr int kAccount = 29;
inline constexpr int kUpdateTime = 30;
inline constexpr int kInsertTime = 31;
inline constexpr int kCancelTime = 32;
inline constexpr int kLocalReference = 33;
inline constexpr int kCombinedMarker = 34;
inline constexpr int kChannel = 35;
inline constexpr int kSeat = 36;
inline constexpr int kFee = 37;
inline constexpr int kUnused = 38;
inline constexpr int kSequence = 39;
inline constexpr int kMessage = 40;
inline constexpr int kCancelledVolume = 41;
inline constexpr int kTradingDay = 42;
inline constexpr int kExchangeOrderId = 43;
inline constexpr int kFrozenMargin = 44;    // order reports: "0" when blank
inline constexpr int kFrozenFee = 45;       // order reports: "0" when blank
inline constexpr int kLastDealTime = 46;
inline constexpr int kRemark = 47;
inline constexpr int kLast = 47;
inline constexpr int kCount = kLast - kFirst + 1;  // 39
}  // namespace order_report_field

// Deal reports (15005), fields 9 .. 54. The deal columns they fill are
// deal_column::kFromDealField.
namespace deal_field {
inline constexpr int kFirst = 9;
inline constexpr int kExchangeCode = 9;
inline constexpr int kExchangeName = 10;
inline constexpr int kOrderNumber = 11;     // a combined fill: the combined order's number
inline constexpr int kState = 12;           // the order's state after this deal
inline constexpr int kStateText = 13;
inline constexpr int kContract = 14;
inline constexpr int kProduct = 15;
inline constexpr int kDirection = 16;
inline constexpr int kDirectionText = 17;
inline constexpr int kOffset = 18;
inline constexpr int kOffsetText = 19;
inline constexpr int kHedge = 20;
inline constexpr int kHedgeText = 21;
inline constexpr int kVolume = 22;
inline constexpr int kRemaining = 23;       // the order's (or the leg's) remaining volume
inline constexpr int kPrice = 24;
inline constexpr int kOrderDealPrice = 25;  // average price of the order's fills
inline constexpr int kDealTime = 26;
inline constexpr int kTradingCode = 27;     // the position key
inline constexpr int kPriceType = 28;
inline constexpr int kDealNumber = 29;
inline constexpr int kAccount = 30;
inline constexpr int kFee = 31;
inline constexpr int kSeat = 32;            // with kExchangeCode: the exchange-flag lookup
inline constexpr int kCloseProfit = 33;
inline constexpr int kMargin = 34;
inline constexpr int kSequence = 35;        // the order's update sequence after this deal
inline constexpr int kMessage = 36;
inline constexpr int kTradingDay = 37;      // the order's third key
inline constexpr int kDealKind = 38;
inline constexpr int kCombinedMarker = 39;  // "1" or "2": a combined order's leg
inline constexpr int kFrozenMargin = 40;
inline constexpr int kStrategyKind = 40;    // a combined fill: the strategy rows' first text
inline constexpr int kFrozenFee = 41;
inline constexpr int kLastDealTime = 42;
inline constexpr int kStrategyCode = 43;    // a combined fill
inline constexpr int kLocalReference = 44;
inline constexpr int kInsertTime = 45;
inline constexpr int kOrderVolume = 46;
inline constexpr int kOrderPrice = 47;
inline constexpr int kExchangeDealId = 48;
inline constexpr int kClosedOpenPrice = 53;  // price of the closed lots for the open average
inline constexpr int kClosedHoldPrice = 54;  // ... for the holding average
inline constexpr int kLast = 54;
inline constexpr int kCount = kLast - kFirst + 1;  // 46
}  // namespace deal_field

// Combined-order reports (15008) and deletions (15009), fields 9 .. 40.
namespace combined_field {
inline constexpr int kFirst = 9;
inline constexpr int kNumber = 9;
inline constexpr int kState = 10;
inline constexpr int kSequence = 11;
inline constexpr int kChannel = 12;
inline constexpr int kInsertTime = 13;
inline constexpr int kExchangeCode = 14;
inline constexpr int kExchangeName = 15;
inline constexpr int kTradingDay = 16;      // third key
inline constexpr int kPriceType = 17;
inline constexpr int kStrategyKind = 18;
inline constexpr int kCode19 = 19;
inline constexpr int kCode20 = 20;
inline constexpr int kStrategyCode = 21;
inline constexpr int kTradingCode = 22;
inline constexpr int kAccount = 23;
inline constexpr int kCombinedCode = 24;
inline constexpr int kRemaining = 25;       // combinations still to fill
inline constexpr int kCompleted = 26;       // combinations filled
inline constexpr int kSpreadPrice = 27;
inline constexpr int kVolume = 28;
inline constexpr int kPrice = 29;
inline constexpr int kCancelTime = 30;
inline constexpr int kCode31 = 31;
inline constexpr int kCode32 = 32;
inline constexpr int kCode33 = 33;
inline constexpr int kDirection = 34;
inline constexpr int kOffset = 35;
inline constexpr int kHedge = 36;
inline constexpr int kLeg1 = 37;
inline constexpr int kLeg2 = 38;
inline constexpr int kLeg3 = 39;
inline constexpr int kLeg4 = 40;
inline constexpr int kLast = 40;
inline constexpr int kCount = kLast - kFirst + 1;  // 32
}  // namespace combined_field

// Conditional-order messages (15003), fields 8 .. 18.
namespace conditional_field {
inline constexpr int kFirst = 8;
inline constexpr int kAccount = 8;
inline constexpr int kKind = 9;
inline constexpr int kNumber = 10;      // key 1: the conditional-order number
inline constexpr int kTradingDay = 11;  // key 2
inline constexpr int kStatus = 12;      // status or trigger code
inline constexpr int kStyle = 13;       // choice style
inline constexpr int kText = 14;        // question text, or a "ZSZY"/"WTHB" marker
inline constexpr int kList = 15;        // comma-separated list ("WTHB": the entered order)
inline constexpr int kLast = 18;
inline constexpr int kCount = kLast - kFirst + 1;  // 11

inline constexpr int kConfirmQuestion = 1;
inline constexpr int kChoiceQuestion = 2;
inline constexpr int kStatusChange = 3;
inline constexpr char kStopMarker[] = "ZSZY";
inline constexpr char kOrderEntryMarker[] = "WTHB";

// Status codes the back end sends in kStatus.
inline constexpr char kStatusWaiting[] = "0";
inline constexpr char kStatusCreated[] = "1";
inline constexpr char kStatusCancelled[] = "2";
inline constexpr char kStatusTriggered[] = "3";
inline constexpr char kStatusOrdered[] = "4";
inline constexpr char kStatusAnswered[] = "5";
inline constexpr char kStatusFailed[] = "6";
inline constexpr char kStatusWaitingAgain[] = "7";
}  // namespace conditional_field

// The entered order of a "WTHB" message: list item k (1-based) is order slot k - 1; the
// slots fill the order columns as an order report's do, except the two below.
namespace order_entry_item {
inline constexpr int kOrderNumber = 1;
inline constexpr int kExchangeCode = 2;
inline constexpr int kExchangeName = 3;
// order columns 3 .. 28 are items 4 .. 29 (item = column + 1)
inline constexpr int kTradingDay = 30;       // order column kTradingDay
inline constexpr int kExchangeOrderId = 31;  // order column kExchangeOrderId
inline constexpr int kCount = 38;
}  // namespace order_entry_item

// Broadcasts and trade status (15006).
namespace broadcast_field {
inline constexpr int kKind = 9;
inline constexpr int kRiskReference = 10;  // kind 0, level 5
inline constexpr int kTargetAccount = 11;  // kind 0: " ", empty or an account
inline constexpr int kLevel = 14;          // kind 0: 1 .. 5
inline constexpr int kRiskCode = 15;       // kind 0, level 5
inline constexpr int kText = 17;
inline constexpr int kStatusText = 19;     // kind 2
inline constexpr int kStatusNumber = 20;   // kind 2
inline constexpr int kLast = 20;

inline constexpr int kMessage = 0;
inline constexpr int kTradingDayStart = 1;
inline constexpr int kTradeStatus = 2;
inline constexpr int kCounterNotInitialised = 7;

inline constexpr int kLevelPlain = 1;
inline constexpr int kLevelWarning = 2;
inline constexpr int kLevelDanger = 3;
inline constexpr int kLevelScrolling = 4;
inline constexpr int kLevelRiskControl = 5;

// Trade status numbers (kStatusNumber).
inline constexpr int kStatusPreOpen = 0;
inline constexpr int kStatusTrading = 1;
inline constexpr int kStatusPaused = 2;
inline constexpr int kStatusClosed = 3;
}  // namespace broadcast_field

// Quote snapshots (15001).
namespace quote_field {
inline constexpr int kExchangeCode = 9;
inline constexpr int kExchangeName = 10;
inline constexpr int kContract = 11;
inline constexpr int kName = 12;            // empty in a partial push
inline constexpr int kPreSettlement = 13;
inline constexpr int kPreClose = 14;
inline constexpr int kHighest = 15;
inline constexpr int kLowest = 16;
inline constexpr int kLast = 17;
inline constexpr int kVolume = 18;
inline constexpr int kTurnover = 19;        // rounded to 2 decimals by the reader
inline constexpr int kOpen = 20;
inline constexpr int kBid = 21;
inline constexpr int kAsk = 22;
inline constexpr int kBidVolume = 23;       // "volume" or "volume,combination volume"
inline constexpr int kAskVolume = 24;
inline constexpr int kSettlement = 25;
inline constexpr int kAverage = 26;
inline constexpr int kUpperLimit = 27;
inline constexpr int kLowerLimit = 28;
inline constexpr int kPreOpenInterest = 29;
inline constexpr int kUpdateTime = 30;
inline constexpr int kOpenInterest = 31;
inline constexpr int kBasePrice = 39;       // 0: prices are absolute
inline constexpr int kDepthFlag = 40;
// Depth levels 2 .. 5 (i = 0 .. 3).
inline constexpr int bidVolume(int i) { return 41 + 2 * i; }
inline constexpr int bidPrice(int i) { return 42 + 2 * i; }
inline constexpr int askVolume(int i) { return 49 + 2 * i; }
inline constexpr int askPrice(int i) { return 50 + 2 * i; }
inline constexpr int kLastField = 56;
}  // namespace quote_field

}  // namespace vocabulary
