/*
 * Turns raw query rows (vectors of strings) for orders, deals, positions, funds and conditional
 * orders into the display texts of each tab, and builds the data for acting on a selected row.
 * ColumnsOf gives each tab's column layout. Each *Texts function returns one string per column in
 * the same order, so a column table and its text builder must change together. Raw fields are read
 * through At, which yields an empty string for a missing column, so short rows show blanks instead
 * of failing. HoldingOf is the one filter and extractor for position rows, shared by
 * IsShownPosition, PositionTexts and the item builders.
 */
#include "modules/tab_query/core/query_tabs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "localdata/code_tables.h"
#include "localdata/price_text.h"
#include "vocabulary/request_fields.h"
#include "vocabulary/table_columns.h"

namespace tabquery {

namespace {

namespace oc = vocabulary::order_column;
namespace dc = vocabulary::deal_column;
namespace pc = vocabulary::position_column;
namespace fr = vocabulary::fund_row;
namespace tc = vocabulary::term_column;

constexpr char kCancelRefusedPrefix[] = "撤单时未成功：";
constexpr char kTermCancelRefusedPrefix[] = "条件单撤单时未成功：";

// A negative or out-of-range column yields a function-static empty string. The result is a
// reference, valid while row lives.
const std::string& At(const Row& row, int column) {
  static const std::string empty;
  return column >= 0 && column < static_cast<int>(row.size()) ? row[column] : empty;
}

// Strips only spaces and tabs. An all-blank text gives "".
std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A decimal number text (sign, digits, one point); *value receives it.
bool ReadNumber(const std::string& text, double* value) {
  // Accepts an optional sign, digits and at most one point: "-1.5", ".5" and "3." pass, while
  // "1e3", "1,000" and "-" fail. strtod then converts, and a non-finite result is rejected.
  const std::string t = Trimmed(text);
  if (t.empty()) return false;
  std::size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  int digits = 0;
  int points = 0;
  for (; i < t.size(); ++i) {
    if (t[i] >= '0' && t[i] <= '9') {
      ++digits;
    } else if (t[i] == '.') {
      ++points;
    } else {
      return false;
    }
  }
  if (digits == 0 || points > 1) return false;
  *value = std::strtod(t.c_str(), nullptr);
  return std::isfinite(*value);
}

// Gives 0 for a non-number, a negative value or anything above 2147483647. Fractions are
// truncated, so "12.7" gives 12.
long ReadLots(const std::string& text) {
  double value = 0.0;
  if (!ReadNumber(text, &value) || value < 0 || value > 2147483647.0) return 0;
  return static_cast<long>(value);
}

// The text column, or the code's text when the row leaves it empty.
std::string CodeText(const Row& row, int textColumn, int codeColumn, const char* (*lookUp)(const char*)) {
  // lookUp sees the code column only when the text column is blank after trimming.
  const std::string text = Trimmed(At(row, textColumn));
  return !text.empty() ? text : lookUp(At(row, codeColumn).c_str());
}

// Money columns always show two decimals.
std::string Money(const std::string& text) { return PriceText(text, 2); }

// Each entry holds a title, a width and a flag that is true here for the numeric columns. Entry
// order must match the vector OrderTexts returns.
const std::vector<Column> kOrderColumns = {
    {"委托号", 70, false},   {"合约", 80, false},     {"买卖", 44, false},     {"开平", 44, false},
    {"状态", 72, false},     {"委托价", 80, true},    {"委托量", 56, true},    {"成交量", 56, true},
    {"未成交", 56, true},    {"成交均价", 80, true},  {"委托时间", 72, false}, {"投保", 44, false},
    {"交易所", 100, false},  {"说明", 200, false}};
const std::vector<Column> kDealColumns = {
    {"成交号", 70, false},   {"委托号", 70, false},   {"合约", 80, false},     {"买卖", 44, false},
    {"开平", 44, false},     {"成交价", 80, true},    {"成交量", 56, true},    {"成交时间", 72, false},
    {"投保", 44, false},     {"交易所", 100, false}};
const std::vector<Column> kPositionColumns = {
    {"合约", 80, false},     {"多空", 44, false},     {"持仓", 56, true},      {"可平", 56, true},
    {"今仓", 56, true},      {"持仓均价", 86, true},  {"开仓均价", 86, true},  {"最新价", 80, true},
    {"投保", 44, false},     {"交易所", 100, false},  {"交易编码", 90, false}};
const std::vector<Column> kFundColumns = {
    {"资金账号", 80, false}, {"币种", 44, false},     {"上日结存", 96, true},  {"入金", 80, true},
    {"出金", 80, true},      {"平仓盈亏", 86, true},  {"持仓盈亏", 86, true},  {"手续费", 80, true},
    {"动态权益", 96, true},  {"占用保证金", 96, true}, {"冻结保证金", 86, true}, {"冻结手续费", 86, true},
    {"可用资金", 96, true},  {"风险度", 64, true},    {"交易日", 72, false}};
const std::vector<Column> kTermColumns = {
    {"条件单号", 70, false}, {"合约", 80, false},     {"买卖", 44, false},     {"开平", 44, false},
    {"触发条件", 120, false}, {"委托价", 80, true},   {"数量", 56, true},      {"状态", 72, false},
    {"委托号", 70, false},   {"委托状态", 72, false}, {"创建时间", 72, false}, {"触发时间", 72, false},
    {"投保", 44, false},     {"说明", 200, false}};

// The back end's reason in a refusal the request layer wrote as "<request>时未成功：<reason>".
std::string ReasonAfter(const std::string& err, const char* prefix) {
  // Keeps the text after the first occurrence of prefix, or all of err when the prefix is absent.
  // An empty result is replaced by a fixed fallback text.
  std::string reason = err;
  const std::size_t at = reason.find(prefix);
  if (at != std::string::npos) reason = reason.substr(at + std::strlen(prefix));
  if (reason.empty()) reason = "没有返回原因";
  return reason;
}

}  // namespace

// The funds tab has no table name. A value outside the enum also gives "".
const char* TableOf(Tab tab) {
  switch (tab) {
    case Tab::kOrders: return "_TableQueryOrder";
    case Tab::kDeals: return "_TableQueryDeal";
    case Tab::kPositions: return "_TableQueryPosition";
    case Tab::kFunds: return "";
    case Tab::kTerms: return "_TableQueryTerm";
  }
  return "";
}

// Funds and any value outside the enum both get the fund columns.
const std::vector<Column>& ColumnsOf(Tab tab) {
  switch (tab) {
    case Tab::kOrders: return kOrderColumns;
    case Tab::kDeals: return kDealColumns;
    case Tab::kPositions: return kPositionColumns;
    case Tab::kTerms: return kTermColumns;
    case Tab::kFunds: break;
  }
  return kFundColumns;
}

// Splits resourceText on '|' in column order, keeping the built-in title wherever a piece is empty
// or missing. For the order tab, "A||C" gives A, the default second title, C, and defaults for all
// the rest.
std::vector<std::string> TitlesOf(Tab tab, const std::string& resourceText) {
  const std::vector<Column>& columns = ColumnsOf(tab);
  std::vector<std::string> titles;
  std::size_t start = 0;
  for (const Column& column : columns) {
    std::string title;
    if (start <= resourceText.size()) {
      std::size_t bar = resourceText.find('|', start);
      if (bar == std::string::npos) bar = resourceText.size();
      title = resourceText.substr(start, bar - start);
      start = bar + 1;
    }
    titles.push_back(title.empty() ? column.title : title);
  }
  return titles;
}

// Text that is not a plain decimal number passes through unchanged.
std::string PriceText(const std::string& text, int decimals) {
  double value = 0.0;
  return ReadNumber(text, &value) ? localdata::PriceText(value, decimals) : text;
}

std::vector<std::string> OrderTexts(const Row& order, const Decimals& decimals) {
  // The caller's decimals callback picks precision per contract. Without one, two decimals are
  // used.
  const int d = decimals ? decimals(At(order, oc::kContract)) : 2;
  // A market order has no price of its own.
  const bool market = At(order, oc::kPriceType) == "2";
  double dealPrice = 0.0;
  // An average deal price appears only with a positive dealt volume and a numeric price.
  const bool dealt = ReadLots(At(order, oc::kDealtVolume)) > 0 && ReadNumber(At(order, oc::kDealPrice), &dealPrice);
  return {At(order, oc::kOrderNumber),
          At(order, oc::kContract),
          CodeText(order, oc::kDirectionText, oc::kDirection, localdata::directionText),
          CodeText(order, oc::kOffsetText, oc::kOffset, localdata::offsetText),
          CodeText(order, oc::kStateText, oc::kState, localdata::orderStateText),
          market ? "市价" : PriceText(At(order, oc::kPrice), d),
          At(order, oc::kVolume),
          At(order, oc::kDealtVolume),
          At(order, oc::kRemaining),
          dealt ? PriceText(At(order, oc::kDealPrice), d) : "",
          At(order, oc::kInsertTime),
          CodeText(order, oc::kHedgeText, oc::kHedge, localdata::hedgeText),
          At(order, oc::kExchangeName),
          Trimmed(At(order, oc::kMessage))};
}

std::vector<std::string> DealTexts(const Row& deal, const Decimals& decimals) {
  const int d = decimals ? decimals(At(deal, dc::kContract)) : 2;
  return {At(deal, dc::kDealNumber),
          At(deal, dc::kOrderNumber),
          At(deal, dc::kContract),
          CodeText(deal, dc::kDirectionText, dc::kDirection, localdata::directionText),
          CodeText(deal, dc::kOffsetText, dc::kOffset, localdata::offsetText),
          PriceText(At(deal, dc::kPrice), d),
          At(deal, dc::kVolume),
          At(deal, dc::kDealTime),
          CodeText(deal, dc::kHedgeText, dc::kHedge, localdata::hedgeText),
          At(deal, dc::kExchangeName)};
}

bool IsShownPosition(const Row& position) { return HoldingOf(position, nullptr, nullptr); }

bool HoldingOf(const Row& position, const Decimals& decimals, Holding* holding) {
  const std::string& side = At(position, pc::kSide);
  const std::string& name = At(position, pc::kExchangeName);
  // Subtotal rows, sides other than "0" (long) or "1" (short), blank contracts and non-positive
  // volumes are all rejected.
  if (name == pc::kBuySubtotal || name == pc::kSellSubtotal) return false;
  if (side != "0" && side != "1") return false;
  if (Trimmed(At(position, pc::kContract)).empty()) return false;
  const bool isLong = side == "0";
  const long volume = ReadLots(At(position, isLong ? pc::kBuyVolume : pc::kSellVolume));
  if (volume <= 0) return false;
  // With a null holding this is only a filter, which is how IsShownPosition uses it.
  if (holding == nullptr) return true;
  const long frozen = ReadLots(At(position, isLong ? pc::kBuyFrozen : pc::kSellFrozen));
  const int d = decimals ? decimals(At(position, pc::kContract)) : 2;
  Holding h;
  h.exchange = At(position, pc::kExchangeCode);
  h.contract = At(position, pc::kContract);
  h.isLong = isLong;
  h.hedge = At(position, pc::kHedge);
  h.volume = volume;
  // Frozen is capped at volume, so available never goes negative. Volume 5 with frozen 2 gives 3,
  // and with frozen 7 gives 0.
  h.available = std::max(0L, volume - std::min(frozen, volume));
  // Clamped to 0..volume. The today column in PositionTexts shows the unclamped value.
  h.today = std::clamp(ReadLots(At(position, isLong ? pc::kBuyToday : pc::kSellToday)), 0L, volume);
  h.averagePrice = PriceText(At(position, pc::kHoldAverage), d);
  double last = 0.0;
  // lastPrice stays empty unless the last price is a positive number.
  if (ReadNumber(At(position, pc::kLastPrice), &last) && last > 0.0)
    h.lastPrice = PriceText(At(position, pc::kLastPrice), d);
  *holding = h;
  return true;
}

std::vector<std::string> PositionTexts(const Row& position, const Decimals& decimals) {
  Holding h;
  // A rejected row still gives one empty string per position column.
  if (!HoldingOf(position, decimals, &h)) return std::vector<std::string>(kPositionColumns.size());
  const int d = decimals ? decimals(h.contract) : 2;
  return {h.contract,
          h.isLong ? "多头" : "空头",
          std::to_string(h.volume),
          std::to_string(h.available),
          std::to_string(ReadLots(At(position, h.isLong ? pc::kBuyToday : pc::kSellToday))),
          h.averagePrice,
          PriceText(At(position, pc::kOpenAverage), d),
          h.lastPrice,
          CodeText(position, pc::kHedgeText, pc::kHedge, localdata::hedgeText),
          At(position, pc::kExchangeName),
          At(position, pc::kTradingCode)};
}

std::vector<std::string> FundTexts(const Row& fund) {
  // Fund fields are indexed relative to kAccount, so field f lives at column f - kAccount.
  auto field = [&](int f) { return At(fund, f - fr::kAccount); };
  std::string risk = PriceText(field(fr::kRiskRatio), 2);
  // The percent sign is added only to a non-empty text. Non-numeric text is kept as it is.
  if (!risk.empty()) risk += "%";
  return {field(fr::kAccount),        field(fr::kCurrency),        Money(field(fr::kPreBalance)),
          Money(field(fr::kDeposit)), Money(field(fr::kWithdrawal)), Money(field(fr::kCloseProfit)),
          Money(field(fr::kPositionProfit)), Money(field(fr::kFee)), Money(field(fr::kBalance)),
          Money(field(fr::kMargin)),  Money(field(fr::kFrozenMargin)), Money(field(fr::kFrozenFee)),
          Money(field(fr::kAvailable)), risk,                        field(fr::kTradingDay)};
}

namespace {
// Order numbers are compared as numbers when both are, so that "10" follows "9".
bool NumberBefore(const std::string& a, const std::string& b) {
  double x = 0.0, y = 0.0;
  // Compares numerically when both are numbers and differ. Otherwise it compares as strings, so
  // "1" sorts before "1.0".
  if (ReadNumber(a, &x) && ReadNumber(b, &y) && x != y) return x < y;
  return a < b;
}

std::vector<Row> NewestFirst(std::vector<Row> rows, int timeColumn, int numberColumn) {
  // Time texts compare as strings, later first. On equal times the arguments are swapped, so the
  // larger number comes first. stable_sort keeps the input order of rows that tie completely.
  std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
    const std::string& ta = At(a, timeColumn);
    const std::string& tb = At(b, timeColumn);
    if (ta != tb) return ta > tb;
    return NumberBefore(At(b, numberColumn), At(a, numberColumn));
  });
  return rows;
}
}  // namespace

