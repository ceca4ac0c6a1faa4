// What the login window puts into the login form: the user's entries and the server
// group chosen, each text copied with its field's width - 1 as the limit. The server
// groups come from ServerSet.dat (one section per group, the proxy in its own section).
#pragma once

#include <string>

#include "modules/login/core/server_group.h"
#include "session/session_records.h"

namespace login_core {

// The trading password is at most 8 characters.
inline constexpr int kMaxPasswordLength = 8;
// The login form's code: the user logs in with the account number.
inline constexpr const char kAccountLoginCode[] = "1";
// Certificate types the window offers: none, or a certificate file with its password.
inline constexpr int kCertNone = 0;
inline constexpr int kCertFile = 1;

// One group of ServerSet.dat as the window lists it.
struct ServerChoice {
  std::string name;        // shown in the list
  std::string serverText;  // cache key of the server
  int serverNumber = 0;
  std::string tradingHost;
  int tradingPort = 0;
  std::string quoteHost;
  int quotePort = 0;
};

struct ProxySetting {
  int type = 0;
  bool enabled = false;
  std::string host;
  int port = 0;
  std::string user;
  std::string password;
};

struct LoginEntries {
  std::string accountId;
  std::string tradePassword;
  int certType = kCertNone;
  std::string certPassword;
};

// The 1252-byte record of the chosen group with the proxy inside it.
ServerGroupRecord MakeServerGroup(const ServerChoice& server, const ProxySetting& proxy);

// Zeroes the form and fills it. A certificate password is kept only with a certificate.
void FillLoginForm(const LoginEntries& entries, const ServerGroupRecord& group,
                   session::LoginForm* form);

// Why the entries cannot be sent ("" when they can): an empty account or password, an
// over-long password, a certificate without its password.
std::string RefusalOf(const LoginEntries& entries);

}  // namespace login_core
