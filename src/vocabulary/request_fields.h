// Request functions, the fields of request lines and of reply lines, and the rows of the
// reference-data replies, named once for the client's request code and the back end.
#pragma once

namespace vocabulary {

// Function numbers (field 4 of a request line).
namespace function_no {
// The client's query catalogue.
inline constexpr int kVersion = 3001;
inline constexpr int kExchanges = 5454;
inline constexpr int kTradingCodes = 5300;
inline constexpr int kContracts = 5008;
inline constexpr int kSettlement = 5472;
inline constexpr int kConfirmSettlement = 5471;
inline constexpr int kImportantNotices = 5491;
inline constexpr int kNoticeText = 5470;
inline constexpr int kMarquee = 5490;
inline constexpr int kSystemDate = 5122;
inline constexpr int kConditionalConfirm = 5482;
inline constexpr int kConditionalChoice = 5483;
inline constexpr int kRegisterQuotes = 5450;
inline constexpr int kBulletins = 5017;
inline constexpr int kConfirmBulletin = 5018;
inline constexpr int kOrderTypes = 5323;
inline constexpr int kCombinationStrategies = 5324;
inline constexpr int kCombinedContracts = 5325;
inline constexpr int kPasswordRules = 5126;
inline constexpr int kClientLogout = 5461;
inline constexpr int kChangePassword = 5013;
// The trading windows.
inline constexpr int kInsertOrder = 5001;
inline constexpr int kCancelOrder = 5002;
inline constexpr int kInsertCombinedOrder = 5003;
inline constexpr int kCancelCombinedOrder = 5004;
inline constexpr int kInsertConditionalOrder = 5005;
inline constexpr int kCancelConditionalOrder = 5006;
inline constexpr int kQueryOrders = 5101;
inline constexpr int kQueryDeals = 5102;
inline constexpr int kQueryPositions = 5103;
inline constexpr int kQueryFunds = 5104;
inline constexpr int kQueryCombinedOrders = 5105;
inline constexpr int kQueryConditionalOrders = 5106;
}  // namespace function_no

inline constexpr int kVersionNotAllowed = 13304;  // version reply field 5: version refused

// A request line: "R|mac|number|function|items...|".
namespace request_field {
inline constexpr int kTag = 1;  // "R"
inline constexpr int kMac = 2;
inline constexpr int kRequestNumber = 3;
inline constexpr int kFunction = 4;
// The standard header.
inline constexpr int kSessionCode = 5;
inline constexpr int kLoginFormCode = 6;
inline constexpr int kAccount = 7;
inline constexpr int kPassword = 8;
inline constexpr int kFirstItem = 9;  // the request's own items
}  // namespace request_field

// Items of the trading requests (from request_field::kFirstItem).
namespace order_item {  // insert (5001) and combined insert (5003)
inline constexpr int kExchangeCode = 9;
inline constexpr int kContract = 10;  // a combined insert: the combined contract code
inline constexpr int kDirection = 11;
inline constexpr int kOffset = 12;
inline constexpr int kHedge = 13;
inline constexpr int kPrice = 14;
inline constexpr int kVolume = 15;
inline constexpr int kPriceType = 16;
inline constexpr int kTradingCode = 17;
inline constexpr int kLocalReference = 18;
}  // namespace order_item
namespace cancel_item {  // cancel (5002) and combined cancel (5004)
inline constexpr int kExchangeCode = 9;
inline constexpr int kOrderNumber = 10;
inline constexpr int kTradingDay = 11;
}  // namespace cancel_item
namespace conditional_item {  // conditional insert (5005); cancel (5006) has kNumber only
inline constexpr int kExchangeCode = 9;
inline constexpr int kContract = 10;
inline constexpr int kDirection = 11;
inline constexpr int kOffset = 12;
inline constexpr int kHedge = 13;
inline constexpr int kPrice = 14;
inline constexpr int kVolume = 15;
inline constexpr int kPriceType = 16;
inline constexpr int kTrigger = 17;
inline constexpr int kTriggerPrice = 18;
inline constexpr int kConfirm = 19;
inline constexpr int kTradingCode = 20;
inline constexpr int kPartner = 21;  // "" or the number of the order paired with it
inline constexpr int kNumber = 9;
}  // namespace conditional_item
namespace answer_item {  // conditional-order answers (5482, 5483)
inline constexpr int kNumber = 9;
inline constexpr int kTradingDay = 10;
inline constexpr int kAnswer = 11;
}  // namespace answer_item
namespace password_item {  // password change (5013): no standard header
inline constexpr int kSessionCode = 5;
inline constexpr int kLoginFormCode = 6;
inline constexpr int kAccount = 7;
inline constexpr int kOldPassword = 8;
inline constexpr int kNewPassword = 9;
inline constexpr int kType = 10;  // 1 trading, 2 fund
}  // namespace password_item
namespace version_item {  // version query (3001): no standard header
inline constexpr int kVersionCode1 = 5;
inline constexpr int kProductKey = 6;
inline constexpr int kAccount = 7;
inline constexpr int kPassword = 8;
}  // namespace version_item
namespace quote_item {  // quote registration (5450)
inline constexpr int kContractList = 9;
inline constexpr int kNumber = 10;
inline constexpr int kFlag = 11;  // "3" replace, "2" add
}  // namespace quote_item
namespace bulletin_item {  // bulletins (5017) and their confirmation (5018)
inline constexpr int kKind = 9;
inline constexpr int kState = 10;
inline constexpr int kStartDate = 11;
inline constexpr int kEndDate = 12;
inline constexpr int kConfirmNumber = 9;
inline constexpr int kConfirmTime = 10;
}  // namespace bulletin_item

// The status line of an answer: "A|function|number|Y|...|".
namespace reply_field {
inline constexpr int kTag = 1;  // "A"
inline constexpr int kFunction = 2;
inline constexpr int kRequestNumber = 3;
inline constexpr int kStatus = 4;   // "Y" or "y" success
inline constexpr int kValue = 5;    // the row count, or the single value
inline constexpr int kMessage = 6;  // the message of a failure
}  // namespace reply_field

// A row line: "function|index|count|data...|".
namespace row_field {
inline constexpr int kFunction = 1;
inline constexpr int kIndex = 2;
inline constexpr int kCount = 3;
inline constexpr int kFirstData = 4;
}  // namespace row_field

// Login lines: "T|mac|form|account|password|version|certType|certPassword|lastSequence|"
// on the trading port, "Q|mac|form|version|session|" on the quote port.
namespace login_field {
inline constexpr int kGateway = 1;  // "T" or "Q"
inline constexpr int kMac = 2;
inline constexpr int kLoginFormCode = 3;
inline constexpr int kAccount = 4;
inline constexpr int kPassword = 5;
inline constexpr int kClientVersion = 6;
inline constexpr int kCertType = 7;
inline constexpr int kCertPassword = 8;
inline constexpr int kLastSequence = 9;
inline constexpr int kQuoteClientVersion = 4;
inline constexpr int kQuoteSessionCode = 5;
}  // namespace login_field

// The trading login's reply line; fields 5 .. 31 are unpacked into the login information.
namespace login_reply {
inline constexpr int kFirstUnpacked = 5;
inline constexpr int kUnpackedCount = 27;
inline constexpr int kAccount = 5;
inline constexpr int kAccountNameOrMessage = 6;
inline constexpr int kBackEndVersion = 7;
inline constexpr int kTradingDay = 8;
inline constexpr int kLastLoginDate = 9;
inline constexpr int kLastLoginTime = 10;
inline constexpr int kSettlementRequired = 11;
inline constexpr int kSettlementConfirmed = 12;
inline constexpr int kNoticeFlag = 13;
inline constexpr int kPasswordStates = 14;
inline constexpr int kLoginMessage = 15;
inline constexpr int kVersionCode1 = 16;
inline constexpr int kVersionCode2 = 17;
inline constexpr int kAccountName = 18;
inline constexpr int kChannel = 19;
inline constexpr int kSessionCode = 20;
inline constexpr int kAddress = 21;
inline constexpr int kIdentity = 22;
inline constexpr int kBranch = 23;
inline constexpr int kNaturalDate = 24;
inline constexpr int kServerTime = 25;
inline constexpr int kTradeStatus = 26;
inline constexpr int kHeartbeatSeconds = 27;
inline constexpr int kLastSequence = 28;
inline constexpr int kCurrency = 29;
}  // namespace login_reply

// Status-line fields of the single-line replies.
namespace version_reply {
inline constexpr int kRefusalCode = 5;
inline constexpr int kLatestVersion = 7;
inline constexpr int kLowestVersion = 8;
inline constexpr int kUpgradeServer = 9;
inline constexpr int kReleaseNotes = 14;
inline constexpr int kRowPackage = 8;  // field of the first row line
}  // namespace version_reply
namespace marquee_reply {
inline constexpr int kText = 5;
inline constexpr int kSpeed = 6;
inline constexpr int kColour = 7;
inline constexpr int kTime = 9;
}  // namespace marquee_reply
namespace system_date_reply {
inline constexpr int kTradingDay = 5;
inline constexpr int kTime = 6;
inline constexpr int kNaturalDate = 7;
inline constexpr int kWeekday = 8;
inline constexpr int kStatusText = 9;
inline constexpr int kStatusNumber = 10;
}  // namespace system_date_reply
namespace order_reply {  // order inserts (5001, 5003) and cancels
inline constexpr int kOrderNumber = 5;
inline constexpr int kExchangeCode = 7;
inline constexpr int kTradingDay = 8;
}  // namespace order_reply

// Rows of the reference-data replies (fields of the row line).
namespace exchange_row {  // 5454; the client unpacks 6 fields from field 4
inline constexpr int kCode = 4;
inline constexpr int kName = 5;
inline constexpr int kShortName = 6;
inline constexpr int kSeat = 7;     // compared with a deal's seat for the close-today flag
inline constexpr int kMarketOrders = 8;  // "1": the exchange takes market orders
inline constexpr int kFlags = 9;    // "closeToday,night,combinations,": items 1, 2, 3
inline constexpr int kCount = 6;
}  // namespace exchange_row
namespace order_type_row {  // 5323: four one-character texts
inline constexpr int kExchangeCode = 4;
inline constexpr int kPriceType = 5;
inline constexpr int kTimeCondition = 6;
inline constexpr int kVolumeCondition = 7;
inline constexpr int kCount = 4;
}  // namespace order_type_row
namespace strategy_row {  // 5324: 26 fields from field 4
inline constexpr int kExchangeCode = 4;
inline constexpr int kCode = 5;
inline constexpr int kKind = 6;       // "0"
inline constexpr int kDirection = 7;  // "0" buy the combination, "1" sell it
inline constexpr int kOffset = 8;
inline constexpr int kLegCount = 9;
// Leg k (0 .. 3): direction, hedge, volume divisor, price multiplier, price value.
inline constexpr int legField(int k, int item) { return 10 + 5 * k + item; }
inline constexpr int kLegDirection = 0;
inline constexpr int kLegHedge = 1;
inline constexpr int kLegDivisor = 2;
inline constexpr int kLegMultiplier = 3;
inline constexpr int kLegPrice = 4;
inline constexpr int kCount = 26;
}  // namespace strategy_row
namespace combined_contract_row {  // 5325: 13 fields from field 4
inline constexpr int kExchangeCode = 4;
inline constexpr int kStrategyCode = 5;
inline constexpr int kCode = 6;
inline constexpr int kLeg1 = 7;
inline constexpr int kLeg2 = 8;
inline constexpr int kLeg1Direction = 9;
inline constexpr int kLeg2Direction = 10;
inline constexpr int kLeg1Ratio = 11;
inline constexpr int kLeg2Ratio = 12;
inline constexpr int kMaxVolume = 13;
inline constexpr int kStatus = 14;
inline constexpr int kPriceTick = 15;
inline constexpr int kMultiplier = 16;
inline constexpr int kCount = 13;
}  // namespace combined_contract_row
namespace bulletin_row {  // 5017
inline constexpr int kKind = 5;    // "5": to be confirmed
inline constexpr int kTitle = 6;
inline constexpr int kText = 7;
inline constexpr int kNumber = 8;
inline constexpr int kDate = 9;
inline constexpr int kTime = 10;   // shown beside the text; sent back with the confirmation
inline constexpr int kState = 11;  // "0" not confirmed, "1" confirmed
}  // namespace bulletin_row
namespace text_row {  // settlement statement, notices, password rules: one line each
inline constexpr int kText = 4;
}  // namespace text_row
namespace fund_row {  // 5104
inline constexpr int kAccount = 4;
inline constexpr int kCurrency = 5;
inline constexpr int kPreBalance = 6;
inline constexpr int kDeposit = 7;
inline constexpr int kWithdrawal = 8;
inline constexpr int kCloseProfit = 9;
inline constexpr int kPositionProfit = 10;
inline constexpr int kFee = 11;
inline constexpr int kBalance = 12;      // dynamic equity
inline constexpr int kMargin = 13;
inline constexpr int kFrozenMargin = 14;
inline constexpr int kFrozenFee = 15;
inline constexpr int kAvailable = 16;
inline constexpr int kRiskRatio = 17;    // margin / balance, percent
inline constexpr int kTradingDay = 18;
inline constexpr int kCount = 15;
}  // namespace fund_row

}  // namespace vocabulary
