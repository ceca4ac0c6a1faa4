/*
 * Items wraps a ParamList and turns the first refused Add into a flag that stays set. Later items
 * are then skipped, and Send refuses the whole call instead of sending a shorter list. SendErr1024
 * and SendOutAddress build on Send: the first adds a fixed 1024-byte error buffer, the second a
 * 32-bit answer widened to a pointer.
 */
#include "bus/contracts/contract_call.h"

#include "bus/bus_value.h"
#include "bus/contracts/hub_commands.h"
#include "bus/error_text.h"

namespace contract_detail {

Items& Items::Text(const char* text) {
  // Once one item fails, no later item is added, so positions never shift.
  if (complete_ && !list_.Add(text ? text : "")) complete_ = false;
  return *this;
}

Items& Items::Number(long value) {
  if (complete_ && !list_.AddInt(value)) complete_ = false;
  return *this;
}

// The value travels as its signed 32-bit reading: 0xFFFFFFFF becomes -1.
Items& Items::Bits32(uint32_t value) { return Number(static_cast<long>(static_cast<int32_t>(value))); }

Items& Items::Address(const void* address) { return Number(AddressToBus(address)); }

int Send(BusEntry bus, const char* target, const char* command, Items* items, void* out,
         int outLen, char* err, int errLen) {
  // The refusal comes before the bus check, so an incomplete list reports its text even without a
  // bus. A null bus returns 0 and leaves err untouched.
  if (items != nullptr && !items->Complete()) {
    CopyErrorText(contract_text::kItemRejected, err, errLen);
    return 0;
  }
  if (bus == nullptr) return 0;
  return bus(target, command, items ? items->List() : nullptr, out, outLen, err, errLen);
}

int SendErr1024(BusEntry bus, const char* target, const char* command, Items* items, void* out,
                int outLen, char* err, int errLen) {
  char own[1024] = {0};
  int result = Send(bus, target, command, items, out, outLen, own, sizeof own);
  // The module's text is terminated before it is copied out, whatever it wrote.
  own[sizeof own - 1] = '\0';
  CopyErrorText(own, err, errLen);
  return result;
}

int SendOutAddress(BusEntry bus, const char* target, const char* command, Items* items,
                   void** value, char* err, int errLen, bool err1024) {
  if (value != nullptr) *value = nullptr;
  uint32_t bits = 0;
  int result = err1024 ? SendErr1024(bus, target, command, items, &bits, sizeof bits, err, errLen)
                       : Send(bus, target, command, items, &bits, sizeof bits, err, errLen);
  // The 32 bits are zero-extended. If the bus never wrote them, the result is null.
  if (value != nullptr) *value = reinterpret_cast<void*>(static_cast<uintptr_t>(bits));
  return result;
}

}  // namespace contract_detail