std::vector<Row> OrdersNewestFirst(std::vector<Row> orders) {
  return NewestFirst(std::move(orders), oc::kInsertTime, oc::kOrderNumber);
}

std::vector<Row> DealsNewestFirst(std::vector<Row> deals) {
  return NewestFirst(std::move(deals), dc::kDealTime, dc::kDealNumber);
}

std::vector<Row> TermsNewestFirst(std::vector<Row> terms) {
  return NewestFirst(std::move(terms), tc::kCreateTime, tc::kNumber);
}

// Any status not listed gives an empty text.
std::string TermStatusText(const std::string& status) {
  if (status == "1") return "等待触发";
  if (status == "0") return "已生成";
  if (status == "2") return "已触发";
  if (status == "3") return "下单失败";
  if (status == "d") return "已撤销";
  return "";
}

std::vector<std::string> TermTexts(const Row& term, const Decimals& decimals) {
  const int d = decimals ? decimals(At(term, tc::kContract)) : 2;
  const std::string& trigger = At(term, tc::kTrigger);
  const std::string triggerPrice = PriceText(At(term, tc::kTriggerPrice), d);
  std::string condition;
  // Trigger "1" is a rise to the price and "2" a fall to it. Any other value leaves the condition
  // empty.
  if (trigger == "1") condition = "最新价≥" + triggerPrice;
  if (trigger == "2") condition = "最新价≤" + triggerPrice;
  const std::string& status = TermStatusOf(term);
  const std::string& orderState = At(term, tc::kOrderState);
  // The message column is filled only for status "3".
  return {At(term, tc::kNumber),
          At(term, tc::kContract),
          localdata::directionText(At(term, tc::kDirection).c_str()),
          localdata::offsetText(At(term, tc::kOffset).c_str()),
          condition,
          At(term, tc::kPriceType) == "2" ? "市价" : PriceText(At(term, tc::kPrice), d),
          At(term, tc::kVolume),
          TermStatusText(status),
          At(term, tc::kOrderNumber),
          orderState.empty() ? "" : localdata::orderStateText(orderState.c_str()),
          At(term, tc::kCreateTime),
          At(term, tc::kTriggerTime),
          localdata::hedgeText(At(term, tc::kHedge).c_str()),
          status == "3" ? Trimmed(At(term, tc::kMessage)) : ""};
}

