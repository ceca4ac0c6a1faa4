// The columns of the global-data module's tables, named once. The push handlers fill and
// read rows by these names, the back end writes its query rows by them, and the tests
// check both sides with them: three programs agree on every position.
#pragma once

#include "vocabulary/push_fields.h"

namespace vocabulary {

// "_TableQueryOrder": one row per order, key (kOrderNumber, kExchangeCode, kTradingDay).
namespace order_column {
inline constexpr int kExchangeCode = 0;
inline constexpr int kExchangeName = 1;
inline constexpr int kOrderNumber = 2;
inline constexpr int kContract = 3;
inline constexpr int kProduct = 4;
inline constexpr int kState = 5;            // order state code
inline constexpr int kStateText = 6;
inline constexpr int kDirection = 7;
inline constexpr int kDirectionText = 8;
inline constexpr int kOffset = 9;           // open/close code
inline constexpr int kOffsetText = 10;
inline constexpr int kHedge = 11;
inline constexpr int kHedgeText = 12;
inline constexpr int kVolume = 13;
inline constexpr int kPrice = 14;
inline constexpr int kDealtVolume = 15;
inline constexpr int kDealPrice = 16;       // average price of the order's fills
inline constexpr int kRemaining = 17;
inline constexpr int kPriceType = 18;       // "1" limit, "2" market
inline constexpr int kTradingCode = 19;
inline constexpr int kAccount = 20;
inline constexpr int kUpdateTime = 21;
inline constexpr int kInsertTime = 22;
inline constexpr int kCancelTime = 23;
inline constexpr int kLocalReference = 24;
inline constexpr int kCombinedMarker = 25;
inline constexpr int kChannel = 26;
inline constexpr int kSeat = 27;            // the exchange's seat code, quoted in notifications
inline constexpr int kFee = 28;
inline constexpr int kMessage = 29;         // the back end's message for the order
inline constexpr int kSequence = 30;        // update sequence number
inline constexpr int kMessageCopy = 31;
inline constexpr int kTradingDay = 32;      // third key
inline constexpr int kExchangeOrderId = 33;
inline constexpr int kFrozenMargin = 34;
inline constexpr int kFrozenFee = 35;
inline constexpr int kLastDealTime = 36;
inline constexpr int kRemark = 37;
inline constexpr int kCancelledVolume = 38;  // order reports carry the remark here
inline constexpr int kCount = 39;

// The line field of an order report (order_report_field) each column takes. A
// cancellation report differs only in kCancelledVolume (kCancellationLast).
inline constexpr int kFromReportField[kCount] = {
    order_report_field::kExchangeCode,   order_report_field::kExchangeName,
    order_report_field::kOrderNumber,    order_report_field::kContract,
    order_report_field::kProduct,        order_report_field::kState,
    order_report_field::kStateText,      order_report_field::kDirection,
    order_report_field::kDirectionText,  order_report_field::kOffset,
    order_report_field::kOffsetText,     order_report_field::kHedge,
    order_report_field::kHedgeText,      order_report_field::kVolume,
    order_report_field::kPrice,          order_report_field::kDealtVolume,
    order_report_field::kDealPrice,      order_report_field::kRemaining,
    order_report_field::kPriceType,      order_report_field::kTradingCode,
    order_report_field::kAccount,        order_report_field::kUpdateTime,
    order_report_field::kInsertTime,     order_report_field::kCancelTime,
    order_report_field::kLocalReference, order_report_field::kCombinedMarker,
    order_report_field::kChannel,        order_report_field::kSeat,
    order_report_field::kFee,            order_report_field::kMessage,
    order_report_field::kSequence,       order_report_field::kMessage,
    order_report_field::kTradingDay,     order_report_field::kExchangeOrderId,
    order_report_field::kFrozenMargin,   order_report_field::kFrozenFee,
    order_report_field::kLastDealTime,   order_report_field::kRemark,
    order_report_field::kRemark};
inline constexpr int kCancellationLast = order_report_field::kCancelledVolume;
}  // namespace order_column

// "_TableQueryDeal": one row per fill, key kDealNumber.
namespace deal_column {
inline constexpr int kExchangeCode = 0;
inline constexpr int kExchangeName = 1;
inline constexpr int kOrderNumber = 2;
inline constexpr int kContract = 3;
inline constexpr int kProduct = 4;
inline constexpr int kDirection = 5;
inline constexpr int kDirectionText = 6;
inline constexpr int kOffset = 7;           // normalised: anything but "0" and "1" is "2"
inline constexpr int kOffsetText = 8;
inline constexpr int kHedge = 9;
inline constexpr int kHedgeText = 10;
inline constexpr int kVolume = 11;
inline constexpr int kPrice = 12;           // formatted to the decimals it needs
inline constexpr int kDealTime = 13;
inline constexpr int kTradingCode = 14;
inline constexpr int kPriceType = 15;
inline constexpr int kDealNumber = 16;
inline constexpr int kAccount = 17;
inline constexpr int kFee = 18;
inline constexpr int kSeat = 19;
inline constexpr int kCloseProfit = 20;
inline constexpr int kTradingDay = 21;
inline constexpr int kDealKind = 22;
// Columns kFromField32 .. 45 repeat deal fields 32 .. 54 in order.
inline constexpr int kFromField32 = 23;
inline constexpr int kMargin = 25;
inline constexpr int kSequence = 26;
inline constexpr int kMessage = 27;
inline constexpr int kCombinedMarker = 30;
inline constexpr int kStrategyCode = 34;
inline constexpr int kLocalReference = 35;
inline constexpr int kClosedOpenPrice = 44;
inline constexpr int kClosedHoldPrice = 45;
inline constexpr int kCount = 46;

// The deal field (deal_field) each column takes; kPrice takes deal_field::kPrice formatted.
inline constexpr int kFromDealField[kCount] = {
    deal_field::kExchangeCode, deal_field::kExchangeName, deal_field::kOrderNumber,
    deal_field::kContract,     deal_field::kProduct,      deal_field::kDirection,
    deal_field::kDirectionText, deal_field::kOffset,      deal_field::kOffsetText,
    deal_field::kHedge,        deal_field::kHedgeText,    deal_field::kVolume,
    deal_field::kPrice,        deal_field::kDealTime,     deal_field::kTradingCode,
    deal_field::kPriceType,    deal_field::kDealNumber,   deal_field::kAccount,
    deal_field::kFee,          deal_field::kSeat,         deal_field::kCloseProfit,
    deal_field::kTradingDay,   deal_field::kDealKind,
    32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54};
}  // namespace deal_column

// "_TableQueryPosition": one row per contract, trading code, side and hedge flag, key
// (kContract, kTradingCode, kSide, kHedge); subtotal rows carry "买小计"/"卖小计" in
// kExchangeName and an empty kTradingCode, key (kContract, kTradingCode, kSide).
namespace position_column {
inline constexpr int kExchangeCode = 0;
inline constexpr int kExchangeName = 1;
inline constexpr int kContract = 2;
inline constexpr int kHedge = 3;
inline constexpr int kBuyVolume = 4;
inline constexpr int kBuyOpenPrice = 5;
inline constexpr int kSellVolume = 6;
inline constexpr int kSellOpenPrice = 7;
inline constexpr int kBuyFrozen = 8;        // lots held by pending closing orders
inline constexpr int kSellFrozen = 9;
inline constexpr int kCreationPrice = 10;
inline constexpr int kHedgeText = 11;
inline constexpr int kLastPrice = 12;
inline constexpr int kTradingCode = 13;
inline constexpr int kPositionProfit = 14;
inline constexpr int kMargin = 15;
inline constexpr int kProduct = 16;
inline constexpr int kBuyToday = 17;
inline constexpr int kSellToday = 18;
inline constexpr int kHoldAverage = 19;
inline constexpr int kOpenAverage = 20;
inline constexpr int kSide = 21;            // "0" long, "1" short
inline constexpr int kAccount = 22;
inline constexpr int kSeat = 23;
inline constexpr int kMultiplier = 24;
inline constexpr int kPreSettlement = 25;
inline constexpr int kCloseProfit = 26;
inline constexpr int kCount = 39;
inline constexpr int kCombinedLegCount = 24;  // a combined fill's new row
inline constexpr char kBuySubtotal[] = "买小计";
inline constexpr char kSellSubtotal[] = "卖小计";
}  // namespace position_column

// "_TableQueryTerm": conditional orders, key kNumber.
namespace term_column {
inline constexpr int kNumber = 0;
inline constexpr int kOrderNumber = 1;      // the order the condition entered
inline constexpr int kExchangeCode = 2;
inline constexpr int kContract = 3;
inline constexpr int kDirection = 4;
inline constexpr int kOrderState = 5;       // state of the entered order
inline constexpr int kOffset = 6;
inline constexpr int kHedge = 7;
inline constexpr int kVolume = 8;
inline constexpr int kPrice = 9;
inline constexpr int kPriceType = 10;
inline constexpr int kTrigger = 11;         // "1" last >= trigger price, "2" last <= trigger price
inline constexpr int kTriggerPrice = 12;
inline constexpr int kConfirm = 13;         // "1": ask before ordering
inline constexpr int kCreateTime = 14;
inline constexpr int kTriggerTime = 15;
inline constexpr int kMessage = 16;
inline constexpr int kStatus = 17;          // the client's status code
inline constexpr int kAccount = 18;
inline constexpr int kTradingDay = 19;
inline constexpr int kCount = 20;
}  // namespace term_column

// "_TableQueryZSZYD": stop conditions, key kNumber.
namespace stop_column {
inline constexpr int kNumber = 0;
inline constexpr int kStatus = 15;
inline constexpr int kValue = 16;  // the first value of the "ZSZY" marker
inline constexpr int kCount = 17;
}  // namespace stop_column

// "_TableQueryVariety": the contract query's rows (reply fields 4 .. 21).
namespace contract_column {
inline constexpr int kExchangeCode = 0;
inline constexpr int kExchangeName = 1;
inline constexpr int kContract = 2;
inline constexpr int kProduct = 3;
inline constexpr int kName = 4;
inline constexpr int kProductName = 5;
inline constexpr int kMultiplier = 6;
inline constexpr int kDeliveryMonth = 7;    // YYYYMM
inline constexpr int kLastTradingDay = 8;
inline constexpr int kUpperLimit = 9;
inline constexpr int kLowerLimit = 10;
inline constexpr int kMarginRatio = 11;
inline constexpr int kPriceTick = 12;
inline constexpr int kPreSettlement = 13;
inline constexpr int kFee = 14;
inline constexpr int kFeeMode = 15;         // "1" per lot, "2" by turnover
inline constexpr int kMaxOrderVolume = 16;
inline constexpr int kStatus = 17;          // "1" trading
inline constexpr int kCount = 18;
inline constexpr int kFirstField = 4;
}  // namespace contract_column

// "_TableQueryMapNo": the trading-code query's rows (reply fields 4 .. 9).
namespace trading_code_column {
inline constexpr int kExchangeCode = 0;
inline constexpr int kExchangeName = 1;
inline constexpr int kTradingCode = 2;
inline constexpr int kMain = 3;  // "1": the main code, moved to the front by the client
inline constexpr int kHedge = 4;
inline constexpr int kAccount = 5;
inline constexpr int kCount = 6;
inline constexpr int kFirstField = 4;
}  // namespace trading_code_column

}  // namespace vocabulary
