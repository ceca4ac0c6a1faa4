// The trading engine: accounts, orders and their matching against the simulated market,
// positions with today/history lots and their averages, margin, fees and funds, the
// conditional and combined orders, the per-account push sequence, the trading day with
// its sessions and settlement, and every request of the protocol. It runs on one thread;
// what it changes comes back as Effects: records to store, lines to push, quotes that
// moved. Nothing here knows sockets, files or threads.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "backend/core/market.h"
#include "backend/core/money.h"
#include "backend/core/reference.h"
#include "backend/core/store.h"

namespace backend {

// ---- time ----

struct Now {
  std::string date;  // natural date YYYYMMDD
  int seconds = 0;   // seconds since midnight
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Now now() const = 0;
};

// A clock the caller sets (tests, and the operator's view of the simulated time).
class ManualClock : public Clock {
 public:
  explicit ManualClock(Now now) : now_(std::move(now)) {}
  Now now() const override { return now_; }
  void set(Now now) { now_ = std::move(now); }
  void advance(int seconds);

 private:
  Now now_;
};

enum class Schedule { Exchange, Always };

// ---- passwords ----

class PasswordHasher {
 public:
  virtual ~PasswordHasher() = default;
  virtual std::string hash(const std::string& password) = 0;
  virtual bool verify(const std::string& password, const std::string& hash) = 0;
};

// ---- entities ----

struct Account {
  std::string id;
  std::string name;
  std::string tradeHash;
  std::string fundHash;
  std::string passwordStates = "22";  // trading, fund: 0 normal, 1 reset, 2 first login
  std::string lastLoginDate;
  std::string lastLoginTime;
  std::string settlementRequired = "1";
  std::string confirmedDay;           // the statement day that was confirmed
  std::string noticeFlag = "1";
  std::string loginMessage;
  bool frozen = false;
  std::string address;
  std::string identity;
  std::string branch;
  Money preBalance = 0;
  Money deposit = 0;
  Money withdrawal = 0;
  Money closeProfit = 0;
  Money fee = 0;
  Money margin = 0;
  Money frozenMargin = 0;
  Money frozenFee = 0;
  std::string lastStatementDay;
  std::set<std::string> bulletinsConfirmed;
  int64_t onlineSeconds = 0;  // summed over the client's logouts
  // Not stored: recovered from the push records at start-up.
  int64_t sequence = 0;
  std::deque<std::pair<int64_t, std::string>> recentPushes;
  std::vector<std::string> positionKeys;
  std::vector<int64_t> openOrders;
};

struct Order {
  std::string day;
  int64_t number = 0;
  std::string account;
  int contract = 0;
  std::string direction;
  std::string offset;
  std::string hedge = "0";
  Price price = 0;
  int64_t volume = 0;
  std::string priceType = "1";
  std::string tradingCode;
  std::string localReference;
  std::string state = "a";
  int64_t dealt = 0;
  int64_t cancelled = 0;
  int64_t dealCost = 0;      // sum of price x lots of the fills
  Money frozenMargin = 0;
  Money frozenFee = 0;
  Money fee = 0;
  int64_t sequence = 0;
  std::string insertTime;
  std::string updateTime;
  std::string cancelTime;
  std::string lastDealTime;
  std::string message;
  int64_t frozenToday = 0;   // closing orders: position lots they hold
  int64_t frozenHistory = 0;
  std::string combined;      // the combined order this order is a leg of
  int leg = 0;               // 1 or 2 for a leg
  int64_t remaining() const { return volume - dealt - cancelled; }
  bool working() const { return state == "a" || state == "p"; }
};

struct Deal {
  std::string day;
  int64_t number = 0;
  int64_t order = 0;
  std::string account;
  int contract = 0;
  std::string direction;
  std::string offset;
  std::string hedge;
  int64_t volume = 0;
  Price price = 0;
  std::string time;
  std::string tradingCode;
  Money fee = 0;
  Money closeProfit = 0;
  Money margin = 0;
  std::string closedOpenPrice;   // text: average open price of the closed lots
  std::string closedHoldPrice;   // text: average holding price of the closed lots
  std::string line;              // the deal report as pushed
};

struct Position {
  std::string account;
  int contract = 0;
  std::string tradingCode;
  std::string side;  // "0" long, "1" short
  std::string hedge = "0";
  int64_t today = 0;
  int64_t history = 0;
  int64_t frozenToday = 0;
  int64_t frozenHistory = 0;
  int64_t openCostToday = 0;    // price x lots at the open prices
  int64_t openCostHistory = 0;
  int64_t holdCostHistory = 0;  // history lots at the last settlement price
  Money margin = 0;
  Money closeProfit = 0;
  Price creationPrice = 0;
  int64_t volume() const { return today + history; }
};

struct ConditionalOrder {
  std::string number;
  std::string day;
  std::string account;
  int contract = 0;
  std::string direction;
  std::string offset;
  std::string hedge = "0";
  Price price = 0;
  int64_t volume = 0;
  std::string priceType = "1";
  std::string trigger;  // "1" last >= trigger price, "2" last <= trigger price
  Price triggerPrice = 0;
  bool confirm = false;
  std::string tradingCode;
  std::string status = "0";  // back-end status code (vocabulary::conditional_field)
  std::string createTime;
  std::string triggerTime;
  std::string message;
  int64_t order = 0;         // the order it entered
  std::string partner;       // paired with it: whichever is entered first cancels the other
  bool asked = false;        // a question is waiting for its answer
  bool armed = true;         // false after "keep waiting": the condition must clear first
};

struct CombinedOrder {
  std::string day;
  int64_t number = 0;
  std::string account;
  int combined = 0;          // index of the combined contract
  std::string direction;
  std::string offset;
  std::string hedge = "0";
  Price price = 0;           // spread price
  int64_t volume = 0;
  std::string priceType = "1";
  std::string tradingCode;
  std::string state = "a";
  int64_t leg1Dealt = 0;
  int64_t leg2Dealt = 0;
  Price leg1Price = 0;
  Price leg2Price = 0;
  int64_t sequence = 0;
  std::string insertTime;
  std::string cancelTime;
  int64_t leg1Order = 0;
  int64_t leg2Order = 0;
  int64_t completed() const { return leg1Dealt < leg2Dealt ? leg1Dealt : leg2Dealt; }
};

struct Bulletin {
  std::string number;
  std::string title;
  std::string text;
  std::string date;
  std::string time;
};

// ---- what a call changes ----

struct PushOut {
  std::string account;    // empty: every logged-in trading connection
  int64_t sequence = 0;   // 0: not sequenced (broadcasts)
  std::string line;
};

struct Effects {
  std::vector<StoredRecord> records;
  std::vector<PushOut> pushes;
  std::vector<int> quotes;                // contracts whose quote changed
  std::vector<std::string> dropAccounts;  // close these accounts' connections (after 15007)
  bool changed() const { return !records.empty() || !pushes.empty(); }
};

struct Reply {
  std::string status;
  std::vector<std::string> rows;
  bool rowsFollow = false;
  std::string body() const;
};

// The connection a request came on.
struct SessionInfo {
  uint64_t connection = 0;
  bool quote = false;
  std::string account;      // empty until the trading login succeeded
  std::string sessionCode;
  int loginSeconds = 0;
};

struct LoginResult {
  Reply reply;
  bool ok = false;
  std::string account;
  std::string sessionCode;
  int64_t lastSequence = 0;  // what the client said it has seen
};

struct EngineOptions {
  Schedule schedule = Schedule::Always;
  uint64_t seed = 1;
  int heartbeatSeconds = 10;
  std::string latestVersion = "6.0.0.1";
  std::string lowestVersion = "5.0.0.0";
  std::string versionCode1 = "QV01";
  std::string versionCode2 = "QV02";
  std::string backEndVersion = "V6.0.3";
  Money initialFunds = 100000000;  // 1,000,000.00 yuan
  // A new database's contracts: at least this many (ReferenceData), kept with it; 0: what
  // the exchanges list.
  int contracts = 0;
};

class Engine {
 public:
  Engine(const Clock& clock, PasswordHasher& hasher, EngineOptions options);
  ~Engine();

