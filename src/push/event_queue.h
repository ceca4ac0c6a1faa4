// The connection-event queue: the communication module reports connection changes from
// its own thread; the user-interface thread takes them out in arrival order. Each item is
// an allocation of its own, so an item made on one thread is freed on another; one
// std::mutex guards the list for the whole of every operation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "bus/bus_types.h"

namespace push {

// Where the items' memory comes from (zero-filled blocks). The default is the C heap,
// which is safe across threads; tests swap it to make allocations fail.
struct ItemMemory {
  void* (*allocate)(std::size_t bytes);
  void (*release)(void* block);
};
ItemMemory defaultItemMemory();

struct EventItem {
  uint32_t size;          // payload length + the header
  void* heap;             // reserved for an allocator that keeps one heap per item
  EventItem* previous;
  EventItem* next;
  uint32_t length;        // payload length; the payload follows the header
};

// The only payload: the gateway channel and its status.
struct ConnectionEvent {
  int32_t channel;  // 0 trading gateway, 1 quote gateway
  int32_t status;
};
static_assert(sizeof(ConnectionEvent) == 8, "an event payload is 8 bytes");

class ConnectionEventQueue {
 public:
  explicit ConnectionEventQueue(ItemMemory memory = defaultItemMemory()) : memory_(memory) {}
  ~ConnectionEventQueue() { clear(); }
  ConnectionEventQueue(const ConnectionEventQueue&) = delete;
  ConnectionEventQueue& operator=(const ConnectionEventQueue&) = delete;

  // Copies the payload into a new item at the tail; null (nothing queued) when the item
  // cannot be made.
  EventItem* append(const void* bytes, uint32_t length);
  // Copies the first item's payload into out (at most capacity bytes; *length receives
  // the payload length) and returns the item; null when the queue is empty.
  EventItem* peekFirst(void* out, uint32_t capacity, uint32_t* length);
  // Unlinks and frees the item wherever it stands; returns the item that followed it.
  EventItem* remove(EventItem* item);
  // Removes every item (also before each login attempt).
  void clear();
  std::size_t size() const;

 private:
  ItemMemory memory_;
  mutable std::mutex mutex_;
  EventItem* head_ = nullptr;
  EventItem* tail_ = nullptr;
  std::size_t count_ = 0;
};

// The connection-status callback's work (runs on the communication module's thread):
// for channels 0 and 1 only, tells the frame window, shows a hint for a status below 4
// and queues the event.
void onConnectionStatus(BusEntry bus, ConnectionEventQueue& queue, int32_t channel, int32_t status);

// The communication module's line callback: reads field 4, ignores it, answers 0.
int onCommunicationLine(const char* line);

}  // namespace push
