// Small owners of hub blocks: each frees what it holds through the hub when it goes out
// of scope (a request record with its chains, a row chain, a plain block), so that no
// early return can leak one.
#pragma once

#include "bus/bus_types.h"
#include "requests/request_command.h"
#include "requests/request_record.h"

namespace requests {

template <typename T, void (*Release)(BusEntry, T*)>
class HubOwned {
 public:
  explicit HubOwned(BusEntry bus, T* value = nullptr) : bus_(bus), value_(value) {}
  ~HubOwned() { reset(); }
  HubOwned(const HubOwned&) = delete;
  HubOwned& operator=(const HubOwned&) = delete;

  // Frees what is held and holds value instead.
  void reset(T* value = nullptr) {
    if (value_ != nullptr) Release(bus_, value_);
    value_ = value;
  }
  T* get() const { return value_; }
  // Gives up ownership: the caller (or whoever it hands the block to) frees it.
  T* release() {
    T* value = value_;
    value_ = nullptr;
    return value;
  }
  // For calls that hand a block out through a pointer: frees what is held first.
  T** out() {
    reset();
    return &value_;
  }

 private:
  BusEntry bus_;
  T* value_;
};

using OwnedRecord = HubOwned<RequestRecord, &freeRecord>;
using OwnedRows = HubOwned<FieldRow, &freeRows>;
using OwnedBlock = HubOwned<void, &freeBlock>;

}  // namespace requests
