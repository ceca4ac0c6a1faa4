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
#include "vocabulary/table_columns.h"

namespace push {

namespace {

namespace table = requests::table_name;
using requests::RowKeys;

namespace dealcol = vocabulary::deal_column;
namespace poscol = vocabulary::position_column;
namespace ordercol = vocabulary::order_column;
namespace termcol = vocabulary::term_column;
namespace field = vocabulary::deal_field;

// Width of a deal row; fillDealRow walks exactly this many columns.
constexpr int kDealColumns = dealcol::kCount;
using detail::kOrderColumns;
constexpr int kCombinedPositionColumns = poscol::kCombinedLegCount;

// Rounds half up to six decimals, e.g. 1.2345675 gives floor(1234567.5 + 0.5) = 1234568, so
// 1.234568; anything whose magnitude is below 0.0000005 gives 0.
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

// Opening ("0") gives the weighted mean, e.g. 10 held at 100 plus 5 at 106 gives 1530/15 = 102.
// Any other code, or null, takes the closed lots out, e.g. 10 at 100 less 4 at 95 gives 620/6 ≈
// 103.33. A zero total, or closing all or more than is held, gives 0. A closed price that rounds
// to 0 keeps the held average.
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

// Each column is copied from its field through kFromDealField, except the price, which takes the
// caller's formatted price24.
void fillDealRow(Row& row, const PushedLine& line, const std::string& price24, bool normalise) {
  char text[requests::kSlotSize];
  for (int column = 0; column < kDealColumns; ++column) {
    if (column == dealcol::kPrice) {
      row.set(column, price24);
      continue;
    }
    line.copy(dealcol::kFromDealField[column], text, sizeof text, true);
    // With normalise, any offset other than "0" or "1" becomes "2", e.g. "3" turns into "2", so
    // later code sees only these three codes.
    if (column == dealcol::kOffset && normalise && std::strcmp(text, "0") != 0 &&
        std::strcmp(text, "1") != 0) {
      std::strcpy(text, "2");
    }
    row.set(column, text);
  }
}

bool linkConditionalOrder(BusEntry bus, const char* orderNumber, const char* state) {
  const std::string number = orderNumber;
  const std::string code = state;
  Row term = Row::read(bus, table::kTerm, {{termcol::kOrderNumber, number.c_str()}});
  // With no term row for the order number, nothing is written and the result is false.
  if (!term.ok()) return false;
  term.set(termcol::kOrderNumber, number);
  term.set(termcol::kOrderState, code);
  requests::writeTableRow(bus, table::kTerm, term.get(), RowKeys::Conditional);
  return true;
}

// A deal with openClose "0" adds to its own direction's side; a close with direction "0" takes
// from side "1" and the other way round. The subtotal row is keyed by the side's subtotal name and
// an empty trading code, the position row by contract, trading code, side and hedge. A missing
// subtotal row is skipped by addTo, takeFrom and clampToday and is not written.
void updatePosition(BusEntry bus, const PositionDeal& deal, Row* base) {
  const bool closing = deal.openClose != "0";
  // Opening touches the deal's own side; closing the opposite one.
  const std::string side = !closing ? deal.direction : (deal.direction == "0" ? "1" : "0");
  const bool buySide = side == "0";
  const char* sideText = buySide ? poscol::kBuySubtotal : poscol::kSellSubtotal;
  const int quantityColumn = buySide ? poscol::kBuyVolume : poscol::kSellVolume;
  const int todayColumn = buySide ? poscol::kBuyToday : poscol::kSellToday;
  const long long q = deal.quantity;

  Row subtotal = Row::read(bus, table::kPosition,
                           {{poscol::kExchangeName, sideText},
                            {poscol::kTradingCode, ""},
                            {poscol::kSide, side.c_str()}});
  Row position = Row::read(bus, table::kPosition,
                           {{poscol::kContract, deal.contract.c_str()},
                            {poscol::kTradingCode, deal.positionKey.c_str()},
                            {poscol::kSide, side.c_str()},
                            {poscol::kHedge, deal.hedgeCode.c_str()}});
  if (position.ok()) {
    const bool closeTodayCounts =
        localdata::GetExchangeFlag(bus, deal.exchangeCode.c_str(), deal.seat.c_str()) != 0;
    const long long held = toInteger(position[quantityColumn]);
    double openAverage = 0;
    double holdAverage = 0;
    // Closing uses the prices of the closed lots (the deal price for a combined leg) in the
    // subtracting formula of averagePrice; opening always uses the weighted mean with the deal
    // price.
    if (closing) {
      const double openPrice = toNumber((deal.combined ? deal.priceText : deal.openPriceText).c_str());
      const double holdPrice = toNumber((deal.combined ? deal.priceText : deal.holdPriceText).c_str());
      openAverage = averagePrice(deal.openClose.c_str(), held,
                                 toNumber(position[poscol::kOpenAverage]), q, openPrice);
      holdAverage = averagePrice(deal.openClose.c_str(), held,
                                 toNumber(position[poscol::kHoldAverage]), q, holdPrice);
    } else {
      const double p = toNumber(deal.priceText.c_str());
      openAverage = averagePrice("0", held, toNumber(position[poscol::kOpenAverage]), q, p);
      holdAverage = averagePrice("0", held, toNumber(position[poscol::kHoldAverage]), q, p);
    }
    // Only ordinary deals are rounded; combined legs keep the unrounded averages.
    if (!deal.combined) {
      openAverage = round6(openAverage);
      holdAverage = round6(holdAverage);
    }
    position.set(poscol::kOpenAverage, formatPrice(openAverage));
    position.set(poscol::kHoldAverage, formatPrice(holdAverage));
    if (closing) {
      takeFrom(position, quantityColumn, q);
      takeFrom(subtotal, quantityColumn, q);
      // Today's volume drops only when the exchange flag for the code and seat is nonzero and the
      // normalised offset is "2"; otherwise only the quantity drops, and the clamp keeps today
      // within it.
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
  // The subtotal is left unchanged here too.
  if (closing) return;  // nothing held to close

  // Starts as a null row and is allocated only when the caller gives no base row to reuse.
  Row fresh(bus, static_cast<requests::FieldRow*>(nullptr));
  if (base == nullptr) fresh = Row(bus, kCombinedPositionColumns);
  // With a base row, the new position is built in the caller's buffer, so its old cells are
  // overwritten; onDealReport writes its order row before calling here.
  Row& row = base != nullptr ? *base : fresh;
  // A failed allocation, or a null base row, writes nothing and leaves the subtotal unchanged.
  if (!row.ok()) return;
  row.set(poscol::kExchangeCode, deal.exchangeCode);
  // A combined leg's new row takes its texts from the contract row, an ordinary deal's
  // from the deal.
  row.set(poscol::kExchangeName, deal.combined
                                     ? localdata::contractColumn1(bus, deal.contract.c_str())
                                     : deal.exchangeName);
  row.set(poscol::kContract, deal.contract);
  row.set(poscol::kHedge, deal.hedgeCode);
  if (!deal.combined) row.set(poscol::kCreationPrice, deal.priceText);
  row.set(poscol::kHedgeText,
          deal.combined ? localdata::hedgeText(deal.hedgeCode.c_str()) : deal.hedgeName.c_str());
  row.set(poscol::kTradingCode, deal.positionKey);
  row.set(poscol::kProduct,
          deal.combined ? localdata::contractColumn3(bus, deal.contract.c_str()) : deal.product);
  row.set(poscol::kHoldAverage, deal.priceText);
  row.set(poscol::kOpenAverage, deal.priceText);
  row.set(poscol::kSide, deal.direction);
  row.set(poscol::kAccount, deal.account);
  row.set(poscol::kSeat, deal.seat);
  // The other side's volumes and open price are set empty, so the new row carries only this deal's
  // side.
  const int otherQuantity = buySide ? poscol::kSellVolume : poscol::kBuyVolume;
  const int otherToday = buySide ? poscol::kSellToday : poscol::kBuyToday;
  row.set(quantityColumn, deal.quantityText);
  row.set(todayColumn, deal.quantityText);
  row.set(buySide ? poscol::kBuyOpenPrice : poscol::kSellOpenPrice, deal.priceText);
  row.set(otherQuantity, "");
  row.set(otherToday, "");
  row.set(buySide ? poscol::kSellOpenPrice : poscol::kBuyOpenPrice, "");
  for (int column : {poscol::kBuyFrozen, poscol::kSellFrozen, poscol::kLastPrice,
                     poscol::kPositionProfit, poscol::kMargin}) {
    row.set(column, "");
  }
  // A new position also adds its quantity to the side's subtotal, both in total and for today.
  addTo(subtotal, quantityColumn, q);
  addTo(subtotal, todayColumn, q);
  requests::writeTableRow(bus, table::kPosition, row.get(), RowKeys::Position);
  if (subtotal.ok()) requests::writeTableRow(bus, table::kPosition, subtotal.get(), RowKeys::Subtotal);
}

}  // namespace detail

// Returns 0 when a row cannot be made, otherwise the combined handler's result or 1. Markers "1"
// and "2" go to onCombinedFill before any ordinary field is read.
int onDealReport(const PushContext& context, const char* text) {
  BusEntry bus = context.bus;
  Row dealRow(bus, kDealColumns);
  if (!dealRow.ok()) return 0;
  const PushedLine line(text);
  const std::string marker = line.trimmed(field::kCombinedMarker);
  if (marker == "1" || marker == "2") return detail::onCombinedFill(context, line, dealRow);

  auto f = [&line](int n) { return line.trimmed(n); };
  const std::string orderNumber = f(field::kOrderNumber);
  const std::string exchangeCode = f(field::kExchangeCode);
  const std::string stateCode = f(field::kState);
  const std::string contract = f(field::kContract);
  const std::string dealVolume = f(field::kVolume);
  const std::string remaining = f(field::kRemaining);
  // Two prices are formatted: price24 from the deal price for the deal and position rows, price25
  // from the order's deal price for the order row.
  const std::string price24 = formatPrice(toNumber(f(field::kPrice).c_str()));
  const std::string price25 = formatPrice(toNumber(f(field::kOrderDealPrice).c_str()));
  const std::string thirdKey = f(field::kTradingDay);
  const std::string sequence = f(field::kSequence);

  detail::fillDealRow(dealRow, line, price24, true);
  // Read back after normalisation, so the position keeping sees only "0", "1" or "2".
  const std::string openClose = dealRow[dealcol::kOffset];  // normalised
  // The deal row is written before the order is looked up, so it is stored whatever happens to the
  // order.
  requests::writeTableRow(bus, table::kDeal, dealRow.get(), RowKeys::Deal);

  Row order =
      detail::readOrderRow(bus, orderNumber.c_str(), exchangeCode.c_str(), thirdKey.c_str());
  // Three cases: 2 when no order row exists (the deal came first), 1 when the stored row compares
  // above the deal's sequence, and 0 otherwise. State 0 skips the order write, the hub notice and
  // the conditional link, but still shows the hint and updates the position.
  int state = 2;
  if (order.ok()) {
    state = detail::compareSequenceWith(order, toInteger(sequence.c_str())) > 0 ? 1 : 0;
  } else {
    order = Row(bus, kOrderColumns);
    if (!order.ok()) return 0;
  }

  std::string orderVolume;
  std::string orderPrice;
  // The stored volume and price are kept before the deal fields overwrite the row; for a new order
  // the price stays empty.
  if (state != 2) {
    orderVolume = order[ordercol::kVolume];
    orderPrice = order[ordercol::kPrice];
  }
  static constexpr struct {
    int column;
    int field;
  } kFromDeal[] = {{ordercol::kExchangeCode, field::kExchangeCode},
                   {ordercol::kExchangeName, field::kExchangeName},
                   {ordercol::kOrderNumber, field::kOrderNumber},
                   {ordercol::kContract, field::kContract},
                   {ordercol::kProduct, field::kProduct},
                   {ordercol::kState, field::kState},
                   {ordercol::kStateText, field::kStateText},
                   {ordercol::kDirection, field::kDirection},
                   {ordercol::kDirectionText, field::kDirectionText},
                   {ordercol::kOffset, field::kOffset},
                   {ordercol::kOffsetText, field::kOffsetText},
                   {ordercol::kHedge, field::kHedge},
                   {ordercol::kHedgeText, field::kHedgeText}};
  for (const auto& m : kFromDeal) order.set(m.column, f(m.field));
  // A new order's volume is this deal plus what remains, e.g. 3 dealt and 2 remaining gives 5, and
  // the dealt volume is 3. For a stored order, dealt is volume minus remaining, e.g. 10 less 4
  // gives 6.
  if (state == 2) {
    order.setNumber(ordercol::kVolume,
                    saturatingAdd(toInteger(dealVolume.c_str()), toInteger(remaining.c_str())));
    order.set(ordercol::kDealtVolume, dealVolume);
    orderVolume = order[ordercol::kVolume];
  } else {
    order.setNumber(ordercol::kDealtVolume,
                    saturatingSub(toInteger(orderVolume.c_str()), toInteger(remaining.c_str())));
  }
  order.set(ordercol::kDealPrice, price25);
  order.set(ordercol::kRemaining, remaining);
  static constexpr struct {
    int column;
    int field;
  } kLater[] = {{ordercol::kPriceType, field::kPriceType},
                {ordercol::kTradingCode, field::kTradingCode},
                {ordercol::kAccount, field::kAccount},
                {ordercol::kSeat, field::kSeat},
                {ordercol::kSequence, field::kSequence},
                {ordercol::kTradingDay, field::kTradingDay},
                {ordercol::kFrozenMargin, field::kFrozenMargin},
                {ordercol::kFrozenFee, field::kFrozenFee},
                {ordercol::kLastDealTime, field::kLastDealTime}};
  for (const auto& m : kLater) order.set(m.column, f(m.field));

  // Only state 1 notifies the hub, with the order's number, seat, trading day, state, volume and
  // remaining.
  if (state == 1) {
    hub::glOrderOnRecvPushData(bus, order[ordercol::kOrderNumber], order[ordercol::kSeat],
                               order[ordercol::kTradingDay], order[ordercol::kState],
                               order[ordercol::kVolume], order[ordercol::kRemaining]);
  }
  // Order number, volumes, contract, the deal's texts, the stored price and the line's message
  // joined by "|" for the hint and task bar.
  const std::string message = format(
      "委托单：%s|委托%s手，本次成交%s手，共成交%s手|%s|%s|%s|%s|%s[%s]", orderNumber.c_str(),
      orderVolume.c_str(), dealVolume.c_str(), order[ordercol::kDealtVolume], contract.c_str(),
      f(field::kDirectionText).c_str(), f(field::kOffsetText).c_str(), f(field::kHedgeText).c_str(),
      orderPrice.c_str(), f(field::kMessage).c_str());
  // Hint slot 7; slot 5 is used for connection messages.
  hub::SetHintText(bus, 7, message.c_str());
  hub::ShowTaskBarInfo(bus, message.c_str());
  if (state != 0) requests::writeTableRow(bus, table::kOrder, order.get(), RowKeys::Order);

  // The position uses the normalised offset, the formatted deal price and the quantity parsed from
  // the deal volume text.
  detail::PositionDeal deal;
  deal.exchangeCode = exchangeCode;
  deal.exchangeName = f(field::kExchangeName);
  deal.contract = contract;
  deal.product = f(field::kProduct);
  deal.direction = f(field::kDirection);
  deal.openClose = openClose;
  deal.hedgeCode = f(field::kHedge);
  deal.hedgeName = f(field::kHedgeText);
  deal.positionKey = f(field::kTradingCode);
  deal.account = f(field::kAccount);
  deal.seat = f(field::kSeat);
  deal.quantity = toInteger(dealVolume.c_str());
  deal.quantityText = dealVolume;
  deal.priceText = price24;
  deal.openPriceText = f(field::kClosedOpenPrice);
  deal.holdPriceText = f(field::kClosedHoldPrice);
  // The order row is passed as a reusable buffer for a new position, after it was already written.
  detail::updatePosition(bus, deal, &order);

  if (state != 0) detail::linkConditionalOrder(bus, orderNumber.c_str(), stateCode.c_str());
  dealRow = Row(bus, static_cast<requests::FieldRow*>(nullptr));
  order = Row(bus, static_cast<requests::FieldRow*>(nullptr));
  tabquery::RefreshFund(bus);
  tabquery::Focus(bus);
  return 1;
}

}  // namespace push
