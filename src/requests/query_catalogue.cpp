/*
 * Builds, sends and reads the back end's catalogue of requests. Each public function fills a
 * Request with a name, function number and items, most starting with the four-item header read
 * from the login record. send turns it into a record through CRequestCommand and a ParamList,
 * names it and passes it to the bus on the first or second channel. sendChecked then attaches a
 * CReplyReader and runs the arrival and status checks, after which callers copy status-line fields
 * or unpack rows. Each record lives in an OwnedRecord and is freed on return unless released to
 * the caller or, for quote registration, to the communication module.
 */
#include "requests/query_catalogue.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bus/contracts/communication_commands.h"
#include "bus/contracts/global_data_commands.h"
#include "bus/error_text.h"
#include "bus/param_list.h"
#include "requests/line_format.h"
#include "requests/login_info.h"
#include "requests/owned_blocks.h"
#include "requests/request_command.h"
#include "requests/request_texts.h"
#include "requests/table_query.h"
#include "vocabulary/table_columns.h"

namespace requests {

// The record is zeroed before the call, so fields the call does not write read as empty texts.
int readLoginInfo(BusEntry bus, LoginInfo* info) {
  std::memset(info, 0, sizeof *info);
  return gdata::GetLoginInfo(bus, info);
}

namespace {

// Sent as the second and the fifth item of the version request.
constexpr const char kProductKey[] = "vantrel";

// How one request is built and sent.
struct Request {
  const char* name;
  int function;
  bool single;
  std::vector<std::string> items;  // after the function number
  // mode, category and the reply fields go to command.create; only quote registration changes them
  // from these defaults.
  int32_t mode = 0;
  int32_t category = 2;
  const char* replyModule = "";
  const char* replyCommand = "";
  int32_t replyValue = 0;
  // Chooses comm::SADoFunction over comm::DoFunction; only quote registration sets it.
  bool secondChannel = false;
};

// The standard header: sessionCode, loginFormCode, accountId, tradePassword.
std::vector<std::string> header(BusEntry bus) {
  // The bus result of readLoginInfo is not checked; the header carries whatever the zeroed record
  // holds after the call.
  LoginInfo info;
  readLoginInfo(bus, &info);
  return {loginText(info.sessionCode), loginText(info.loginFormCode), loginText(info.accountId),
          loginText(info.tradePassword)};
}

// Extra items go after the four header items in the order given; "" items keep their place as
// empty fields.
std::vector<std::string> header(BusEntry bus, std::initializer_list<std::string> more) {
  std::vector<std::string> items = header(bus);
  items.insert(items.end(), more.begin(), more.end());
  return items;
}

// Builds the record, sends it, and on a successful bus call leaves it in *sent (owned by
// the caller). Returns the request number, 0 on failure (text in err, nothing kept).
int32_t send(BusEntry bus, const Request& request, OwnedRecord* sent, char* err, int errLen,
             bool* busFailed = nullptr) {
  // Cleared up front, so true means only that the bus call itself failed, not that building the
  // record did.
  if (busFailed != nullptr) *busFailed = false;
  CRequestCommand command(bus);
  if (!command.create(request.mode, request.category, request.replyModule, request.replyCommand,
                      request.replyValue, 0)) {
    CopyErrorText(request_text::kCreateFailed, err, errLen);
    return 0;
  }
  ParamList list(10);
  bool complete = list.AddInt(request.function);
  // && short-circuits, so no item is added after the first failed Add; a failed list gives number
  // 0 and the add-failed text.
  for (const std::string& item : request.items) complete = complete && list.Add(item.c_str());
  const int32_t number = complete ? command.add(list, request.single) : 0;
  if (number == 0) {
    CopyErrorText(request_text::kAddFailed, err, errLen);
    return 0;
  }
  // reset frees any record sent already held before taking the new one.
  sent->reset(command.take());
  if (sent->get() == nullptr) {
    CopyErrorText(request_text::kTakeFailed, err, errLen);
    return 0;
  }
  RequestRecord* record = sent->get();
  // The name is cut to kRecordNameSize - 1 bytes and terminated, so a long name never overruns
  // requestName.
  std::size_t nameLength = strnlen(request.name, kRecordNameSize - 1);
  std::memcpy(record->requestName, request.name, nameLength);
  record->requestName[nameLength] = '\0';
  const int result = request.secondChannel ? comm::SADoFunction(bus, record, err, errLen)
                                           : comm::DoFunction(bus, record, err, errLen);
  // On a failed bus call the record is freed at once, and err keeps the text the bus call wrote.
  if (result == 0) {
    sent->reset(nullptr);
    if (busFailed != nullptr) *busFailed = true;
    return 0;
  }
  return number;
}

// Sends the request and runs the arrival and status checks on the reply.
int32_t sendChecked(BusEntry bus, const Request& request, OwnedRecord* sent, CReplyReader* reader,
                    char* err, int errLen) {
  const int32_t number = send(bus, request, sent, err, errLen);
  if (number == 0) return 0;
  reader->attach(sent->get());
  // Either check returning true ends with 0 and its text in err. The record stays in sent, and the
  // caller's owner frees it.
  if (reader->checkArrived(err, errLen) || reader->checkStatus(err, errLen)) return 0;
  return number;
}

// Record handed to the caller unread.
int32_t sendReturningRecord(BusEntry bus, const Request& request, RequestRecord** record,
                            char* err, int errLen) {
  // *record is nulled first, so every failure leaves it null. On success release hands the record
  // to the caller, who must free it; otherwise sent frees it here.
  if (record != nullptr) *record = nullptr;
  OwnedRecord sent(bus);
  const int32_t number = send(bus, request, &sent, err, errLen);
  if (number != 0 && record != nullptr) *record = sent.release();
  return number;
}

// Keeps at most size - 1 bytes: "ABCDEF" into size 4 gives "ABC". A null out or size <= 0 writes
// nothing.
void copyCut(const std::string& text, char* out, int size) {
  if (out == nullptr || size <= 0) return;
  std::size_t length = text.size() < static_cast<std::size_t>(size - 1) ? text.size()
                                                                         : static_cast<std::size_t>(size - 1);
  std::memcpy(out, text.data(), length);
  out[length] = '\0';
}

template <std::size_t N>
void copyCut(const std::string& text, char (&out)[N]) {
  copyCut(text, out, static_cast<int>(N));
}

// A missing field is copied as an empty text.
void copyField(const char* line, int n, TextOut out) { copyCut(field(line, n), out.text, out.size); }

// Line k of the reply block at the cursor ("" when the block has no such line).
const char* replyLine(const CReplyReader& reader, int k) {
  const LineBlock* block = reader.cursor();
  // A negative or too-large k, or no block at the cursor, gives "", so any field read from it is
  // empty too.
  if (block == nullptr || k < 0 || k >= block->lineCount) return "";
  return LineOf(block, k);
}

}  // namespace

// ---- version ----

int queryVersion(BusEntry bus, VersionReply* reply, char* err, int errLen) {
  // This request does not use header(): versionCode1 and kProductKey take the places of the
  // session and form codes, and the password is followed by the key again and two zeros.
  LoginInfo info;
  readLoginInfo(bus, &info);
  Request request{"查询版本信息", function_no::kVersion, false,
                  {loginText(info.versionCode1), kProductKey, loginText(info.accountId),
                   loginText(info.tradePassword), kProductKey, "0", "0"}};
  OwnedRecord sent(bus);
  bool busFailed = false;
  if (send(bus, request, &sent, err, errLen, &busFailed) == 0) {
    // Only a failed bus call replaces err with the create-failed text; build failures keep the
    // text send wrote.
    if (busFailed) CopyErrorText(request_text::kCreateFailed, err, errLen);
    return -1;
  }
  CReplyReader reader(bus);
  reader.attach(sent.get());
  // Only arrival is checked through the reader; the status is judged here so a refusal can be told
  // apart by its field 5.
  if (reader.checkArrived(err, errLen)) return -1;
  const char* status = reader.statusLine();
  if (statusOk(status, err, errLen, 6)) {
    if (reply != nullptr) {
      copyCut(field(status, 7), reply->latestVersion);
      copyCut(field(status, 8), reply->field8);
      copyCut(field(status, 9), reply->field9);
      copyCut(field(status, 14), reply->field14);
      copyCut(field(replyLine(reader, 1), 8), reply->rowField8);
    }
    return 0;
  }
  // A refusal whose field 5 matches kVersionNotAllowed gives -2, and every other refusal gives -1;
  // err already holds field 6 either way.
  return rowCount(status) == kVersionNotAllowed ? -2 : -1;
}

// ---- records returned to the caller ----

int32_t queryExchanges(BusEntry bus, RequestRecord** record, char* err, int errLen) {
  // The queries in this group differ only in name, function number and the count of empty items
  // after the header. Each returns the request number and leaves the unread record in *record for
  // the caller to free.
  return sendReturningRecord(
      bus, {"查询交易所详细信息", function_no::kExchanges, false, header(bus, {""})}, record, err,
      errLen);
}

int32_t queryTradingCodes(BusEntry bus, RequestRecord** record, char* err, int errLen) {
  return sendReturningRecord(
      bus, {"查询交易编码", function_no::kTradingCodes, false, header(bus, {"", ""})}, record, err,
      errLen);
}

int32_t queryContracts(BusEntry bus, RequestRecord** record, char* err, int errLen) {
  return sendReturningRecord(
      bus, {"查询合约", function_no::kContracts, false, header(bus, {"", "", ""})}, record, err,
      errLen);
}

int32_t queryOrderTypes(BusEntry bus, RequestRecord** record, char* err, int errLen) {
  return sendReturningRecord(
      bus, {"查询定单类型", function_no::kOrderTypes, false, header(bus, {"", "", ""})}, record,
      err, errLen);
}

int32_t queryCombinationStrategies(BusEntry bus, RequestRecord** record, char* err, int errLen) {
  return sendReturningRecord(bus,
                             {"查询组合策略", function_no::kCombinationStrategies, false,
                              header(bus, {"", "", "", ""})},
                             record, err, errLen);
}

int32_t queryCombinedContracts(BusEntry bus, RequestRecord** record, char* err, int errLen) {
  return sendReturningRecord(
      bus, {"查询组合合约", function_no::kCombinedContracts, false, header(bus, {"", ""})}, record,
      err, errLen);
}

// ---- settlement ----

int32_t querySettlement(BusEntry bus, const char* text1, const char* text2, FieldRow** rows,
                        char* err, int errLen) {
  // *rows is nulled first, so any failure leaves it null.
  if (rows != nullptr) *rows = nullptr;
  OwnedRecord sent(bus);
  CReplyReader reader(bus);
  const int32_t number = sendChecked(
      bus,
      {"查询结算单", function_no::kSettlement, false,
       header(bus, {text1 ? text1 : "", text2 ? text2 : ""})},
      &sent, &reader, err, errLen);
  if (number == 0) return 0;
  FieldRow* unpacked = nullptr;
  // An unpack failure after a good status still returns 0, with its own text in err.
  if (!reader.unpack(4, 1, &unpacked)) {
    CopyErrorText(request_text::kSettlementUnpackFailed, err, errLen);
    return 0;
  }
  // With rows given, the caller owns the chain and frees it with freeRows; otherwise it is freed
  // here.
  if (rows != nullptr) {
    *rows = unpacked;
  } else {
    freeRows(bus, unpacked);
  }
  return number;
}

// Returns the request number once the reply has arrived with a good status; nothing else of the
// reply is read.
int32_t confirmSettlement(BusEntry bus, char* err, int errLen) {
  OwnedRecord sent(bus);
  CReplyReader reader(bus);
  return sendChecked(bus, {"确认结算单", function_no::kConfirmSettlement, false, header(bus)},
                     &sent, &reader, err, errLen);
}

// ---- notices ----

int32_t queryImportantNotices(BusEntry bus, char* text, int textSize, char* err, int errLen) {
  // text is emptied first, so a failure leaves it empty.
  if (text != nullptr && textSize > 0) text[0] = '\0';
  OwnedRecord sent(bus);
  CReplyReader reader(bus);
  const int32_t number = sendChecked(
      bus, {"查询重要通知", function_no::kImportantNotices, false, header(bus, {"", ""})}, &sent,
      &reader, err, errLen);
  if (number == 0) return 0;
  FieldRow* rows = nullptr;
  if (!reader.unpack(4, 1, &rows)) {
    CopyErrorText(request_text::kNoticeUnpackFailed, err, errLen);
    return 0;
  }
  if (text != nullptr && textSize > 0) {
    std::string joined;
    // Takes slot 0 of each row, each followed by a newline. Rows "A" and "B" give "A\nB\n", which
    // is then cut to textSize - 1 bytes.
    for (const FieldRow* row = rows; row != nullptr; row = row->next) {
      joined += SlotOf(row, 0);
      joined += '\n';
    }
    copyCut(joined, text, textSize);
  }
  // The rows are freed even when text is null.
  freeRows(bus, rows);
  return number;
}

int32_t queryNoticeText(BusEntry bus, char* text, int textSize, char* err, int errLen) {
  if (text != nullptr && textSize > 0) text[0] = '\0';
  OwnedRecord sent(bus);
  CReplyReader reader(bus);
  const int32_t number = sendChecked(
      bus, {"查询重要通知", function_no::kNoticeText, false, header(bus)}, &sent, &reader, err,
      errLen);
  if (number == 0) return 0;
  // Field 5 of the status line is the whole result; copyCut writes nothing when text is null or
  // textSize <= 0.
  copyCut(field(reader.statusLine(), 5), text, textSize);
  return number;
}

// ---- status-line values ----

int32_t queryMarquee(BusEntry bus, TextOut field5, TextOut field6, TextOut field7, TextOut field9,
                     char* err, int errLen) {
  OwnedRecord sent(bus);
  CReplyReader reader(bus);
  // Sent as a single request with "1" after the header. Fields 5, 6, 7 and 9 of the status line go
  // to the four outputs, missing ones as empty.
  const int32_t number = sendChecked(
      bus, {"查询最新走马灯信息", function_no::kMarquee, true, header(bus, {"1"})}, &sent, &reader,
      err, errLen);
  if (number == 0) return 0;
  const char* status = reader.statusLine();
  copyField(status, 5, field5);
  copyField(status, 6, field6);
  copyField(status, 7, field7);
  copyField(status, 9, field9);
  return number;
}

int32_t querySystemDate(BusEntry bus, TextOut field5, TextOut field6, TextOut field10, char* err,
                        int errLen) {
  OwnedRecord sent(bus);
  CReplyReader reader(bus);
  // Same pattern with no extra items; field 10 is copied in place of 7 and 9.
  const int32_t number = sendChecked(
      bus, {"查询系统日期", function_no::kSystemDate, true, header(bus)}, &sent, &reader, err,
      errLen);
  if (number == 0) return 0;
  const char* status = reader.statusLine();
  copyField(status, 5, field5);
  copyField(status, 6, field6);
  copyField(status, 10, field10);
  return number;
}

// ---- conditional-order answers ----

namespace {
int32_t answerConditional(BusEntry bus, const char* name, int function, const char* key1,
                          const char* key2, const char* answer, char* err, int errLen) {
  OwnedRecord sent(bus);
  CReplyReader reader(bus);
  // A null key or answer becomes an empty item, so the line always carries all three.
  return sendChecked(
      bus,
      {name, function, true,
       header(bus, {key1 ? key1 : "", key2 ? key2 : "", answer ? answer : ""})},
      &sent, &reader, err, errLen);
}
}  // namespace

// Both answers go through answerConditional and differ only in request name and function number.
int32_t answerConditionalConfirm(BusEntry bus, const char* orderKey1, const char* orderKey2,
                                 const char* answer, char* err, int errLen) {
  return answerConditional(bus, "条件单确认相应", function_no::kConditionalConfirm, orderKey1,
                           orderKey2, answer, err, errLen);
}

int32_t answerConditionalChoice(BusEntry bus, const char* orderKey1, const char* orderKey2,
                                const char* answer, char* err, int errLen) {
  return answerConditional(bus, "条件单选择相应", function_no::kConditionalChoice, orderKey1,
                           orderKey2, answer, err, errLen);
}

// ---- quote registration ----

namespace {

std::vector<std::string> registrationItems(BusEntry bus, const QuoteRegistration& registration,
                                           const char* contractList) {
  // After the header come the contract list, registration.number in decimal, "3" when flag is set
  // or else "2", and then "1".
  return header(bus, {contractList, std::to_string(registration.number),
                      registration.flag ? "3" : "2", "1"});
}

}  // namespace

int quoteRegistrationListRoom(BusEntry bus, const QuoteRegistration& registration) {
  char mac[kMacAddressSize] = {0};
  comm::GetLocalMacAddress(bus, mac, kMacAddressSize);
  // "R|" mac "|" number "|", then every item followed by "|"; the request number is taken
  // as wide as any can be, since it is drawn only when the line is built.
  constexpr int kWidestRequestNumber = 11;  // "-2147483648"
  // With a 17-byte MAC this gives 2 + 17 + 1 + 11 + 1 = 32 bytes before the function number. The
  // empty contract list passed below still costs its separator.
  int used = 2 + static_cast<int>(strnlen(mac, sizeof mac)) + 1 + kWidestRequestNumber + 1;
  used += static_cast<int>(std::to_string(function_no::kRegisterQuotes).size()) + 1;
  for (const std::string& item : registrationItems(bus, registration, "")) {
    used += static_cast<int>(item.size()) + 1;
  }
  // What remains of kLineMax for the contract list, or 0 when the fixed part already fills the
  // line.
  return used < kLineMax ? kLineMax - used : 0;
}

int32_t registerQuotes(BusEntry bus, const QuoteRegistration& registration, char* err,
                       int errLen) {
  // A null contractList is sent as an empty item.
  Request request{"注册行情", function_no::kRegisterQuotes, true,
                  registrationItems(bus, registration,
                                    registration.contractList ? registration.contractList : "")};
  // The registration supplies the command's mode, category and reply target, and the record goes
  // out on the second channel.
  request.mode = registration.mode;
  request.category = registration.category;
  request.replyModule = registration.replyModule;
  request.replyCommand = registration.replyCommand;
  request.replyValue = registration.replyValue;
  request.secondChannel = true;
  OwnedRecord sent(bus);
  // No reply is read here; on failure sent frees the record.
  const int32_t number = send(bus, request, &sent, err, errLen);
  if (number != 0) sent.release();  // the communication module keeps it now
  return number;
}

// ---- bulletins ----

int queryBulletins(BusEntry bus, const char* text1, const char* text2, const char* text3,
                   const char* text4, std::vector<BulletinRecord>* bulletins, char* err,
                   int errLen) {
  OwnedRecord sent(bus);
  CReplyReader reader(bus);
  // Returns 1 or 0 rather than the request number.
  if (sendChecked(bus,
                  {"查询公告板信息", function_no::kBulletins, false,
                   header(bus, {text1 ? text1 : "", text2 ? text2 : "", text3 ? text3 : "",
                                text4 ? text4 : ""})},
                  &sent, &reader, err, errLen) == 0) {
    return 0;
  }
  const char* status = reader.statusLine();
  // The status is checked again, here with field 6 as the message field.
  if (!statusOk(status, err, errLen, 6)) return 0;
  const long announced = rowCount(status);
  const LineBlock* block = reader.cursor();
  const long present = block->lineCount > 1 ? block->lineCount - 1 : 0;
  // Rows are cut to those present. If field 5 announces 5 and the block has 4 lines (status plus
  // 3), 3 records are built.
  const long count = announced < present ? announced : present;
  for (long i = 0; i < count; ++i) {
    const char* line = LineOf(block, static_cast<int>(i + 1));
    BulletinRecord record;
    // Zeroed first, so the bytes past each copied text are zero.
    std::memset(&record, 0, sizeof record);
    copyCut(field(line, 5), record.field5);
    copyCut(field(line, 8), record.field8);
    copyCut(field(line, 9), record.field9);
    copyCut(field(line, 10), record.field10);
    copyCut(field(line, 11), record.field11);
    // Field 7 goes to text; only fields 5 and 7 to 11 of each line are kept.
    copyCut(field(line, 7), record.text);
    // Records are built even when bulletins is null, and are then dropped.
    if (bulletins != nullptr) bulletins->push_back(record);
  }
  return 1;
}

int confirmBulletin(BusEntry bus, const char* text1, const char* text2, const char* text3,
                    char* err, int errLen) {
  OwnedRecord sent(bus);
  // Only send is used here; the cursor test and statusOk below stand in for the arrival and status
  // checks.
  if (send(bus,
           {"确认公告板信息", function_no::kConfirmBulletin, true,
            header(bus, {text1 ? text1 : "", text2 ? text2 : "", text3 ? text3 : ""})},
           &sent, err, errLen) == 0) {
    return 0;
  }
  CReplyReader reader(bus);
  reader.attach(sent.get());
  if (reader.cursor() == nullptr) {
    reader.checkStatus(err, errLen);  // writes the reply-missing text
    return 0;
  }
  // Gives 1 only when field 4 of the status line is Y or y; otherwise field 6 is in err.
  return statusOk(reader.statusLine(), err, errLen, 6) ? 1 : 0;
}

// ---- passwords ----

int32_t queryPasswordRules(BusEntry bus, int passwordType, RequestRecord** record, char* err,
                           int errLen) {
  // *record stays null on any failure; on success the caller owns the record and must free it.
  if (record != nullptr) *record = nullptr;
  OwnedRecord sent(bus);
  CReplyReader reader(bus);
  const int32_t number = sendChecked(
      bus,
      {"查询密码规则[同步]", function_no::kPasswordRules, false,
       header(bus, {std::to_string(passwordType)})},
      &sent, &reader, err, errLen);
  if (number != 0 && record != nullptr) *record = sent.release();
  return number;
}

int32_t changePassword(BusEntry bus, int passwordType, const char* oldPassword,
                       const char* newPassword, TextOut message, char* err, int errLen) {
  LoginInfo info;
  readLoginInfo(bus, &info);
  OwnedRecord sent(bus);
  CReplyReader reader(bus);
  // Builds its own items: the old and new passwords take the place of the stored trade password,
  // followed by passwordType. Type 2 picks the fund-password request name.
  const int32_t number = sendChecked(
      bus,
      {passwordType == 2 ? "修改资金密码" : "修改交易密码", function_no::kChangePassword, true,
       {loginText(info.sessionCode), loginText(info.loginFormCode), loginText(info.accountId),
        oldPassword ? oldPassword : "", newPassword ? newPassword : "",
        std::to_string(passwordType)}},
      &sent, &reader, err, errLen);
  if (number == 0) return 0;
  // Field 5 of the status line goes to message.
  copyField(reader.statusLine(), 5, message);
  return number;
}

// ---- logout ----

int32_t logoutClient(BusEntry bus, const char* onlineSeconds, char* err, int errLen) {
  OwnedRecord sent(bus);
  // No reply is read; the record is freed when sent goes out of scope, and the result is send's
  // request number.
  return send(bus,
              {"客户录出", function_no::kClientLogout, true,
               header(bus, {onlineSeconds ? onlineSeconds : ""})},
              &sent, err, errLen);
}

// ---- order insert ----

int32_t insertOrder(BusEntry bus, const OrderInsert& order, TextOut orderNumber, char* err,
                    int errLen) {
  OwnedRecord sent(bus);
  CReplyReader reader(bus);
  // The order's fields follow the header in this fixed order; field 5 of the status line comes
  // back as the order number.
  const int32_t number = sendChecked(
      bus,
      {kInsertOrderName, function_no::kInsertOrder, true,
       header(bus, {order.exchange, order.contract, order.direction, order.offset, order.hedge,
                    order.price, order.volume, order.priceType, order.tradingCode,
                    order.localReference})},
      &sent, &reader, err, errLen);
  if (number == 0) return 0;
  copyField(reader.statusLine(), 5, orderNumber);
  return number;
}

int32_t insertConditionalOrder(BusEntry bus, const ConditionalInsert& order, TextOut number, char* err,
                               int errLen) {
  OwnedRecord sent(bus);
  CReplyReader reader(bus);
  // Same pattern as insertOrder, with thirteen items after the header; field 5 of the status line
  // goes to number.
  const int32_t requestNumber = sendChecked(
      bus,
      {kInsertConditionalOrderName, function_no::kInsertConditionalOrder, true,
       header(bus, {order.exchange, order.contract, order.direction, order.offset, order.hedge, order.price,
                    order.volume, order.priceType, order.trigger, order.triggerPrice, order.confirm,
                    order.tradingCode, order.partner})},
      &sent, &reader, err, errLen);
  if (requestNumber == 0) return 0;
  copyField(reader.statusLine(), 5, number);
  return requestNumber;
}

// ---- order cancel and funds ----

int32_t cancelOrder(BusEntry bus, const OrderCancel& cancel, TextOut orderNumber, char* err,
                    int errLen) {
  OwnedRecord sent(bus);
  CReplyReader reader(bus);
  // Three items follow the header: exchange, order number and trading day; field 5 of the status
  // line is copied out.
  const int32_t number = sendChecked(
      bus,
      {kCancelOrderName, function_no::kCancelOrder, true,
       header(bus, {cancel.exchange, cancel.orderNumber, cancel.tradingDay})},
      &sent, &reader, err, errLen);
  if (number == 0) return 0;
  copyField(reader.statusLine(), 5, orderNumber);
  return number;
}

int32_t cancelConditionalOrder(BusEntry bus, const std::string& number, TextOut cancelled, char* err,
                               int errLen) {
  OwnedRecord sent(bus);
  CReplyReader reader(bus);
  const int32_t requestNumber = sendChecked(
      bus, {kCancelConditionalOrderName, function_no::kCancelConditionalOrder, true, header(bus, {number})}, &sent,
      &reader, err, errLen);
  if (requestNumber == 0) return 0;
  copyField(reader.statusLine(), 5, cancelled);
  return requestNumber;
}

int32_t queryConditionalOrders(BusEntry bus, char* err, int errLen) {
  OwnedRecord sent(bus);
  const int32_t number = send(
      bus, {kQueryConditionalOrdersName, function_no::kQueryConditionalOrders, false, header(bus, {""})}, &sent, err,
      errLen);
  if (number == 0) return 0;
  // receiveTableQuery reads the reply while sent still owns the record; sent frees it on return
  // either way.
  if (!receiveTableQuery(bus, table_name::kTerm, vocabulary::row_field::kFirstData, vocabulary::term_column::kCount,
                         sent.get(), err, errLen))
    return 0;
  return number;
}

int32_t queryFunds(BusEntry bus, std::vector<std::string>* fund, char* err, int errLen) {
  namespace fr = vocabulary::fund_row;
  // fund is emptied first, so a failure leaves it empty.
  if (fund != nullptr) fund->clear();
  OwnedRecord sent(bus);
  CReplyReader reader(bus);
  const int32_t number = sendChecked(bus, {kQueryFundsName, function_no::kQueryFunds, false, header(bus, {""})},
                                     &sent, &reader, err, errLen);
  if (number == 0) return 0;
  FieldRow* rows = nullptr;
  if (!reader.unpack(fr::kAccount, fr::kCount, &rows)) {
    CopyErrorText(request_text::kFundsUnpackFailed, err, errLen);
    return 0;
  }
  // An unpack that succeeds with no rows is a failure of its own, with the no-fund-row text.
  if (rows == nullptr) {
    CopyErrorText(request_text::kNoFundRow, err, errLen);
    return 0;
  }
  if (fund != nullptr) {
    // Only the first row is read, one string per slot; the whole chain is freed just after.
    for (int k = 0; k < rows->slotCount; ++k) fund->emplace_back(SlotOf(rows, k));
  }
  freeRows(bus, rows);
  return number;
}

}  // namespace requests
