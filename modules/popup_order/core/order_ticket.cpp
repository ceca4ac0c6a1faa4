/*
 * Turns a contract row of the global-data module into the facts the order ticket checks against,
 * and checks a filled ticket against those facts to build an order-insert request. LookupContract
 * fetches the rows for a code, keeps the one whose code matches exactly and hands its slots to
 * FactsOf. FactsOf falls back to a tick of 1 and to the default maximum volume when the row's
 * texts don't parse. Check walks the entries in window order (contract, direction, offset, price,
 * volume) and stops at the first refusal, naming that entry. Only an accepted ticket writes
 * *order.
 */
#include "modules/popup_order/core/order_ticket.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "bus/contracts/global_data_commands.h"
#include "localdata/code_tables.h"
#include "requests/request_command.h"
#include "vocabulary/table_columns.h"

namespace ticket {

namespace {

namespace col = vocabulary::contract_column;

// Digits a price text may have: more than any contract's prices need, and few enough that
// a double holds the text's last digit far above the tick check's tolerance.
constexpr int kMaxPriceDigits = 12;

// A column past the row's end reads as an empty text, so a short row gives missing values rather
// than an out-of-range read.
std::string SlotText(const std::vector<std::string>& slots, int column) {
  return column < static_cast<int>(slots.size()) ? slots[column] : std::string();
}

// Fixed-point text with exactly the given decimals; for example 3512.0000001 with 1 decimal gives
// "3512.0".
std::string Format(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

Verdict Refuse(Field field, std::string message) { return Verdict{field, std::move(message)}; }

}  // namespace

// Counts digits and points in one pass and rejects any other character, so signs, blanks and
// exponents never reach strtod. "12." and ".5" pass; "." and "" fail for having no digit, and
// "1.2.3" fails for having two points.
bool ParseDecimal(const std::string& text, double* value) {
  int digits = 0;
  int points = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.') {
      ++points;
    } else {
      return false;
    }
  }
  if (digits == 0 || points > 1 || digits > kMaxPriceDigits) return false;
  *value = std::strtod(text.c_str(), nullptr);
  // Only digits and at most one point remain here, so strtod reads the whole text; the finiteness
  // test keeps a non-finite result out.
  return std::isfinite(*value);
}

bool ParseWhole(const std::string& text, long* value) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  // Leading zeros are skipped before the length test, so "0000000005" reads as 5 instead of
  // saturating; "000" reads as 0.
  std::size_t first = text.find_first_not_of('0');
  if (first == std::string::npos) {
    *value = 0;
    return true;
  }
  // Ten or more significant digits saturate instead of being parsed; the saturated value is above
  // the 999999999 cap that FactsOf puts on a maximum.
  if (text.size() - first > 9) {
    *value = 2147483647L;  // more than any maximum
    return true;
  }
  *value = std::strtol(text.c_str() + first, nullptr, 10);
  return true;
}

// Limits are taken only when both texts parse, the lower one is positive and the upper one is not
// below it; otherwise hasLimits stays false. A maximum volume is taken only in 1..999999999,
// otherwise the default stays.
ContractFacts FactsOf(const std::vector<std::string>& slots) {
  ContractFacts facts;
  facts.exchange = SlotText(slots, col::kExchangeCode);
  facts.code = SlotText(slots, col::kContract);
  facts.name = SlotText(slots, col::kName);
  const std::string tick = SlotText(slots, col::kPriceTick);
  facts.tick = localdata::roundTo(tick.c_str(), 4);
  // The negated comparison also catches NaN, because NaN > 0.0 is false; a zero, negative or
  // unreadable tick becomes 1.0.
  if (!(facts.tick > 0.0) || !std::isfinite(facts.tick)) facts.tick = 1.0;
  facts.decimals = localdata::decimalsOf(facts.tick, 8);
  double upper = 0.0;
  double lower = 0.0;
  if (ParseDecimal(SlotText(slots, col::kUpperLimit), &upper) &&
      ParseDecimal(SlotText(slots, col::kLowerLimit), &lower) && lower > 0.0 && upper >= lower) {
    facts.hasLimits = true;
    facts.upper = upper;
    facts.lower = lower;
  }
  long maxVolume = 0;
  if (ParseWhole(SlotText(slots, col::kMaxOrderVolume), &maxVolume) && maxVolume > 0 &&
      maxVolume <= 999999999)
    facts.maxVolume = maxVolume;
  return facts;
}