  // Loads everything a store holds; a store without a trading day gets a fresh market
  // (the reference data from today) and the demo account is not created here.
  void load(Store& store);
  // The records of a fresh start (meta and the market's first day) when load found none.
  void initialise(Effects& effects);
  bool initialised() const { return !tradingDay_.empty(); }

  // ---- connections ----
  LoginResult loginTrading(const std::string& line, const std::string& peer, Effects& effects);
  Reply loginQuote(const std::string& line);
  Reply handle(SessionInfo& session, const std::string& line, Effects& effects);
  // Sequenced pushes of an account with a number above after, in order (memory first,
  // then the store for older ones).
  std::vector<std::pair<int64_t, std::string>> pushesAfter(const std::string& account, int64_t after,
                                                            int64_t upTo);
  void setStore(Store* store) { store_ = store; }

  // ---- time ----
  // Moves the market and the trading day on to the clock's time.
  void tick(Effects& effects, bool stepMarket);
  void settle(Effects& effects);
  int tradeStatus() const { return status_; }
  const std::string& tradingDay() const { return tradingDay_; }

  // ---- quotes ----
  Market& market() { return *market_; }
  const Market& market() const { return *market_; }
  const ReferenceData& reference() const { return *reference_; }
  // Contract indices of a registration list ("E,code;E,code;#;"); unknown ones skipped.
  std::vector<int> parseQuoteList(const std::string& list) const;
  std::string quoteLine(int contract) const { return market_->quoteLine(contract, tradingDay_); }

