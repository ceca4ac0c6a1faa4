// Dlls\Login.dll as the host uses it: "_CreateWindow" opens the login window modally; a
// script types and clicks inside its loop. Checked: the server groups of ServerSet.dat,
// the 8-character password, the refusals with the focus on the field at fault, the
// certificate password only with a certificate, the 2528-byte form with the chosen group
// and the proxy at their offsets, the remembered account and group, and a cancel that
// leaves the caller's form alone.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "bus/param_list.h"
#include "modules/login/core/server_group.h"
#include "modules/resources/resource_ids.h"
#include "session/session_records.h"
#include "tests/kit/win32/modal_script.h"
#include "tests/kit/win32/text_fit.h"
#include "tests/kit/win32/window_shot.h"

namespace {

const char* g_caption = "用户登录";

// Two groups (the second the default), one without a trading host (left out) and a proxy.
constexpr const char kServerSet[] =
    "[ServerSet]\r\nCount=3\r\nDefault=3\r\n"
    "[Server1]\r\nName=电信一区\r\nServerText=TEL1\r\nServerNumber=7\r\nTradingHost=10.0.0.1\r\n"
    "TradingPort=7001\r\nQuoteHost=10.0.0.2\r\nQuotePort=7002\r\n"
    "[Server2]\r\nName=没有地址的组\r\n"
    "[Server3]\r\nName=本地模拟交易服务器\r\nServerText=LOCAL\r\nServerNumber=1\r\n"
    "TradingHost=127.0.0.1\r\nTradingPort=17001\r\nQuoteHost=127.0.0.1\r\nQuotePort=17002\r\n"
    "[Proxy]\r\nType=3\r\nEnabled=1\r\nHost=proxy.example\r\nPort=1080\r\nUser=pu\r\nPassword=pp\r\n";

class LoginWindowTest : public ::testing::Test {
 protected:
  LoginWindowTest() {
    resources_ = ::LoadLibraryA("Dlls\\ResourceChs.dll");
    module_ = ::LoadLibraryA("Dlls\\Login.dll");
    if (module_ != nullptr)
      entry_ = reinterpret_cast<BusEntry>(reinterpret_cast<void*>(::GetProcAddress(module_, "DoDataTransfer")));
    app.SetResourceModule(resources_);
    char temp[MAX_PATH] = "";
    ::GetTempPathA(sizeof temp, temp);
    folder_ = std::string(temp) + "login_window_test_" + std::to_string(::GetCurrentProcessId());
    ::CreateDirectoryA(folder_.c_str(), nullptr);
    serverSet_ = folder_ + "\\ServerSet.dat";
    WriteServerSet(kServerSet);
    ::DeleteFileA((folder_ + "\\Login.ini").c_str());
  }
  // The window from the other language's resource library.
  void UseEnglish() {
    if (resources_ != nullptr) ::FreeLibrary(resources_);
    resources_ = ::LoadLibraryA("Dlls\\ResourceEnu.dll");
    app.SetResourceModule(resources_);
    g_caption = "Login";
  }
  ~LoginWindowTest() override {
    g_caption = "用户登录";
    ::DeleteFileA(serverSet_.c_str());
    ::DeleteFileA((folder_ + "\\Login.ini").c_str());
    ::RemoveDirectoryA(folder_.c_str());
    if (module_ != nullptr) ::FreeLibrary(module_);
    if (resources_ != nullptr) ::FreeLibrary(resources_);
  }

  void SetUp() override {
    ASSERT_NE(resources_, nullptr) << "run from the program directory";
    ASSERT_NE(entry_, nullptr) << "Dlls\\Login.dll with its bus entry";
  }