// The module may answer with several rows, for example every code that starts with the text. The
// loop stops at the first exact match and leaves *facts untouched when there is none. Once the
// call has returned rows, they are freed on both outcomes.
bool LookupContract(BusEntry bus, const std::string& code, ContractFacts* facts) {
  if (code.empty()) return false;
  void* head = nullptr;
  if (gdata::GetContractInfo(bus, code.c_str(), &head) != 1 || head == nullptr) return false;
  bool found = false;
  for (auto* row = static_cast<requests::FieldRow*>(head); row != nullptr && !found; row = row->next) {
    // Rows too short to hold the code column are skipped before SlotOf reads it.
    if (row->slotCount <= col::kContract || code != requests::SlotOf(row, col::kContract)) continue;
    std::vector<std::string> slots;
    for (int k = 0; k < row->slotCount; ++k) slots.emplace_back(requests::SlotOf(row, k));
    *facts = FactsOf(slots);
    found = true;
  }
  requests::freeRows(bus, static_cast<requests::FieldRow*>(head));
  return found;
}

// Works on the quotient in units of the tick: price 3512.5 with tick 0.5 gives exactly 7025 and
// passes; 3512.3 gives 7024.6, far from a whole number, and is refused. A non-positive or NaN tick
// is refused outright.
bool OnTick(double price, double tick) {
  if (!(tick > 0.0) || !std::isfinite(price)) return false;
  const double steps = price / tick;
  // The tolerance grows with the size of the quotient and has a floor of 1, so a price of only a
  // few ticks still gets a usable tolerance.
  const double tolerance = 16 * DBL_EPSILON * std::fmax(1.0, std::fabs(steps));
  return std::fabs(steps - std::nearbyint(steps)) <= tolerance;
}

Verdict Check(const Ticket& ticket, const ContractFacts* contract, requests::OrderInsert* order) {
  if (ticket.contract.empty()) return Refuse(Field::kContract, "请输入合约代码！");
  if (contract == nullptr) return Refuse(Field::kContract, "合约不存在：" + ticket.contract + "！");
  if (ticket.direction != kBuy && ticket.direction != kSell)
    return Refuse(Field::kDirection, "请选择买卖方向！");
  if (ticket.offset != kOpen && ticket.offset != kCloseHistory && ticket.offset != kCloseToday)
    return Refuse(Field::kOffset, "请选择开平方式！");

  double price = 0.0;
  if (ticket.price.empty()) return Refuse(Field::kPrice, "请输入委托价格！");
  if (!ParseDecimal(ticket.price, &price) || !(price > 0.0))
    return Refuse(Field::kPrice, "委托价格必须是大于零的数字！");
  if (!OnTick(price, contract->tick)) return Refuse(Field::kPrice, "价格不是最小变动价位的整数倍！");
  // On the grid: the price is taken as the grid point itself, so that the limits are
  // compared and the request is written without the texts' rounding noise.
  const double onGrid = std::nearbyint(price / contract->tick) * contract->tick;
  if (contract->hasLimits) {
    // A millionth of a tick of slack lets a grid point equal to a limit pass, although the limit
    // text was read with its own rounding.
    const double slack = contract->tick * 1e-6;
    if (onGrid > contract->upper + slack || onGrid < contract->lower - slack) {
      return Refuse(Field::kPrice, "价格超出涨跌停板（" + Format(contract->lower, contract->decimals) + "～" +
                                       Format(contract->upper, contract->decimals) + "）！");
    }
  }

  long volume = 0;
  if (ticket.volume.empty()) return Refuse(Field::kVolume, "请输入委托数量！");
  if (!ParseWhole(ticket.volume, &volume) || volume <= 0)
    return Refuse(Field::kVolume, "委托数量必须是正整数！");
  // maxVolume is either the row's own maximum or kDefaultMaxVolume, so 1001 lots are refused when
  // the row names no maximum.
  if (volume > contract->maxVolume)
    return Refuse(Field::kVolume, "委托数量不能超过" + std::to_string(contract->maxVolume) + "手！");

  if (order != nullptr) {
    *order = requests::OrderInsert{};
    order->exchange = contract->exchange;
    order->contract = contract->code;
    order->direction = ticket.direction;
    order->offset = ticket.offset;
    // The grid point is sent, not the typed text: "3512.50" on a 0.5 tick with 1 decimal goes out
    // as "3512.5".
    order->price = Format(onGrid, contract->decimals);
    order->volume = std::to_string(volume);
  }
  return Verdict{};
}

// Anything other than the two item codes gives "", which leaves no direction chosen in the window.
const char* DirectionOfShowItem(const std::string& item) {
  if (item == "1") return kBuy;
  if (item == "2") return kSell;
  return "";
}

}  // namespace ticket
