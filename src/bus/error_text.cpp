/*
 * Copies an error text into a caller's buffer, cut to errLen-1 bytes and always NUL-terminated.
 */
#include "bus/error_text.h"

#include <cstring>

void CopyErrorText(const char* text, char* err, int errLen) {
  if (err == nullptr || errLen <= 0) return;
  if (text == nullptr) text = "";
  std::size_t n = std::strlen(text);
  if (n > static_cast<std::size_t>(errLen - 1)) n = static_cast<std::size_t>(errLen - 1);
  std::memcpy(err, text, n);
  err[n] = '\0';
  err[errLen - 1] = '\0';
}
