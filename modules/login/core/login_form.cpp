/*
 * Builds the login form from the window's entries. MakeServerGroup packs the chosen server and
 * proxy into the fixed-layout group record. FillLoginForm zeroes the form, writes the entries and
 * copies that record to the form's tail. RefusalOf judges the entries; the window calls it before
 * the other two.
 */
#include "modules/login/core/login_form.h"

#include <cstring>

namespace login_core {

namespace {

template <std::size_t N>
void CopyBounded(char (&field)[N], const std::string& text) {
  // Copies at most N-1 bytes and writes one terminator after them; bytes past it stay as they
  // were, and both callers start from a zeroed record.
  const std::size_t length = text.size() < N - 1 ? text.size() : N - 1;
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

}  // namespace

ServerGroupRecord MakeServerGroup(const ServerChoice& server, const ProxySetting& proxy) {
  ServerGroupRecord group{};
  CopyBounded(group.name, server.name);
  CopyBounded(group.serverText, server.serverText);
  CopyBounded(group.tradingHost, server.tradingHost);
  group.tradingPort = server.tradingPort;
  CopyBounded(group.quoteHost, server.quoteHost);
  group.quotePort = server.quotePort;
  group.serverNumber = static_cast<int16_t>(server.serverNumber);
  group.proxyType = proxy.type;
  group.proxyEnabled = proxy.enabled ? 1 : 0;
  CopyBounded(group.proxyHost, proxy.host);
  group.proxyPort = proxy.port;
  CopyBounded(group.proxyUser, proxy.user);
  CopyBounded(group.proxyPassword, proxy.password);
  return group;
}

void FillLoginForm(const LoginEntries& entries, const ServerGroupRecord& group,
                   session::LoginForm* form) {
  std::memset(form, 0, sizeof *form);
  CopyBounded(form->accountId, entries.accountId);
  CopyBounded(form->tradePassword, entries.tradePassword);
  CopyBounded(form->loginFormCode, kAccountLoginCode);
  // The certificate type is stored as decimal text; e.g. kCertFile becomes "1".
  CopyBounded(form->certType, std::to_string(entries.certType));
  if (entries.certType != kCertNone) CopyBounded(form->certPassword, entries.certPassword);
  static_assert(sizeof(session::LoginForm) - session::kServerGroupOffset == sizeof group,
                "the server group runs to the end of the form");
  // The group record runs from kServerGroupOffset to the form's end, as the static_assert above
  // checks, so it goes in as one raw block.
  std::memcpy(reinterpret_cast<char*>(form) + session::kServerGroupOffset, &group, sizeof group);
}

std::string RefusalOf(const LoginEntries& entries) {
  if (entries.accountId.empty()) return "请输入资金账号！";
  if (entries.tradePassword.empty()) return "请输入交易密码！";
  if (entries.tradePassword.size() > static_cast<std::size_t>(kMaxPasswordLength))
    return "交易密码最多8位！";
  if (entries.certType != kCertNone && entries.certPassword.empty()) return "请输入证书密码！";
  return "";
}

}  // namespace login_core
