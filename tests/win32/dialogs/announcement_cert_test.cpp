// The announcement dialog (its rows, the confirmations it sends, the press counter, the
// Cancel button only where cancelling is allowed) and the certificate-password dialog.
#include <cstring>
#include <string>
#include <vector>

#include "dialogs/win32/announcement_dialog.h"
#include "dialogs/win32/cert_password_dialog.h"
#include "modules/resources/resource_ids.h"
#include "tests/win32/dialogs/dialog_fixture.h"

namespace dialogs_test {
namespace {

using requests::BulletinRecord;
using requests_test::Reply;
using requests_test::RequestLine;

// The record starts zeroed and the text is copied at most to one byte short of its field, so the
// text always keeps a terminating zero.
BulletinRecord Bulletin(const char* kind, const char* state, const char* field8,
                        const char* reference, const std::string& text) {
  BulletinRecord record{};
  std::strcpy(record.field5, kind);
  std::strcpy(record.field11, state);
  std::strcpy(record.field8, field8);
  std::strcpy(record.field10, reference);
  std::strncpy(record.text, text.c_str(), sizeof record.text - 1);
  return record;
}

std::string Repeat(const std::string& piece, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

class AnnouncementTest : public DialogFixture {
 protected:
  static Reply Status(const std::string& line) {
    Reply reply;
    reply.lines = {line};
    return reply;
  }
  std::vector<std::string> Confirmations() const {
    std::vector<std::string> lines;
    for (const auto& sent : comm.sent) lines.push_back(sent.line);
    return lines;
  }
  // Columns are addressed by index but read through their field key.
  static std::string Cell(CAnnouncementDlg& dialog, int row, int column) {
    char text[1100] = "";
    dialog.Grid().GetCellText(row, dialog.Grid().GetColumn(column)->fieldKey, text, sizeof text);
    return text;
  }
  void Fill(CAnnouncementDlg& dialog) {
    // Of these four records, the test expects only those of kind "5" and state "0" (B001 and B002)
    // to be shown and confirmed; B002 has an empty reference.
    dialog.Bulletins() = {
        Bulletin("5", "0", "B001", "R01", std::string(120, 'a')),
        Bulletin("5", "1", "B009", "R09", "已确认的公告不再显示"),
        Bulletin("3", "0", "B008", "R08", "其他种类的公告不显示"),
        Bulletin("5", "0", "B002", "", Repeat("请注意风险", 12)),
    };
  }
};

TEST_F(AnnouncementTest, ShowsTheAnnouncementsAndClosesWhenEveryConfirmationSucceeds) {
  Script(Status("A|B|C|Y|确认成功|"));
  With<CAnnouncementDlg>([this](CAnnouncementDlg& dialog) {
    CxGrid& grid = dialog.Grid();
    // The two shown bulletins fill six rows. The 120 letters split into 50, 50 and 20, and the 60
    // characters of the second text into 25, 25 and 10. Only a bulletin's first row carries its
    // reference, and B002's empty one shows as "0".
    ASSERT_EQ(grid.GetRecordCount(), 6);
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"R01", std::string(50, 'a')}, {"", std::string(50, 'a')}, {"", std::string(20, 'a')},
        {"0", Repeat("请注意风险", 5)}, {"", Repeat("请注意风险", 5)}, {"", Repeat("请注意风险", 2)},
    };
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(Cell(dialog, i, 0), rows[i].first) << "row " << i;
      EXPECT_EQ(Cell(dialog, i, 1), rows[i].second) << "row " << i;
    }
    // Without cancelling: no Cancel button, OK centred 10 pixels above the bottom.
    HWND cancel = dialog.GetDlgItem(IDCANCEL);
    EXPECT_FALSE(::IsWindowVisible(cancel));
    EXPECT_FALSE(::IsWindowEnabled(cancel));
    RECT client, ok, r, area;
    dialog.GetClientRect(&client);
    ::GetWindowRect(dialog.GetDlgItem(IDOK), &ok);
    ::ScreenToClient(dialog, reinterpret_cast<POINT*>(&ok.left));
    ::ScreenToClient(dialog, reinterpret_cast<POINT*>(&ok.right));
    // OK is centred horizontally: its left edge sits at half of the client width minus its own
    // width.
    EXPECT_EQ(ok.left, (client.right - (ok.right - ok.left)) / 2);
    EXPECT_EQ(ok.bottom, client.bottom - 10);
    // The window rectangle is taken in client coordinates, so r.left and r.top are the outer
    // edges. Measured from them, the grid is inset 10 at each side and 30 from the top, and is 80
    // shorter than the window.
    dialog.GetWindowRect(&r);
    ::ScreenToClient(dialog, reinterpret_cast<POINT*>(&r.left));
    ::ScreenToClient(dialog, reinterpret_cast<POINT*>(&r.right));
    grid.GetWindowRect(&area);
    ::ScreenToClient(dialog, reinterpret_cast<POINT*>(&area.left));
    ::ScreenToClient(dialog, reinterpret_cast<POINT*>(&area.right));
    EXPECT_EQ(area.left, r.left + 10);
    EXPECT_EQ(area.top, r.top + 30);
    EXPECT_EQ(area.right - area.left, r.right - (r.left + 10) - 10);
    EXPECT_EQ(area.bottom - area.top, r.bottom - r.top - 80);
    Shot(dialog, "announcement");
    // Neither the close box nor the Cancel command ends it.
    dialog.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(dialog.IsWindowVisible());
    // The scripted status answers each confirmation with Y, so this single press sends both and
    // closes.
    ClickButton(dialog.GetDlgItem(IDOK));
  });
  CAnnouncementDlg dialog(bus);
  Fill(dialog);
  EXPECT_EQ(dialog.Run(), IDOK);
  EXPECT_EQ(dialog.Presses(), 1);
  // One request per shown bulletin, in grid order, each carrying that bulletin's field8 and
  // reference.
  EXPECT_EQ(Confirmations(), (std::vector<std::string>{RequestLine("5018|S99|F01|8001|pw1|B001|R01||"),
                                                       RequestLine("5018|S99|F01|8001|pw1|B002|||")}));
  EXPECT_EQ(comm.sent[0].name, "确认公告板信息");
  // Success shows no message box.
  EXPECT_TRUE(standardBoxes.seen.empty());
}