  // ---- operator ----
  bool createAccount(const std::string& id, const std::string& password, const std::string& name,
                     Money funds, Effects& effects, std::string* error);
  bool resetPassword(const std::string& id, const std::string& password, bool fund, Effects& effects,
                     std::string* error);
  Account* findAccount(const std::string& id);
  const std::map<std::string, Account>& accounts() const { return accounts_; }
  void saveAccount(const Account& account, Effects& effects);
  void broadcast(const std::string& text, int level, const std::string& target, Effects& effects);
  void addBulletin(const std::string& title, const std::string& text, Effects& effects);
  void setNotice(const std::string& text, Effects& effects);
  void setMarquee(const std::string& text, Effects& effects);
  bool placeQuote(const std::string& contract, Price last, int64_t bidVolume, int64_t askVolume,
                  Effects& effects, std::string* error);
  // A pushed line for the account that the client cannot read (fault switch).
  void pushMalformed(const std::string& account, Effects& effects);

  // ---- views (operator, tests) ----
  const std::map<std::string, Position>& positions() const { return positions_; }
  const std::map<std::pair<std::string, int64_t>, Order>& orders() const { return orders_; }
  const std::vector<Deal>& deals() const { return deals_; }
  const std::map<std::string, ConditionalOrder>& conditionals() const { return conditionals_; }
  std::vector<std::string> statement(const std::string& account, const std::string& day) const;
  Money positionProfit(const Account& account) const;
  Money available(const Account& account) const;
  std::string sessionCodeFor(const std::string& account) const;

  // Rows of the query replies (also what the tests compare the client's tables with).
  std::vector<std::string> orderRows(const std::string& account, const std::string& day) const;
  std::vector<std::string> dealRows(const std::string& account, const std::string& day) const;
  std::vector<std::string> positionRows(const std::string& account) const;
  std::string fundRow(const Account& account) const;

 private:
  friend class EngineAccess;
  struct Request;

  // requests
  Reply dispatch(SessionInfo& session, const Request& request, Effects& effects);
  Reply insertOrder(Account& account, const Request& request, Effects& effects);
  Reply cancelOrder(Account& account, const Request& request, Effects& effects);
  Reply insertCombined(Account& account, const Request& request, Effects& effects);
  Reply cancelCombined(Account& account, const Request& request, Effects& effects);
  Reply insertConditional(Account& account, const Request& request, Effects& effects);
  Reply cancelConditional(Account& account, const Request& request, Effects& effects);
  Reply answerConditional(Account& account, const Request& request, bool choice, Effects& effects);
  Reply changePassword(Account& account, const Request& request, Effects& effects);
  Reply confirmBulletin(Account& account, const Request& request, Effects& effects);

  // trading
  struct NewOrder {
    int contract = -1;
    std::string direction, offset, hedge = "0", priceType = "1", tradingCode, localReference;
    Price price = 0;
    int64_t volume = 0;
    std::string combined;
    int leg = 0;
  };
  // Checks and enters an order; 0 and the message when refused.
  int64_t enterOrder(Account& account, const NewOrder& request, Effects& effects, std::string* error);
  void matchOrder(Order& order, Effects& effects);
  void fill(Order& order, Price price, int64_t lots, Effects& effects);
  void finishOrder(Order& order, const std::string& state, Effects& effects);
  void matchContract(int contract, Effects& effects);
  void checkConditionals(int contract, Effects& effects);
  void triggerConditional(ConditionalOrder& c, Effects& effects);
  void enterConditional(ConditionalOrder& c, Effects& effects);
  CombinedOrder* combinedOf(const Order& leg);
  void matchCombined(CombinedOrder& c, Effects& effects);

