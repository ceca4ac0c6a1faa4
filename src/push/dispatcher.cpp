#include "push/dispatcher.h"

#include <cstring>
#include <string>

#include "bus/contracts/communication_commands.h"
#include "bus/contracts/contract_call.h"
#include "bus/contracts/hub_commands.h"
#include "push/push_rows.h"
#include "push/quote_push.h"
#include "requests/line_format.h"
#include "requests/request_command.h"
#include "requests/request_record.h"

namespace push {

namespace {

// A fixed-width text of the record, never read past its width.
template <std::size_t N>
std::string recordText(const char (&text)[N]) {
  // strnlen stops at N, so a field filled to its width with no terminator still gives exactly N
  // characters.
  return std::string(text, strnlen(text, N));
}

// Line 0 of the record's first reply block, or null when there is none.
const char* pushedLine(const requests::RequestRecord* record) {
  const requests::LineBlock* block = record->replyHead;
  // A record with no block or no lines dispatches nothing but is still freed by pumpStep.
  if (block == nullptr || block->lineCount < 1) return nullptr;
  return requests::LineOf(block, 0);
}

}  // namespace

int onConnectionInterrupted(const PushContext& context, const char* text) {
  const std::string message = PushedLine(text).text(vocabulary::push_field::kInterruptedReason);
  // Hint slot 5, the same slot onConnectionStatus uses, then a modal message box with the reason.
  hub::SetHintText(context.bus, 5, message.c_str());
  context.ui.hostMessageBox("连接中断", message.c_str());
  return 1;
}

int dispatchPushLine(const PushContext& context, const char* line) {
  switch (requests::functionNumber(line)) {
    case push_kind::kQuote:
      // A quote line always counts as handled; the other kinds return their handler's result.
      onQuote(context.bus, line);
      return 1;
    case push_kind::kOrderReport: return onOrderReport(context, line);
    case push_kind::kConditionalOrder: return onConditionalOrderMessage(context, line);
    case push_kind::kCancellation: return onCancellationReport(context, line);
    case push_kind::kDeal: return onDealReport(context, line);
    case push_kind::kBroadcast: return onBroadcast(context, line);
    case push_kind::kConnectionInterrupted: return onConnectionInterrupted(context, line);
    case push_kind::kCombinedOrderReport: return onCombinedOrderReport(context, line);
    case push_kind::kCombinedOrderDeletion: return onCombinedOrderDeletion(context, line);
    case push_kind::kCombinedContractUpdate: return onCombinedContractUpdate(context, line);
    default: return 0;
  }
}

bool pumpStep(const PushContext& context) {
  BusEntry bus = context.bus;
  void* fetched = nullptr;
  char err[1024] = "";
  // With nothing fetched, or a null record, no record exists to free, so the step ends false.
  if (comm::ReceiveComData(bus, &fetched, err, sizeof err) == 0 || fetched == nullptr) return false;
  auto* record = static_cast<requests::RequestRecord*>(fetched);

  const std::string command = recordText(record->replyCommand);
  if (command != kPushReplyCommand) {
    // A delayed reply: the receiving module copies what it keeps before returning.
    const std::string module = recordText(record->replyModule);
    contract_detail::Items items;
    // Only the record's address is sent, and the send's error text is not checked; the record is
    // freed below in every case.
    items.Address(record);
    contract_detail::Send(bus, module.c_str(), command.c_str(), &items, nullptr, 0, err, sizeof err);
  } else if (const char* line = pushedLine(record)) {
    dispatchPushLine(context, line);
  }
  requests::freeRecord(bus, record);
  return true;
}

int drainConnectionEvents(const PushContext& context, ConnectionEventQueue& queue) {
  int handled = 0;
  ConnectionEvent event{};
  uint32_t length = 0;
  // The loop runs until the queue is empty. An item whose payload is not exactly one event is
  // skipped but still removed and counted.
  while (EventItem* item = queue.peekFirst(&event, sizeof event, &length)) {
    if (length == sizeof event) onConnectionEvent(context, event.channel, event.status);
    queue.remove(item);
    ++handled;
  }
  return handled;
}

void timerTick(const PushContext& context, ConnectionEventQueue& queue) {
  drainConnectionEvents(context, queue);
  pumpStep(context);
}

}  // namespace push
