// The trading day: the session schedule with its trade-status broadcasts, the market's
// steps, the end-of-day settlement with its statements, and the operator's messages.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "backend/core/engine.h"
#include "backend/core/engine_detail.h"
#include "vocabulary/push_fields.h"

namespace backend {

namespace bf = vocabulary::broadcast_field;
namespace kind = vocabulary::push_kind;

namespace {

// Converts an hour and minute to seconds since midnight. For example hm(15, 30) = 15*3600 + 30*60
// = 55800, which is kSettlementTime, the cut-off tradingDayAt uses.
constexpr int hm(int h, int m) { return h * 3600 + m * 60; }
constexpr int kSettlementTime = hm(15, 30);

// Gives the label used in status broadcasts. Any value other than the three named statuses, not
// only kStatusClosed, falls through to the closed label.
const char* statusName(int status) {
  switch (status) {
    case bf::kStatusPreOpen: return "集合竞价";
    case bf::kStatusTrading: return "连续交易";
    case bf::kStatusPaused: return "休市";
    default: return "收市";
  }
}

// Right-pads with spaces up to width, counted in bytes of the std::string. Longer text is returned
// whole and never cut.
std::string pad(const std::string& text, std::size_t width) {
  std::string out = text;
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

}  // namespace

// Derives the session status from the weekday number and the seconds since midnight. Under
// Schedule::Always every moment is continuous trading. Weekday numbers 6 and above are closed all
// day. For example, weekday 2 at 10:20 (37200 s) is past 10:15 (36900) but before 10:30 (37800),
// so it is Paused.
int Engine::statusAt(const Now& now) const {
  if (options_.schedule == Schedule::Always) return bf::kStatusTrading;
  const int w = weekdayOf(now.date);
  const int t = now.seconds;
  if (w >= 6) return bf::kStatusClosed;
  // Before 08:55, weekday 1 reads as closed, while the other weekdays read as paused.
  if (t < hm(8, 55)) return w == 1 ? bf::kStatusClosed : bf::kStatusPaused;
  if (t < hm(9, 0)) return bf::kStatusPreOpen;
  if (t < hm(10, 15)) return bf::kStatusTrading;
  if (t < hm(10, 30)) return bf::kStatusPaused;
  if (t < hm(11, 30)) return bf::kStatusTrading;
  if (t < hm(13, 30)) return bf::kStatusPaused;
  if (t < hm(15, 0)) return bf::kStatusTrading;
  // The gap between the day session and the evening pre-open is closed. The 15:30 settlement
  // cut-off falls inside it.
  if (t < hm(20, 55)) return bf::kStatusClosed;
  if (t < hm(21, 0)) return bf::kStatusPreOpen;
  if (t < hm(23, 0)) return bf::kStatusTrading;
  // From 23:00 until midnight the status is paused.
  return bf::kStatusPaused;
}

// Under Always, a trading day that is already set stays fixed until settle moves it. Under
// Exchange, a weekday before 15:30 belongs to its own date, and anything later belongs to the next
// weekday. For example, a weekday at 21:00 gives nextWeekday(date), so the evening session counts
// toward the following trading day.
std::string Engine::tradingDayAt(const Now& now) const {
  if (options_.schedule == Schedule::Always && !tradingDay_.empty()) return tradingDay_;
  const bool weekday = weekdayOf(now.date) <= 5;
  // This line is reached under Always only while tradingDay_ is still empty. It gives the date
  // itself on a weekday, otherwise the following weekday.
  if (options_.schedule == Schedule::Always) return weekday ? now.date : nextWeekday(now.date);
  if (weekday && now.seconds < kSettlementTime) return now.date;
  return nextWeekday(now.date);
}

// Sends the line with an empty account and sequence 0, straight into effects.pushes and not
// through push(). It therefore gets no account sequence and no stored record. Every field from
// kKind+1 to kLast is written, most of them empty, so the line always has the same field count.
void Engine::broadcastStatus(Effects& effects) {
  LineWriter full;
  full.add("P").add("").add("0").add(kind::kBroadcast).add(tradingDay_).add(nowTime()).add("0").add("");
  full.add(std::to_string(bf::kTradeStatus));
  for (int n = bf::kKind + 1; n <= bf::kLast; ++n) {
    if (n == bf::kText) full.add(std::string("交易状态：") + statusName(status_));
    else if (n == bf::kStatusText) full.add(statusName(status_));
    else if (n == bf::kStatusNumber) full.add(std::to_string(status_));
    else full.add("");
  }
  effects.pushes.push_back({"", 0, full.str()});
}

// The flush after the market step writes the orders, positions and accounts that matching marked
// dirty into the same effects batch.
void Engine::tick(Effects& effects, bool stepMarket) {
  tickMarket(effects, stepMarket);
  flush(effects);
}

void Engine::tickMarket(Effects& effects, bool stepMarket) {
  const Now now = clock_.now();
  // Under Exchange, settlement runs as soon as the clock's trading day passes the stored one, for
  // example at the first tick after 15:30. It runs before the status check, so the status
  // broadcast below already carries the new day.
  if (options_.schedule == Schedule::Exchange && tradingDay_ < tradingDayAt(now)) settle(effects);
  const int status = statusAt(now);
  // A broadcast goes out only when the status changes, so repeated ticks within one session send
  // nothing.
  if (status != status_) {
    status_ = status;
    broadcastStatus(effects);
  }
  // The new-day message goes out once per trading day, at the first tick that sees pre-open or
  // trading. announcedDay_ is saved in the meta record, so a restart does not repeat the message.
  if (announcedDay_ != tradingDay_ &&
      (status_ == bf::kStatusPreOpen || status_ == bf::kStatusTrading)) {
    announcedDay_ = tradingDay_;
    broadcast(std::string("新交易日开始：") + tradingDay_, -1, "", effects);
    saveMeta(effects);
  }
  // Status changes and settlement above still happen when stepMarket is false or the market is not
  // in continuous trading. Only the price steps and matching are skipped.
  if (!stepMarket || status_ != bf::kStatusTrading) return;
  for (int c = 0; c < market_->size(); ++c) {
    market_->step(c, now.seconds);
    effects.quotes.push_back(c);
    // Every contract's quote is pushed, but matching runs only where orders are resting.
    if (!restingByContract_[c].empty()) matchContract(c, effects);
  }
  // checkConditionals takes a contract, so it runs once per live conditional order, possibly
  // several times for the same contract in one tick.
  for (auto& [number, c] : conditionals_) {
    if (c.status == "0" || c.status == "7") checkConditionals(c.contract, effects);
  }
  for (auto& [key, c] : combinedOrders_) {
    if (c.state == "a" || c.state == "p") matchCombined(c, effects);
  }
}

// The order of steps matters. Orders end first. Then settlement prices are fixed. Statements are
// written from the day's unrolled figures. Only after that do positions and balances roll, and the
// day, counters and books move on.
void Engine::settle(Effects& effects) {
  // The day is copied because tradingDay_ is replaced near the end, while statements and
  // lastStatementDay need the day being settled.
  const std::string day = tradingDay_;
  // Open orders end with the day.
  for (auto& [key, order] : orders_) {
    if (order.working()) finishOrder(order, "", effects);
  }
  for (auto& [key, c] : combinedOrders_) {
    if (c.state == "a" || c.state == "p") {
      // A combined order with any completed volume ends as "b", one with none ends as "d". The
      // sequence is raised so the deletion report is newer than the order's earlier reports.
      c.state = c.completed() > 0 ? "b" : "d";
      c.sequence += 1;
      c.cancelTime = nowTime();
      push(accounts_[c.account], kind::kCombinedOrderDeletion, combinedLine(c, kind::kCombinedOrderDeletion),
           effects);
      saveCombined(c, effects);
    }
  }
  for (auto& [number, c] : conditionals_) {
    // Conditional orders still pending, in states "0" or "7", or waiting on a confirmation (asked)
    // are all closed to status "2" and reported.
    if (c.status == "0" || c.status == "7" || c.asked) {
      c.status = "2";
      c.asked = false;
      push(accounts_[c.account], kind::kConditionalOrder,
           conditionalLine(c, vocabulary::conditional_field::kStatusChange, c.status, "", ""), effects);
      saveConditional(c, effects);
    }
  }
  // The lists can be emptied wholesale because every working order was finished above.
  for (auto& list : restingByContract_) list.clear();

  std::vector<Price> settlement(market_->size());
  for (int c = 0; c < market_->size(); ++c) {
    settlement[c] = market_->settlementPrice(c);
    market_->book(c).settlement = settlement[c];
  }
  // Positions marked to the settlement price; the profit goes into the balance.
  std::map<std::string, Money> marked;
  std::map<std::string, Money> margins;
  for (auto& [key, p] : positions_) {
    const int64_t volume = p.volume();
    if (volume == 0) continue;
    const Product& product = reference_->productOf(p.contract);
    const Price s = settlement[p.contract];
    // Marks the position to settlement: settlement value minus history hold cost minus today's
    // open cost, times the multiplier, divided by 100 and rounded. For example, s=3500, volume 2,
    // holdCostHistory 6900, openCostToday 0 and multiplier 10 give (7000-6900)*10/100 = 10. A long
    // position ("0") gains it and a short position loses it.
    const Money difference = std::llround(
        static_cast<double>(s * volume - p.holdCostHistory - p.openCostToday) * product.multiplier / 100.0);
    marked[p.account] += p.side == "0" ? difference : -difference;
  }
  for (auto& [id, account] : accounts_) {
    // Entries without a trade hash get no statement. Such entries can exist in accounts_ after an
    // operator[] lookup, such as one from a stored push.
    if (account.tradeHash.empty()) continue;
    // The statement is written before the balances roll, so it still shows the day's deposits,
    // fees and close profit.
    writeStatement(account, day, marked[id], effects);
  }
  // Rolls each position: all volume becomes history and today's open cost folds into history. The
  // hold cost is reset to settlement value, so the next day's marking measures from this
  // settlement.
  for (auto& [key, p] : positions_) {
    const int64_t volume = p.volume();
    const Price s = settlement[p.contract];
    p.history = volume;
    p.today = 0;
    p.frozenHistory = p.frozenToday = 0;
    p.openCostHistory += p.openCostToday;
    p.openCostToday = 0;
    p.holdCostHistory = s * volume;
    p.margin = volume > 0 ? marginFor(p.contract, s, volume) : 0;
    p.closeProfit = 0;
    margins[p.account] += p.margin;
    if (volume == 0) {
      // A flat position gets a deletion record (last field true) instead of a save.
      effects.records.push_back({RecordKind::Position, key, "", true});
    } else {
      savePosition(p, effects);
    }
  }
  // Flat positions are erased only after the loop above has saved or deleted every key.
  for (auto it = positions_.begin(); it != positions_.end();) {
    it = it->second.volume() == 0 ? positions_.erase(it) : std::next(it);
  }
  for (auto& [id, account] : accounts_) {
    // Drops keys of positions just erased, so positionKeys only names live positions.
    account.positionKeys.erase(std::remove_if(account.positionKeys.begin(), account.positionKeys.end(),
                                              [this](const std::string& k) { return positions_.count(k) == 0; }),
                               account.positionKeys.end());
    account.openOrders.clear();
    if (account.tradeHash.empty()) continue;
    // Uses the same formula as closing in writeStatement, so the new preBalance equals the
    // statement's closing balance.
    account.preBalance = account.preBalance + account.deposit - account.withdrawal + account.closeProfit +
                         marked[id] - account.fee;
    account.deposit = account.withdrawal = account.closeProfit = account.fee = 0;
    account.frozenMargin = account.frozenFee = 0;
    account.margin = margins[id];
    account.lastStatementDay = day;
    saveAccount(account, effects);
  }

  // The next trading day: the market opens at the settlement prices.
  std::string next = nextWeekday(day);
  // Under Exchange the new day is the later of the next weekday and the clock's trading day. One
  // settlement therefore covers a gap of several days.
  if (options_.schedule == Schedule::Exchange) next = std::max(next, tradingDayAt(clock_.now()));
  tradingDay_ = next;
  // Order, deal and combined numbers restart at 1 each trading day. Their keys include the day, so
  // this does not collide with earlier days.
  nextOrder_ = nextDeal_ = nextCombined_ = 1;
  for (int c = 0; c < market_->size(); ++c) {
    const Book& b = market_->book(c);
    // The settlement price becomes the pre-settlement and the last price becomes the pre-close.
    market_->openDay(c, settlement[c], b.last, b.openInterest);
    saveMarketDay(c, effects);
    effects.quotes.push_back(c);
  }
  // Clears the session codes so the first login on the new day gets a fresh code.
  sessionCodes_.clear();
  saveMeta(effects);
  // finishOrder and the steps above leave dirty orders, positions and accounts, and this flush
  // writes them.
  flush(effects);
  // Under Always no tick waits for a pre-open status, so the new day is announced here.
  if (options_.schedule == Schedule::Always) {
    announcedDay_ = tradingDay_;
    broadcast(std::string("新交易日开始：") + tradingDay_, -1, "", effects);
  }
}

// Builds fixed-width text lines, formatting each through a 512-byte buffer that snprintf cuts
// short if exceeded. The lines are kept in statements_ and written as a record under
// "account/day". The closing figure uses the same formula settle applies to preBalance.
void Engine::writeStatement(Account& a, const std::string& day, Money profit, Effects& effects) {
  std::vector<std::string> lines;
  char text[512];
  lines.push_back("                              交易结算单");
  std::snprintf(text, sizeof text, "账号：%s  户名：%s  交易日：%s", a.id.c_str(), a.name.c_str(), day.c_str());
  lines.push_back(text);
  lines.push_back(std::string(72, '-'));
  lines.push_back("资金状况");
  const Money closing = a.preBalance + a.deposit - a.withdrawal + a.closeProfit + profit - a.fee;
  std::snprintf(text, sizeof text, "上日结存：%14s   当日入金：%14s   当日出金：%14s",
                formatMoney(a.preBalance).c_str(), formatMoney(a.deposit).c_str(),
                formatMoney(a.withdrawal).c_str());
  lines.push_back(text);
  std::snprintf(text, sizeof text, "平仓盈亏：%14s   持仓盯市：%14s   手续费：  %14s",
                formatMoney(a.closeProfit).c_str(), formatMoney(profit).c_str(), formatMoney(a.fee).c_str());
  lines.push_back(text);
  std::snprintf(text, sizeof text, "当日结存：%14s   保证金：  %14s",
                formatMoney(closing).c_str(), formatMoney(a.margin).c_str());
  lines.push_back(text);
  lines.push_back(std::string(72, '-'));
  lines.push_back("成交记录");
  lines.push_back("成交编号  合约        买卖  开平  手数  成交价        手续费      平仓盈亏");
  // Scans every deal, keeping only this account's deals on this day.
  for (const Deal& d : deals_) {
    if (d.account != a.id || d.day != day) continue;
    std::snprintf(text, sizeof text, "%-8lld  %-10s  %-4s  %-4s  %4lld  %-12s  %10s  %10s",
                  static_cast<long long>(d.number), reference_->contracts()[d.contract].code.c_str(),
                  detail::directionText(d.direction).c_str(), detail::offsetText(d.offset).c_str(),
                  static_cast<long long>(d.volume),
                  formatPrice(d.price, decimalsOfTick(market_->tick(d.contract))).c_str(),
                  formatMoney(d.fee).c_str(), formatMoney(d.closeProfit).c_str());
    lines.push_back(text);
  }
  lines.push_back(std::string(72, '-'));
  lines.push_back("持仓汇总");
  lines.push_back("合约        方向  持仓  今仓  结算价");
  // Runs before settle prunes positionKeys and rolls positions, so the today column still shows
  // the day's own volume.
  for (const std::string& key : a.positionKeys) {
    auto it = positions_.find(key);
    if (it == positions_.end() || it->second.volume() == 0) continue;
    const Position& p = it->second;
    std::snprintf(text, sizeof text, "%-10s  %-4s  %4lld  %4lld  %s",
                  pad(reference_->contracts()[p.contract].code, 10).c_str(), p.side == "0" ? "多" : "空",
                  static_cast<long long>(p.volume()), static_cast<long long>(p.today),
                  formatPrice(market_->settlementPrice(p.contract), decimalsOfTick(market_->tick(p.contract))).c_str());
    lines.push_back(text);
  }
  const std::string key = a.id + "/" + day;
  std::string data;
  for (const std::string& line : lines) data += line + "\n";
  // Replaces any earlier statement for the same account and day.
  statements_[key] = lines;
  effects.records.push_back({RecordKind::Statement, key, data, false});
}

// Returns an empty vector when no statement was written for that account and day.
std::vector<std::string> Engine::statement(const std::string& account, const std::string& day) const {
  auto it = statements_.find(account + "/" + day);
  return it == statements_.end() ? std::vector<std::string>() : it->second;
}

// ---- operator messages ----

void Engine::broadcast(const std::string& text, int level, const std::string& target, Effects& effects) {
  // An empty target goes into the target-account field as a single space. The push itself carries
  // the empty target and sequence 0, so it is neither stored nor numbered per account.
  LineWriter w;
  w.add("P").add(target).add("0").add(kind::kBroadcast).add(tradingDay_).add(nowTime()).add("0").add("");
  // level < 0: the trading-day start (kind 1); otherwise a message of that level.
  w.add(level < 0 ? std::to_string(bf::kTradingDayStart) : std::to_string(bf::kMessage));
  // Fills every field up to kLast, so the line has the same field count as broadcastStatus lines.
  for (int n = bf::kKind + 1; n <= bf::kLast; ++n) {
    if (n == bf::kTargetAccount) w.add(target.empty() ? " " : target);
    else if (n == bf::kLevel) w.add(level < 0 ? "" : std::to_string(level));
    else if (n == bf::kText) w.add(text);
    else if (n == bf::kRiskReference) w.add(level == bf::kLevelRiskControl ? "FK" + nowTime() : "");
    else if (n == bf::kRiskCode) w.add(level == bf::kLevelRiskControl ? "01" : "");
    else w.add("");
  }
  effects.pushes.push_back({target, 0, w.str()});
}

void Engine::addBulletin(const std::string& title, const std::string& text, Effects& effects) {
  Bulletin b;
  // The number is the count plus one, padded to six digits. For example, with 3 bulletins the next
  // is paddedNumber(4, 6).
  b.number = paddedNumber(static_cast<int64_t>(bulletins_.size()) + 1, 6);
  b.title = title;
  b.text = text;
  b.date = clock_.now().date;
  b.time = nowTime();
  bulletins_[b.number] = b;
  effects.records.push_back({RecordKind::Bulletin, b.number, encodeFields({b.number, b.title, b.text, b.date, b.time}), false});
}

// The notice is only stored in the meta record. No push is sent.
void Engine::setNotice(const std::string& text, Effects& effects) {
  noticeText_ = text;
  saveMeta(effects);
}

// The marquee is stored with its time, then broadcast at the scrolling level.
void Engine::setMarquee(const std::string& text, Effects& effects) {
  marquee_ = text;
  marqueeTime_ = nowTime();
  saveMeta(effects);
  broadcast(text, bf::kLevelScrolling, "", effects);
}

bool Engine::placeQuote(const std::string& code, Price last, int64_t bidVolume, int64_t askVolume,
                        Effects& effects, std::string* error) {
  const int c = reference_->contractIndex(code);
  if (c < 0) {
    *error = "no contract " + code;
    return false;
  }
  // The price must be positive and on the tick. For example, with tick 2, a last price of 3501 is
  // rejected because 3501 % 2 = 1.
  if (last <= 0 || last % market_->tick(c) != 0) {
    *error = "the price is not on the contract's tick";
    return false;
  }
  // The destructor flushes on every exit after validation, including an exception thrown from
  // matching.
  struct Flush {
    Engine& engine;
    Effects& effects;
    ~Flush() { engine.flush(effects); }
  } flushAtEnd{*this, effects};
  market_->place(c, last, bidVolume, askVolume, clock_.now().seconds);
  effects.quotes.push_back(c);
  // Outside continuous trading the quote is moved and pushed, but nothing matches or triggers.
  if (status_ == bf::kStatusTrading) {
    matchContract(c, effects);
    checkConditionals(c, effects);
    for (auto& [key, combined] : combinedOrders_) {
      if (combined.state == "a" || combined.state == "p") matchCombined(combined, effects);
    }
  }
  return true;
}

void Engine::pushMalformed(const std::string& account, Effects& effects) {
  // A report whose fields are where no report has them: the client must survive it.
  std::string line = "P|" + account + "|0|15002|\x01\x01|x|";
  // Forty extra separators follow. Sequence 0 keeps the line out of the account's numbered and
  // stored pushes.
  line += std::string(40, '|');
  effects.pushes.push_back({account, 0, line});
}

}  // namespace backend