TEST_F(AnnouncementTest, FailedConfirmationsAskAgainAndTheThirdPressCloses) {
  Script(Status("A|B|C|N|x|公告不存在|"));
  // The first press; the failure reply scripted above answers every confirmation.
  With<CAnnouncementDlg>([](CAnnouncementDlg& dialog) { ClickButton(dialog.GetDlgItem(IDOK)); });
  // The second press with Enter while the grid, not a button, has the focus.
  With<CAnnouncementDlg>([](CAnnouncementDlg& dialog) {
    EXPECT_EQ(dialog.Presses(), 1);
    ::SetFocus(dialog.Grid());
    PressKey(dialog.Grid(), VK_RETURN);
  });
  With<CAnnouncementDlg>([](CAnnouncementDlg& dialog) {
    EXPECT_EQ(dialog.Presses(), 2);
    ClickButton(dialog.GetDlgItem(IDOK));
  });
  CAnnouncementDlg dialog(bus);
  Fill(dialog);
  EXPECT_EQ(dialog.Run(), IDOK) << "the third press closes whatever the back end answered";
  EXPECT_EQ(dialog.Presses(), 3);
  // Each press stops at the first failed confirmation.
  const std::string first = RequestLine("5018|S99|F01|8001|pw1|B001|R01||");
  EXPECT_EQ(Confirmations(), (std::vector<std::string>{first, first, first}));
  // Only the first two presses show the failure box; the third closes without one.
  ASSERT_EQ(standardBoxes.seen.size(), 2u);
  for (const auto& box : standardBoxes.seen) {
    EXPECT_EQ(box.text, "确认失败！请重新确认。");
    EXPECT_EQ(box.caption, "dialogs_win32_test") << "the program's name";
  }
}

// With cancelling allowed, Cancel is shown and closes the dialog before any confirmation is sent.
TEST_F(AnnouncementTest, AtLoginCancelIsAllowed) {
  With<CAnnouncementDlg>([](CAnnouncementDlg& dialog) {
    EXPECT_TRUE(::IsWindowVisible(dialog.GetDlgItem(IDCANCEL)));
    ClickButton(dialog.GetDlgItem(IDCANCEL));
  });
  CAnnouncementDlg dialog(bus);
  Fill(dialog);
  dialog.SetCancelAllowed(true);
  EXPECT_EQ(dialog.Run(), IDCANCEL);
  EXPECT_TRUE(comm.sent.empty());
}

class CertPasswordTest : public DialogFixture {};

TEST_F(CertPasswordTest, RefusesAnEmptyPasswordAndHandsTheEnteredOne) {
  With<CCertPasswordDlg>([this](CCertPasswordDlg& dialog) {
    Shot(dialog, "cert_password");
    // An OK press with the password field still empty.
    ClickButton(dialog.GetDlgItem(IDC_CERT_OK));
  });
  With<CCertPasswordDlg>([this](CCertPasswordDlg& dialog) {
    // The error box from that press has already been recorded when this step runs.
    ASSERT_EQ(standardBoxes.seen.size(), 1u);
    EXPECT_EQ(standardBoxes.seen[0].caption, "错误");
    EXPECT_EQ(standardBoxes.seen[0].text, "认证密码不能为空！");
    EXPECT_TRUE(standardBoxes.seen[0].hasIcon) << "the error icon";
    // Enter in the field and the close box do nothing.
    HWND edit = dialog.GetDlgItem(IDC_CERT_PASSWORD);
    ::SetFocus(edit);
    TypeText(edit, std::string(60, 'k'));
    PressKey(edit, VK_RETURN);
    dialog.PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
  });
  With<CCertPasswordDlg>([](CCertPasswordDlg& dialog) {
    // The refused Enter and close box leave the focus in the password field.
    EXPECT_EQ(FocusId(), IDC_CERT_PASSWORD);
    ClickButton(dialog.GetDlgItem(IDC_CERT_OK));
  });
  CCertPasswordDlg dialog;
  // The password is empty before Run.
  EXPECT_STREQ(dialog.Password(), "");
  EXPECT_EQ(dialog.Run(), IDOK);
  EXPECT_EQ(std::string(dialog.Password()), std::string(49, 'k')) << "at most 49 bytes";

  With<CCertPasswordDlg>([](CCertPasswordDlg& dialog) {
    ClickButton(dialog.GetDlgItem(IDC_CERT_CANCEL));
  });
  // A fresh dialog, closed with Cancel.
  CCertPasswordDlg cancelled;
  EXPECT_EQ(cancelled.Run(), IDCANCEL);
}

}  // namespace
}  // namespace dialogs_test
