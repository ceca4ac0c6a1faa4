// Conditional-order messages (15003): questions the user answers, status changes of
// conditional orders and stop conditions ("ZSZY"), and the order a triggered condition
// entered ("WTHB").
#include <algorithm>
#include <cstring>
#include <string>

#include "bus/contracts/hub_commands.h"
#include "localdata/code_tables.h"
#include "localdata/global_table_set.h"
#include "push/push_detail.h"
#include "push/push_handlers.h"
#include "push/push_rows.h"
#include "requests/login_info.h"
#include "requests/query_catalogue.h"
#include "requests/table_query.h"
#include "vocabulary/table_columns.h"

namespace push {

namespace {

namespace table = requests::table_name;
using requests::RowKeys;

namespace cf = vocabulary::conditional_field;
namespace ordercol = vocabulary::order_column;
namespace termcol = vocabulary::term_column;
namespace stopcol = vocabulary::stop_column;
namespace item = vocabulary::order_entry_item;

// Slots of a message row, one per line field from cf::kFirst.
constexpr int kSlots = cf::kCount;
constexpr int kFirstField = cf::kFirst;
// Number of order-row columns that orderEntry() fills.
constexpr int kWthbColumns = item::kCount;

// The slot of a message row that holds a line field.
constexpr int slot(int lineField) { return lineField - kFirstField; }

// Copies up to limit bytes, stopping at the first zero: cut("abc", 2) is "ab".
std::string cut(const char* text, std::size_t limit) {
  return std::string(text, strnlen(text, limit));
}

// Fields of one message, cut to 255 or 1023 bytes. list carries a trailing "," so that its last
// item also ends with a separator.
struct Message {
  std::string account;
  std::string kind;
  std::string key1;  // the conditional-order number
  std::string key2;
  std::string code;   // status or trigger code
  std::string style;  // choice style
  std::string text;   // question text or marker
  std::string list;   // with "," appended
};

// The n-th (1-based) field of a text whose fields each end with the separator; "" when
// there is no such field.
std::string splitField(const std::string& text, char separator, int n) {
  // Fields are counted by separators, so a last field with no trailing separator is never
  // returned. With "a#b#", n = 2 gives "b" and n = 3 gives "". For this reason callers append the
  // separator first.
  std::size_t begin = 0;
  for (int k = 1; k < n; ++k) {
    const std::size_t at = text.find(separator, begin);
    if (at == std::string::npos) return std::string();
    begin = at + 1;
  }
  const std::size_t end = text.find(separator, begin);
  if (end == std::string::npos) return std::string();
  return text.substr(begin, end - begin);
}

// Trace lines go to the error log at level 1.
void trace(BusEntry bus, const std::string& text) { hub::WriteErrorLog(bus, 1, text.c_str()); }

// A non-zero answer from the request shows success; zero shows the error text the request filled
// in.
void showAnswerResult(const PushContext& context, int32_t sent, const char* err) {
  if (sent != 0) {
    context.ui.standardMessageBox("选择成功！", box_style::kOk);
  } else {
    context.ui.standardMessageBox(format("选择失败：%s", err).c_str(), box_style::kOk);
  }
}

// OK answers "1"; any other button answers "0".
void confirmQuestion(const PushContext& context, const Message& m) {
  const int pressed =
      context.ui.standardMessageBox(m.text.c_str(), box_style::kOkCancel | box_style::kStopIcon);
  const char* answer = pressed == button::kOk ? "1" : "0";
  char err[1024] = "";
  const int32_t sent = requests::answerConditionalConfirm(context.bus, m.key1.c_str(), m.key2.c_str(),
                                                          answer, err, sizeof err);
  showAnswerResult(context, sent, err);
}

// Style "1" asks retry or cancel, and style "2" asks abort, retry or ignore. Any other style shows
// nothing and sends no answer. Ignore answers "1", Cancel or Abort answers "2", and anything else
// answers "0".
void choiceQuestion(const PushContext& context, const Message& m) {
  unsigned style = 0;
  if (m.style == "1") {
    style = box_style::kRetryCancel | box_style::kStopIcon;
  } else if (m.style == "2") {
    style = box_style::kAbortRetryIgnore | box_style::kStopIcon;
  } else {
    return;
  }
  const int pressed = context.ui.standardMessageBox(m.text.c_str(), style);
  const char* answer = "0";
  if (pressed == button::kIgnore) answer = "1";
  if (pressed == button::kCancel || pressed == button::kAbort) answer = "2";
  char err[1024] = "";
  const int32_t sent = requests::answerConditionalChoice(context.bus, m.key1.c_str(), m.key2.c_str(),
                                                         answer, err, sizeof err);
  showAnswerResult(context, sent, err);
}

// Maps a pushed status code to the status stored in the conditional-order row: "5" gives "2" and
// "7" gives "1". An unknown code stores "".
const char* conditionalStatus(const std::string& code) {
  if (code == "0" || code == "7") return "1";
  if (code == "1") return "0";
  if (code == "2") return "d";
  if (code == "3" || code == "4" || code == "5") return "2";
  if (code == "6") return "3";
  return "";
}

// Unlike conditionalStatus, an unknown code (including "0") maps to "0".
const char* stopStatus(const std::string& code) {
  if (code == "1") return "2";
  if (code == "2") return "1";
  if (code == "3") return "4";
  if (code == "5") return "3";
  if (code == "4") return "d";
  return "0";
}

// Only an existing row keyed by the conditional-order number is changed; a missing one is skipped
// silently.
void statusChange(BusEntry bus, const Message& m) {
  Row term = Row::read(bus, table::kTerm, {{termcol::kNumber, m.key1.c_str()}});
  if (!term.ok()) return;
  term.set(termcol::kStatus, conditionalStatus(m.code));
  requests::writeTableRowByKey(bus, table::kTerm, term.get(), m.key1.c_str());
}

// A "#" is appended so that the second '#'-field is returned even when it is last: "M#12.5"
// becomes "M#12.5#", which gives "12.5". The row is changed only if it exists.
void stopUpdate(BusEntry bus, const Message& m) {
  const std::string marker = m.text + "#";
  const std::string a = splitField(marker, '#', 2);
  Row stop = Row::read(bus, table::kZSZYD, {{stopcol::kNumber, m.key1.c_str()}});
  if (!stop.ok()) return;
  stop.set(stopcol::kStatus, stopStatus(m.code));
  stop.set(stopcol::kValue, a);
  requests::writeTableRowByKey(bus, table::kZSZYD, stop.get(), m.key1.c_str());
}

// Only "0" and "1" have names; any other code leaves the text empty.
const char* wthbHedgeText(const char* code) {
  if (std::strcmp(code, "0") == 0) return "投机";
  if (std::strcmp(code, "1") == 0) return "保值";
  return "";
}

// Builds an order row from the message list, with its commas turned into '|' first. It writes the
// row unless the order already exists, then links the conditional-order row to that order's number
// and state.
void orderEntry(BusEntry bus, const Message& m) {
  std::string list = m.list;
  std::replace(list.begin(), list.end(), ',', '|');
  const char* key1 = m.key1.c_str();
  trace(bus, format("$$$进入/%s/%s/%s/", key1, m.key2.c_str(), list.c_str()));

  Row order(bus, kWthbColumns);
  if (!order.ok()) return;
  const PushedLine fields(list.c_str());
  char text[requests::kSlotSize];
  // By default column k takes list item k + 1. Five columns take named items, and seven are left
  // empty.
  for (int column = 0; column < kWthbColumns; ++column) {
    int listItem = column + 1;  // columns 3 .. 28 and the others not named below
    switch (column) {
      case ordercol::kExchangeCode:
        listItem = item::kExchangeCode;
        break;
      case ordercol::kExchangeName:
        listItem = item::kExchangeName;
        break;
      case ordercol::kOrderNumber:
        listItem = item::kOrderNumber;
        break;
      case ordercol::kTradingDay:
        listItem = item::kTradingDay;
        break;
      case ordercol::kExchangeOrderId:
        listItem = item::kExchangeOrderId;
        break;
      case ordercol::kMessage:
      case ordercol::kSequence:
      case ordercol::kMessageCopy:
      case ordercol::kFrozenMargin:
      case ordercol::kFrozenFee:
      case ordercol::kLastDealTime:
      case ordercol::kRemark:
        listItem = 0;
        break;
      default: break;
    }
    if (listItem == 0) {
      order.set(column, "");
    } else {
      fields.copy(listItem, text, sizeof text, true);
      order.set(column, text);
    }
  }
  // The code-derived texts are filled after the copy loop, because they read the codes it copied.
  order.set(ordercol::kStateText, localdata::orderStateText(order[ordercol::kState]));
  order.set(ordercol::kDirectionText, localdata::directionText(order[ordercol::kDirection]));
  trace(bus, format("$$$根据开平标志，填补开平名称/%s/", key1));
  order.set(ordercol::kOffsetText, localdata::offsetText(order[ordercol::kOffset]));
  order.set(ordercol::kHedgeText, wthbHedgeText(order[ordercol::kHedge]));
  // A newly entered order starts with nothing dealt.
  order.set(ordercol::kDealtVolume, "0");
  order.set(ordercol::kDealPrice, "0.00");
  char exchangeName[requests::kSlotSize] = "";
  localdata::GetExchangeName(bus, order[ordercol::kExchangeCode], exchangeName,
                             sizeof exchangeName);
  order.set(ordercol::kExchangeName, exchangeName);

  trace(bus, format("$$$检查该委托单是否已经存在/%s/", key1));
  // An existing order is looked up by number, exchange and trading day. If found, it is not
  // rewritten; the link comes from the stored row when its state is non-empty, and from the new
  // row otherwise.
  Row held = detail::readOrderRow(bus, order[ordercol::kOrderNumber],
                                  order[ordercol::kExchangeCode], order[ordercol::kTradingDay]);
  std::string link1;
  std::string link2;
  if (held.ok()) {
    trace(bus, format("$$$委托单已经存在/%s/", key1));
    const bool heldState = held[ordercol::kState][0] != '\0';
    const Row& from = heldState ? held : order;
    link1 = cut(from[ordercol::kOrderNumber], 79);
    link2 = cut(from[ordercol::kState], 79);
    trace(bus, format(heldState ? "$$$委托单状态非空/%s/%s/%s/" : "$$$委托单状态空/%s/%s/%s/", key1,
                      link1.c_str(), link2.c_str()));
  } else {
    requests::writeTableRow(bus, table::kOrder, order.get(), RowKeys::Order);
    link1 = cut(order[ordercol::kOrderNumber], 79);
    link2 = cut(order[ordercol::kState], 79);
    trace(bus, format("$$$委托单不存在/%s/%s/%s/", key1, link1.c_str(), link2.c_str()));
  }

  // The conditional-order key is cut to 19 bytes, while statusChange() and stopUpdate() use key1
  // whole.
  const std::string termKey = cut(key1, 19);
  Row term = Row::read(bus, table::kTerm, {{termcol::kNumber, termKey.c_str()}});
  // The order row may already have been written when the conditional order turns out to be
  // missing.
  if (!term.ok()) {
    trace(bus, format("$$$该条件单不存在/%s/%s/%s/", key1, link1.c_str(), link2.c_str()));
    return;
  }
  trace(bus, format("$$$该条件单存在/%s/%s/%s/", key1, link1.c_str(), link2.c_str()));
  trace(bus, format("$$$修改条件单/%s/%s/%s/", key1, link1.c_str(), link2.c_str()));
  term.set(termcol::kOrderNumber, link1);
  term.set(termcol::kOrderState, link2);
  // Written with the conditional-order row keys, not by key1 as in statusChange().
  requests::writeTableRow(bus, table::kTerm, term.get(), RowKeys::Conditional);
}

}  // namespace

// Answers 0 only when the row cannot be created. A message for another account is ignored and
// answers 1. The first four bytes of the text are checked for the stop and order-entry markers
// before the kind, so a marker overrides any kind.
int onConditionalOrderMessage(const PushContext& context, const char* text) {
  BusEntry bus = context.bus;
  Message m;
  {
    Row row(bus, kSlots);
    if (!row.ok()) return 0;
    row.fill(text, kFirstField, kSlots);
    m.account = row[slot(cf::kAccount)];
    m.kind = row[slot(cf::kKind)];
    m.key1 = cut(row[slot(cf::kNumber)], 255);
    m.key2 = cut(row[slot(cf::kTradingDay)], 255);
    m.code = cut(row[slot(cf::kStatus)], 255);
    m.style = cut(row[slot(cf::kStyle)], 255);
    m.text = cut(row[slot(cf::kText)], 1023);
    m.list = cut(row[slot(cf::kList)], 1023) + ",";
  }
  requests::LoginInfo info;
  requests::readLoginInfo(bus, &info);
  if (m.account != requests::loginText(info.accountId)) return 1;

  if (m.text.compare(0, 4, cf::kStopMarker) == 0) {
    stopUpdate(bus, m);
  } else if (m.text.compare(0, 4, cf::kOrderEntryMarker) == 0) {
    orderEntry(bus, m);
  } else {
    switch (toInteger(m.kind.c_str())) {
      case cf::kConfirmQuestion:
        confirmQuestion(context, m);
        break;
      case cf::kChoiceQuestion:
        choiceQuestion(context, m);
        break;
      case cf::kStatusChange:
        statusChange(bus, m);
        break;
      default: break;
    }
  }
  return 1;
}

}  // namespace push
