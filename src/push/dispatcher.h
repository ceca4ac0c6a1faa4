// The push dispatcher: fetches one received record per step on the user-interface
// thread, forwards delayed replies to the module that asked for them, hands pushed lines
// to their handler by function number, and frees every record once.
#pragma once

#include "bus/bus_types.h"
#include "push/event_queue.h"
#include "push/push_handlers.h"
#include "messages/messages.h"

namespace push {

inline constexpr char kPushReplyCommand[] = "_ReceivePushData";
inline constexpr unsigned kTimerMessage = 275;  // thread timer tick (10 ms)
inline constexpr unsigned kFetchPushMessage = messages::thread::kFetchPush;

// Calls the handler of the line's function number (field 4); any other number does
// nothing. The handler's result, 0 for an unknown number.
int dispatchPushLine(const PushContext& context, const char* line);

// One pump step: "_Communication" "_ReceiveComData"; a delayed reply is forwarded, a
// pushed line dispatched; then the record is freed with all its blocks. False when no
// record was fetched.
bool pumpStep(const PushContext& context);

// Hands every queued connection event, in arrival order, to onConnectionEvent (each item
// removed after its handler returned); the number handled.
int drainConnectionEvents(const PushContext& context, ConnectionEventQueue& queue);

// A timer tick: drains the connection events, then runs exactly one pump step.
void timerTick(const PushContext& context, ConnectionEventQueue& queue);

}  // namespace push
