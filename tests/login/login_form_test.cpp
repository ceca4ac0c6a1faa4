// The login form as the login window fills it: texts cut at their field's width - 1, the
// certificate password kept only with a certificate, the server group copied whole to
// the form's end; and the entries the window refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "modules/login/core/login_form.h"

namespace {

using login_core::LoginEntries;

TEST(LoginForm, RefusesIncompleteEntries) {
  struct Case {
    LoginEntries entries;
    const char* refusal;
  };
  const Case cases[] = {
      {{"", "888888", 0, ""}, "请输入资金账号！"},
      {{"8001", "", 0, ""}, "请输入交易密码！"},
      {{"8001", "123456789", 0, ""}, "交易密码最多8位！"},
      {{"8001", "12345678", 1, ""}, "请输入证书密码！"},
      {{"8001", "12345678", 0, ""}, ""},
      {{"8001", "888888", 1, "pw"}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(login_core::RefusalOf(c.entries), c.refusal)
        << c.entries.accountId << "/" << c.entries.tradePassword << "/" << c.entries.certType;
  }
}

TEST(LoginForm, FillsTheFieldsWithinTheirWidthsAndTheGroupAtTheEnd) {
  login_core::ServerChoice server;
  server.name = std::string(100, 'N');
  server.serverText = "LOCAL";
  server.serverNumber = 3;
  server.tradingHost = "127.0.0.1";
  server.tradingPort = 17001;
  server.quoteHost = "127.0.0.2";
  server.quotePort = 17002;
  login_core::ProxySetting proxy;
  proxy.type = 1;
  proxy.enabled = true;
  proxy.host = "proxy";
  proxy.port = 8080;
  const login_core::ServerGroupRecord group = login_core::MakeServerGroup(server, proxy);
  EXPECT_EQ(std::strlen(group.name), sizeof group.name - 1) << "cut at the width";

  session::LoginForm form;
  std::memset(&form, 0x5A, sizeof form);
  // A certificate password without a certificate is not sent.
  login_core::FillLoginForm({std::string(80, '8'), "888888", 0, "stale"}, group, &form);
  EXPECT_EQ(std::strlen(form.accountId), sizeof form.accountId - 1);
  EXPECT_STREQ(form.tradePassword, "888888");
  EXPECT_STREQ(form.loginFormCode, login_core::kAccountLoginCode);
  EXPECT_STREQ(form.certType, "0");
  EXPECT_STREQ(form.certPassword, "");
  EXPECT_EQ(form.reserved250[0], 0);
  EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(&form) + session::kServerGroupOffset, &group,
                        sizeof group), 0);
  EXPECT_EQ(form.proxyType, 1);
  EXPECT_EQ(form.proxyEnabled, 1);
  EXPECT_STREQ(form.proxyHost, "proxy");
  EXPECT_EQ(form.proxyPort, 8080);

  login_core::FillLoginForm({"8001", "888888", 1, "certpw"}, group, &form);
  EXPECT_STREQ(form.certType, "1");
  EXPECT_STREQ(form.certPassword, "certpw");
}

}  // namespace
