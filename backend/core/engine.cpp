// The engine's state: construction, start-up from the store, the records it writes,
// logins, push sequences and the operator's account operations.
#include "backend/core/engine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "backend/core/engine_detail.h"
#include "localdata/code_tables.h"
#include "vocabulary/push_fields.h"

namespace backend {

namespace lr = vocabulary::login_reply;
namespace lf = vocabulary::login_field;

namespace {

// Parses base 10. Empty or non-numeric text gives 0, so missing stored fields load as zero.
int64_t toInt(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

// An index past the end gives an empty string, so records with fewer fields load with default
// values.
std::string field(const std::vector<std::string>& f, std::size_t i) {
  return i < f.size() ? f[i] : std::string();
}

// Reports kept in memory per account for replays; older ones are read from the store.
constexpr std::size_t kRecentPushes = 4096;

// Puts a comma after every item, so {"a","b"} gives "a,b,". splitSet skips empty pieces, so the
// trailing comma round-trips.
std::string joinSet(const std::set<std::string>& items) {
  std::string out;
  for (const std::string& s : items) out += s + ",";
  return out;
}

// Splits on commas and drops empty pieces. For example, ",x,,y," gives {"x","y"}.
std::set<std::string> splitSet(const std::string& text) {
  std::set<std::string> out;
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find(',', begin);
    if (end == std::string::npos) end = text.size();
    if (end > begin) out.insert(text.substr(begin, end - begin));
    begin = end + 1;
  }
  return out;
}

// Accepts 1 to 16 ASCII letters or digits. Anything else is rejected before any map lookup.
bool validAccountId(const std::string& id) {
  if (id.empty() || id.size() > 16) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
}

}  // namespace

// ---- small pieces ----

void ManualClock::advance(int seconds) {
  // Carries whole days into the date. For example, 86000 seconds plus 1000 gives 87000, which
  // becomes 600 on the next date.
  now_.seconds += seconds;
  while (now_.seconds >= 86400) {
    now_.seconds -= 86400;
    now_.date = addDays(now_.date, 1);
  }
}

// Writes the status line first, then each row, each ending in a newline.
std::string Reply::body() const {
  std::string out = status;
  out += '\n';
  for (const std::string& row : rows) {
    out += row;
    out += '\n';
  }
  return out;
}

namespace detail {

// The success line is "A", the function, the request number and "Y", followed by the values in
// order.
std::string okStatus(int function, const std::string& number, const std::vector<std::string>& values) {
  LineWriter w;
  w.add("A").add(function).add(number).add("Y");
  for (const std::string& v : values) w.add(v);
  return w.str();
}

// On failure, value5 goes before the message, right after "N".
std::string failStatus(int function, const std::string& number, const std::string& message,
                       const std::string& value5) {
  LineWriter w;
  w.add("A").add(function).add(number).add("N").add(value5).add(message);
  return w.str();
}

Reply okReply(int function, const std::string& number, const std::vector<std::string>& values) {
  Reply r;
  r.status = okStatus(function, number, values);
  return r;
}

Reply failReply(int function, const std::string& number, const std::string& message) {
  Reply r;
  r.status = failStatus(function, number, message);
  return r;
}

// The status line carries the row count. Each row is prefixed with the function, its 1-based index
// and the count, so with 3 rows the second starts "function|2|3|". A row longer than kLineMax is
// cut back to the last '|' before the limit, so no field is split.
Reply rowsReply(int function, const std::string& number, const std::vector<std::string>& data) {
  Reply r;
  const std::string count = std::to_string(data.size());
  r.status = okStatus(function, number, {count});
  r.rowsFollow = true;
  r.rows.reserve(data.size());
  for (std::size_t i = 0; i < data.size(); ++i) {
    std::string row = std::to_string(function);
    row += '|';
    row += std::to_string(i + 1);
    row += '|';
    row += count;
    row += '|';
    row += data[i];
    if (row.size() > kLineMax) row.resize(row.rfind('|', kLineMax - 1) + 1);
    r.rows.push_back(std::move(row));
  }
  return r;
}

std::string rowData(const std::vector<std::string>& fields) {
  LineWriter w;
  for (const std::string& f : fields) w.add(f);
  return w.str();
}

std::string directionText(const std::string& code) { return localdata::directionText(code.c_str()); }
std::string offsetText(const std::string& code) { return localdata::offsetText(code.c_str()); }
std::string hedgeText(const std::string& code) { return localdata::hedgeText(code.c_str()); }
std::string stateText(const std::string& code) { return localdata::orderStateText(code.c_str()); }

}  // namespace detail

// ---- construction and start-up ----

Engine::Engine(const Clock& clock, PasswordHasher& hasher, EngineOptions options)
    : clock_(clock), hasher_(hasher), options_(std::move(options)), random_(options_.seed) {}

Engine::~Engine() = default;

// The store replays every record through loadRecord. After that, the indexes that are never stored
// are rebuilt: resting lists, open orders, position keys and account ids.
void Engine::load(Store& store) {
  store_ = &store;
  store.load([this](const StoredRecord& r) { loadRecord(r); });
  // Working orders rest on their contracts again; accounts find their positions.
  for (auto& [key, order] : orders_) {
    // Only working orders of the current trading day rest on their contracts again. Working orders
    // from earlier days stay in orders_ untouched.
    if (order.working() && order.day == tradingDay_) {
      restingByContract_[order.contract].push_back(order.number);
      accounts_[order.account].openOrders.push_back(order.number);
    }
  }
  for (auto& [key, position] : positions_) accounts_[position.account].positionKeys.push_back(key);
  // Entries created only by stored pushes have no id until this line sets it from the key.
  for (auto& [id, account] : accounts_) account.id = id;
  // Numbers are never given twice, whatever the stored counters say.
  for (const auto& [key, order] : orders_) {
    // Each counter is raised past the highest number already used today, even if the meta record
    // holds a lower value.
    if (order.day == tradingDay_) nextOrder_ = std::max(nextOrder_, order.number + 1);
  }
  for (const Deal& deal : deals_) {
    if (deal.day == tradingDay_) nextDeal_ = std::max(nextDeal_, deal.number + 1);
  }
  for (const auto& [key, c] : combinedOrders_) {
    if (c.day == tradingDay_) nextCombined_ = std::max(nextCombined_, c.number + 1);
  }
  // Conditional numbers are not tied to a day, so the counter is raised past every stored number.
  for (const auto& [number, c] : conditionals_) nextConditional_ = std::max(nextConditional_, toInt(number) + 1);
}

// Prepares a fresh engine with nothing stored. The reference day is fixed to today's date, and the
// meta record plus every contract's market day are written. Because announcedDay_ starts as the
// current trading day, no new-day message is sent for this first day.
void Engine::initialise(Effects& effects) {
  const Now now = clock_.now();
  referenceDay_ = now.date;
  tradingDay_ = tradingDayAt(now);
  contractCount_ = options_.contracts;
  reference_ = std::make_unique<ReferenceData>(referenceDay_, contractCount_);
  market_ = std::make_unique<Market>(*reference_, options_.seed);
  restingByContract_.assign(reference_->contracts().size(), {});
  announcedDay_ = tradingDay_;
  saveMeta(effects);
  for (int c = 0; c < market_->size(); ++c) saveMarketDay(c, effects);
}

// Reads fields by position, in the order the save methods write them. Records whose contract or
// combined code does not resolve are dropped. Those that need reference_ are also dropped if they
// arrive before the meta record.
void Engine::loadRecord(const StoredRecord& r) {
  const std::vector<std::string> f = decodeFields(r.data);
  switch (r.kind) {
    case RecordKind::Meta: {
      tradingDay_ = field(f, 0);
      referenceDay_ = field(f, 1);
      nextOrder_ = toInt(field(f, 2));
      nextDeal_ = toInt(field(f, 3));
      nextConditional_ = toInt(field(f, 4));
      nextCombined_ = toInt(field(f, 5));
      announcedDay_ = field(f, 6);
      marquee_ = field(f, 7);
      marqueeTime_ = field(f, 8);
      noticeText_ = field(f, 9);
      contractCount_ = static_cast<int>(toInt(field(f, 10)));
      // Rebuilds the reference data and market from the stored reference day and contract count,
      // so contract indexes match those in use when the records were saved.
      reference_ = std::make_unique<ReferenceData>(referenceDay_, contractCount_);
      market_ = std::make_unique<Market>(*reference_, options_.seed);
      restingByContract_.assign(reference_->contracts().size(), {});
      break;
    }
    case RecordKind::Account: {
      Account a;
      a.id = field(f, 0);
      a.name = field(f, 1);
      a.tradeHash = field(f, 2);
      a.fundHash = field(f, 3);
      a.passwordStates = field(f, 4);
      a.lastLoginDate = field(f, 5);
      a.lastLoginTime = field(f, 6);
      a.settlementRequired = field(f, 7);
      a.confirmedDay = field(f, 8);
      a.noticeFlag = field(f, 9);
      a.loginMessage = field(f, 10);
      a.frozen = field(f, 11) == "1";
      a.address = field(f, 12);
      a.identity = field(f, 13);
      a.branch = field(f, 14);
      a.preBalance = toInt(field(f, 15));
      a.deposit = toInt(field(f, 16));
      a.withdrawal = toInt(field(f, 17));
      a.closeProfit = toInt(field(f, 18));
      a.fee = toInt(field(f, 19));
      a.margin = toInt(field(f, 20));
      a.frozenMargin = toInt(field(f, 21));
      a.frozenFee = toInt(field(f, 22));
      a.lastStatementDay = field(f, 23);
      a.bulletinsConfirmed = splitSet(field(f, 24));
      a.onlineSeconds = toInt(field(f, 25));  // "" in records written before it was kept
      // operator[] creates the entry if a push record arrived first. The sequence and recent
      // pushes it gathered are kept across the assignment.
      Account& held = accounts_[a.id];
      a.sequence = held.sequence;
      a.recentPushes = std::move(held.recentPushes);
      held = std::move(a);
      break;
    }
    case RecordKind::Order: {
      Order o;
      o.day = field(f, 0);
      o.number = toInt(field(f, 1));
      o.account = field(f, 2);
      o.contract = reference_ ? reference_->contractIndex(field(f, 3)) : -1;
      if (o.contract < 0) return;
      o.direction = field(f, 4);
      o.offset = field(f, 5);
      o.hedge = field(f, 6);
      o.price = toInt(field(f, 7));
      o.volume = toInt(field(f, 8));
      o.priceType = field(f, 9);
      o.tradingCode = field(f, 10);
      o.localReference = field(f, 11);
      o.state = field(f, 12);
      o.dealt = toInt(field(f, 13));
      o.cancelled = toInt(field(f, 14));
      o.dealCost = toInt(field(f, 15));
      o.frozenMargin = toInt(field(f, 16));
      o.frozenFee = toInt(field(f, 17));
      o.fee = toInt(field(f, 18));
      o.sequence = toInt(field(f, 19));
      o.insertTime = field(f, 20);
      o.updateTime = field(f, 21);
      o.cancelTime = field(f, 22);
      o.lastDealTime = field(f, 23);
      o.message = field(f, 24);
      o.frozenToday = toInt(field(f, 25));
      o.frozenHistory = toInt(field(f, 26));
      o.combined = field(f, 27);
      o.leg = static_cast<int>(toInt(field(f, 28)));
      // Orders are keyed by day and number, since numbers restart each trading day.
      orders_[{o.day, o.number}] = std::move(o);
      break;
    }
    case RecordKind::Deal: {
      Deal d;
      d.day = field(f, 0);
      d.number = toInt(field(f, 1));
      d.order = toInt(field(f, 2));
      d.account = field(f, 3);
      d.contract = reference_ ? reference_->contractIndex(field(f, 4)) : -1;
      if (d.contract < 0) return;
      d.direction = field(f, 5);
      d.offset = field(f, 6);
      d.hedge = field(f, 7);
      d.volume = toInt(field(f, 8));
      d.price = toInt(field(f, 9));
      d.time = field(f, 10);
      d.tradingCode = field(f, 11);
      d.fee = toInt(field(f, 12));
      d.closeProfit = toInt(field(f, 13));
      d.margin = toInt(field(f, 14));
      d.closedOpenPrice = field(f, 15);
      d.closedHoldPrice = field(f, 16);
      d.line = field(f, 17);
      deals_.push_back(std::move(d));
      break;
    }
    case RecordKind::Position: {
      Position p;
      p.account = field(f, 0);
      p.contract = reference_ ? reference_->contractIndex(field(f, 1)) : -1;
      if (p.contract < 0) return;
      p.tradingCode = field(f, 2);
      p.side = field(f, 3);
      p.hedge = field(f, 4);
      p.today = toInt(field(f, 5));
      p.history = toInt(field(f, 6));
      p.frozenToday = toInt(field(f, 7));
      p.frozenHistory = toInt(field(f, 8));
      p.openCostToday = toInt(field(f, 9));
      p.openCostHistory = toInt(field(f, 10));
      p.holdCostHistory = toInt(field(f, 11));
      p.margin = toInt(field(f, 12));
      p.closeProfit = toInt(field(f, 13));
      p.creationPrice = toInt(field(f, 14));
      // Positions are keyed by the stored key, the same positionKey string that savePosition
      // writes.
      positions_[r.key] = std::move(p);
      break;
    }
    case RecordKind::Push: {
      const std::size_t slash = r.key.find('/');
      // Push keys are "account/sequence". A key without a slash is ignored.
      if (slash == std::string::npos) return;
      Account& a = accounts_[r.key.substr(0, slash)];
      const int64_t sequence = toInt(r.key.substr(slash + 1));
      // The account's sequence becomes the highest one stored, so new pushes continue after it.
      a.sequence = std::max(a.sequence, sequence);
      a.recentPushes.emplace_back(sequence, r.data);
      // Keeps at most kRecentPushes in memory by dropping the oldest.
      if (a.recentPushes.size() > kRecentPushes) a.recentPushes.pop_front();
      break;
    }
    case RecordKind::Statement: {
      std::vector<std::string> lines;
      for (std::string_view line : splitLines(r.data)) lines.emplace_back(line);
      statements_[r.key] = std::move(lines);
      break;
    }
    case RecordKind::Bulletin: {
      Bulletin b{field(f, 0), field(f, 1), field(f, 2), field(f, 3), field(f, 4)};
      bulletins_[b.number] = b;
      break;
    }
    case RecordKind::MarketDay: {
      if (!market_) return;
      const int c = reference_->contractIndex(r.key);
      if (c < 0) return;
      // The key is the contract code. The first three fields match saveMarketDay's pre-settlement,
      // pre-close and pre-open interest. The fourth field is not read.
      market_->openDay(c, toInt(field(f, 0)), toInt(field(f, 1)), toInt(field(f, 2)));
      break;
    }
    case RecordKind::Conditional: {
      ConditionalOrder c;
      c.number = field(f, 0);
      c.day = field(f, 1);
      c.account = field(f, 2);
      c.contract = reference_ ? reference_->contractIndex(field(f, 3)) : -1;
      if (c.contract < 0) return;
      c.direction = field(f, 4);
      c.offset = field(f, 5);
      c.hedge = field(f, 6);
      c.price = toInt(field(f, 7));
      c.volume = toInt(field(f, 8));
      c.priceType = field(f, 9);
      c.trigger = field(f, 10);
      c.triggerPrice = toInt(field(f, 11));
      c.confirm = field(f, 12) == "1";
      c.tradingCode = field(f, 13);
      c.status = field(f, 14);
      c.createTime = field(f, 15);
      c.triggerTime = field(f, 16);
      c.message = field(f, 17);
      c.order = toInt(field(f, 18));
      c.asked = field(f, 19) == "1";
      c.partner = field(f, 20);
      conditionals_[c.number] = std::move(c);
      break;
    }
    case RecordKind::Combined: {
      CombinedOrder c;
      c.day = field(f, 0);
      c.number = toInt(field(f, 1));
      c.account = field(f, 2);
      c.combined = reference_ ? reference_->combinedIndex(field(f, 3)) : -1;
      if (c.combined < 0) return;
      c.direction = field(f, 4);
      c.offset = field(f, 5);
      c.hedge = field(f, 6);
      c.price = toInt(field(f, 7));
      c.volume = toInt(field(f, 8));
      c.priceType = field(f, 9);
      c.tradingCode = field(f, 10);
      c.state = field(f, 11);
      c.leg1Dealt = toInt(field(f, 12));
      c.leg2Dealt = toInt(field(f, 13));
      c.leg1Price = toInt(field(f, 14));
      c.leg2Price = toInt(field(f, 15));
      c.sequence = toInt(field(f, 16));
      c.insertTime = field(f, 17);
      c.cancelTime = field(f, 18);
      c.leg1Order = toInt(field(f, 19));
      c.leg2Order = toInt(field(f, 20));
      combinedOrders_[{c.day, c.number}] = std::move(c);
      break;
    }
  }
}

// ---- records ----

void Engine::saveMeta(Effects& effects) {
  // The field order must match the indexes 0 to 10 read by loadRecord for Meta.
  effects.records.push_back(
      {RecordKind::Meta, "state",
       encodeFields({tradingDay_, referenceDay_, std::to_string(nextOrder_), std::to_string(nextDeal_),
                     std::to_string(nextConditional_), std::to_string(nextCombined_), announcedDay_,
                     marquee_, marqueeTime_, noticeText_, std::to_string(contractCount_)}),
       false});
}

// Writes fields in the order loadRecord reads them, 0 to 25. bulletinsConfirmed is joined with
// commas.
void Engine::saveAccount(const Account& a, Effects& effects) {
  effects.records.push_back(
      {RecordKind::Account, a.id,
       encodeFields({a.id, a.name, a.tradeHash, a.fundHash, a.passwordStates, a.lastLoginDate,
                     a.lastLoginTime, a.settlementRequired, a.confirmedDay, a.noticeFlag,
                     a.loginMessage, a.frozen ? "1" : "0", a.address, a.identity, a.branch,
                     std::to_string(a.preBalance), std::to_string(a.deposit),
                     std::to_string(a.withdrawal), std::to_string(a.closeProfit),
                     std::to_string(a.fee), std::to_string(a.margin), std::to_string(a.frozenMargin),
                     std::to_string(a.frozenFee), a.lastStatementDay,
                     joinSet(a.bulletinsConfirmed), std::to_string(a.onlineSeconds)}),
       false});
}

void Engine::saveOrder(const Order& o, Effects& effects) {
  // The key is the day and the padded number, matching the orders_ map key of day and number.
  effects.records.push_back(
      {RecordKind::Order, o.day + "/" + paddedNumber(o.number),
       encodeFields({o.day, std::to_string(o.number), o.account, reference_->contracts()[o.contract].code,
                     o.direction, o.offset, o.hedge, std::to_string(o.price), std::to_string(o.volume),
                     o.priceType, o.tradingCode, o.localReference, o.state, std::to_string(o.dealt),
                     std::to_string(o.cancelled), std::to_string(o.dealCost),
                     std::to_string(o.frozenMargin), std::to_string(o.frozenFee), std::to_string(o.fee),
                     std::to_string(o.sequence), o.insertTime, o.updateTime, o.cancelTime,
                     o.lastDealTime, o.message, std::to_string(o.frozenToday),
                     std::to_string(o.frozenHistory), o.combined, std::to_string(o.leg)}),
       false});
}

void Engine::saveDeal(const Deal& d, Effects& effects) {
  effects.records.push_back(
      {RecordKind::Deal, d.day + "/" + paddedNumber(d.number),
       encodeFields({d.day, std::to_string(d.number), std::to_string(d.order), d.account,
                     reference_->contracts()[d.contract].code, d.direction, d.offset, d.hedge,
                     std::to_string(d.volume), std::to_string(d.price), d.time, d.tradingCode,
                     std::to_string(d.fee), std::to_string(d.closeProfit), std::to_string(d.margin),
                     d.closedOpenPrice, d.closedHoldPrice, d.line}),
       false});
}

void Engine::savePosition(const Position& p, Effects& effects) {
  // Uses the same key settle uses for deletion, so the record loads back into positions_ under the
  // map key.
  const std::string key = positionKey(p.account, p.contract, p.tradingCode, p.side, p.hedge);
  effects.records.push_back(
      {RecordKind::Position, key,
       encodeFields({p.account, reference_->contracts()[p.contract].code, p.tradingCode, p.side,
                     p.hedge, std::to_string(p.today), std::to_string(p.history),
                     std::to_string(p.frozenToday), std::to_string(p.frozenHistory),
                     std::to_string(p.openCostToday), std::to_string(p.openCostHistory),
                     std::to_string(p.holdCostHistory), std::to_string(p.margin),
                     std::to_string(p.closeProfit), std::to_string(p.creationPrice)}),
       false});
}

void Engine::saveConditional(const ConditionalOrder& c, Effects& effects) {
  effects.records.push_back(
      {RecordKind::Conditional, c.number,
       encodeFields({c.number, c.day, c.account, reference_->contracts()[c.contract].code,
                     c.direction, c.offset, c.hedge, std::to_string(c.price), std::to_string(c.volume),
                     c.priceType, c.trigger, std::to_string(c.triggerPrice), c.confirm ? "1" : "0",
                     c.tradingCode, c.status, c.createTime, c.triggerTime, c.message,
                     std::to_string(c.order), c.asked ? "1" : "0", c.partner}),
       false});
}

void Engine::saveCombined(const CombinedOrder& c, Effects& effects) {
  effects.records.push_back(
      {RecordKind::Combined, c.day + "/" + paddedNumber(c.number),
       encodeFields({c.day, std::to_string(c.number), c.account, reference_->combined()[c.combined].code,
                     c.direction, c.offset, c.hedge, std::to_string(c.price), std::to_string(c.volume),
                     c.priceType, c.tradingCode, c.state, std::to_string(c.leg1Dealt),
                     std::to_string(c.leg2Dealt), std::to_string(c.leg1Price),
                     std::to_string(c.leg2Price), std::to_string(c.sequence), c.insertTime,
                     c.cancelTime, std::to_string(c.leg1Order), std::to_string(c.leg2Order)}),
       false});
}

// Saves the pre-day values openDay last set. The MarketDay case in loadRecord feeds them back into
// openDay.
void Engine::saveMarketDay(int contract, Effects& effects) {
  const Book& b = market_->book(contract);
  effects.records.push_back({RecordKind::MarketDay, reference_->contracts()[contract].code,
                             encodeFields({std::to_string(b.preSettlement), std::to_string(b.preClose),
                                           std::to_string(b.preOpenInterest), tradingDay_}),
                             false});
}

// Writes the current state of each dirty order, position and account once. Keys removed since they
// were marked, such as positions erased in settle, are skipped. All three sets are cleared
// afterwards.
void Engine::flush(Effects& effects) {
  for (const auto& key : dirtyOrders_) {
    auto it = orders_.find(key);
    if (it != orders_.end()) saveOrder(it->second, effects);
  }
  for (const std::string& key : dirtyPositions_) {
    auto it = positions_.find(key);
    if (it != positions_.end()) savePosition(it->second, effects);
  }
  for (const std::string& id : dirtyAccounts_) {
    auto it = accounts_.find(id);
    if (it != accounts_.end()) saveAccount(it->second, effects);
  }
  dirtyOrders_.clear();
  dirtyPositions_.clear();
  dirtyAccounts_.clear();
}

// ---- pushes ----

std::string Engine::pushHeader(const std::string& account, int64_t sequence, int function) const {
  const Now now = clock_.now();
  LineWriter w;
  w.add("P").add(account).add(static_cast<long long>(sequence)).add(function).add(tradingDay_);
  w.add(timeText(now.seconds)).add("0");
  return w.str();
}

// The sequence is incremented first, so an account's first push is 1. The line is cut at kLineMax
// on a separator, stored under the account and the 16-digit padded sequence, kept in memory up to
// kRecentPushes, and handed out for delivery.
int64_t Engine::push(Account& account, int function, const std::string& body, Effects& effects) {
  const int64_t sequence = ++account.sequence;
  std::string line = pushHeader(account.id, sequence, function) + body;
  if (line.size() > kLineMax) line.resize(line.rfind('|', kLineMax - 1) + 1);
  effects.records.push_back({RecordKind::Push, account.id + "/" + paddedNumber(sequence, 16), line, false});
  account.recentPushes.emplace_back(sequence, line);
  if (account.recentPushes.size() > kRecentPushes) account.recentPushes.pop_front();
  effects.pushes.push_back({account.id, sequence, std::move(line)});
  return sequence;
}

// Returns pushes with sequence above after and up to upTo. Those older than the first one in
// memory come from the store, the rest from recentPushes.
std::vector<std::pair<int64_t, std::string>> Engine::pushesAfter(const std::string& accountId,
                                                                 int64_t after, int64_t upTo) {
  std::vector<std::pair<int64_t, std::string>> out;
  auto it = accounts_.find(accountId);
  if (it == accounts_.end()) return out;
  const Account& account = it->second;
  // With nothing in memory, firstInMemory is one past the last sequence, so every requested push
  // comes from the store.
  const int64_t firstInMemory = account.recentPushes.empty() ? account.sequence + 1
                                                             : account.recentPushes.front().first;
  // The store is read only if something older than memory is wanted and a store was given to load.
  if (after + 1 < firstInMemory && store_ != nullptr) {
    // Older than what memory keeps: read them from the store, in order.
    for (const StoredRecord& r :
         store_->range(RecordKind::Push, accountId + "/" + paddedNumber(after + 1, 16),
                       accountId + "/" + paddedNumber(std::min(firstInMemory, upTo + 1), 16),
                       1 << 30)) {
      out.emplace_back(toInt(r.key.substr(r.key.find('/') + 1)), r.data);
    }
  }
  for (const auto& [sequence, line] : account.recentPushes) {
    if (sequence > after && sequence <= upTo) out.emplace_back(sequence, line);
  }
  return out;
}

// ---- logins ----

std::string Engine::sessionCodeFor(const std::string& account) const {
  auto it = sessionCodes_.find(account);
  return it == sessionCodes_.end() ? std::string() : it->second;
}

// Checks in order: gateway "T", a valid and known account, lockout, password, then frozen. Only a
// password mismatch counts toward lockout. A frozen account is refused after its password has been
// verified.
LoginResult Engine::loginTrading(const std::string& text, const std::string&, Effects& effects) {
  LoginResult result;
  const LineReader line(text);
  const Now now = clock_.now();
  const int minute = now.seconds / 60;
  auto fail = [&](const char* message) {
    // The reply's first fields name the gateway: "A|T|...".
    LineWriter w;
    w.add("A").add("T").add("0").add("N").add(line.trimmed(lf::kAccount)).add(message);
    result.reply.status = w.str();
    return result;
  };
  if (line.trimmed(lf::kGateway) != "T") return fail(detail::text::kBadRequest);
  const std::string id = line.trimmed(lf::kAccount);
  auto it = accounts_.find(id);
  if (!validAccountId(id) || it == accounts_.end()) return fail(detail::text::kBadLogin);
  Account& a = it->second;
  auto locked = lockedUntil_.find(id);
  // The lock compares minutes since midnight.
  if (locked != lockedUntil_.end() && minute < locked->second) return fail(detail::text::kLocked);
  if (!hasher_.verify(line.text(lf::kPassword), a.tradeHash)) {
    // Five failures lock the account for ten minutes and reset the count. For example, the fifth
    // failure at minute 600 sets the lock to 610, so logins before minute 610 get kLocked even
    // with the right password.
    if (++failedLogins_[id] >= 5) {
      lockedUntil_[id] = minute + 10;
      failedLogins_[id] = 0;
    }
    return fail(detail::text::kBadLogin);
  }
  if (a.frozen) return fail(detail::text::kFrozenAccount);
  failedLogins_.erase(id);
  lockedUntil_.erase(id);

  // One code per account per trading day: later logins reuse it until settle clears sessionCodes_.
  // A new code is 48 random bits printed as 12 hex digits.
  std::string& code = sessionCodes_[id];
  if (code.empty()) {
    char text16[32];
    std::snprintf(text16, sizeof text16, "%012llx",
                  static_cast<unsigned long long>(random_.next() & 0xFFFFFFFFFFFFull));
    code = text16;
  }
  // The settlement flags mean something only once a statement exists. They report confirmed when
  // confirmedDay equals the last statement day.
  const bool statementWaiting = !a.lastStatementDay.empty();
  LineWriter w;
  w.add("A").add("T").add("0").add("Y");
  // Values are indexed by field number and only kFirstUnpacked through
  // kFirstUnpacked+kUnpackedCount-1 are sent, so any field not set goes out empty.
  std::vector<std::string> values(lr::kFirstUnpacked + lr::kUnpackedCount, "");
  auto set = [&values](int fieldNumber, const std::string& value) { values[fieldNumber] = value; };
  set(lr::kAccount, a.id);
  set(lr::kAccountNameOrMessage, a.name);
  set(lr::kBackEndVersion, options_.backEndVersion);
  set(lr::kTradingDay, tradingDay_);
  set(lr::kLastLoginDate, a.lastLoginDate);
  set(lr::kLastLoginTime, a.lastLoginTime);
  set(lr::kSettlementRequired, statementWaiting ? a.settlementRequired : "0");
  set(lr::kSettlementConfirmed, statementWaiting && a.confirmedDay == a.lastStatementDay ? "1" : "0");
  set(lr::kNoticeFlag, a.noticeFlag);
  set(lr::kPasswordStates, a.passwordStates);
  set(lr::kLoginMessage, a.loginMessage);
  set(lr::kVersionCode1, options_.versionCode1);
  set(lr::kVersionCode2, options_.versionCode2);
  set(lr::kAccountName, a.name);
  set(lr::kChannel, "3");
  set(lr::kSessionCode, code);
  set(lr::kAddress, a.address);
  set(lr::kIdentity, a.identity);
  set(lr::kBranch, a.branch);
  set(lr::kNaturalDate, now.date);
  set(lr::kServerTime, timeText(now.seconds));
  set(lr::kTradeStatus, std::to_string(status_ < 0 ? 3 : status_));
  set(lr::kHeartbeatSeconds, std::to_string(options_.heartbeatSeconds));
  set(lr::kLastSequence, std::to_string(a.sequence));
  set(lr::kCurrency, "CNY");
  // A negative status_ is reported as 3 in kTradeStatus.
  for (int n = lr::kFirstUnpacked; n < lr::kFirstUnpacked + lr::kUnpackedCount; ++n) w.add(values[n]);
  result.reply.status = w.str();
  result.ok = true;
  result.account = id;
  result.sessionCode = code;
  // The client's last seen sequence is used for replay. A negative value is clamped to 0.
  result.lastSequence = line.integer(lf::kLastSequence);
  if (result.lastSequence < 0) result.lastSequence = 0;

  // The login time is recorded after the reply is built, so the reply shows the previous login.
  a.lastLoginDate = now.date;
  a.lastLoginTime = timeText(now.seconds);
  saveAccount(a, effects);
  return result;
}

// Checks only the gateway letter "Q". There is no account or password, and success carries the
// trading day and server time.
Reply Engine::loginQuote(const std::string& text) {
  const LineReader line(text);
  const Now now = clock_.now();
  Reply r;
  LineWriter w;
  if (line.trimmed(lf::kGateway) != "Q") {
    w.add("A").add("Q").add("0").add("N").add("").add(detail::text::kBadRequest);
  } else {
    w.add("A").add("Q").add("0").add("Y").add(tradingDay_).add(timeText(now.seconds));
  }
  r.status = w.str();
  return r;
}

// ---- operator ----

Account* Engine::findAccount(const std::string& id) {
  auto it = accounts_.find(id);
  return it == accounts_.end() ? nullptr : &it->second;
}

bool Engine::createAccount(const std::string& id, const std::string& password, const std::string& name,
                           Money funds, Effects& effects, std::string* error) {
  if (!validAccountId(id)) {
    *error = "account ids are 1 to 16 letters or digits";
    return false;
  }
  // An entry that exists without a trade hash, such as one made by a stored push, is taken over
  // instead of rejected.
  if (accounts_.count(id) != 0 && !accounts_[id].tradeHash.empty()) {
    *error = "account " + id + " exists";
    return false;
  }
  Account& a = accounts_[id];
  a.id = id;
  a.name = name.empty() ? id : name;
  // Both the trading and the fund password start from the same password. The funds become the
  // opening preBalance.
  a.tradeHash = hasher_.hash(password);
  a.fundHash = hasher_.hash(password);
  a.preBalance = funds;
  a.passwordStates = "22";
  saveAccount(a, effects);
  return true;
}

bool Engine::resetPassword(const std::string& id, const std::string& password, bool fund,
                           Effects& effects, std::string* error) {
  Account* a = findAccount(id);
  if (a == nullptr) {
    *error = "no account " + id;
    return false;
  }
  (fund ? a->fundHash : a->tradeHash) = hasher_.hash(password);
  // Makes sure the states string has two characters. Position 0 marks the trading password and
  // position 1 the fund password. The reset also clears any failure count and lockout.
  if (a->passwordStates.size() < 2) a->passwordStates = "00";
  a->passwordStates[fund ? 1 : 0] = '1';
  failedLogins_.erase(id);
  lockedUntil_.erase(id);
  saveAccount(*a, effects);
  return true;
}

// Current clock time as text, as used in broadcasts, bulletins and cancel times.
std::string Engine::nowTime() const { return timeText(clock_.now().seconds); }

}  // namespace backend
