/*
 * Keeps the module's current allocator in a function-local static set from the platform on first
 * use. ScopedGlobalMemory swaps it and restores the previous one.
 */
#include "bus/global_memory.h"

namespace {
GlobalMemory& current() {
  static GlobalMemory memory = platformGlobalMemory();
  return memory;
}
}  // namespace

const GlobalMemory& globalMemory() { return current(); }
void* GlobalZeroAlloc(std::size_t bytes) { return current().alloc(bytes); }
void GlobalZeroFree(void* block) {
  if (block) current().free(block);
}

ScopedGlobalMemory::ScopedGlobalMemory(const GlobalMemory& replacement) : previous_(current()) {
  current() = replacement;
}
ScopedGlobalMemory::~ScopedGlobalMemory() { current() = previous_; }
