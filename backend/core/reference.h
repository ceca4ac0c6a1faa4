// Market reference data: the Chinese futures exchanges, their products with the real
// tick sizes and contract multipliers, the listed months (and, for tests and benchmarks of
// many contracts, months farther out), the combination strategies and the combined
// contracts. Generated from the day the database was created, so that the
// same contracts exist after every restart.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "backend/core/money.h"

namespace backend {

struct Exchange {
  std::string code;       // one character
  std::string name;
  std::string shortName;
  std::string seat;       // the seat code the deals carry
  bool closeToday = false;    // today's lots are closed with "2" only
  bool marketOrders = false;
  bool night = false;
  bool combinations = false;
};

enum class Naming { LowerYYMM, UpperYMM, UpperYYMM };

struct Product {
  std::string code;
  std::string name;
  std::string exchange;
  int multiplier = 1;
  Price tick = kPriceScale;
  Price basePrice = 0;
  int marginBp = 1000;        // margin ratio, parts per ten thousand
  int limitBp = 700;          // daily price limit, parts per ten thousand
  int feeMode = 1;            // 1 per lot, 2 by turnover
  Money feePerLot = 300;      // fen (mode 1)
  int feeRatePpm = 0;         // millionths of the turnover (mode 2)
  Naming naming = Naming::LowerYYMM;
  unsigned monthMask = 0xFFF; // bit m-1 set: month m is listed
  int kind = 0;               // 0 commodity, 1 index, 2 bond
};

struct Contract {
  std::string code;
  std::string name;
  int product = 0;            // index into products
  std::string exchange;
  int deliveryMonth = 0;      // YYYYMM
  std::string lastTradingDay; // YYYYMMDD
  Price initialPrice = 0;     // pre-settlement price of the first day
};

// One row of the strategy table: a strategy for one side and open/close flag.
struct StrategyLeg {
  std::string direction;
  std::string hedge = "0";
  int divisor = 1;
  int multiplier = 1;
};
struct StrategyRow {
  std::string exchange;
  std::string code;
  std::string kind = "0";
  std::string direction;
  std::string offset;
  std::vector<StrategyLeg> legs;
};

struct CombinedContract {
  std::string exchange;
  std::string strategy;
  std::string code;  // "SP m2505&m2509"
  int leg1 = 0;      // contract indices
  int leg2 = 0;
};

class ReferenceData {
 public:
  // Builds everything for contracts listed on the given day (YYYYMMDD). With minContracts
  // above what the exchanges list, the commodity products list months farther out, in
  // turn, until there are that many contracts (at most kMaxContracts); the listed
  // contracts and the combined contracts stay what they are without it.
  explicit ReferenceData(const std::string& baseDay, int minContracts = 0);
  static constexpr int kMaxContracts = 20000;

  const std::vector<Exchange>& exchanges() const { return exchanges_; }
  const std::vector<Product>& products() const { return products_; }
  const std::vector<Contract>& contracts() const { return contracts_; }
  const std::vector<StrategyRow>& strategies() const { return strategies_; }
  const std::vector<CombinedContract>& combined() const { return combined_; }

  const Exchange* exchange(const std::string& code) const;
  int exchangeIndex(const std::string& code) const;  // -1 when unknown
  int contractIndex(const std::string& code) const;  // -1 when unknown
  int combinedIndex(const std::string& code) const;  // -1 when unknown
  const Product& productOf(int contract) const { return products_[contracts_[contract].product]; }

 private:
  std::vector<Exchange> exchanges_;
  std::vector<Product> products_;
  std::vector<Contract> contracts_;
  std::vector<StrategyRow> strategies_;
  std::vector<CombinedContract> combined_;
  std::map<std::string, int> contractByCode_;
  std::map<std::string, int> combinedByCode_;
};

// Date arithmetic on YYYYMMDD texts.
int weekdayOf(const std::string& day);  // 1 Monday .. 7 Sunday
std::string addDays(const std::string& day, int days);
std::string nextWeekday(const std::string& day);

}  // namespace backend
