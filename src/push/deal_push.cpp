// Deal reports (15005): the deal row, the order row brought up to date (or created when
// the deal arrives first) and the position keeping of the contract, side and hedge flag.
#include <cmath>
#include <cstring>
#include <string>

#include "bus/contracts/hub_commands.h"
#include "localdata/code_tables.h"
#include "localdata/global_table_set.h"
#include "push/push_detail.h"
#include "push/push_handlers.h"
#include "push/push_rows.h"
#include "requests/table_query.h"

namespace push {

namespace {

namespace table = requests::table_name;
using requests::RowKeys;

constexpr int kDealColumns = 46;
using detail::kOrderColumns;
constexpr int kCombinedPositionColumns = 24;

// The line field each deal-table column comes from.
int dealSource(int column) {
  if (column <= 2) return 9 + column;    // f9..f11
  if (column <= 11) return 11 + column;  // f14..f22
  if (column == 12) return 24;
  if (column <= 20) return 13 + column;  // f26..f33
  if (column == 21) return 37;
  if (column == 22) return 38;
  return 9 + column;                     // f32..f54
}

double round6(double x) { return std::floor(x * 1000000 + 0.5) * 0.000001; }

// Adds to or takes from the integer column of the row (nothing for a missing row).
void addTo(Row& row, int column, long long delta) {
  if (!row.ok()) return;
  row.setNumber(column, saturatingAdd(toInteger(row[column]), delta));
}
void takeFrom(Row& row, int column, long long delta) {
  if (!row.ok()) return;
  row.setNumber(column, saturatingSub(toInteger(row[column]), delta));
}

// After a close: today never above the quantity, neither below 0.
void clampToday(Row& row, int quantityColumn, int todayColumn) {
  if (!row.ok()) return;
  long long quantity = toInteger(row[quantityColumn]);
  long long today = toInteger(row[todayColumn]);
  if (quantity < today) today = quantity;
  if (today < 0) today = 0;
  if (quantity < 0) quantity = 0;
  row.setNumber(todayColumn, today);
  row.setNumber(quantityColumn, quantity);
}

}  // namespace

double averagePrice(const char* openClose, long long qtyHeld, double priceHeld, long long qtyDeal,
                    double priceDeal) {
  const double held = static_cast<double>(qtyHeld);
  const double dealt = static_cast<double>(qtyDeal);
  if (openClose != nullptr && std::strcmp(openClose, "0") == 0) {
    const double sum = held + dealt;
    if (sum == 0) return 0;
    return (held * priceHeld + dealt * priceDeal) / sum;
  }
  const double rest = held - dealt;
  if (rest <= 0) return 0;
  if (round6(priceDeal) == 0) return priceHeld;
  return (held * priceHeld - dealt * priceDeal) / rest;
}

namespace detail {

void fillDealRow(Row& row, const PushedLine& line, const std::string& price24, bool normalise) {
  char text[requests::kSlotSize];
  for (int column = 0; column < kDealColumns; ++column) {
    if (column == 12) {
      row.set(column, price24);
      continue;
    }
    line.copy(dealSource(column), text, sizeof text, true);
    if (column == 7 && normalise && std::strcmp(text, "0") != 0 && std::strcmp(text, "1") != 0) {
      std::strcpy(text, "2");
    }
    row.set(column, text);
  }
}

bool linkConditionalOrder(BusEntry bus, const char* orderNumber, const char* state) {
  const std::string number = orderNumber;
  const std::string code = state;
  Row term = Row::read(bus, table::kTerm, {{1, number.c_str()}});
  if (!term.ok()) return false;
  term.set(1, number);
  term.set(5, code);
  requests::writeTableRow(bus, table::kTerm, term.get(), RowKeys::Conditional);
  return true;
}

void updatePosition(BusEntry bus, const PositionDeal& deal, Row* base) {
  const bool closing = deal.openClose != "0";
  // Opening touches the deal's own side; closing the opposite one.
  const std::string side = !closing ? deal.direction : (deal.direction == "0" ? "1" : "0");
  const bool buySide = side == "0";
  const char* sideText = buySide ? "买小计" : "卖小计";
  const int quantityColumn = buySide ? 4 : 6;
  const int todayColumn = buySide ? 17 : 18;
  const long long q = deal.quantity;

  Row subtotal = Row::read(bus, table::kPosition, {{1, sideText}, {13, ""}, {21, side.c_str()}});
  Row position = Row::read(bus, table::kPosition,
                           {{2, deal.contract.c_str()}, {13, deal.positionKey.c_str()},
                            {21, side.c_str()}, {3, deal.hedgeCode.c_str()}});
  if (position.ok()) {
    const bool closeTodayCounts =
        localdata::GetExchangeFlag(bus, deal.exchangeCode.c_str(), deal.field32.c_str()) != 0;
    const long long held = toInteger(position[quantityColumn]);
    double openAverage = 0;
    double holdAverage = 0;
    if (closing) {
      const double openPrice = toNumber((deal.combined ? deal.priceText : deal.openPriceText).c_str());
      const double holdPrice = toNumber((deal.combined ? deal.priceText : deal.holdPriceText).c_str());
      openAverage = averagePrice(deal.openClose.c_str(), held, toNumber(position[20]), q, openPrice);
      holdAverage = averagePrice(deal.openClose.c_str(), held, toNumber(position[19]), q, holdPrice);
    } else {
      const double p = toNumber(deal.priceText.c_str());
      openAverage = averagePrice("0", held, toNumber(position[20]), q, p);
      holdAverage = averagePrice("0", held, toNumber(position[19]), q, p);
    }
    if (!deal.combined) {
      openAverage = round6(openAverage);
      holdAverage = round6(holdAverage);
    }
    position.set(20, formatPrice(openAverage));
    position.set(19, formatPrice(holdAverage));
    if (closing) {
      takeFrom(position, quantityColumn, q);
      takeFrom(subtotal, quantityColumn, q);
      if (closeTodayCounts && deal.openClose == "2") {
        takeFrom(position, todayColumn, q);
        takeFrom(subtotal, todayColumn, q);
      }
      clampToday(position, quantityColumn, todayColumn);
      clampToday(subtotal, quantityColumn, todayColumn);
    } else {
      addTo(position, quantityColumn, q);
      addTo(position, todayColumn, q);
      addTo(subtotal, quantityColumn, q);
      addTo(subtotal, todayColumn, q);
    }
    requests::writeTableRow(bus, table::kPosition, position.get(), RowKeys::Position);
    if (subtotal.ok()) requests::writeTableRow(bus, table::kPosition, subtotal.get(), RowKeys::Subtotal);
    return;
  }
  if (closing) return;  // nothing held to close

  Row fresh(bus, static_cast<requests::FieldRow*>(nullptr));
  if (base == nullptr) fresh = Row(bus, kCombinedPositionColumns);
  Row& row = base != nullptr ? *base : fresh;
  if (!row.ok()) return;
  row.set(0, deal.exchangeCode);
  // A combined leg's new row takes its texts from the contract row, an ordinary deal's
  // from the deal.
  row.set(1, deal.combined ? localdata::contractColumn1(bus, deal.contract.c_str()) : deal.exchangeName);
  row.set(2, deal.contract);
  row.set(3, deal.hedgeCode);
  if (!deal.combined) row.set(10, deal.priceText);
  row.set(11, deal.combined ? localdata::hedgeText(deal.hedgeCode.c_str()) : deal.hedgeName.c_str());
  row.set(13, deal.positionKey);
  row.set(16, deal.combined ? localdata::contractColumn3(bus, deal.contract.c_str()) : deal.orderField15);
  row.set(19, deal.priceText);
  row.set(20, deal.priceText);
  row.set(21, deal.direction);
  row.set(22, deal.field30);
  row.set(23, deal.field32);
  const int otherQuantity = buySide ? 6 : 4;
  const int otherToday = buySide ? 18 : 17;
  row.set(quantityColumn, deal.quantityText);
  row.set(todayColumn, deal.quantityText);
  row.set(buySide ? 5 : 7, deal.priceText);
  row.set(otherQuantity, "");
  row.set(otherToday, "");
  row.set(buySide ? 7 : 5, "");
  for (int column : {8, 9, 12, 14, 15}) row.set(column, "");
  addTo(subtotal, quantityColumn, q);
  addTo(subtotal, todayColumn, q);
  requests::writeTableRow(bus, table::kPosition, row.get(), RowKeys::Position);
  if (subtotal.ok()) requests::writeTableRow(bus, table::kPosition, subtotal.get(), RowKeys::Subtotal);
}

}  // namespace detail

int onDealReport(const PushContext& context, const char* text) {
  BusEntry bus = context.bus;
  Row dealRow(bus, kDealColumns);
  if (!dealRow.ok()) return 0;
  const PushedLine line(text);
  const std::string marker = line.trimmed(39);
  if (marker == "1" || marker == "2") return detail::onCombinedFill(context, line, dealRow);

  auto f = [&line](int n) { return line.trimmed(n); };
  const std::string orderNumber = f(11);
  const std::string exchangeCode = f(9);
  const std::string stateCode = f(12);
  const std::string contract = f(14);
  const std::string dealVolume = f(22);
  const std::string remaining = f(23);
  const std::string price24 = formatPrice(toNumber(f(24).c_str()));
  const std::string price25 = formatPrice(toNumber(f(25).c_str()));
  const std::string thirdKey = f(37);
  const std::string sequence = f(35);

  detail::fillDealRow(dealRow, line, price24, true);
  const std::string openClose = dealRow[7];  // normalised
  requests::writeTableRow(bus, table::kDeal, dealRow.get(), RowKeys::Deal);

  Row order =
      detail::readOrderRow(bus, orderNumber.c_str(), exchangeCode.c_str(), thirdKey.c_str());
  int state = 2;
  if (order.ok()) {
    state = detail::compareSequenceWith(order, toInteger(sequence.c_str())) > 0 ? 1 : 0;
  } else {
    order = Row(bus, kOrderColumns);
    if (!order.ok()) return 0;
  }

  std::string orderVolume;
  std::string orderPrice;
  if (state != 2) {
    orderVolume = order[13];
    orderPrice = order[14];
  }
  static constexpr struct {
    int column;
    int field;
  } kFromDeal[] = {{0, 9},  {1, 10},  {2, 11},  {3, 14},  {4, 15},  {5, 12}, {6, 13},
                   {7, 16}, {8, 17},  {9, 18},  {10, 19}, {11, 20}, {12, 21}};
  for (const auto& m : kFromDeal) order.set(m.column, f(m.field));
  if (state == 2) {
    order.setNumber(13, saturatingAdd(toInteger(dealVolume.c_str()), toInteger(remaining.c_str())));
    order.set(15, dealVolume);
    orderVolume = order[13];
  } else {
    order.setNumber(15, saturatingSub(toInteger(orderVolume.c_str()), toInteger(remaining.c_str())));
  }
  order.set(16, price25);
  order.set(17, remaining);
  static constexpr struct {
    int column;
    int field;
  } kLater[] = {{18, 28}, {19, 27}, {20, 30}, {27, 32}, {30, 35}, {32, 37}, {34, 40}, {35, 41}, {36, 42}};
  for (const auto& m : kLater) order.set(m.column, f(m.field));

  if (state == 1) {
    hub::glOrderOnRecvPushData(bus, order[2], order[27], order[32], order[5], order[13], order[17]);
  }
  const std::string message =
      format("委托单：%s|委托%s手，本次成交%s手，共成交%s手|%s|%s|%s|%s|%s[%s]", orderNumber.c_str(),
             orderVolume.c_str(), dealVolume.c_str(), order[15], contract.c_str(), f(17).c_str(),
             f(19).c_str(), f(21).c_str(), orderPrice.c_str(), f(36).c_str());
  hub::SetHintText(bus, 7, message.c_str());
  hub::ShowTaskBarInfo(bus, message.c_str());
  if (state != 0) requests::writeTableRow(bus, table::kOrder, order.get(), RowKeys::Order);

  detail::PositionDeal deal;
  deal.exchangeCode = exchangeCode;
  deal.exchangeName = f(10);
  deal.contract = contract;
  deal.orderField15 = f(15);
  deal.direction = f(16);
  deal.openClose = openClose;
  deal.hedgeCode = f(20);
  deal.hedgeName = f(21);
  deal.positionKey = f(27);
  deal.field30 = f(30);
  deal.field32 = f(32);
  deal.quantity = toInteger(dealVolume.c_str());
  deal.quantityText = dealVolume;
  deal.priceText = price24;
  deal.openPriceText = f(53);
  deal.holdPriceText = f(54);
  detail::updatePosition(bus, deal, &order);

  if (state != 0) detail::linkConditionalOrder(bus, orderNumber.c_str(), stateCode.c_str());
  dealRow = Row(bus, static_cast<requests::FieldRow*>(nullptr));
  order = Row(bus, static_cast<requests::FieldRow*>(nullptr));
  tabquery::RefreshFund(bus);
  tabquery::Focus(bus);
  return 1;
}

}  // namespace push
