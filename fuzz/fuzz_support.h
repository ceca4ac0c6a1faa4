// What the fuzz targets share: a property check that stops the run with a message (a
// broken property is a finding like a crash), the input taken apart into line slots,
// the hub's block accounting, and a scratch folder for the file targets.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bus/global_memory.h"

class FakeHub;

namespace fuzz {

[[noreturn]] void fail(const char* file, int line, const char* what, const std::string& detail);

}  // namespace fuzz

// Stops the run (abort, so that libFuzzer keeps the input) when the property is broken.
#define FUZZ_CHECK(condition, detail)                                  \
  do {                                                                 \
    if (!(condition)) ::fuzz::fail(__FILE__, __LINE__, #condition, (detail)); \
  } while (0)

namespace fuzz {

// The input's bytes split at each line feed (the line feeds dropped); an input that ends
// in a line feed has no empty last line.
std::vector<std::string> splitLines(const uint8_t* data, std::size_t size);

// A line as a 1024-byte slot holds it: the first 1024 bytes, zero-filled after them. A
// line of 1024 bytes or more leaves the slot without a terminator, as a module that
// fills its slots to the brim would.
void toSlot(const std::string& line, char* slot);

// The hub's blocks are all freed, each exactly once.
void checkHubBlocks(const FakeHub& hub);

// Makes "_GlobalData" answer "_GetGlobalTableSet" with the set's address.
void answerGlobalTableSet(FakeHub& hub, const void* set);

// Counts the blocks of the zero-filling global allocator while it is in scope (the list
// and group blocks of the global table set come from it): none may be left when a run
// has freed everything it made.
class CountedGlobalMemory {
 public:
  CountedGlobalMemory();
  long live() const;

 private:
  ScopedGlobalMemory scope_;
};

// A folder of this process under the system's temporary folder, made once and removed
// when the process ends.
const std::string& scratchFolder();

// Bytes of a file ("" when it cannot be read).
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
// The bytes of every file in folder whose name ends with suffix (files a save moved
// aside), which are removed.
std::vector<std::string> takeFiles(const std::string& folder, const std::string& suffix);

// Printable form of bytes for failure messages.
std::string shown(const std::string& bytes);

// The text in a fixed-width field: cut to width - 1 bytes, the rest zero.
template <std::size_t N>
void copyCut(char (&out)[N], const std::string& text) {
  std::memset(out, 0, N);
  std::memcpy(out, text.data(), std::min(text.size(), N - 1));
}

// The plain field rule: the bytes up to the first NUL (at most 1023), cut at every "|",
// 0x01 standing for "|"; the text after the last "|" is no field.
std::vector<std::string> plainFields(const char* line);
// Field n (1-based) of plainFields; "" when the line does not have it.
std::string plainField(const std::vector<std::string>& fields, int n);

// A decimal text as strtoll reads it, clamped to 32 bits.
int32_t clampedInt(const std::string& text);

}  // namespace fuzz
