/*
 * The message box labels its buttons from the style in OnInitDialog, then sends keys
 * (PreTranslateMessage) and clicks (OnCommand) to EndDialog. The text is fitted first and the box
 * re-centred if it grew. PlaceButtons measures from the outer rectangle afterwards, so the buttons
 * land on the grown bottom.
 */
#include "dialogs/win32/message_box_dialog.h"

#include "modules/resources/resource_ids.h"

FW_IMPLEMENT_RUNTIME_CLASS(CMessageBoxDlg, HostDialog)

CMessageBoxDlg::CMessageBoxDlg(std::string title, std::string text, int style, fw::Window* parent)
    : HostDialog(IDD_MESSAGE_BOX, parent, true),
      title_(std::move(title)),
      text_(std::move(text)),
      style_(style) {}

BOOL CMessageBoxDlg::OnInitDialog() {
  CxDialog::OnInitDialog();
  first_.SubclassDlgItem(IDC_BOX_FIRST, this);
  second_.SubclassDlgItem(IDC_BOX_SECOND, this);
  message_.SubclassDlgItem(IDC_BOX_TEXT, this);
  SetWindowText(title_.c_str());
  message_.SetWindowText(text_.c_str());
  SetSmallIcon();
  // A text longer than the template's text area makes the box taller.
  if (FitStaticText(IDC_BOX_TEXT) > 0) CenterOnScreen();
  switch (style_) {
    case 0:
      first_.SetWindowText("确认");
      second_.ShowWindow(SW_HIDE);
      break;
    case 1:
      first_.SetWindowText("确认");
      second_.SetWindowText("取消");
      break;
    case 4:
      first_.SetWindowText("是");
      second_.SetWindowText("否");
      break;
    default:
      break;
  }
  // Styles other than 0, 1 and 4 keep the template's button positions as well as its labels.
  if (style_ == 0 || TwoButtons()) PlaceButtons();
  SetSmallIcon();
  return TRUE;
}

void CMessageBoxDlg::PlaceButtons() {
  const RECT r = OuterInClient();
  RECT button;
  first_.GetWindowRect(&button);
  const int w = button.right - button.left;
  const int h = button.bottom - button.top;
  // Measured from the frame's bottom edge, since OuterInClient starts at the outer rectangle.
  const int bottom = r.bottom - 15;
  if (style_ == 0) {
    first_.MoveWindow(r.left + (r.right - r.left) / 2 - w / 2, bottom - h, w, h);
    return;
  }
  // Two buttons start at two sevenths of the width, 20 pixels apart: width 350 and buttons 75 wide
  // put the first at left + 100 and the second at left + 195.
  const int x1 = r.left + 2 * (r.right - r.left) / 7;
  first_.MoveWindow(x1, bottom - h, w, h);
  second_.MoveWindow(x1 + w + 20, bottom - h, w, h);
}

bool CMessageBoxDlg::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && hwnd_ != nullptr &&
      (msg->hwnd == hwnd_ || ::IsChild(hwnd_, msg->hwnd))) {
    const HWND focus = ::GetFocus();
    switch (msg->wParam) {
      case VK_RIGHT:
        if (focus == first_.Handle()) {
          // With one button the right arrow is still consumed, so the focus stays where it is.
          if (TwoButtons()) SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(second_.Handle()), TRUE);
          return true;
        }
        break;  // elsewhere: the CxDialog handling
      case VK_LEFT:
        if (focus == second_.Handle() && TwoButtons())
          SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(first_.Handle()), TRUE);
        return true;
      case VK_ESCAPE:
        // Esc ends with IDCANCEL in every style, the one-button style included.
        EndDialog(IDCANCEL);
        return true;
      default:
        break;
    }
  }
  return CxDialog::PreTranslateMessage(msg);
}

bool CMessageBoxDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDC_BOX_FIRST:
        EndDialog(IDOK);
        return true;
      case IDC_BOX_SECOND:
        EndDialog(IDCANCEL);
        return true;
      default:
        break;
    }
  }
  return CxDialog::OnCommand(wParam, lParam);
}
