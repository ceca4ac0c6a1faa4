/*
 * Connection changes reported on the communication module's thread are queued as heap items in a
 * doubly linked list, each a header followed by a copy of its payload, and the user-interface
 * thread takes them out. Items come from and go back to the ItemMemory pair given at construction,
 * and every public call holds the one mutex for its whole run. onConnectionStatus updates the
 * frame window and hint before queueing. drainConnectionEvents then reads items with peekFirst and
 * frees them with remove.
 */
#include "push/event_queue.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "bus/contracts/hub_commands.h"
#include "requests/line_format.h"

namespace push {

namespace {

void* callocBlock(std::size_t bytes) { return std::calloc(1, bytes); }
void freeBlock(void* block) { std::free(block); }

// The payload starts right after the header, inside the same allocation.
unsigned char* payloadOf(EventItem* item) {
  return reinterpret_cast<unsigned char*>(item) + sizeof(EventItem);
}

}  // namespace

ItemMemory defaultItemMemory() { return ItemMemory{&callocBlock, &freeBlock}; }

EventItem* ConnectionEventQueue::append(const void* bytes, uint32_t length) {
  std::lock_guard<std::mutex> lock(mutex_);
  // An 8-byte ConnectionEvent takes sizeof(EventItem) + 8 bytes.
  const std::size_t size = sizeof(EventItem) + length;
  auto* item = static_cast<EventItem*>(memory_.allocate(size));
  if (item == nullptr) return nullptr;
  // The block is zeroed here whatever the allocator gives, so heap, previous and next start null.
  std::memset(item, 0, size);
  item->size = static_cast<uint32_t>(size);
  item->length = length;
  if (length > 0 && bytes != nullptr) std::memcpy(payloadOf(item), bytes, length);
  item->previous = tail_;
  (tail_ != nullptr ? tail_->next : head_) = item;
  tail_ = item;
  ++count_;
  return item;
}

EventItem* ConnectionEventQueue::peekFirst(void* out, uint32_t capacity, uint32_t* length) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (length != nullptr) *length = 0;
  if (head_ == nullptr) return nullptr;
  // The copy is cut to capacity, but *length gets the full payload length, so a caller can tell a
  // short copy from a whole one.
  const uint32_t n = head_->length < capacity ? head_->length : capacity;
  if (out != nullptr && n > 0) std::memcpy(out, payloadOf(head_), n);
  if (length != nullptr) *length = head_->length;
  return head_;
}

EventItem* ConnectionEventQueue::remove(EventItem* item) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (item == nullptr) return nullptr;
  // Only items of this queue are unlinked.
  bool found = false;
  // A linear search; an item not in this queue, or already removed, gives null and nothing is
  // freed.
  for (EventItem* i = head_; i != nullptr; i = i->next) {
    if (i == item) {
      found = true;
      break;
    }
  }
  if (!found) return nullptr;
  EventItem* next = item->next;
  (item->previous != nullptr ? item->previous->next : head_) = next;
  (next != nullptr ? next->previous : tail_) = item->previous;
  --count_;
  memory_.release(item);
  return next;
}

void ConnectionEventQueue::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  while (head_ != nullptr) {
    EventItem* next = head_->next;
    memory_.release(head_);
    head_ = next;
  }
  tail_ = nullptr;
  count_ = 0;
}

std::size_t ConnectionEventQueue::size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return count_;
}

void onConnectionStatus(BusEntry bus, ConnectionEventQueue& queue, int32_t channel, int32_t status) {
  // Any other channel changes nothing, not even the frame window's status.
  if (channel != 0 && channel != 1) return;
  hub::SetConnectStatus(bus, channel, status);
  // Status 1 reads as connected, 2 and 3 as reconnecting, any other value below 4 as disconnected;
  // 4 and above show no hint but are still queued.
  if (status < 4) {
    std::string hint = channel == 1 ? "行情网关：" : "交易网关：";
    if (status == 1) {
      hint += "连接。";
    } else if (status == 2 || status == 3) {
      hint += "重连。";
    } else {
      hint += "断连。";
    }
    hub::SetHintText(bus, 5, hint.c_str());
  }
  const ConnectionEvent event{channel, status};
  queue.append(&event, sizeof event);  // an item that cannot be made drops the event
}

int onCommunicationLine(const char* line) {
  (void)requests::functionNumber(line);
  return 0;
}

}  // namespace push