  void WriteServerSet(const char* text) {
    FILE* file = std::fopen(serverSet_.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs(text, file);
    std::fclose(file);
  }

  // "_CreateWindow" with the host's eight items; runs the script's steps inside the window.
  int Open(session::LoginForm* form, std::string* err) {
    ParamList items;
    for (const char* item : {".\\Res\\NoSuchBanner.bmp", serverSet_.c_str(), ".\\CertDlls", "1", "0",
                             "", "", "vantrel"})
      items.Add(item);
    char text[1024] = "";
    const int result = entry_("_Login", "_CreateWindow", &items, form, sizeof *form, text, sizeof text);
    *err = text;
    EXPECT_TRUE(app.Done()) << "the window closed before the script ended";
    EXPECT_EQ(app.Stranded(), 0) << "the safety timer had to end the window";
    return result;
  }

  // A step with the open login window.
  template <typename F>
  void With(F action) {
    app.Then([action] {
      HWND window = ::FindWindowA(nullptr, g_caption);
      ASSERT_NE(window, nullptr) << "no open login window";
      action(window);
    });
  }
  static HWND Item(HWND window, int id) { return ::GetDlgItem(window, id); }
  static int FocusId() {
    HWND focus = ::GetFocus();
    return focus != nullptr ? ::GetDlgCtrlID(focus) : 0;
  }
  // A step: the hint reads text and the focus is on the field.
  void ExpectRefused(const char* text, int field) {
    With([text, field](HWND window) {
      EXPECT_EQ(WindowText(Item(window, IDC_LOGIN_HINT)), text);
      EXPECT_EQ(FocusId(), field) << text;
    });
  }
  void ClickLogin() {
    With([](HWND window) { ClickButton(Item(window, IDC_LOGIN_OK)); });
  }

  ScriptApp app;
  std::string serverSet_;

 private:
  HMODULE resources_ = nullptr;
  HMODULE module_ = nullptr;
  BusEntry entry_ = nullptr;
  std::string folder_;
};

TEST_F(LoginWindowTest, RefusesIncompleteEntriesThenFillsTheFormWithTheChosenGroup) {
  With([](HWND window) {
    HWND servers = Item(window, IDC_LOGIN_SERVER);
    ASSERT_EQ(::SendMessageA(servers, CB_GETCOUNT, 0, 0), 2) << "the group without a host is left out";
    EXPECT_EQ(WindowText(servers), "本地模拟交易服务器") << "the default group";
    EXPECT_FALSE(::IsWindowEnabled(Item(window, IDC_LOGIN_CERT_PASSWORD))) << "no certificate";
    EXPECT_EQ(FocusId(), IDC_LOGIN_ACCOUNT) << "nothing remembered: the account first";
    WindowShot shot;
    EXPECT_TRUE(CaptureWindow(window, ArtifactsDir() + "\\login_window.bmp", shot));
    ExpectTextsFit(window, "login window");
    ClickButton(Item(window, IDC_LOGIN_OK));
  });
  ExpectRefused("请输入资金账号！", IDC_LOGIN_ACCOUNT);
  With([](HWND window) {
    TypeText(Item(window, IDC_LOGIN_ACCOUNT), "8001");
    ClickButton(Item(window, IDC_LOGIN_OK));
  });
  ExpectRefused("请输入交易密码！", IDC_LOGIN_PASSWORD);
  // Nine characters typed, eight kept; a certificate then needs its password.
  With([](HWND window) {
    TypeText(Item(window, IDC_LOGIN_PASSWORD), "123456789");
    PressKey(Item(window, IDC_LOGIN_CERT_TYPE), VK_DOWN);
  });
  With([](HWND window) {
    EXPECT_EQ(WindowText(Item(window, IDC_LOGIN_PASSWORD)), "12345678");
    EXPECT_TRUE(::IsWindowEnabled(Item(window, IDC_LOGIN_CERT_PASSWORD))) << "file certificate chosen";
    ClickButton(Item(window, IDC_LOGIN_OK));
  });
  ExpectRefused("请输入证书密码！", IDC_LOGIN_CERT_PASSWORD);
  // The first group instead of the default one, the certificate password, log in.
  With([](HWND window) {
    TypeText(Item(window, IDC_LOGIN_CERT_PASSWORD), "certpw");
    PressKey(Item(window, IDC_LOGIN_SERVER), VK_UP);
  });
  With([](HWND window) {
    EXPECT_EQ(WindowText(Item(window, IDC_LOGIN_SERVER)), "电信一区");
    ClickButton(Item(window, IDC_LOGIN_OK));
  });

  session::LoginForm form;
  std::memset(&form, 0x5A, sizeof form);
  std::string err;
  ASSERT_EQ(Open(&form, &err), 1) << err;
  EXPECT_STREQ(form.accountId, "8001");
  EXPECT_STREQ(form.tradePassword, "12345678");
  EXPECT_STREQ(form.loginFormCode, "1");
  EXPECT_STREQ(form.certType, "1");
  EXPECT_STREQ(form.certPassword, "certpw");
  EXPECT_EQ(form.reserved250[0], 0) << "the form is zeroed before it is filled";
  login_core::ServerGroupRecord group;
  std::memcpy(&group, reinterpret_cast<const char*>(&form) + session::kServerGroupOffset, sizeof group);
  EXPECT_STREQ(group.name, "电信一区");
  EXPECT_STREQ(group.serverText, "TEL1");
  EXPECT_EQ(group.serverNumber, 7);
  EXPECT_STREQ(group.tradingHost, "10.0.0.1");
  EXPECT_EQ(group.tradingPort, 7001);
  EXPECT_STREQ(group.quoteHost, "10.0.0.2");
  EXPECT_EQ(group.quotePort, 7002);
  // The proxy as the host reads it at the form's own offsets.
  EXPECT_EQ(form.proxyType, 3);
  EXPECT_NE(form.proxyEnabled, 0);
  EXPECT_STREQ(form.proxyHost, "proxy.example");
  EXPECT_EQ(form.proxyPort, 1080);
  EXPECT_STREQ(form.proxyUser, "pu");
  EXPECT_STREQ(form.proxyPassword, "pp");
}

TEST_F(LoginWindowTest, RemembersTheAccountAndGroupOnlyWhenAsked) {
  // First login: remember the account, choose the first group.
  With([](HWND window) {
    TypeText(Item(window, IDC_LOGIN_ACCOUNT), "8001");
    TypeText(Item(window, IDC_LOGIN_PASSWORD), "888888");
    ClickButton(Item(window, IDC_LOGIN_REMEMBER));
    PressKey(Item(window, IDC_LOGIN_SERVER), VK_UP);
  });
  ClickLogin();
  session::LoginForm form{};
  std::string err;
  ASSERT_EQ(Open(&form, &err), 1) << err;

  // Second: both come back, the focus on the password; the certificate type is not kept.
  With([](HWND window) {
    EXPECT_EQ(WindowText(Item(window, IDC_LOGIN_ACCOUNT)), "8001");
    EXPECT_EQ(WindowText(Item(window, IDC_LOGIN_SERVER)), "电信一区");
    EXPECT_EQ(::SendMessageA(Item(window, IDC_LOGIN_REMEMBER), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(FocusId(), IDC_LOGIN_PASSWORD);
    TypeText(Item(window, IDC_LOGIN_PASSWORD), "888888");
    ClickButton(Item(window, IDC_LOGIN_REMEMBER));  // no longer remembered
  });
  ClickLogin();
  ASSERT_EQ(Open(&form, &err), 1) << err;
  EXPECT_STREQ(form.accountId, "8001");

  // Third: the account is forgotten.
  With([](HWND window) {
    EXPECT_EQ(WindowText(Item(window, IDC_LOGIN_ACCOUNT)), "");
    EXPECT_EQ(::SendMessageA(Item(window, IDC_LOGIN_REMEMBER), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    ClickButton(Item(window, IDC_LOGIN_CANCEL));
  });
  Open(&form, &err);
}

TEST_F(LoginWindowTest, CancelAndAMissingServerSetLeaveTheFormAlone) {
  struct Case {
    const char* what;
    bool withServerSet;
  };
  for (const Case& c : {Case{"cancel", true}, Case{"no ServerSet.dat", false}}) {
    SCOPED_TRACE(c.what);
    if (!c.withServerSet) ::DeleteFileA(serverSet_.c_str());
    if (!c.withServerSet) {
      With([](HWND window) {
        EXPECT_EQ(::SendMessageA(Item(window, IDC_LOGIN_SERVER), CB_GETCOUNT, 0, 0), 0);
        TypeText(Item(window, IDC_LOGIN_ACCOUNT), "8001");
        TypeText(Item(window, IDC_LOGIN_PASSWORD), "888888");
        ClickButton(Item(window, IDC_LOGIN_OK));
      });
      ExpectRefused("没有可用的服务器，请检查ServerSet.dat！", IDC_LOGIN_SERVER);
    }
    With([](HWND window) { ClickButton(Item(window, IDC_LOGIN_CANCEL)); });
    session::LoginForm form;
    std::memset(&form, 0x5A, sizeof form);
    std::string err;
    EXPECT_EQ(Open(&form, &err), 0);
    EXPECT_EQ(err, "用户取消登录。");
    const auto* bytes = reinterpret_cast<const unsigned char*>(&form);
    EXPECT_EQ(std::count(bytes, bytes + sizeof form, 0x5A), static_cast<long>(sizeof form));
  }
}

TEST_F(LoginWindowTest, TheEnglishWindowShowsItsTextsWhole) {
  UseEnglish();
  With([](HWND window) {
    EXPECT_EQ(WindowText(Item(window, IDC_LOGIN_OK)), "Log in");
    WindowShot shot;
    EXPECT_TRUE(CaptureWindow(window, ArtifactsDir() + "\\login_window_Enu.bmp", shot));
    ExpectTextsFit(window, "login window (English)");
    ClickButton(Item(window, IDC_LOGIN_CANCEL));
  });
  session::LoginForm form{};
  std::string err;
  EXPECT_EQ(Open(&form, &err), 0);
}

}  // namespace
