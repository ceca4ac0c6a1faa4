// Table-driven checks shared by the tests of the three outside-module command sets.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bus/bus_types.h"

namespace contract_test {

// Fixed addresses that the functions only turn into text; one above 0x7FFFFFFF.
inline void* Fake(uintptr_t bits) { return reinterpret_cast<void*>(bits); }
inline constexpr uintptr_t kLowBits = 0x00401000;   // "4198400"
inline constexpr uintptr_t kHighBits = 0x80000010;  // "-2147483632"
inline constexpr const char kLowText[] = "4198400";
inline constexpr const char kHighText[] = "-2147483632";

inline constexpr int kCallersErrLen = -1;  // expected errLen: the caller's own

// What one call must put on the bus.
struct ShapeCase {
  const char* name;
  std::function<int(BusEntry bus, char* err, int errLen)> call;
  std::string target;
  std::string command;
  bool hadList;
  std::vector<std::string> items;
  int outLen;
  int errLen;       // a fixed length, or kCallersErrLen
  bool passesErr;   // the module's err text reaches the caller's buffer
};

// Sends every case against a fake hub answering 1 and then 0 (with an err text), with a
// roomy and a tiny caller err buffer; checks the recorded call, the result, the err text
// and that every parameter list was released.
void CheckShapes(const std::vector<ShapeCase>& cases);

// A function that yields an "out 4" value; *bits receives what the caller got.
struct OutCase {
  const char* name;
  std::string target;
  std::string command;
  std::function<int(BusEntry bus, uintptr_t* bits)> call;
};

// The 32-bit answer comes back with its bits (also above 0x7FFFFFFF); a module that
// writes nothing leaves the caller's variable 0, not what it held before.
void CheckOutValues(const std::vector<OutCase>& cases);

// A function with a text argument, called with that argument set to `text`.
struct TextCase {
  const char* name;
  std::function<int(BusEntry bus, const char* text, char* err, int errLen)> call;
  bool hasErr;
};

// A 1023-byte text travels whole; a 1024-byte one stops the call before the bus: result
// 0, nothing sent, the refusal text in err when the function has one.
void CheckLongTexts(const std::vector<TextCase>& cases);

}  // namespace contract_test
