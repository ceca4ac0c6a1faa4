// Internal helpers of the outside-module contract functions: building a parameter list
// that remembers whether every item made it in, and sending it.
#pragma once

#include <cstdint>

#include "bus/bus_types.h"
#include "bus/param_list.h"

namespace contract_detail {

// A parameter list that records a refused item instead of going on shorter.
class Items {
 public:
  Items& Text(const char* text);        // null travels as ""
  Items& Number(long value);
  Items& Bits32(uint32_t value);        // signed decimal of the 32-bit value
  Items& Address(const void* address);  // AddressToBus
  bool Complete() const { return complete_; }
  ParamList* List() { return &list_; }

 private:
  ParamList list_;
  bool complete_ = true;
};

// Sends the call; with an incomplete list nothing is sent, the result is 0 and the
// refusal text goes into err. items may be null (no parameter list).
int Send(BusEntry bus, const char* target, const char* command, Items* items, void* out,
         int outLen, char* err, int errLen);

// As Send, with a 1024-byte err buffer of its own whose text is copied into err/errLen.
int SendErr1024(BusEntry bus, const char* target, const char* command, Items* items, void* out,
                int outLen, char* err, int errLen);

// As Send (or SendErr1024 when err1024 is set) for an "out 4" address: *value is set to
// null first and receives the 32-bit answer widened to a pointer.
int SendOutAddress(BusEntry bus, const char* target, const char* command, Items* items,
                   void** value, char* err, int errLen, bool err1024);

}  // namespace contract_detail
