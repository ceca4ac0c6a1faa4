// The zero-filling allocator every shared block comes from. On Windows it is
// GlobalAlloc(GMEM_ZEROINIT)/GlobalFree, so that any module may free a block another
// module allocated; the native build uses calloc/free. Tests may swap it to count
// blocks or to make allocations fail.
#pragma once

#include <cstddef>

struct GlobalMemory {
  void* (*alloc)(std::size_t bytes);  // zero-filled block, or null
  void (*free)(void* block);
};

// The allocator in force for this module.
const GlobalMemory& globalMemory();
void* GlobalZeroAlloc(std::size_t bytes);
void GlobalZeroFree(void* block);

// Replaces the allocator until the object leaves scope (tests only).
class ScopedGlobalMemory {
 public:
  explicit ScopedGlobalMemory(const GlobalMemory& replacement);
  ~ScopedGlobalMemory();
  ScopedGlobalMemory(const ScopedGlobalMemory&) = delete;
  ScopedGlobalMemory& operator=(const ScopedGlobalMemory&) = delete;

 private:
  GlobalMemory previous_;
};

// The platform's own allocator (defined per platform).
GlobalMemory platformGlobalMemory();
