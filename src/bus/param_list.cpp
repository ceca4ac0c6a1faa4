/*
 * Keeps a growable list of short texts in one zero-filled block from the global allocator, read in
 * place through the capacity and count header and the fixed-size slots. Add makes the block with
 * step slots on first use. When the block is full, Add copies into a block step slots larger and
 * frees the old one. Clear keeps the block for reuse, while Release and the destructor free it.
 */
#include "bus/param_list.h"

#include <cstdio>
#include <cstring>

#include "bus/global_memory.h"

namespace {
int32_t& capacityOf(char* block) { return *reinterpret_cast<int32_t*>(block); }
int32_t& countOf(char* block) { return *reinterpret_cast<int32_t*>(block + 4); }
char* slot(char* block, int i) {
  return block + ParamList::kHeaderSize + static_cast<std::size_t>(i) * ParamList::kSlotSize;
}
// Size of a block of n slots, or 0 when it would not fit in 32 bits.
std::size_t blockBytes(int64_t slots) {
  // Computed in 64 bits so that a large slot count cannot wrap: 10 slots give 10*1024+8 = 10248
  // bytes.
  int64_t bytes = slots * ParamList::kSlotSize + ParamList::kHeaderSize;
  if (slots <= 0 || bytes > 0x7FFFFFFF) return 0;
  return static_cast<std::size_t>(bytes);
}
}  // namespace

// A step below 1 becomes 1, so each growth adds at least one slot.
ParamList::ParamList(int32_t step) : block_(nullptr), step_(step < 1 ? 1 : step) {}

ParamList::~ParamList() { Release(); }

bool ParamList::Add(const char* text) {
  if (text == nullptr) return false;
  // strnlen stops at kSlotSize, so an over-long text is rejected without reading past 1024 bytes,
  // and an accepted len+1 always fits its slot.
  std::size_t len = strnlen(text, kSlotSize);
  if (len >= static_cast<std::size_t>(kSlotSize)) return false;

  if (block_ == nullptr) {
    std::size_t bytes = blockBytes(step_);
    char* fresh = bytes ? static_cast<char*>(GlobalZeroAlloc(bytes)) : nullptr;
    if (fresh == nullptr) return false;
    capacityOf(fresh) = step_;
    countOf(fresh) = 0;
    block_ = fresh;
  }
  if (countOf(block_) >= capacityOf(block_)) {
    int32_t oldCount = countOf(block_);
    // Capacity is widened before adding step, so blockBytes sees the true total, not a wrapped
    // int32.
    std::size_t bytes = blockBytes(static_cast<int64_t>(capacityOf(block_)) + step_);
    char* grown = bytes ? static_cast<char*>(GlobalZeroAlloc(bytes)) : nullptr;
    if (grown == nullptr) return false;  // old block kept, list unchanged
    capacityOf(grown) = capacityOf(block_) + step_;
    countOf(grown) = oldCount;
    // Each stored text ended inside its slot, so strcpy stays within the new slot.
    for (int i = 0; i < oldCount; ++i) std::strcpy(slot(grown, i), slot(block_, i));
    GlobalZeroFree(block_);
    block_ = grown;
  }
  std::memcpy(slot(block_, countOf(block_)), text, len + 1);
  countOf(block_) += 1;
  return true;
}

bool ParamList::AddInt(long value) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, "%ld", value);
  return Add(buffer);
}

const char* ParamList::Item(int index) const {
  if (block_ == nullptr) return nullptr;
  int32_t count = countOf(block_);
  if (count == 0 || index < 0 || index >= count) return nullptr;
  return slot(block_, index);
}

int ParamList::Count() const { return block_ ? countOf(block_) : 0; }

int ParamList::Capacity() const { return block_ ? capacityOf(block_) : 0; }

void ParamList::Clear() {
  if (block_) countOf(block_) = 0;
}

bool ParamList::Release() {
  if (block_ == nullptr) return false;
  GlobalZeroFree(block_);
  block_ = nullptr;
  return true;
}
