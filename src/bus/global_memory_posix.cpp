#include <cstdlib>

#include "bus/global_memory.h"

GlobalMemory platformGlobalMemory() {
  // A zero-byte request asks calloc for one byte instead.
  return GlobalMemory{[](std::size_t bytes) -> void* { return std::calloc(1, bytes ? bytes : 1); },
                      [](void* block) { std::free(block); }};
}
