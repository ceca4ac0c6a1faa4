/*
 * Asks for a certificate password. OnOK and OnCancel do nothing, so only the dialog's own two
 * buttons, handled in OnCommand, can end it.
 */
#include "dialogs/win32/cert_password_dialog.h"

#include "dialogs/win32/standard_box.h"
#include "modules/resources/resource_ids.h"

FW_IMPLEMENT_RUNTIME_CLASS(CCertPasswordDlg, HostDialog)

CCertPasswordDlg::CCertPasswordDlg() : HostDialog(IDD_CERT_PASSWORD, nullptr, false) {}

BOOL CCertPasswordDlg::OnInitDialog() {
  CxDialog::OnInitDialog();
  prompt_.SubclassDlgItem(IDC_CERT_PROMPT, this);
  edit_.SubclassDlgItem(IDC_CERT_PASSWORD, this);
  ok_.SubclassDlgItem(IDC_CERT_OK, this);
  cancel_.SubclassDlgItem(IDC_CERT_CANCEL, this);
  return TRUE;
}

bool CCertPasswordDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDC_CERT_OK:
        ::GetWindowTextA(edit_, password_, kPasswordSize);
        // An empty entry shows the error and keeps the dialog open.
        if (password_[0] == '\0') {
          StandardMessageBox(hwnd_, "认证密码不能为空！", MB_OK | MB_ICONERROR, "错误");
        } else {
          EndDialog(IDOK);
        }
        return true;
      case IDC_CERT_CANCEL:
        EndDialog(IDCANCEL);
        return true;
      default:
        break;
    }
  }
  return CxDialog::OnCommand(wParam, lParam);
}
