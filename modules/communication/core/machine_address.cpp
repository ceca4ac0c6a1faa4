/*
 * Formats six address bytes as upper-case two-digit hex pairs joined by dashes: seventeen
 * characters plus the terminator fill the 18-byte buffer exactly.
 */
#include "modules/communication/core/machine_address.h"

#include <cstdio>

namespace comm_core {

std::string FormatMacAddress(const unsigned char bytes[6]) {
  char text[18];
  std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", bytes[0], bytes[1], bytes[2],
                bytes[3], bytes[4], bytes[5]);
  return text;
}

}  // namespace comm_core
