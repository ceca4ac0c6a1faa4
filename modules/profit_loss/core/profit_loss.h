// The stop window's portable part: the position "_ShowProfitLoss" names, what the window
// looks up about it (contract facts as the order ticket reads them, the last price, the
// held lots), the checks of a stop-loss and a take-profit price with their refusals, and
// the conditional close orders ("条件单下单") an accepted pair becomes.
//
// A stop-loss closes the position when the last price reaches the stop, a take-profit
// when it reaches the target: a long is sold to close (stop: last <= stop, below the
// last price; target: last >= target, above it), a short is bought back (stop: last >=
// stop, above; target: last <= target, below).
#pragma once

#include <string>
#include <vector>

#include "bus/bus_types.h"
#include "modules/popup_order/core/order_ticket.h"
#include "requests/query_catalogue.h"

namespace pnl {

// The position as "_ShowProfitLoss" carries it: exchange, contract, direction ("1" long,
// "2" short), available lots, average price.
struct Position {
  std::string exchange;
  std::string contract;
  bool isLong = true;
  long available = 0;
  std::string averagePrice;
};
inline constexpr int kShowItems = 5;

// The items read as a position; false with the refusal in *message (a direction other
// than "1"/"2", lots that are no whole number, no contract).
bool PositionOfItems(const std::vector<std::string>& items, Position* position, std::string* message);

// What the window knows of the position's market when it checks.
struct Market {
  ticket::ContractFacts contract;
  bool hasLast = false;  // a last price is known (> 0)
  double last = 0.0;
  std::string hedge = "0";   // the position row's, "0" when it has none
  std::string offset = "1";  // how its lots close: "1" close, "2" close today (CloseOffsetOf)
};

// The close offset of a position row's side: "2" (close today) when every lot it holds
// was opened today, so that an exchange that tells today's lots apart takes the close;
// "1" otherwise (and for a row that is missing).
std::string CloseOffsetOf(const std::vector<std::string>& positionRow, bool isLong);

// The window's look-ups through "_GlobalData": the contract row (false when the code is
// unknown), and the market around it: the last price from the watch-list quote of the
// contract, else from the position row; the position row's hedge and close offset.
bool LookupMarket(BusEntry bus, const Position& position, Market* market);

// The entries as the user typed them.
struct Entries {
  std::string stop;    // "" none
  std::string target;  // "" none
  std::string volume;
};

enum class Field { kNone, kStop, kTarget, kVolume };
struct Verdict {
  Field field = Field::kNone;
  std::string message;
  bool Accepted() const { return field == Field::kNone; }
};

enum class Kind { kStopLoss, kTakeProfit };

// One accepted leg of the pair.
struct StopOrder {
  Kind kind;
  requests::ConditionalInsert insert;
};

// The back-end codes of the close: the direction that closes the side ("1" sell for a
// long, "0" buy for a short) and the trigger of a kind ("1" last >= trigger price, "2"
// last <= trigger price).
const char* CloseDirection(bool isLong);
const char* TriggerOf(Kind kind, bool isLong);

// Checks the entries for the position. Accepted: *orders holds the stop-loss first (when
// given), then the take-profit: close orders of the volume, triggered at the price as
// formatted on the tick, entered as limit orders at the day's limit against the position
// (a sell at the lower limit, a buy at the upper; the trigger price when no limits are
// known) so that they fill at once at the best prices the book offers, without asking.
// Without a last price the sides cannot be checked against it; the stop must still lie
// on the losing side of the target.
Verdict Check(const Position& position, const Market& market, const Entries& entries,
              std::vector<StopOrder>* orders);

// The back end's reason in a refused insert's error text, without the request layer's
// "条件单下单时未成功：" in front (another text stays as it is).
std::string ReasonOf(const std::string& err);


}  // namespace pnl
