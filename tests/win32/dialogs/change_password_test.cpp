// The change-password dialog: the rules from the back end, the three entries checked in
// order with the focus moved to the field at fault, the change request, and the stored
// trade password (a fund-password change leaves the login information alone).
#include <string>

#include "controls/win32/cx_controls.h"
#include "dialogs/win32/change_password_dialog.h"
#include "modules/resources/resource_ids.h"
#include "tests/win32/dialogs/dialog_fixture.h"

namespace dialogs_test {
namespace {

using requests_test::Reply;
using requests_test::RequestLine;

class ChangePasswordTest : public DialogFixture {
 protected:
  // The rules reply: a status line announcing the rows, and one row line per rule.
  static Reply Rules(std::initializer_list<const char*> rules) {
    Reply reply;
    reply.lines.push_back("A|B|C|Y|" + std::to_string(rules.size()) + "|");
    for (const char* rule : rules) reply.lines.push_back(std::string("r|r|r|") + rule + "|");
    return reply;
  }
  static Reply Status(const std::string& line) {
    Reply reply;
    reply.lines = {line};
    return reply;
  }
  // A step: type into the fields (backspaces delete) and click OK.
  void Enter(const std::string& oldText, const std::string& newText, const std::string& confirm) {
    With<CChangePasswordDlg>([=](CChangePasswordDlg& dialog) {
      TypeText(dialog.GetDlgItem(IDC_OLD_PASSWORD), oldText);
      TypeText(dialog.GetDlgItem(IDC_NEW_PASSWORD), newText);
      TypeText(dialog.GetDlgItem(IDC_CONFIRM_PASSWORD), confirm);
    });
    With<CChangePasswordDlg>([](CChangePasswordDlg& dialog) {
      ClickButton(dialog.GetDlgItem(IDC_PASSWORD_OK));
    });
  }
  void ExpectFocus(int id, const char* why) {
    app.Then([id, why] { EXPECT_EQ(FocusId(), id) << why; });
  }
  std::vector<std::string> ChangeLines() const {
    std::vector<std::string> lines;
    for (const auto& sent : comm.sent)
      if (sent.line.find("|5013|") != std::string::npos) lines.push_back(sent.line);
    return lines;
  }
};

TEST_F(ChangePasswordTest, ChecksTheEntriesInOrderThenChangesAndStoresTheTradePassword) {
  Script(Rules({"密码长度为6到8位", "不能与原密码相同"}));
  With<CChangePasswordDlg>([this](CChangePasswordDlg& dialog) {
    EXPECT_EQ(WindowText(dialog), "修改交易密码");
    EXPECT_EQ(WindowText(dialog.GetDlgItem(IDC_PASSWORD_RULES)), "密码长度为6到8位\n不能与原密码相同\n");
    auto* rules = static_cast<CxStatic*>(fw::Window::FromHandlePermanent(dialog.GetDlgItem(IDC_PASSWORD_RULES)));
    ASSERT_NE(rules, nullptr);
    EXPECT_EQ(rules->Colors().normal, 0xFF0000u);
    EXPECT_EQ(rules->Colors().highlighted, 0xFF0000u);
    // Nine characters typed, eight kept.
    TypeText(dialog.GetDlgItem(IDC_NEW_PASSWORD), "123456789");
  });
  With<CChangePasswordDlg>([this](CChangePasswordDlg& dialog) {
    EXPECT_EQ(WindowText(dialog.GetDlgItem(IDC_NEW_PASSWORD)), "12345678");
    Shot(dialog, "change_password");
  });
  // 1. Old password empty (the other two filled): only its message, focus there.
  Enter("", "", "12345678");
  AnswerHostBox(true, "message_box_hint");
  ExpectFocus(IDC_OLD_PASSWORD, "old password empty");
  // 2. New password empty.
  Enter("old1", "\b\b\b\b\b\b\b\b", "");
  AnswerHostBox();
  ExpectFocus(IDC_NEW_PASSWORD, "new password empty");
  // 3. Confirmation empty.
  Enter("", "new1234", "\b\b\b\b\b\b\b\b");
  AnswerHostBox();
  ExpectFocus(IDC_CONFIRM_PASSWORD, "confirmation empty");
  // 4. New password and confirmation differ.
  Enter("", "", "new1235");
  AnswerHostBox();
  ExpectFocus(IDC_NEW_PASSWORD, "entries differ");
  // 5. The back end refuses: its text in the box titled "错误", focus on the old password.
  app.Then([this] { Script(Status("A|B|C|N|x|原密码错误|")); });
  Enter("", "", "\b4");
  AnswerHostBox();
  ExpectFocus(IDC_OLD_PASSWORD, "the back end refused");
  // 6. Success: the back end's message, then the dialog closes with OK.
  app.Then([this] { Script(Status("A|B|C|Y|密码修改成功！|")); });
  Enter("", "", "");
  AnswerHostBox();

  CChangePasswordDlg dialog(bus, CChangePasswordDlg::kTradePassword);
  EXPECT_EQ(dialog.Run(), IDOK) << dialog.Error();
  EXPECT_EQ(app.Stranded(), 0);

  const std::vector<SeenBox> expected = {
      {"提示", "原密码不允许为空！", "确认", ""},
      {"提示", "新密码不允许为空！", "确认", ""},
      {"提示", "确认密码不允许为空！", "确认", ""},
      {"提示", "新密码与确认密码不一致！", "确认", ""},
      {"错误", "修改交易密码时未成功：原密码错误", "确认", ""},
      {"信息", "密码修改成功！", "确认", ""},
  };
  ASSERT_EQ(hostBoxes.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(hostBoxes[i].title, expected[i].title) << i;
    EXPECT_EQ(hostBoxes[i].text, expected[i].text) << i;
    EXPECT_EQ(hostBoxes[i].first, expected[i].first) << i;
    EXPECT_EQ(hostBoxes[i].second, expected[i].second) << i;
  }
  ASSERT_FALSE(comm.sent.empty());
  EXPECT_EQ(comm.sent[0].line, RequestLine("5126|S99|F01|8001|pw1|1|"));
  EXPECT_EQ(comm.sent[0].name, "查询密码规则[同步]");
  const std::string change = RequestLine("5013|S99|F01|8001|old1|new1234|1|");
  EXPECT_EQ(ChangeLines(), (std::vector<std::string>{change, change}));
  EXPECT_EQ(comm.sent.back().name, "修改交易密码");
  const auto stored = hub.CallsTo("_GlobalData", "_SetLoginInfo");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].items, (std::vector<std::string>{"", "new1234", "", "", "", "", "0"}));
}

