// The login-information record that "_GlobalData" "_GetLoginInfo" fills (at least 2816
// bytes). Only the fields the host uses are named; all are NUL-terminated texts at
// fixed offsets, read through loginText so that a field without its terminator is never
// read past its width.
#pragma once

#include <cstddef>
#include <string>

#include "bus/bus_types.h"

namespace requests {

struct LoginInfo {
  char accountId[17];            // 0
  char tradePassword[17];        // 17
  char loginFormCode[17];        // 34
  char sessionCode[16];          // 51 ("001" until the trading login succeeds)
  char certType[50];             // 67
  char certPassword[50];         // 117
  char noticeText1[17];          // 167
  char backEndVersion[28];       // 184
  char backEndDate[9];           // 212
  char reserved1[2057];
  char noticeText2[63];          // 2278
  char noticeText3[42];          // 2341
  char noticeText4[16];          // 2383
  char lastLoginDate[9];         // 2399
  char noticeText5[9];           // 2408
  char loginChannel[17];         // 2417: code of the channel of the last login
  char settlementRequired[2];    // 2434
  char settlementConfirmed[2];   // 2436
  char noticeFlag[2];            // 2438
  char versionCode1[21];         // 2440
  char versionCode2[21];         // 2461
  char reserved2[190];
  char passwordStates[16];       // 2672
  char loginMessage[128];        // 2688
};

LAYOUT32_ASSERT(offsetof(LoginInfo, accountId) == 0, "accountId at 0");
LAYOUT32_ASSERT(offsetof(LoginInfo, tradePassword) == 17, "tradePassword at 17");
LAYOUT32_ASSERT(offsetof(LoginInfo, loginFormCode) == 34, "loginFormCode at 34");
LAYOUT32_ASSERT(offsetof(LoginInfo, sessionCode) == 51, "sessionCode at 51");
LAYOUT32_ASSERT(offsetof(LoginInfo, certType) == 67, "certType at 67");
LAYOUT32_ASSERT(offsetof(LoginInfo, certPassword) == 117, "certPassword at 117");
LAYOUT32_ASSERT(offsetof(LoginInfo, noticeText1) == 167, "notice text at 167");
LAYOUT32_ASSERT(offsetof(LoginInfo, backEndVersion) == 184, "backEndVersion at 184");
LAYOUT32_ASSERT(offsetof(LoginInfo, backEndDate) == 212, "backEndDate at 212");
LAYOUT32_ASSERT(offsetof(LoginInfo, noticeText2) == 2278, "notice text at 2278");
LAYOUT32_ASSERT(offsetof(LoginInfo, noticeText3) == 2341, "notice text at 2341");
LAYOUT32_ASSERT(offsetof(LoginInfo, noticeText4) == 2383, "notice text at 2383");
LAYOUT32_ASSERT(offsetof(LoginInfo, lastLoginDate) == 2399, "lastLoginDate at 2399");
LAYOUT32_ASSERT(offsetof(LoginInfo, noticeText5) == 2408, "notice text at 2408");
LAYOUT32_ASSERT(offsetof(LoginInfo, loginChannel) == 2417, "login channel code at 2417");
LAYOUT32_ASSERT(offsetof(LoginInfo, settlementRequired) == 2434, "settlementRequired at 2434");
LAYOUT32_ASSERT(offsetof(LoginInfo, settlementConfirmed) == 2436, "settlementConfirmed at 2436");
LAYOUT32_ASSERT(offsetof(LoginInfo, noticeFlag) == 2438, "noticeFlag at 2438");
LAYOUT32_ASSERT(offsetof(LoginInfo, versionCode1) == 2440, "version-query code 1 at 2440");
LAYOUT32_ASSERT(offsetof(LoginInfo, versionCode2) == 2461, "version-query code 2 at 2461");
LAYOUT32_ASSERT(offsetof(LoginInfo, passwordStates) == 2672, "passwordStates at 2672");
LAYOUT32_ASSERT(offsetof(LoginInfo, loginMessage) == 2688, "loginMessage at 2688");
LAYOUT32_ASSERT(sizeof(LoginInfo) == 2816, "LoginInfo buffer is 2816 bytes");

// A field's text, never read beyond the field's width.
template <std::size_t N>
std::string loginText(const char (&fieldBytes)[N]) {
  std::size_t length = 0;
  while (length < N && fieldBytes[length] != '\0') ++length;
  return std::string(fieldBytes, length);
}

// Fills info (zeroed first) through "_GlobalData" "_GetLoginInfo"; the bus result.
int readLoginInfo(BusEntry bus, LoginInfo* info);

}  // namespace requests
