// Order reports (15002) and cancellation reports (15004): the pushed line becomes an
// order row; its sequence number decides whether it replaces the held row.
#include <cstring>
#include <string>

#include "bus/contracts/hub_commands.h"
#include "localdata/code_tables.h"
#include "push/push_detail.h"
#include "push/push_handlers.h"
#include "push/push_rows.h"
#include "requests/table_query.h"

namespace push {

namespace {

namespace table = requests::table_name;
using requests::RowKeys;

using detail::kOrderColumns;
constexpr int kFirstField = 9;  // slot rk is line field 9 + k
constexpr int kMessageField = 40;

enum class Report { Order, Cancellation };

// The slot each order column takes; columns not listed take the slot of their number.
int sourceSlot(int column, Report kind) {
  switch (column) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 0;
    case 29: return 31;
    case 32: return 33;
    case 33: return 34;
    case 34: return 35;
    case 35: return 36;
    case 36: return 37;
    case 37: return 38;
    case 38: return kind == Report::Order ? 38 : 32;
    default: return column;
  }
}

void fillReportRow(Row& row, const PushedLine& line, Report kind) {
  char text[requests::kSlotSize];
  for (int column = 0; column < kOrderColumns; ++column) {
    line.copy(kFirstField + sourceSlot(column, kind), text, sizeof text, true);
    if (kind == Report::Order && (column == 34 || column == 35) && text[0] == '\0') {
      std::strcpy(text, "0");
    }
    row.set(column, text);
  }
}

void notifyOrderPush(BusEntry bus, const Row& row) {
  hub::glOrderOnRecvPushData(bus, row[2], row[27], row[32], row[5], row[13], row[17]);
}

}  // namespace

namespace detail {

Row readOrderRow(BusEntry bus, const char* orderNumber, const char* exchangeCode,
                 const char* thirdKey) {
  return Row::read(bus, table::kOrder, {{2, orderNumber}, {0, exchangeCode}, {32, thirdKey}});
}

int compareSequenceWith(const Row& held, long long sequence) {
  if (!held.ok()) return 1;
  const long long heldSequence = toInteger(held[30]);
  if (sequence > heldSequence) return 1;
  return sequence == heldSequence ? 0 : -1;
}

}  // namespace detail

int compareSequence(BusEntry bus, const char* orderNumber, const char* exchangeCode,
                    const char* thirdKey, long long sequence) {
  const Row held = detail::readOrderRow(bus, orderNumber, exchangeCode, thirdKey);
  return detail::compareSequenceWith(held, sequence);
}

int onOrderReport(const PushContext& context, const char* text) {
  BusEntry bus = context.bus;
  Row row(bus, kOrderColumns);
  if (!row.ok()) return 0;
  const PushedLine line(text);
  fillReportRow(row, line, Report::Order);
  notifyOrderPush(bus, row);

  const std::string message =
      format("委托单：%s|%s|%s|%s|%s|%s|%s|%s[%s]", row[2], row[6], row[3], row[8], row[10],
             row[12], row[13], row[14], line.trimmed(kMessageField).c_str());
  hub::SetHintText(bus, 1, message.c_str());
  hub::ShowTaskBarInfo(bus, message.c_str());
  if (localdata::isErrorState(row[5])) context.ui.hostMessageBox("委托错误提示信息", message.c_str());

  // The held row, read once: it decides by its sequence and receives the report's columns.
  Row held = detail::readOrderRow(bus, row[2], row[0], row[32]);
  const int newer = detail::compareSequenceWith(held, toInteger(row[30]));
  if (newer <= 0) {
    // Not newer: the held row keeps its state; a row made by a deal before its order
    // report still receives the order volume and price.
    if (held.ok()) {
      if (toInteger(held[13]) <= 0) {
        held.set(13, row[13]);
        held.set(14, row[14]);
        held.setNumber(15, saturatingSub(toInteger(row[13]), toInteger(held[17])));
      }
      held.set(22, row[22]);
      held.set(36, row[36]);
      held.set(37, row[37]);
      requests::writeTableRow(bus, table::kOrder, held.get(), RowKeys::Order);
    }
    return 1;
  }
  if (held.ok()) {
    row.set(10, held[10]);
    row.set(19, held[19]);
  }
  requests::writeTableRow(bus, table::kOrder, row.get(), RowKeys::Order);
  tabquery::Focus(bus);
  detail::linkConditionalOrder(bus, row[2], row[5]);
  return 1;
}

int onCancellationReport(const PushContext& context, const char* text) {
  BusEntry bus = context.bus;
  Row row(bus, kOrderColumns);
  if (!row.ok()) return 0;
  const PushedLine line(text);
  fillReportRow(row, line, Report::Cancellation);
  notifyOrderPush(bus, row);

  const std::string message = format("撤单：%s|%s|%s|%s|%s|%s|%s|%s|%s", row[2], row[0], row[6],
                                     row[3], row[8], row[10], row[12], row[27], row[32]);
  hub::ShowTaskBarInfo(bus, message.c_str());
  if (std::strcmp(row[6], "已经撤销") == 0) hub::SetHintText(bus, 8, "撤单成功 ");

  const Row held = detail::readOrderRow(bus, row[2], row[0], row[32]);
  const long long sequence = toInteger(row[30]);
  if (sequence == 0 || detail::compareSequenceWith(held, sequence) > 0) {
    if (held.ok()) row.set(22, held[22]);
    requests::writeTableRow(bus, table::kOrder, row.get(), RowKeys::Order);
    tabquery::Focus(bus);
  }
  if (detail::linkConditionalOrder(bus, row[2], row[5])) tabquery::RefreshFund(bus);
  return 1;
}

}  // namespace push