TEST_F(ChangePasswordTest, AFundPasswordChangeLeavesTheLoginInformationAlone) {
  Reply noRules;
  noRules.result = 0;
  noRules.busError = "通讯失败";
  Script(noRules);
  With<CChangePasswordDlg>([this](CChangePasswordDlg& dialog) {
    EXPECT_EQ(WindowText(dialog), "修改资金密码");
    EXPECT_EQ(WindowText(dialog.GetDlgItem(IDC_PASSWORD_RULES)), "") << "opens without rules";
    EXPECT_TRUE(hostBoxes.empty()) << "and without a message";
    Script(Status("A|B|C|Y|资金密码已修改。|"));
  });
  // A new password equal to the old one goes to the back end unchanged.
  Enter("same88", "same88", "same88");
  AnswerHostBox();
  CChangePasswordDlg dialog(bus, CChangePasswordDlg::kFundPassword);
  EXPECT_EQ(dialog.Run(), IDOK);
  EXPECT_EQ(ChangeLines(), std::vector<std::string>{RequestLine("5013|S99|F01|8001|same88|same88|2|")});
  EXPECT_EQ(comm.sent.back().name, "修改资金密码");
  EXPECT_TRUE(hub.CallsTo("_GlobalData", "_SetLoginInfo").empty());
  ASSERT_EQ(hostBoxes.size(), 1u);
  EXPECT_EQ(hostBoxes[0].text, "资金密码已修改。");
}

TEST_F(ChangePasswordTest, CancelClosesWithoutAChange) {
  // Rules longer than 127 bytes are cut there, before a character that would not fit
  // whole; more rules than the template holds make the dialog taller, so that none is cut
  // off.
  std::string longRule;
  while (longRule.size() < 300) longRule += "密码须含字母";
  Script(Rules({longRule.c_str(), "规则二", "规则三", "规则四", "规则五", "规则六", "规则七"}));
  With<CChangePasswordDlg>([this, longRule](CChangePasswordDlg& dialog) {
    const std::string rules = WindowText(dialog.GetDlgItem(IDC_PASSWORD_RULES));
    EXPECT_EQ(rules.substr(0, rules.find('\n')), longRule.substr(0, 126));
    EXPECT_NE(rules.find("规则七\n"), std::string::npos);
    Shot(dialog, "change_password_many_rules");
  });
  With<CChangePasswordDlg>([](CChangePasswordDlg& dialog) {
    TypeText(dialog.GetDlgItem(IDC_OLD_PASSWORD), "old1");
    ClickButton(dialog.GetDlgItem(IDC_PASSWORD_CANCEL));
  });
  CChangePasswordDlg dialog(bus, CChangePasswordDlg::kTradePassword);
  EXPECT_EQ(dialog.Run(), IDCANCEL);
  EXPECT_TRUE(ChangeLines().empty());
  EXPECT_TRUE(hostBoxes.empty());
}

}  // namespace
}  // namespace dialogs_test
