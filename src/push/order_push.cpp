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
#include "vocabulary/table_columns.h"

namespace push {

namespace {

namespace table = requests::table_name;
using requests::RowKeys;

using detail::kOrderColumns;
namespace col = vocabulary::order_column;
namespace field = vocabulary::order_report_field;

// Selects the per-column source rules in fillReportRow.
enum class Report { Order, Cancellation };

// Each of the kOrderColumns columns takes the trimmed report field named by col::kFromReportField,
// cut to one slot. A cancellation report is the one case with a different source: its
// cancelled-volume column takes field col::kCancellationLast.
void fillReportRow(Row& row, const PushedLine& line, Report kind) {
  char text[requests::kSlotSize];
  for (int column = 0; column < kOrderColumns; ++column) {
    const int source = kind == Report::Cancellation && column == col::kCancelledVolume
                           ? col::kCancellationLast
                           : col::kFromReportField[column];
    line.copy(source, text, sizeof text, true);
    // An order report whose frozen margin or frozen fee field is empty stores "0" in that column.
    // Cancellation reports keep the empty text.
    if (kind == Report::Order && (column == col::kFrozenMargin || column == col::kFrozenFee) &&
        text[0] == '\0') {
      std::strcpy(text, "0");
    }
    row.set(column, text);
  }
}

// Runs before the held row is read, so the hub hears of every report, including ones that turn out
// older than the held row and are not written.
void notifyOrderPush(BusEntry bus, const Row& row) {
  hub::glOrderOnRecvPushData(bus, row[col::kOrderNumber], row[col::kSeat], row[col::kTradingDay],
                             row[col::kState], row[col::kVolume], row[col::kRemaining]);
}

}  // namespace

namespace detail {

Row readOrderRow(BusEntry bus, const char* orderNumber, const char* exchangeCode,
                 const char* thirdKey) {
  return Row::read(bus, table::kOrder,
                   {{col::kOrderNumber, orderNumber},
                    {col::kExchangeCode, exchangeCode},
                    {col::kTradingDay, thirdKey}});
}

// A missing held row counts as older, so the report wins. Otherwise the two integer sequences are
// compared: held 7 against 9 gives 1, against 7 gives 0, against 5 gives -1. An empty sequence
// text reads as 0.
int compareSequenceWith(const Row& held, long long sequence) {
  if (!held.ok()) return 1;
  const long long heldSequence = toInteger(held[col::kSequence]);
  if (sequence > heldSequence) return 1;
  return sequence == heldSequence ? 0 : -1;
}

}  // namespace detail

int compareSequence(BusEntry bus, const char* orderNumber, const char* exchangeCode,
                    const char* thirdKey, long long sequence) {
  const Row held = detail::readOrderRow(bus, orderNumber, exchangeCode, thirdKey);
  return detail::compareSequenceWith(held, sequence);
}

// Returns 0 only when the report row cannot be allocated, and 1 otherwise, whether or not the
// table changes. The hint, task-bar text and error box come before the held row is consulted.
int onOrderReport(const PushContext& context, const char* text) {
  BusEntry bus = context.bus;
  Row row(bus, kOrderColumns);
  if (!row.ok()) return 0;
  const PushedLine line(text);
  fillReportRow(row, line, Report::Order);
  notifyOrderPush(bus, row);

  const std::string message = format(
      "委托单：%s|%s|%s|%s|%s|%s|%s|%s[%s]", row[col::kOrderNumber], row[col::kStateText],
      row[col::kContract], row[col::kDirectionText], row[col::kOffsetText], row[col::kHedgeText],
      row[col::kVolume], row[col::kPrice], line.trimmed(field::kMessage).c_str());
  hub::SetHintText(bus, 1, message.c_str());
  hub::ShowTaskBarInfo(bus, message.c_str());
  if (localdata::isErrorState(row[col::kState]))
    context.ui.hostMessageBox("委托错误提示信息", message.c_str());

  // The held row, read once: it decides by its sequence and receives the report's columns.
  Row held = detail::readOrderRow(bus, row[col::kOrderNumber], row[col::kExchangeCode],
                                  row[col::kTradingDay]);
  // An equal sequence counts as not newer, so a repeated report never replaces the held row.
  const int newer = detail::compareSequenceWith(held, toInteger(row[col::kSequence]));
  if (newer <= 0) {
    // Not newer: the held row keeps its state; a row made by a deal before its order
    // report still receives the order volume and price.
    if (held.ok()) {
      if (toInteger(held[col::kVolume]) <= 0) {
        held.set(col::kVolume, row[col::kVolume]);
        held.set(col::kPrice, row[col::kPrice]);
        // Example: report volume 10 and held remaining 4 give a dealt volume of 6. The difference
        // saturates instead of overflowing.
        held.setNumber(col::kDealtVolume,
                       saturatingSub(toInteger(row[col::kVolume]), toInteger(held[col::kRemaining])));
      }
      // Even a stale report refreshes these three columns, then the held row is written back by
      // the order keys.
      held.set(col::kInsertTime, row[col::kInsertTime]);
      held.set(col::kLastDealTime, row[col::kLastDealTime]);
      held.set(col::kRemark, row[col::kRemark]);
      requests::writeTableRow(bus, table::kOrder, held.get(), RowKeys::Order);
    }
    return 1;
  }
  // A newer report replaces the row but carries over the held row's offset text and trading code.
  if (held.ok()) {
    row.set(col::kOffsetText, held[col::kOffsetText]);
    row.set(col::kTradingCode, held[col::kTradingCode]);
  }
  requests::writeTableRow(bus, table::kOrder, row.get(), RowKeys::Order);
  tabquery::Focus(bus);
  detail::linkConditionalOrder(bus, row[col::kOrderNumber], row[col::kState]);
  return 1;
}

// Hint channel 8 is set only when the state text is exactly "已经撤销". As with order reports, 0 means
// the row could not be allocated.
int onCancellationReport(const PushContext& context, const char* text) {
  BusEntry bus = context.bus;
  Row row(bus, kOrderColumns);
  if (!row.ok()) return 0;
  const PushedLine line(text);
  fillReportRow(row, line, Report::Cancellation);
  notifyOrderPush(bus, row);

  const std::string message =
      format("撤单：%s|%s|%s|%s|%s|%s|%s|%s|%s", row[col::kOrderNumber], row[col::kExchangeCode],
             row[col::kStateText], row[col::kContract], row[col::kDirectionText],
             row[col::kOffsetText], row[col::kHedgeText], row[col::kSeat], row[col::kTradingDay]);
  hub::ShowTaskBarInfo(bus, message.c_str());
  if (std::strcmp(row[col::kStateText], "已经撤销") == 0) hub::SetHintText(bus, 8, "撤单成功 ");

  const Row held = detail::readOrderRow(bus, row[col::kOrderNumber], row[col::kExchangeCode],
                                        row[col::kTradingDay]);
  const long long sequence = toInteger(row[col::kSequence]);
  // A sequence of 0 always replaces the held row; any other sequence must be strictly newer.
  // Either way the held insert time is kept.
  if (sequence == 0 || detail::compareSequenceWith(held, sequence) > 0) {
    if (held.ok()) row.set(col::kInsertTime, held[col::kInsertTime]);
    requests::writeTableRow(bus, table::kOrder, row.get(), RowKeys::Order);
    tabquery::Focus(bus);
  }
  // Runs whether or not the row was written. The fund refresh follows only when a conditional
  // order was linked.
  if (detail::linkConditionalOrder(bus, row[col::kOrderNumber], row[col::kState])) {
    tabquery::RefreshFund(bus);
  }
  return 1;
}

}  // namespace push
