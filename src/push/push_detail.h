// Pieces the push handlers share: position keeping for ordinary deals and combined-order
// fills (the position row of the contract, side and hedge flag and the side's subtotal
// row follow every deal), the deal-table row, and the link from a conditional order to
// its order.
#pragma once

#include <string>

#include "bus/bus_types.h"
#include "push/push_handlers.h"
#include "push/push_rows.h"

namespace push::detail {

// Columns of an order-table row.
inline constexpr int kOrderColumns = 39;

// The order-table row of an order: keys order number (column 2), exchange code (0) and
// third key (32). Not ok() when there is none.
Row readOrderRow(BusEntry bus, const char* orderNumber, const char* exchangeCode,
                 const char* thirdKey);

struct PositionDeal {
  std::string exchangeCode;   // f9
  std::string exchangeName;   // f10 (new rows of ordinary deals; a combined leg's come from
                              // the contract row)
  std::string contract;       // f14
  std::string orderField15;   // f15 (new rows of ordinary deals)
  std::string direction;      // f16
  std::string openClose;      // normalised code (ordinary deals) or f18 (combined fills)
  std::string hedgeCode;      // f20
  std::string hedgeName;      // f21 (new rows of ordinary deals)
  std::string positionKey;    // f27
  std::string field30;        // f30
  std::string field32;        // f32
  long long quantity = 0;     // f22
  std::string quantityText;   // f22 as received (trimmed)
  std::string priceText;      // formatted f24 (ordinary deals) or f24 (combined fills)
  std::string openPriceText;  // f53: price of the closed lots for the open average
  std::string holdPriceText;  // f54: price of the closed lots for the holding average
  bool combined = false;      // combined fill: f24 for both averages, no rounding, fresh rows
};

// Updates the position and subtotal rows for one deal. base is the order row on whose
// memory a new position row is built (ordinary deals); combined fills build a fresh
// 24-column row and pass null.
void updatePosition(BusEntry bus, const PositionDeal& deal, Row* base);

// Fills the 46 columns of a deal-table row from a deal line; column 12 is price24.
// normalise: an open/close code (column 7) other than "0" and "1" becomes "2".
void fillDealRow(Row& row, const PushedLine& line, const std::string& price24, bool normalise);

// compareSequence on an order row already read (a missing row counts as older).
int compareSequenceWith(const Row& held, long long sequence);

// The conditional order whose column 1 is the order number gets columns 1 and 5 (the
// order's state) and is written back with key column 0. True when there was one.
bool linkConditionalOrder(BusEntry bus, const char* orderNumber, const char* state);

// A deal report whose field 39 is 1 or 2; dealRow is the allocated 46-slot row.
int onCombinedFill(const PushContext& context, const PushedLine& line, Row& dealRow);

}  // namespace push::detail
