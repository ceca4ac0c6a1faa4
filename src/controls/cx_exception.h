// The one exception of the system: thrown by value by CxFieldTable when it is misused
// or runs out of memory. Nothing catches it on purpose.
#pragma once

#include <cstdint>
#include <cstring>

struct CxException {
  std::int32_t code = 0;
  char text[1024] = {};

  CxException() = default;
  CxException(std::int32_t errorCode, const char* message) : code(errorCode) {
    if (message) {
      std::strncpy(text, message, sizeof(text) - 1);
      text[sizeof(text) - 1] = '\0';
    }
  }
};
