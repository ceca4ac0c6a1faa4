// The requests the host sends to the trading back end, one routine each. Every routine
// builds its request (function number first, then its items), sends it to
// "_Communication" and reads what it needs of the reply. Unless stated otherwise a
// routine returns the request number (nonzero) on success and 0 on failure with the text
// in err; records and rows it does not hand to its caller are freed on every path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bus/bus_types.h"
#include "requests/request_record.h"
#include "vocabulary/request_fields.h"

namespace requests {

// Function numbers, shared with the back end.
namespace function_no = vocabulary::function_no;
using vocabulary::kVersionNotAllowed;  // version reply field 5: version refused

// A caller's output buffer; a null text is skipped.
struct TextOut {
  char* text = nullptr;
  int size = 0;
};

// What the version query copies out of its reply. The layout equals bytes 1192..2667 of
// the upgrade record, so the upgrade check may hand that part of its record in directly.
struct VersionReply {
  char latestVersion[64];  // status-line field 7
  char field8[64];         // status-line field 8
  char field9[64];         // status-line field 9
  char field14[1024];      // status-line field 14
  char rowField8[260];     // field 8 of the first row line
};
LAYOUT32_ASSERT(sizeof(VersionReply) == 2668 - 1192, "version texts are contiguous");

// One bulletin (4144 bytes), texts cut to their width minus one.
struct BulletinRecord {
  char field5[10];   // 0
  char field8[9];    // 10
  char field9[9];    // 19
  char field10[10];  // 28
  char field11[10];  // 38
  char text[4096];   // 48: field 7, the bulletin text
};
LAYOUT32_ASSERT(offsetof(BulletinRecord, field8) == 10, "bulletin field 8 at 10");
LAYOUT32_ASSERT(offsetof(BulletinRecord, field9) == 19, "bulletin field 9 at 19");
LAYOUT32_ASSERT(offsetof(BulletinRecord, field10) == 28, "bulletin field 10 at 28");
LAYOUT32_ASSERT(offsetof(BulletinRecord, field11) == 38, "bulletin field 11 at 38");
LAYOUT32_ASSERT(offsetof(BulletinRecord, text) == 48, "bulletin text at 48");
LAYOUT32_ASSERT(sizeof(BulletinRecord) == 4144, "bulletin record is 4144 bytes");

// "查询版本信息" (3001): 0 success (texts in *reply), -2 when the back end refuses the
// version (status field 5 = 13304, its message in err), -1 on any other failure.
int queryVersion(BusEntry bus, VersionReply* reply, char* err, int errLen);

// Requests whose record goes back to the caller unread (*record, freed by the caller
// after its own arrival and status checks).
int32_t queryExchanges(BusEntry bus, RequestRecord** record, char* err, int errLen);          // 5454
int32_t queryTradingCodes(BusEntry bus, RequestRecord** record, char* err, int errLen);       // 5300
int32_t queryContracts(BusEntry bus, RequestRecord** record, char* err, int errLen);          // 5008
int32_t queryOrderTypes(BusEntry bus, RequestRecord** record, char* err, int errLen);         // 5323
int32_t queryCombinationStrategies(BusEntry bus, RequestRecord** record, char* err,
                                   int errLen);                                               // 5324
int32_t queryCombinedContracts(BusEntry bus, RequestRecord** record, char* err, int errLen);  // 5325

// "查询结算单" (5472): *rows = field 4 of every reply row (one slot each), freed by the
// caller; null when there are none.
int32_t querySettlement(BusEntry bus, const char* text1, const char* text2, FieldRow** rows,
                        char* err, int errLen);
// "确认结算单" (5471).
int32_t confirmSettlement(BusEntry bus, char* err, int errLen);

// "查询重要通知" (5491): field 4 of every row, each followed by "\n", as much as fits.
int32_t queryImportantNotices(BusEntry bus, char* text, int textSize, char* err, int errLen);
// "查询重要通知" (5470): field 5 of the status line.
int32_t queryNoticeText(BusEntry bus, char* text, int textSize, char* err, int errLen);

// "查询最新走马灯信息" (5490): status-line fields 5, 6, 7, 9.
int32_t queryMarquee(BusEntry bus, TextOut field5, TextOut field6, TextOut field7, TextOut field9,
                     char* err = nullptr, int errLen = 0);
// "查询系统日期" (5122): status-line fields 5, 6, 10.
int32_t querySystemDate(BusEntry bus, TextOut field5, TextOut field6, TextOut field10,
                        char* err = nullptr, int errLen = 0);

// "条件单确认相应" (5482) and "条件单选择相应" (5483): the answer goes out unchanged.
int32_t answerConditionalConfirm(BusEntry bus, const char* orderKey1, const char* orderKey2,
                                 const char* answer, char* err, int errLen);
int32_t answerConditionalChoice(BusEntry bus, const char* orderKey1, const char* orderKey2,
                                const char* answer, char* err, int errLen);

// "注册行情" (5450), sent with "_SADoFunction". On success the communication module keeps
// the record and delivers the reply to replyModule/replyCommand later.
struct QuoteRegistration {
  const char* replyModule = "";
  const char* replyCommand = "";
  int32_t replyValue = 0;
  const char* contractList = "";
  long number = -1;
  bool flag = true;  // true -> "3", false -> "2"
  int32_t mode = 1;
  int32_t category = 2;
};
int32_t registerQuotes(BusEntry bus, const QuoteRegistration& registration, char* err = nullptr,
                       int errLen = 0);
// Bytes the contract list of that registration may take so that the request line, with
// this machine's address, the login texts and any request number, fits whole.
int quoteRegistrationListRoom(BusEntry bus, const QuoteRegistration& registration);

// "查询公告板信息" (5017): appends one record per row present (at most the announced
// count) to *bulletins; 1 on success.
int queryBulletins(BusEntry bus, const char* text1, const char* text2, const char* text3,
                   const char* text4, std::vector<BulletinRecord>* bulletins, char* err,
                   int errLen);
// "确认公告板信息" (5018): 1 on success.
int confirmBulletin(BusEntry bus, const char* text1, const char* text2, const char* text3,
                    char* err, int errLen);

// "查询密码规则[同步]" (5126): type 1 trade, 2 fund; after the checks *record goes to the caller.
int32_t queryPasswordRules(BusEntry bus, int passwordType, RequestRecord** record, char* err,
                           int errLen);

// "客户录出" (5461): the bus result decides.
int32_t logoutClient(BusEntry bus, const char* onlineSeconds, char* err, int errLen);

// "修改交易密码" (type 1) / "修改资金密码" (type 2) (5013): after the arrival and status
// checks, the back end's message (status-line field 5) goes into message.
int32_t changePassword(BusEntry bus, int passwordType, const char* oldPassword,
                       const char* newPassword, TextOut message, char* err, int errLen);

// ---- the trading windows ----

// One order as "委托下单" (5001) carries it after the standard header; every text goes
// out as it is.
struct OrderInsert {
  std::string exchange;
  std::string contract;
  std::string direction;         // "0" buy, "1" sell
  std::string offset;            // "0" open, "1" close (history first), "2" close today
  std::string hedge = "0";       // "0" speculation
  std::string price;             // on the contract's tick, as the ticket formats it
  std::string volume;            // lots, decimal
  std::string priceType = "1";   // "1" limit, "2" market
  std::string tradingCode;       // "" = the account's main code
  std::string localReference;
};
inline constexpr const char kInsertOrderName[] = "委托下单";

// "委托下单" (5001): after the arrival and status checks the order number (status-line
// field 5) goes into orderNumber. A refused order leaves "委托下单时未成功：<the back
// end's reason>" in err.
int32_t insertOrder(BusEntry bus, const OrderInsert& order, TextOut orderNumber, char* err,
                    int errLen);

// One cancel as "撤单" (5002) carries it after the standard header: the order's key.
struct OrderCancel {
  std::string exchange;
  std::string orderNumber;
  std::string tradingDay;  // the order's third key; "" = the current trading day
};
inline constexpr const char kCancelOrderName[] = "撤单";

// "撤单" (5002): after the arrival and status checks the order number (status-line field
// 5) goes into orderNumber. A refused cancel leaves "撤单时未成功：<the back end's
// reason>" in err.
int32_t cancelOrder(BusEntry bus, const OrderCancel& cancel, TextOut orderNumber, char* err,
                    int errLen);

// One conditional order as "条件单下单" (5005) carries it after the standard header: the
// order it enters once the last price crosses the trigger price; every text goes out as
// it is.
struct ConditionalInsert {
  std::string exchange;
  std::string contract;
  std::string direction;         // "0" buy, "1" sell
  std::string offset;            // "0" open, "1" close, "2" close today
  std::string hedge = "0";       // "0" speculation
  std::string price;             // the entered order's price
  std::string volume;            // lots, decimal
  std::string priceType = "1";   // "1" limit, "2" market
  std::string trigger;           // "1" last >= trigger price, "2" last <= trigger price
  std::string triggerPrice;
  std::string confirm = "0";     // "1": the back end asks before it enters the order
  std::string tradingCode;       // "" = the account's main code
  std::string partner;           // "" or a waiting conditional order's number: the first of
                                 // the two entered as an order cancels the other
};
inline constexpr const char kInsertConditionalOrderName[] = "条件单下单";

// "条件单下单" (5005): after the arrival and status checks the conditional-order number
// (status-line field 5) goes into number. A refused one leaves "条件单下单时未成功：<the
// back end's reason>" in err.
int32_t insertConditionalOrder(BusEntry bus, const ConditionalInsert& order, TextOut number, char* err,
                               int errLen);

inline constexpr const char kCancelConditionalOrderName[] = "条件单撤单";

// "条件单撤单" (5006): the conditional order's number after the standard header; after
// the arrival and status checks the number the back end answers (status-line field 5)
// goes into cancelled. A refused cancel leaves "条件单撤单时未成功：<the back end's
// reason>" in err.
int32_t cancelConditionalOrder(BusEntry bus, const std::string& number, TextOut cancelled, char* err,
                               int errLen);

inline constexpr const char kQueryConditionalOrdersName[] = "查询条件单";

// "查询条件单" (5106): the account's conditional orders; the reply's rows (fields 4 ..
// 23, vocabulary::term_column) replace the global-data module's "_TableQueryTerm", where
// the conditional-order pushes find them. The request number, 0 with the reason in err
// (the table is left as it was).
int32_t queryConditionalOrders(BusEntry bus, char* err, int errLen);

inline constexpr const char kQueryFundsName[] = "查询资金";

// "查询资金" (5104): *fund = the reply row's fields 4 .. 18 (vocabulary::fund_row, field
// fund_row::kAccount first). A reply without a row fails with "查询资金时，没有返回资金记录。".
int32_t queryFunds(BusEntry bus, std::vector<std::string>* fund, char* err, int errLen);

}  // namespace requests
