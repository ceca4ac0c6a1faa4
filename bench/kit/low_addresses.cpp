/*
 * Runs a benchmark body so that what it hands over stays below 4 GB in a 64-bit build. malloc is
 * held to one arena and never maps blocks apart, and a 64 MB stack is mapped with MAP_32BIT. The
 * code checks that this stack, a probe heap block and its own code all lie below 4 GB, then runs
 * the body on a pthread over that stack and returns the body's result. A failed check or thread
 * start returns 2.
 */
#include "bench/kit/low_addresses.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#if UINTPTR_MAX > 0xFFFFFFFFu
#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#endif

namespace bench_kit {

#if UINTPTR_MAX > 0xFFFFFFFFu
namespace {

struct Run {
  int (*body)(int, char**);
  int argc;
  char** argv;
  int result;
};

void* runBody(void* run) {
  auto* r = static_cast<Run*>(run);
  r->result = r->body(r->argc, r->argv);
  return nullptr;
}

// True when the address is less than 2^32.
bool below4G(const void* p) { return reinterpret_cast<uintptr_t>(p) < (uintptr_t{1} << 32); }

}  // namespace

int runLowAddresses(int (*body)(int, char**), int argc, char** argv) {
  // One arena for every thread, and no block mapped on its own: all of the heap grows
  // beside the image, which -no-pie keeps low.
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_MMAP_MAX, 0);
  // MAP_NORESERVE reserves no swap, so pages the body never touches cost nothing.
  constexpr std::size_t kStackSize = std::size_t{64} << 20;
  void* stack = mmap(nullptr, kStackSize, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT | MAP_NORESERVE, -1, 0);
  // A fresh block shows where the heap lies now; the code's own address catches a
  // position-independent build.
  void* probe = std::malloc(64);
  const bool low = stack != MAP_FAILED && below4G(stack) && below4G(probe) &&
                   below4G(reinterpret_cast<const void*>(&runLowAddresses));
  std::free(probe);
  if (!low) {
    std::fprintf(stderr, "no memory below 4 GB for the benchmark (built without -no-pie?)\n");
    return 2;
  }
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // The thread then runs on the low mapping, not on a default stack placed wherever the system
  // likes.
  pthread_attr_setstack(&attributes, stack, kStackSize);
  Run run{body, argc, argv, 1};
  pthread_t thread;
  if (pthread_create(&thread, &attributes, &runBody, &run) != 0) {
    std::fprintf(stderr, "cannot start the benchmark thread\n");
    return 2;
  }
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  return run.result;
}
#else
int runLowAddresses(int (*body)(int, char**), int argc, char** argv) { return body(argc, argv); }
#endif

}  // namespace bench_kit
