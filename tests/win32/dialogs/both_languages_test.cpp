// Every dialog of the host in both resource libraries, filled as the session fills them:
// a screenshot of each, and every static text and button shows its whole text.
#include <cstring>
#include <string>

#include "dialogs/win32/announcement_dialog.h"
#include "dialogs/win32/cert_password_dialog.h"
#include "dialogs/win32/change_password_dialog.h"
#include "dialogs/win32/danger_dialog.h"
#include "dialogs/win32/message_box_dialog.h"
#include "dialogs/win32/notice_dialog.h"
#include "dialogs/win32/settlement_dialog.h"
#include "host_commands/message_boxes.h"
#include "modules/resources/resource_ids.h"
#include "tests/kit/win32/message_pump.h"
#include "tests/win32/dialogs/dialog_fixture.h"

namespace dialogs_test {
namespace {

// Runs once per resource library name listed at the bottom; SetUp switches resources before any
// dialog is created.
class BothLanguagesTest : public DialogFixture, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override { UseResources(GetParam()); }
  template <typename T>
  void ShootAndClose(const std::string& name, int closeId) {
    With<T>([this, name, closeId](T& dialog) {
      Shot(dialog, "all_" + name);
      ClickButton(dialog.GetDlgItem(closeId));
    });
  }
};

TEST_P(BothLanguagesTest, EveryDialogShowsAllItsTexts) {
  requests_test::Reply rules;
  // A status line announcing three rows, followed by the three rule rows, so the change-password
  // dialog shows its rules.
  rules.lines = {"A|B|C|Y|3|", "r|r|r|密码长度必须为6到8位。|", "r|r|r|密码必须同时包含字母和数字。|",
                 "r|r|r|新密码不能与原密码相同。|"};
  Script(rules);
  ShootAndClose<CChangePasswordDlg>("change_password", IDC_PASSWORD_CANCEL);
  CChangePasswordDlg password(bus, CChangePasswordDlg::kTradePassword);
  EXPECT_EQ(password.Run(), IDCANCEL);

  // Styles 0, 1 and 4 of the host message box, each closed by its first button.
  for (int style : {0, 1, 4}) {
    ShootAndClose<CMessageBoxDlg>("message_box_style" + std::to_string(style), IDC_BOX_FIRST);
    host_commands::ShowEQMessageBox(
        bus, "提示", "您首次登陆网上交易，为了您的帐号安全，您将被强制要求修改交易密码和资金密码。", style);
  }

  ShootAndClose<CNoticeDlg>("notice", IDOK);
  CNoticeDlg notice(bus);
  notice.SetNoticeText("尊敬的客户：\n根据交易所通知，自下一交易日起调整部分合约的交易保证金比例，"
                       "请您合理安排资金。\n\n期货有风险，入市需谨慎。");
  EXPECT_EQ(notice.Run(), IDOK);

  // A field row with one slot, built in a zeroed buffer of the size FieldRowSize reports for one
  // slot.
  std::vector<char> row(requests::FieldRowSize(1), '\0');
  auto* line = reinterpret_cast<requests::FieldRow*>(row.data());
  line->slotCount = 1;
  std::strcpy(requests::SlotOf(line, 0), "客户号：8001    日期：20120914    可用资金：125,300.00");
  ShootAndClose<CSettlementDlg>("settlement", IDOK);
  CSettlementDlg settlement(bus, line);
  EXPECT_EQ(settlement.Run(), IDOK);

  // The confirmation succeeds, so OK closes the announcement even though Cancel is allowed and
  // shown.
  Script(requests_test::Reply{.lines = {"A|B|C|Y|ok|"}});
  ShootAndClose<CAnnouncementDlg>("announcement", IDOK);
  CAnnouncementDlg announcement(bus);
  requests::BulletinRecord bulletin{};
  std::strcpy(bulletin.field5, "5");
  std::strcpy(bulletin.field11, "0");
  std::strcpy(bulletin.field10, "1024");
  std::strcpy(bulletin.text, "系统将于本周六进行升级维护，届时暂停交易服务，请提前做好安排。");
  announcement.Bulletins().push_back(bulletin);
  announcement.SetCancelAllowed(true);
  EXPECT_EQ(announcement.Run(), IDOK);

  ShootAndClose<CCertPasswordDlg>("cert_password", IDC_CERT_CANCEL);
  CCertPasswordDlg cert;
  EXPECT_EQ(cert.Run(), IDCANCEL);

  // The danger dialog is opened and shown without activation rather than run. The waiting messages
  // are pumped so it is painted before the screenshot, and no step closes it.
  CDangerDlg danger("危险信息：您的账户风险度已达到100%，请立即追加保证金或减仓。");
  ASSERT_TRUE(danger.Open()) << danger.Error();
  danger.ShowWindow(SW_SHOWNOACTIVATE);
  PumpWaitingMessages(&app);
  Shot(danger, "all_danger");
}

INSTANTIATE_TEST_SUITE_P(Resources, BothLanguagesTest, ::testing::Values("Chs", "Enu"));

}  // namespace
}  // namespace dialogs_test
