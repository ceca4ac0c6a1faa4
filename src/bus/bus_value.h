// Numbers and addresses travel in list items as signed decimal text of their 32-bit
// value; an address at or above 0x80000000 is written negative and reads back intact.
#pragma once

#include <cstdint>
#include <cstdlib>

inline long AddressToBus(const void* address) {
  return static_cast<long>(static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address))));
}

inline uintptr_t BusToAddressBits(const char* text) {
  if (text == nullptr) return 0;
  return static_cast<uintptr_t>(static_cast<uint32_t>(static_cast<int32_t>(std::atol(text))));
}

template <typename T>
T BusToPointer(const char* text) {
  return reinterpret_cast<T>(BusToAddressBits(text));
}

inline long BusToLong(const char* text) { return text ? std::atol(text) : 0; }
