// Windows side of the shared allocator: GlobalAlloc blocks may be freed by any module.
#include <windows.h>

#include "bus/global_memory.h"

GlobalMemory platformGlobalMemory() {
  return GlobalMemory{
      [](std::size_t bytes) -> void* { return ::GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, bytes); },
      [](void* block) { ::GlobalFree(block); }};
}
