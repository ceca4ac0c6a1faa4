// The server-group record: the 1252-byte record the login window puts at the end of the
// login form for the group the user chose, which the global-data module keeps and the
// communication module reads for the gateways' addresses. The host reads the server text
// at 68 and the server number at 324 (cache keys) and the proxy fields from 856 on.
#pragma once

#include <cstddef>
#include <cstdint>

namespace login_core {

inline constexpr std::size_t kServerGroupSize = 1252;
inline constexpr int kHostSize = 64;

struct ServerGroupRecord {
  char name[68];              // 0: the group's name as the login window lists it
  char serverText[16];        // 68: the server's identity (cache key)
  char tradingHost[kHostSize];  // 84
  int32_t tradingPort;        // 148
  char quoteHost[kHostSize];  // 152
  int32_t quotePort;          // 216
  char reserved220[104];      // 220
  int16_t serverNumber;       // 324 (cache key)
  char reserved326[530];      // 326
  int32_t proxyType;          // 856 (form offset 2132)
  int32_t proxyEnabled;       // 860
  char proxyHost[256];        // 864
  int32_t proxyPort;          // 1120
  char proxyUser[64];         // 1124
  char proxyPassword[64];     // 1188
};
static_assert(offsetof(ServerGroupRecord, serverText) == 68, "server text at 68");
static_assert(offsetof(ServerGroupRecord, tradingHost) == 84, "trading host at 84");
static_assert(offsetof(ServerGroupRecord, tradingPort) == 148, "trading port at 148");
static_assert(offsetof(ServerGroupRecord, quoteHost) == 152, "quote host at 152");
static_assert(offsetof(ServerGroupRecord, quotePort) == 216, "quote port at 216");
static_assert(offsetof(ServerGroupRecord, serverNumber) == 324, "server number at 324");
static_assert(offsetof(ServerGroupRecord, proxyType) == 856, "proxy type at 856 (form 2132)");
static_assert(offsetof(ServerGroupRecord, proxyHost) == 864, "proxy host at 864 (form 2140)");
static_assert(offsetof(ServerGroupRecord, proxyPort) == 1120, "proxy port at 1120 (form 2396)");
static_assert(offsetof(ServerGroupRecord, proxyUser) == 1124, "proxy user at 1124 (form 2400)");
static_assert(offsetof(ServerGroupRecord, proxyPassword) == 1188, "proxy password at 1188 (form 2464)");
static_assert(sizeof(ServerGroupRecord) == kServerGroupSize, "the server-group record is 1252 bytes");

}  // namespace login_core
