// The bus parameter list: an object of two 32-bit fields (block, step) pointing at one
// zero-filled block of 1024-byte text slots. The block travels between modules, so its
// layout is fixed: capacity at 0, count at 4, slot i at 8 + 1024*i.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bus/bus_types.h"

class ParamList {
 public:
  static constexpr int kSlotSize = 1024;
  static constexpr int kHeaderSize = 8;

  explicit ParamList(int32_t step = 10);
  ~ParamList();  // releases the block: every owner releases, also on error paths
  ParamList(const ParamList&) = delete;
  ParamList& operator=(const ParamList&) = delete;
  ParamList(ParamList&& other) noexcept : block_(other.block_), step_(other.step_) {
    other.block_ = nullptr;
  }

  bool Add(const char* text);  // false, list unchanged, for 1024+ bytes or no memory
  bool AddInt(long value);
  const char* Item(int index) const;  // null outside 0..count-1 or with no block
  int Count() const;
  int Capacity() const;
  void Clear();     // count := 0, block kept
  bool Release();   // frees the block; true when there was one

  // Reads a list that another module built; a null list reads as empty.
  static int CountOf(const ParamList* list) { return list ? list->Count() : 0; }
  static const char* ItemOf(const ParamList* list, int index) {
    return list ? list->Item(index) : nullptr;
  }

  const void* Block() const { return block_; }
  int32_t Step() const { return step_; }

 private:
  char* block_;
  int32_t step_;
};

LAYOUT32_ASSERT(sizeof(ParamList) == 8, "ParamList crosses modules as two 32-bit fields");
