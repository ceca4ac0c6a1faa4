// The registration form: what it sends to the back end, the answers it shows, passwords
// that differ, a server that hangs or is absent; a screenshot.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "modules/registration/registration_form.h"
#include "tests/kit/win32/test_http_server.h"
#include "tests/kit/win32/window_shot.h"

namespace registration {
namespace {

// Reads a control's text into a zeroed 512-byte buffer, so a control with no text gives "" and a
// longer text is cut to 511 bytes.
std::string Item(HWND form, int id) {
  char text[512] = {};
  ::GetDlgItemTextA(form, id, text, sizeof text);
  return text;
}

// Sets all four fields through the ANSI calls, so each text is held in the process's code page,
// which is why the name shows up GBK-encoded in the request body.
void Fill(HWND form, const char* account, const char* password, const char* confirm, const char* name) {
  ::SetDlgItemTextA(form, control::kAccount, account);
  ::SetDlgItemTextA(form, control::kPassword, password);
  ::SetDlgItemTextA(form, control::kConfirm, confirm);
  ::SetDlgItemTextA(form, control::kName, name);
}

// Clicks "注册" (the request runs inside the click) and lets the form repaint.
void Register(HWND form) {
  ::SendMessageA(::GetDlgItem(form, control::kRegister), BM_CLICK, 0, 0);
  // Drains every message already queued for this thread so that repaints and status updates are
  // handled before the test reads the controls.
  MSG message;
  while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&message);
}

class RegistrationFormTest : public testing::Test {
 protected:
  // Keeps the newest form in form_, so TearDown destroys only that one, and only if it still
  // exists, which covers a test that destroyed it itself.
  HWND Open(const std::string& address, DWORD timeoutMs = 2000) {
    FormConfig config;
    config.address = address;
    config.timeoutMs = timeoutMs;
    config.quitWhenClosed = false;
    form_ = CreateForm(config);
    // EXPECT rather than ASSERT, since gtest's ASSERT cannot return from a function returning
    // HWND; a failure goes on with a null form.
    EXPECT_NE(form_, nullptr);
    ::ShowWindow(form_, SW_SHOW);
    return form_;
  }
  void TearDown() override {
    if (::IsWindow(form_)) ::DestroyWindow(form_);
  }
  HWND form_ = nullptr;
  TestHttpServer server_;
};

TEST_F(RegistrationFormTest, SendsTheFieldsAsAGbkFormAndShowsTheBackEndsAnswer) {
  server_.Set("/register", {200, "1|账号80021注册成功\n"});
  HWND form = Open(server_.Url("/register"));
  EXPECT_EQ(Item(form, control::kStatus), kStatusReady);
  Fill(form, "80021", "abc123", "abc123", "张三");
  Register(form);
  EXPECT_EQ(Item(form, control::kStatus), "账号80021注册成功");
  // 张三 arrives as its two GBK bytes per character, percent-encoded, while the status above shows
  // the answer's text after "1|" with the newline stripped.
  EXPECT_EQ(server_.LastBody(), "account=80021&password=abc123&name=%D5%C5%C8%FD");
  EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(form, control::kRegister)));
  WindowShot shot;
  EXPECT_TRUE(CaptureWindow(form, ArtifactsDir() + "\\registration_form.bmp", shot));

  // A "0|" answer's text is shown just as the back end wrote it.
  server_.Set("/register", {200, "0|注册失败：account 80021 exists\n"});
  Register(form);
  EXPECT_EQ(Item(form, control::kStatus), "注册失败：account 80021 exists");
}

TEST_F(RegistrationFormTest, DifferentPasswordsAreNotSent) {
  server_.Set("/register", {200, "1|ok\n"});
  HWND form = Open(server_.Url("/register"));
  Fill(form, "8002", "abc123", "abc124", "");
  Register(form);
  EXPECT_EQ(Item(form, control::kStatus), kStatusMismatch);
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(RegistrationFormTest, AnswersThatCannotBeShownAndServersThatFailGiveAClearStatus) {
  struct Case {
    const char* name;
    Route route;
    std::string status;
  };
  // A 500 counts as no server even with a valid body, and the route that never answers must give
  // up within the 1000 ms timeout so that the 4000 ms bound holds.
  const Case cases[] = {
      {"an error page", {500, "1|账号注册成功\n"}, kStatusNoServer},
      {"not an answer line", {200, "<html>维护中</html>"}, kStatusBadAnswer},
      {"an empty answer", {200, ""}, kStatusBadAnswer},
      {"a server that never answers", {200, "", true}, kStatusNoServer},
  };
  HWND form = Open(server_.Url("/register"), 1000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.Set("/register", c.route);
    Fill(form, "8002", "abc123", "abc123", "");
    const DWORD start = ::GetTickCount();
    Register(form);
    EXPECT_EQ(Item(form, control::kStatus), c.status);
    EXPECT_LT(::GetTickCount() - start, 4000u);
  }
  // Nothing listens.
  ::DestroyWindow(form);
  // Nothing listens on loopback port 1, so the connection is refused at once.
  form = Open("http://127.0.0.1:1/register", 1000);
  Fill(form, "8002", "abc123", "abc123", "");
  Register(form);
  EXPECT_EQ(Item(form, control::kStatus), kStatusNoServer);
}

TEST(RegistrationForm, FormBodiesAndAnswerLines) {
  // A space becomes %20, & becomes %26 and = becomes %3D; an empty name still gives "name=".
  EXPECT_EQ(FormBody("8002", "a b&c=", ""), "account=8002&password=a%20b%26c%3D&name=");
  bool created = true;
  // A leading 0 clears created and a 1 sets it; any other digit gives kStatusBadAnswer and clears
  // created as well.
  EXPECT_EQ(AnswerText("0|账号应为4到10位数字\r\n", &created), "账号应为4到10位数字");
  EXPECT_FALSE(created);
  EXPECT_EQ(AnswerText("1|ok", &created), "ok");
  EXPECT_TRUE(created);
  EXPECT_EQ(AnswerText("2|ok", &created), kStatusBadAnswer);
  EXPECT_FALSE(created);
}

}  // namespace
}  // namespace registration
