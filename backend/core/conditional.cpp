// Conditional orders: held until the last price crosses their trigger price, then entered
// as an ordinary order (reported with the "WTHB" message), optionally after the user
// confirmed; a refused order asks whether to retry, keep waiting or cancel. Two of them
// may be paired (a position's stop and target): the one entered first cancels the other,
// here on the server, so that the pair holds while no client is connected.
#include <algorithm>

#include "backend/core/engine.h"
#include "backend/core/engine_detail.h"
#include "vocabulary/push_fields.h"
#include "vocabulary/table_columns.h"

namespace backend {

namespace kind = vocabulary::push_kind;
namespace cdf = vocabulary::conditional_field;
namespace oe = vocabulary::order_entry_item;
namespace oc = vocabulary::order_column;
namespace txt = detail::text;

namespace {

// Trigger "1" fires when the last price is at or above the trigger price. Any other trigger, which
// after validation means "2", fires at or below it.
bool crossed(const ConditionalOrder& c, Price last) {
  return c.trigger == "1" ? last >= c.triggerPrice : last <= c.triggerPrice;
}

// Waiting for its trigger, or for the user's answer to a question about it.
bool stillHeld(const ConditionalOrder& c) {
  return c.status == cdf::kStatusWaiting || c.status == cdf::kStatusWaitingAgain || c.asked;
}

}  // namespace

// Validates a new conditional order and optionally pairs it with a held partner. It then stores
// the order as waiting, reports it and, during trading, checks it at once against the last price.
Reply Engine::insertConditional(Account& account, const Request& request, Effects& effects) {
  namespace item = vocabulary::conditional_item;
  ConditionalOrder c;
  const std::string exchange = request.trimmed(item::kExchangeCode);
  c.contract = reference_->contractIndex(request.trimmed(item::kContract));
  if (c.contract < 0 || reference_->contracts()[c.contract].exchange != exchange) {
    return detail::failReply(request.function, request.number, txt::kNoContract);
  }
  c.direction = request.trimmed(item::kDirection);
  c.offset = request.trimmed(item::kOffset);
  c.hedge = request.trimmed(item::kHedge);
  c.priceType = request.trimmed(item::kPriceType);
  if (c.priceType.empty()) c.priceType = "1";
  c.trigger = request.trimmed(item::kTrigger);
  const Price tick = market_->tick(c.contract);
  if ((c.direction != "0" && c.direction != "1") || (c.offset != "0" && c.offset != "1" && c.offset != "2") ||
      (c.trigger != "1" && c.trigger != "2") || (c.priceType != "1" && c.priceType != "2")) {
    return detail::failReply(request.function, request.number, txt::kBadField);
  }
  // The volume must be an integer from 1 to 1000.
  if (!request.line.isInteger(item::kVolume) || request.line.integer(item::kVolume) <= 0 ||
      request.line.integer(item::kVolume) > 1000) {
    return detail::failReply(request.function, request.number, txt::kBadVolume);
  }
  c.volume = request.line.integer(item::kVolume);
  // The trigger price must be positive and on the tick. A limit price is required and tick-checked
  // only for price type "1".
  if (!parsePrice(request.trimmed(item::kTriggerPrice), &c.triggerPrice) || c.triggerPrice <= 0 ||
      c.triggerPrice % tick != 0 ||
      (c.priceType == "1" && (!parsePrice(request.trimmed(item::kPrice), &c.price) || c.price % tick != 0))) {
    return detail::failReply(request.function, request.number, txt::kBadTick);
  }
  c.confirm = request.trimmed(item::kConfirm) == "1";
  c.tradingCode = request.trimmed(item::kTradingCode);
  // The partner: one of the account's, on the same contract, still waiting, unpaired.
  ConditionalOrder* partner = nullptr;
  const std::string partnerNumber = request.trimmed(item::kPartner);
  if (!partnerNumber.empty()) {
    auto it = conditionals_.find(partnerNumber);
    if (it == conditionals_.end() || it->second.account != account.id || it->second.contract != c.contract) {
      return detail::failReply(request.function, request.number, txt::kNoConditional);
    }
    // The partner must still be held, either waiting or awaiting an answer, and must not already
    // be paired, so each pair links exactly two orders.
    if (!stillHeld(it->second) || !it->second.partner.empty()) {
      return detail::failReply(request.function, request.number, txt::kPartnerNotWaiting);
    }
    partner = &it->second;
  }
  // The number is assigned only after every check passes, so a refused request consumes none.
  c.number = std::to_string(nextConditional_++);
  c.day = tradingDay_;
  c.account = account.id;
  c.createTime = nowTime();
  c.status = cdf::kStatusWaiting;
  c.message = "等待触发";
  if (partner != nullptr) {
    c.partner = partner->number;
    // Both orders point at each other, and the partner is saved with its new link.
    partner->partner = c.number;
    saveConditional(*partner, effects);
  }
  ConditionalOrder& held = conditionals_[c.number] = std::move(c);
  push(account, kind::kConditionalOrder, conditionalLine(held, cdf::kStatusChange, held.status, "", ""), effects);
  saveConditional(held, effects);
  saveMeta(effects);
  // Outside trading the order just waits. During trading it is checked immediately, but
  // checkConditionals fires it only if it is armed.
  if (status_ == vocabulary::broadcast_field::kStatusTrading) checkConditionals(held.contract, effects);
  return detail::okReply(request.function, request.number, {held.number, "条件单已接受"});
}

Reply Engine::cancelConditional(Account& account, const Request& request, Effects& effects) {
  const std::string number = request.trimmed(vocabulary::conditional_item::kNumber);
  auto it = conditionals_.find(number);
  if (it == conditionals_.end() || it->second.account != account.id) {
    return detail::failReply(request.function, request.number, txt::kNoConditional);
  }
  ConditionalOrder& c = it->second;
  if (!stillHeld(c)) return detail::failReply(request.function, request.number, txt::kConditionalDone);
  cancelHeld(c, "已撤销", effects);
  return detail::okReply(request.function, request.number, {number, txt::kCancelled});
}

void Engine::cancelHeld(ConditionalOrder& c, const std::string& message, Effects& effects) {
  c.status = cdf::kStatusCancelled;
  c.asked = false;
  c.message = message;
  push(accounts_[c.account], kind::kConditionalOrder, conditionalLine(c, cdf::kStatusChange, c.status, "", ""),
       effects);
  saveConditional(c, effects);
}

// Scans held conditional orders on the contract, across all accounts, against the contract's last
// price. A check that finds the price not crossed arms an order, and a crossed price fires only an
// armed order.
void Engine::checkConditionals(int contract, Effects& effects) {
  const Price last = market_->book(contract).last;
  for (auto& [number, c] : conditionals_) {
    // Orders awaiting an answer are skipped, so a pending question is not asked again.
    if (c.contract != contract || c.asked) continue;
    if (c.status != cdf::kStatusWaiting && c.status != cdf::kStatusWaitingAgain) continue;
    if (!crossed(c, last)) {
      c.armed = true;
      continue;
    }
    if (c.armed) triggerConditional(c, effects);
  }
}

// Without confirmation the order is entered at once. With confirmation it becomes triggered and
// asked, and it waits for answerConditional.
void Engine::triggerConditional(ConditionalOrder& c, Effects& effects) {
  c.triggerTime = nowTime();
  if (!c.confirm) {
    enterConditional(c, effects);
    return;
  }
  c.asked = true;
  c.status = cdf::kStatusTriggered;
  c.message = "已触发，等待确认";
  Account& account = accounts_[c.account];
  push(account, kind::kConditionalOrder,
       conditionalLine(c, cdf::kConfirmQuestion, c.status,
                       "条件单" + c.number + "已触发，是否按条件下单？", ""),
       effects);
  saveConditional(c, effects);
}

void Engine::enterConditional(ConditionalOrder& c, Effects& effects) {
  Account& account = accounts_[c.account];
  NewOrder r;
  r.contract = c.contract;
  r.direction = c.direction;
  r.offset = c.offset;
  r.hedge = c.hedge;
  r.priceType = c.priceType;
  r.price = c.price;
  r.volume = c.volume;
  r.tradingCode = c.tradingCode;
  // The local reference, "T" plus the conditional number, ties the entered order back to this
  // conditional order.
  r.localReference = "T" + c.number;
  std::string error;
  // asked is cleared before entry, so a retry that succeeds leaves the order no longer held. A
  // refusal sets it again for the choice question.
  c.asked = false;
  const int64_t number = enterOrder(account, r, effects, &error);
  if (number == 0) {
    // Refused: the user chooses to retry, keep waiting or cancel.
    c.status = cdf::kStatusFailed;
    c.message = error;
    c.asked = true;
    push(account, kind::kConditionalOrder,
         conditionalLine(c, cdf::kChoiceQuestion, c.status,
                         "条件单" + c.number + "下单失败：" + error + "。重试？", ""),
         effects);
    saveConditional(c, effects);
    return;
  }
  c.order = number;
  c.status = cdf::kStatusOrdered;
  c.message = "已下单";
  // The entered order's fields, separated by commas, for the client's order table.
  const Order& order = orders_[{tradingDay_, number}];
  const std::vector<std::string> columns = orderColumns(order);
  // items is indexed from 1, with index 0 unused. Columns kContract to kFee move up one place,
  // then the number, exchange and day fields go to their entry positions.
  std::vector<std::string> items(oe::kCount + 1);
  for (int column = oc::kContract; column <= oc::kFee; ++column) items[column + 1] = columns[column];
  items[oe::kOrderNumber] = columns[oc::kOrderNumber];
  items[oe::kExchangeCode] = columns[oc::kExchangeCode];
  items[oe::kExchangeName] = columns[oc::kExchangeName];
  items[oe::kTradingDay] = columns[oc::kTradingDay];
  items[oe::kExchangeOrderId] = columns[oc::kExchangeOrderId];
  std::string list;
  for (std::size_t i = 1; i < items.size(); ++i) {
    std::string item = items[i];
    // Commas inside a value become spaces, so the comma-separated list keeps one entry per field.
    std::replace(item.begin(), item.end(), ',', ' ');
    list += (i > 1 ? "," : "") + item;
  }
  // Two pushes follow: the first carries the entry marker and the order's list, the second the
  // plain status change.
  push(account, kind::kConditionalOrder,
       conditionalLine(c, cdf::kStatusChange, c.status, cdf::kOrderEntryMarker, list), effects);
  push(account, kind::kConditionalOrder, conditionalLine(c, cdf::kStatusChange, c.status, "", ""), effects);
  saveConditional(c, effects);
  // Its partner is not wanted any more: the position it would close is being closed.
  if (!c.partner.empty()) {
    auto partner = conditionals_.find(c.partner);
    if (partner != conditionals_.end() && stillHeld(partner->second)) {
      cancelHeld(partner->second, "关联条件单" + c.number + "已下单，自动撤销", effects);
    }
  }
}

Reply Engine::answerConditional(Account& account, const Request& request, bool choice, Effects& effects) {
  namespace item = vocabulary::answer_item;
  const std::string number = request.trimmed(item::kNumber);
  const std::string answer = request.trimmed(item::kAnswer);
  auto it = conditionals_.find(number);
  if (it == conditionals_.end() || it->second.account != account.id || !it->second.asked) {
    return detail::failReply(request.function, request.number, txt::kNoConditional);
  }
  ConditionalOrder& c = it->second;
  // For the confirm question (choice false), only "1" enters and anything else cancels. For the
  // choice question, "0" retries, "1" waits again and anything else cancels.
  const bool enter = choice ? answer == "0" : answer == "1";
  const bool wait = choice && answer == "1";
  if (enter) {
    enterConditional(c, effects);
  } else if (wait) {
    c.asked = false;
    // Clearing armed means a check must see the price uncrossed again before this order can fire
    // once more.
    c.armed = false;
    c.status = cdf::kStatusWaitingAgain;
    c.message = "等待触发";
    push(account, kind::kConditionalOrder, conditionalLine(c, cdf::kStatusChange, c.status, "", ""), effects);
    saveConditional(c, effects);
  } else {
    cancelHeld(c, "已撤销", effects);
  }
  return detail::okReply(request.function, request.number, {number});
}

}  // namespace backend
