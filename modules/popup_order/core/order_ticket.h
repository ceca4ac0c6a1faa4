// The order ticket's portable part: what it needs to know of a contract, the checks of
// a ticket as the user filled it, and the order-insert request it becomes.
#pragma once

#include <string>
#include <vector>

#include "bus/bus_types.h"
#include "requests/query_catalogue.h"

namespace ticket {

// Lots a single order may carry when the contract row names no maximum of its own.
inline constexpr long kDefaultMaxVolume = 1000;

// Back-end codes of the two choices.
inline constexpr const char kBuy[] = "0";
inline constexpr const char kSell[] = "1";
inline constexpr const char kOpen[] = "0";
inline constexpr const char kCloseHistory[] = "1";
inline constexpr const char kCloseToday[] = "2";

// What the ticket takes from a contract row of the global-data module.
struct ContractFacts {
  std::string exchange;
  std::string code;
  std::string name;
  double tick = 1.0;      // rounded to 4 decimals; 1.0 when the row gives none
  int decimals = 0;       // decimals a price of the contract is shown with
  bool hasLimits = false;  // both day limits known (positive, lower <= upper)
  double upper = 0.0;
  double lower = 0.0;
  long maxVolume = kDefaultMaxVolume;
};

// The facts of one contract row's slots (contract table columns).
ContractFacts FactsOf(const std::vector<std::string>& slots);

// "_GlobalData" "_GetContractInfo" for the code: true with *facts when a row's code equals
// it exactly (the module may answer every code that begins with it).
bool LookupContract(BusEntry bus, const std::string& code, ContractFacts* facts);

// The ticket as the user filled it: texts as typed, choices as back-end codes.
struct Ticket {
  std::string contract;
  std::string direction;  // kBuy / kSell
  std::string offset;     // kOpen / kCloseHistory / kCloseToday
  std::string price;
  std::string volume;
};

// The entry a refusal is about, so that the window can put the focus there.
enum class Field { kNone, kContract, kDirection, kOffset, kPrice, kVolume };

struct Verdict {
  Field field = Field::kNone;  // kNone: accepted
  std::string message;         // the refusal, "" when accepted
  bool Accepted() const { return field == Field::kNone; }
};

// Checks the ticket against the contract (null: not found). Accepted: *order is the
// request, its price formatted on the tick with the contract's decimals and its volume
// without leading zeros.
Verdict Check(const Ticket& ticket, const ContractFacts* contract, requests::OrderInsert* order);

// True when price lies on the tick grid. Tolerance: the quotient price / tick may miss
// the nearest whole number by 16 machine epsilons (DBL_EPSILON) of its size (at least 1).
// Reading the two decimal texts and the division err by about 1.5 epsilons; a price text
// of at most 12 digits that is off the grid misses by 1e-12 of its size or more.
bool OnTick(double price, double tick);

// A plain decimal number: digits with at most one point, one to 12 digits, no sign,
// blank or exponent. *value receives it.
bool ParseDecimal(const std::string& text, double* value);
// Digits only; *value without leading zeros (more than nine digits read as 2147483647,
// more than any maximum).
bool ParseWhole(const std::string& text, long* value);

// Texts of the "_ShowOrder" direction item: "1" buy, "2" sell; "" for anything else.
const char* DirectionOfShowItem(const std::string& item);

}  // namespace ticket
