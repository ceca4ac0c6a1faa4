// Copying and clearing a quote record sixteen bytes a store. A quote is decoded, cleared
// and merged for every pushed line; at its size (344 bytes) a compiler makes an inline
// copy or clearing a string instruction, whose start costs about as much as these stores.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "localdata/quote_record.h"

namespace localdata {

// Sixteen bytes as one value (an SSE2 register on x86).
typedef uint64_t Bytes16 __attribute__((vector_size(16)));

inline Bytes16 load16(const void* p, std::size_t at) {
  Bytes16 v;
  std::memcpy(&v, static_cast<const unsigned char*>(p) + at, sizeof v);
  return v;
}

inline void store16(void* p, std::size_t at, Bytes16 v) {
  std::memcpy(static_cast<unsigned char*>(p) + at, &v, sizeof v);
}

inline constexpr std::size_t kQuoteWhole16 = sizeof(Quote) / 16 * 16;

inline void copyQuote(Quote& to, const Quote& from) {
  for (std::size_t at = 0; at < kQuoteWhole16; at += 16) store16(&to, at, load16(&from, at));
  std::memcpy(reinterpret_cast<unsigned char*>(&to) + kQuoteWhole16,
              reinterpret_cast<const unsigned char*>(&from) + kQuoteWhole16, sizeof(Quote) - kQuoteWhole16);
}

inline void clearQuote(Quote& q) {
  Bytes16 zero = {0, 0};
#if defined(__SSE2__)
  // Hidden from the optimiser, which would otherwise make the stores of zeros a memset
  // again (a string instruction).
  __asm__("" : "+x"(zero));
#endif
  for (std::size_t at = 0; at < kQuoteWhole16; at += 16) store16(&q, at, zero);
  std::memset(reinterpret_cast<unsigned char*>(&q) + kQuoteWhole16, 0, sizeof(Quote) - kQuoteWhole16);
}

}  // namespace localdata
