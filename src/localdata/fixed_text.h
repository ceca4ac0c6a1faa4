// Texts in fixed-width fields of shared records and files: read up to their terminator or
// their width, whichever comes first, and copied into terminated buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace localdata {

// Copies a text of at most `width` bytes into out: outSize - 1 bytes at most, terminated.
inline void copyFixedText(char* out, std::size_t outSize, const char* text, std::size_t width) {
  std::size_t length = strnlen(text, width);
  if (length > outSize - 1) length = outSize - 1;
  std::memcpy(out, text, length);
  out[length] = '\0';
}

// A value clamped to the 32-bit range.
inline int32_t clampToInt32(int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

}  // namespace localdata
