// The push handlers: one per push kind, called by the dispatcher with line 0 of the
// pushed record, and the connection-event handler called for every queued event.
#pragma once

#include <cstdint>

#include "bus/bus_types.h"
#include "push/push_ui.h"
#include "vocabulary/push_fields.h"

namespace push {

// Function numbers of the push kinds, shared with the back end.
namespace push_kind = vocabulary::push_kind;

// Process-wide flags of the gateway connections and of the trade-status pushes.
struct PushFlags {
  bool tradeGatewayConnected = false;
  bool quoteGatewayConnected = false;
  bool firstStatus0Seen = false;  // set once, never cleared
  bool firstStatus3Seen = false;  // set once, never cleared
};

// What every handler works with: the bus, the user interface and the flags.
struct PushContext {
  BusEntry bus;
  PushUi& ui;
  PushFlags& flags;
};

// Order and cancellation reports (order table "_TableQueryOrder").
// 1 when the row is newer than the held order row (or there is none), 0 when equal,
// -1 when older.
int compareSequence(BusEntry bus, const char* orderNumber, const char* exchangeCode,
                    const char* thirdKey, long long sequence);
int onOrderReport(const PushContext& context, const char* line);
int onCancellationReport(const PushContext& context, const char* line);

// Deal reports, position keeping; combined-order fills take their own path.
double averagePrice(const char* openClose, long long qtyHeld, double priceHeld, long long qtyDeal,
                    double priceDeal);
int onDealReport(const PushContext& context, const char* line);

// Combined orders (the combined-order list of the global table set).
int onCombinedOrderReport(const PushContext& context, const char* line);
int onCombinedOrderDeletion(const PushContext& context, const char* line);
int onCombinedContractUpdate(const PushContext& context, const char* line);

// Conditional orders and stop conditions.
int onConditionalOrderMessage(const PushContext& context, const char* line);

// Broadcasts, trading-day start, trade status, counter not initialised.
int onBroadcast(const PushContext& context, const char* line);

// A queued connection event (channel 0 trading, 1 quote; -1 clears both flags).
void onConnectionEvent(const PushContext& context, int channel, int status);

// Connection interrupted (15007): field 9 on hint channel 5 and in the host's box.
int onConnectionInterrupted(const PushContext& context, const char* line);

}  // namespace push