  Position& positionFor(const std::string& account, int contract, const std::string& tradingCode,
                        const std::string& side, const std::string& hedge);
  Position* findPosition(const std::string& account, int contract, const std::string& tradingCode,
                         const std::string& side, const std::string& hedge);
  static std::string positionKey(const std::string& account, int contract,
                                 const std::string& tradingCode, const std::string& side,
                                 const std::string& hedge);
  Money marginFor(int contract, Price price, int64_t lots) const;
  Money feeFor(int contract, Price price, int64_t lots) const;
  std::string tradingCodeFor(const std::string& account, const std::string& exchange) const;
  std::string nowTime() const;

  // pushes and rows
  int64_t push(Account& account, int function, const std::string& line, Effects& effects);
  std::string pushHeader(const std::string& account, int64_t sequence, int function) const;
  std::string orderReportLine(const Order& order, int function) const;
  std::string dealLine(const Order& order, const Deal& deal, const CombinedOrder* combined) const;
  std::string combinedLine(const CombinedOrder& c, int function) const;
  std::string conditionalLine(const ConditionalOrder& c, int kind, const std::string& status,
                              const std::string& text, const std::string& list) const;
  std::vector<std::string> orderColumns(const Order& order) const;
  std::string termRow(const ConditionalOrder& c) const;
  // A held conditional order cancelled, with its status pushed and stored.
  void cancelHeld(ConditionalOrder& c, const std::string& message, Effects& effects);

  // records: what one call changes is marked, and written once when the call ends
  void markOrder(const Order& o) { dirtyOrders_.insert({o.day, o.number}); }
  void markPosition(const Position& p) {
    dirtyPositions_.insert(positionKey(p.account, p.contract, p.tradingCode, p.side, p.hedge));
  }
  void markAccount(const Account& a) { dirtyAccounts_.insert(a.id); }
  void flush(Effects& effects);
  void tickMarket(Effects& effects, bool stepMarket);
  void saveOrder(const Order& order, Effects& effects);
  void saveDeal(const Deal& deal, Effects& effects);
  void savePosition(const Position& position, Effects& effects);
  void saveConditional(const ConditionalOrder& c, Effects& effects);
  void saveCombined(const CombinedOrder& c, Effects& effects);
  void saveMeta(Effects& effects);
  void saveMarketDay(int contract, Effects& effects);
  void loadRecord(const StoredRecord& record);

  // day
  int statusAt(const Now& now) const;
  std::string tradingDayAt(const Now& now) const;
  void broadcastStatus(Effects& effects);
  void writeStatement(Account& account, const std::string& day, Money marked, Effects& effects);

  const Clock& clock_;
  PasswordHasher& hasher_;
  EngineOptions options_;
  Store* store_ = nullptr;
  std::string referenceDay_;
  int contractCount_ = 0;  // the reference data's minimum, kept with the database
  std::unique_ptr<ReferenceData> reference_;
  std::unique_ptr<Market> market_;
  Random random_;

  std::string tradingDay_;
  int status_ = -1;
  std::string announcedDay_;       // trading day whose start was broadcast
  int64_t nextOrder_ = 1;
  int64_t nextDeal_ = 1;
  int64_t nextConditional_ = 1;
  int64_t nextCombined_ = 1;
  std::string marquee_;
  std::string marqueeTime_;
  std::string noticeText_;

  std::map<std::string, Account> accounts_;
  std::map<std::pair<std::string, int64_t>, Order> orders_;  // (day, number)
  std::vector<Deal> deals_;
  std::map<std::string, Position> positions_;
  std::map<std::string, ConditionalOrder> conditionals_;
  std::map<std::pair<std::string, int64_t>, CombinedOrder> combinedOrders_;
  std::map<std::string, Bulletin> bulletins_;
  std::map<std::string, std::vector<std::string>> statements_;  // "account/day"
  std::vector<std::vector<int64_t>> restingByContract_;         // working order numbers
  std::map<std::string, int> failedLogins_;                     // account: count
  std::map<std::string, int> lockedUntil_;                      // account: minutes of day
  std::map<std::string, std::string> sessionCodes_;             // account: code
  std::set<std::pair<std::string, int64_t>> dirtyOrders_;
  std::set<std::string> dirtyPositions_;
  std::set<std::string> dirtyAccounts_;
};

}  // namespace backend
