// Pieces the push handlers share: position keeping for ordinary deals and combined-order
// fills (the position row of the contract, side and hedge flag and the side's subtotal
// row follow every deal), the deal-table row, and the link from a conditional order to
// its order.
#pragma once

#include <string>

#include "bus/bus_types.h"
#include "push/push_handlers.h"
#include "push/push_rows.h"
#include "vocabulary/table_columns.h"

namespace push::detail {

// Columns of an order-table row.
inline constexpr int kOrderColumns = vocabulary::order_column::kCount;

// The order-table row of an order: keys order number, exchange code and trading day (the
// third key). Not ok() when there is none.
Row readOrderRow(BusEntry bus, const char* orderNumber, const char* exchangeCode,
                 const char* thirdKey);

// The deal fields (vocabulary::deal_field) that position keeping uses.
struct PositionDeal {
  std::string exchangeCode;
  std::string exchangeName;  // new rows of ordinary deals; a combined leg's come from the
                             // contract row
  std::string contract;
  std::string product;  // new rows of ordinary deals
  std::string direction;
  std::string openClose;  // normalised code (ordinary deals) or as received (combined fills)
  std::string hedgeCode;
  std::string hedgeName;    // new rows of ordinary deals
  std::string positionKey;  // the trading code
  std::string account;
  std::string seat;
  long long quantity = 0;     // the deal volume
  std::string quantityText;   // the deal volume as received (trimmed)
  std::string priceText;      // the deal price, formatted for ordinary deals
  std::string openPriceText;  // price of the closed lots for the open average
  std::string holdPriceText;  // price of the closed lots for the holding average
  bool combined = false;      // combined fill: the deal price for both averages, no rounding,
                              // fresh rows
};

// Updates the position and subtotal rows for one deal. base is the order row on whose
// memory a new position row is built (ordinary deals); combined fills build a fresh
// 24-column row and pass null.
void updatePosition(BusEntry bus, const PositionDeal& deal, Row* base);

// Fills the columns of a deal-table row from a deal line; the price column takes price24.
// normalise: an open/close code other than "0" and "1" becomes "2".
void fillDealRow(Row& row, const PushedLine& line, const std::string& price24, bool normalise);

// compareSequence on an order row already read (a missing row counts as older).
int compareSequenceWith(const Row& held, long long sequence);

// The conditional order linked to the order number gets the number and the order's state
// and is written back by its key. True when there was one.
bool linkConditionalOrder(BusEntry bus, const char* orderNumber, const char* state);

// A deal report whose combined marker is 1 or 2; dealRow is the allocated deal row.
int onCombinedFill(const PushContext& context, const PushedLine& line, Row& dealRow);

}  // namespace push::detail
