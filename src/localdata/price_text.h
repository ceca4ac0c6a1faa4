// A price as a trader reads it: fixed to the contract's decimals (0 to 8), never "-0.00"
// for a value that rounds to zero.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace localdata {

inline std::string PriceText(double value, int decimals) {
  char text[64] = "";
  std::snprintf(text, sizeof text, "%.*f", std::clamp(decimals, 0, 8), value);
  if (text[0] == '-' && std::strspn(text + 1, "0.") == std::strlen(text + 1))
    std::memmove(text, text + 1, std::strlen(text));
  return text;
}

}  // namespace localdata
