/*
 * Changes the fund or trade password over the bus. OnInitDialog picks the title by password type,
 * limits the three fields and loads the rules text from a query. The OK button runs OnConfirm,
 * which checks the fields, sends the change and on success shows the reply and closes. Refuse
 * shows a message and moves the focus to the field to correct.
 */
#include "dialogs/win32/change_password_dialog.h"

// The request layer's out-buffer type shares its name with a Windows macro.
#undef TextOut

#include <string>

#include "bus/contracts/global_data_commands.h"
#include "host_commands/gbk_text.h"
#include "host_commands/message_boxes.h"
#include "modules/resources/resource_ids.h"
#include "requests/line_format.h"
#include "requests/query_catalogue.h"
#include "requests/request_command.h"

FW_IMPLEMENT_RUNTIME_CLASS(CChangePasswordDlg, HostDialog)

namespace {

// The rules text: field 4 of each row line, at most 127 bytes, one a line.
constexpr int kRuleBytes = 128;

}  // namespace

CChangePasswordDlg::CChangePasswordDlg(BusEntry bus, int passwordType, fw::Window* parent)
    : HostDialog(IDD_CHANGE_PASSWORD, parent, false), bus_(bus), type_(passwordType) {}

BOOL CChangePasswordDlg::OnInitDialog() {
  CxDialog::OnInitDialog();
  old_.SubclassDlgItem(IDC_OLD_PASSWORD, this);
  new_.SubclassDlgItem(IDC_NEW_PASSWORD, this);
  confirm_.SubclassDlgItem(IDC_CONFIRM_PASSWORD, this);
  // Each field accepts at most kMaxPasswordLength characters.
  for (CxEdit* edit : {&old_, &new_, &confirm_}) edit->SendMessage(EM_LIMITTEXT, kMaxPasswordLength);
  rules_.SubclassDlgItem(IDC_PASSWORD_RULES, this);
  labels_[0].SubclassDlgItem(IDC_OLD_PASSWORD_LABEL, this);
  labels_[1].SubclassDlgItem(IDC_NEW_PASSWORD_LABEL, this);
  labels_[2].SubclassDlgItem(IDC_CONFIRM_PASSWORD_LABEL, this);
  ok_.SubclassDlgItem(IDC_PASSWORD_OK, this);
  cancel_.SubclassDlgItem(IDC_PASSWORD_CANCEL, this);
  SetWindowText(type_ == kFundPassword ? "修改资金密码" : "修改交易密码");
  rules_.SetTextColors(0xFF0000, 0xFF0000, true);
  LoadRules();
  return TRUE;
}

void CChangePasswordDlg::LoadRules() {
  requests::RequestRecord* record = nullptr;
  char err[1024] = "";
  // On a failed query the rules stay empty and no record is freed.
  if (requests::queryPasswordRules(bus_, type_, &record, err, sizeof err) == 0) return;
  requests::CReplyReader reader(bus_);
  reader.attach(record);
  if (requests::statusOk(reader.statusLine(), err, sizeof err)) {
    // Only rows both announced in the status line and present in the reply are read.
    const long announced = requests::rowCount(reader.statusLine());
    const int present = reader.rowLineCount();
    std::string rules;
    for (int i = 0; i < announced && i < present; ++i) {
      // At most 127 bytes, and never half a double-byte character.
      rules += gbk::cut(requests::field(reader.rowLine(i), 4).c_str(), kRuleBytes - 1);
      rules += '\n';
    }
    rules_.SetWindowText(rules.c_str());
    // More rules than the template has room for make the dialog taller.
    if (FitStaticText(IDC_PASSWORD_RULES) > 0) CenterOnScreen();
  }
  // The record is freed also when its status was not ok.
  requests::freeRecord(bus_, record);
}

void CChangePasswordDlg::Refuse(const char* title, const char* text, HWND field) {
  host_commands::ShowEQMessageBox(bus_, title, text, 0);
  // TRUE in lParam makes wParam the control to focus rather than a direction.
  SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(field), TRUE);
}

void CChangePasswordDlg::OnConfirm() {
  // Each buffer holds twice the field limit plus a terminator, room for a full field of
  // double-byte characters.
  char oldPassword[kMaxPasswordLength * 2 + 1] = "";
  char newPassword[kMaxPasswordLength * 2 + 1] = "";
  char confirmation[kMaxPasswordLength * 2 + 1] = "";
  ::GetWindowTextA(old_, oldPassword, sizeof oldPassword);
  ::GetWindowTextA(new_, newPassword, sizeof newPassword);
  ::GetWindowTextA(confirm_, confirmation, sizeof confirmation);
  // Checks run in field order, so the first empty field gets the focus.
  if (oldPassword[0] == '\0') return Refuse("提示", "原密码不允许为空！", old_);
  if (newPassword[0] == '\0') return Refuse("提示", "新密码不允许为空！", new_);
  if (confirmation[0] == '\0') return Refuse("提示", "确认密码不允许为空！", confirm_);
  // A mismatch sends the focus to the new password.
  if (std::string(newPassword) != confirmation)
    return Refuse("提示", "新密码与确认密码不一致！", new_);

  char message[1024] = "";
  char err[1024] = "";
  if (requests::changePassword(bus_, type_, oldPassword, newPassword,
                               requests::TextOut{message, sizeof message}, err, sizeof err) == 0) {
    // A refused change shows the request layer's error and returns the focus to the old password
    // field.
    return Refuse("错误", err, old_);
  }
  host_commands::ShowEQMessageBox(bus_, "信息", message, 0);
  // Later requests carry the new trade password; the fund password is not kept.
  if (type_ == kTradePassword) gdata::SetLoginInfo(bus_, "", newPassword, "", "", "", "", nullptr);
  EndDialog(IDOK);
}

bool CChangePasswordDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDC_PASSWORD_OK:
        // The dialog stays open whenever OnConfirm refuses.
        OnConfirm();
        return true;
      case IDC_PASSWORD_CANCEL:
        EndDialog(IDCANCEL);
        return true;
      default:
        break;
    }
  }
  return CxDialog::OnCommand(wParam, lParam);
}
