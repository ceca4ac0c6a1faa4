/*
 * The notice dialog gets its text through SetNoticeText before it opens. OnInitDialog splits that
 * text into list rows with dialog_text::noticeRows and fills the account fields from the login
 * information. Only an IDOK command carrying a control handle ends it.
 */
#include "dialogs/win32/notice_dialog.h"

#include <commctrl.h>

#include <cstring>

#include "bus/contracts/hub_commands.h"
#include "modules/resources/resource_ids.h"
#include "requests/login_info.h"

FW_IMPLEMENT_RUNTIME_CLASS(CNoticeDlg, HostDialog)

CNoticeDlg::CNoticeDlg(BusEntry bus) : HostDialog(IDD_NOTICE, nullptr, true), bus_(bus) {
  RegisterListViews();
}

void CNoticeDlg::SetNoticeText(const char* text) {
  // strnlen bounds the copy to one byte less than the buffer, leaving room for the terminator; a
  // null text gives length 0 and an empty notice.
  const std::size_t length = text != nullptr ? strnlen(text, sizeof notice_ - 1) : 0;
  std::memcpy(notice_, text != nullptr ? text : "", length);
  notice_[length] = '\0';
}

BOOL CNoticeDlg::OnInitDialog() {
  CxDialog::OnInitDialog();
  ok_.SubclassDlgItem(IDOK, this);
  // Captions and edits are found by consecutive ids from IDC_NOTICE_CAPTION_FIRST and
  // IDC_NOTICE_NAME, so the template must number them in sequence; the ninth caption is the
  // heading.
  for (int i = 0; i < 8; ++i) captions_[i].SubclassDlgItem(IDC_NOTICE_CAPTION_FIRST + i, this);
  captions_[8].SubclassDlgItem(IDC_NOTICE_HEADING, this);
  for (int i = 0; i < 8; ++i) edits_[i].SubclassDlgItem(IDC_NOTICE_NAME + i, this);

  HWND list = GetDlgItem(IDC_NOTICE_LIST);
  ::SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_GRIDLINES, LVS_EX_GRIDLINES);
  AddListColumn(list, "重要通知", LVCFMT_CENTER, 384);
  for (const std::string& row : dialog_text::noticeRows(notice_, sizeof notice_))
    AddListRow(list, row.c_str());

  SetSmallIcon();
  FillAccountData();
  // The frame module's colours are asked for and not applied.
  char colors[hub::kWindowColorSize] = {};
  hub::GetWindowColor(bus_, colors);
  return TRUE;
}

void CNoticeDlg::FillAccountData() {
  requests::LoginInfo info;
  requests::readLoginInfo(bus_, &info);
  using requests::loginText;
  const struct {
    int id;
    std::string text;
  } fields[] = {
      {IDC_NOTICE_ACCOUNT, loginText(info.accountId)},
      {IDC_NOTICE_NAME, loginText(info.noticeText1)},
      {IDC_NOTICE_BRANCH, loginText(info.noticeText2)},
      {IDC_NOTICE_MACHINE, loginText(info.noticeText3)},
      {IDC_NOTICE_ADDRESS, loginText(info.noticeText4)},
      {IDC_NOTICE_DATE, loginText(info.lastLoginDate)},
      {IDC_NOTICE_TIME, loginText(info.noticeText5)},
      {IDC_NOTICE_CHANNEL, dialog_text::channelName(loginText(info.loginChannel))},
  };
  for (const auto& field : fields) ::SetDlgItemTextA(hwnd_, field.id, field.text.c_str());
}

bool CNoticeDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  // An IDOK without a control handle in lParam falls through to CxDialog's handling instead of
  // ending the dialog.
  if (LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED && lParam != 0) {
    EndDialog(IDOK);
    return true;
  }
  return CxDialog::OnCommand(wParam, lParam);
}
