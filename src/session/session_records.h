// The records of the host's session that cross module and process boundaries: the login
// form the login window fills and a relogin hands to the next process, and the
// command-line record handed between instances with WM_COPYDATA (the update information
// lives with the host's command handler, which hands it out). Byte offsets are part of
// the contract.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bus/bus_types.h"

namespace session {

// The login form: 2528 bytes, filled by the login window (zeroed by the host first).
struct LoginForm {
  char accountId[50];          // 0
  char tradePassword[50];      // 50
  char loginFormCode[50];      // 100
  char certType[50];           // 150: decimal text
  char certPassword[50];       // 200
  char reserved250[1026];      // 250
  // 1276: the chosen server group, a 1252-byte record running to the end of the form;
  // the proxy fields lie inside it.
  char serverGroupHead[856];   // 1276
  int32_t proxyType;           // 2132
  int32_t proxyEnabled;        // 2136: nonzero uses the proxy
  char proxyHost[256];         // 2140
  int32_t proxyPort;           // 2396: low 16 bits used
  char proxyUser[64];          // 2400
  char proxyPassword[64];      // 2464
};
inline constexpr std::size_t kServerGroupOffset = 1276;
inline constexpr std::size_t kLoginFormSize = 2528;
static_assert(offsetof(LoginForm, tradePassword) == 50, "trade password at 50");
static_assert(offsetof(LoginForm, loginFormCode) == 100, "login-form code at 100");
static_assert(offsetof(LoginForm, certType) == 150, "certificate type at 150");
static_assert(offsetof(LoginForm, certPassword) == 200, "certificate password at 200");
static_assert(offsetof(LoginForm, serverGroupHead) == kServerGroupOffset, "server group at 1276");
static_assert(offsetof(LoginForm, proxyType) == 2132, "proxy type at 2132");
static_assert(offsetof(LoginForm, proxyEnabled) == 2136, "proxy switch at 2136");
static_assert(offsetof(LoginForm, proxyHost) == 2140, "proxy host at 2140");
static_assert(offsetof(LoginForm, proxyPort) == 2396, "proxy port at 2396");
static_assert(offsetof(LoginForm, proxyUser) == 2400, "proxy user at 2400");
static_assert(offsetof(LoginForm, proxyPassword) == 2464, "proxy password at 2464");
static_assert(sizeof(LoginForm) == kLoginFormSize, "the login form is 2528 bytes");

// The command-line record: 796 bytes, also the payload of WM_COPYDATA between instances.
struct CommandRecord {
  int32_t function;        // 0: 1001 or 1002
  char callerText3[50];    // 4
  char callerText4[512];   // 54
  char zero566[2];         // 566
  int32_t callerWindow;    // 568
  int32_t dataTag;         // 572: tag of the trading-code message
  int32_t endMessage;      // 576: sent at session end
  int32_t orderMessage;    // 580: sent when an order finishes
  char callerText17[20];   // 584
  char callerText18[20];   // 604
  char callerText19[20];   // 624
  int32_t skipSettlement;  // 644
  int32_t skipNotices;     // 648
  char callerTexts5to11[7][20];  // 652
  int32_t callerNumber;    // 792
};
static_assert(offsetof(CommandRecord, callerWindow) == 568, "caller window at 568");
static_assert(offsetof(CommandRecord, callerText17) == 584, "caller texts at 584");
static_assert(offsetof(CommandRecord, skipSettlement) == 644, "settlement switch at 644");
static_assert(offsetof(CommandRecord, callerTexts5to11) == 652, "caller texts 5-11 at 652");
static_assert(offsetof(CommandRecord, callerNumber) == 792, "caller number at 792");
static_assert(sizeof(CommandRecord) == 796, "the command record is 796 bytes");

// The trading-code message's entries: exchange code and trading code with their NULs.
struct TradingCodeEntry {
  char exchange[2];
  char code[10];
};
static_assert(sizeof(TradingCodeEntry) == 12, "a trading-code entry is 12 bytes");

}  // namespace session
