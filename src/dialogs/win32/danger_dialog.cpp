/*
 * Builds the modeless danger window: OnInitDialog puts the message in the text control and grows
 * it to fit. It then pins the window to the screen's bottom-right corner. OK destroys the window
 * rather than hiding it.
 */
#include "dialogs/win32/danger_dialog.h"

#include "modules/resources/resource_ids.h"

FW_IMPLEMENT_RUNTIME_CLASS(CDangerDlg, HostDialog)

CDangerDlg::CDangerDlg(std::string message, fw::Window* parent)
    : HostDialog(IDD_DANGER, parent, true), message_(std::move(message)) {}

BOOL CDangerDlg::OnInitDialog() {
  CxDialog::OnInitDialog();
  ok_.SubclassDlgItem(IDOK, this);
  text_.SubclassDlgItem(IDC_DANGER_TEXT, this);
  SetSmallIcon();
  SetWindowText("危险信息");
  text_.SetWindowText(message_.c_str());
  ok_.SetWindowText("确认");
  // The text is fitted first, so the corner placement below uses the grown height and the bottom
  // edge still meets the screen's bottom.
  FitStaticText(IDC_DANGER_TEXT);
  // Right edge at the screen's width, bottom edge at its height; the size stays.
  RECT outer;
  GetWindowRect(&outer);
  ::SetWindowPos(hwnd_, nullptr, ::GetSystemMetrics(SM_CXSCREEN) - (outer.right - outer.left),
                 ::GetSystemMetrics(SM_CYSCREEN) - (outer.bottom - outer.top), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}

void CDangerDlg::OnOK() { DestroyWindow(); }