const std::string& TermStatusOf(const Row& term) { return At(term, tc::kStatus); }

bool IsCancellableTerm(const Row& term) {
  const std::string& status = TermStatusOf(term);
  // Statuses "1", "0" and "3" can be cancelled, and only when the row has a non-blank number.
  return (status == "1" || status == "0" || status == "3") && !Trimmed(At(term, tc::kNumber)).empty();
}

std::string TermNumberOf(const Row& term) { return Trimmed(At(term, tc::kNumber)); }

std::string TermCancelRefusalText(const std::string& number, const std::string& err) {
  return "条件单" + number + "撤单未成功：" + ReasonAfter(err, kTermCancelRefusedPrefix);
}

bool IsOpenOrder(const Row& order) {
  const std::string& state = At(order, oc::kState);
  // Only these four state codes count as working.
  const bool working = state == "n" || state == "a" || state == "p" || state == "s";
  // A row made by a fill before its report carries no remaining volume of its own: its
  // state alone decides then.
  const std::string remaining = Trimmed(At(order, oc::kRemaining));
  return working && (remaining.empty() || ReadLots(remaining) > 0);
}

// The cancel request names the order by exchange code, order number and trading day from the row.
requests::OrderCancel CancelOf(const Row& order) {
  requests::OrderCancel cancel;
  cancel.exchange = At(order, oc::kExchangeCode);
  cancel.orderNumber = At(order, oc::kOrderNumber);
  cancel.tradingDay = At(order, oc::kTradingDay);
  return cancel;
}

std::string CancelRefusalText(const std::string& orderNumber, const std::string& err) {
  return "委托" + orderNumber + "撤单未成功：" + ReasonAfter(err, kCancelRefusedPrefix);
}

std::vector<std::string> CloseOrderItems(const Holding& holding) {
  // Offset "2" is used when the whole holding is today's and "1" otherwise. A long holding gives
  // direction "2", and the quantity is the available lots at the last price, which may be empty.
  const char* offset = holding.today >= holding.volume ? "2" : "1";
  return {holding.contract, holding.isLong ? "2" : "1", holding.lastPrice, offset, std::to_string(holding.available)};
}

std::vector<std::string> ProfitLossItems(const Holding& holding) {
  // The direction code is "1" for long here, the reverse of CloseOrderItems.
  return {holding.exchange, holding.contract, holding.isLong ? "1" : "2", std::to_string(holding.available),
          holding.averagePrice};
}

}  // namespace tabquery
