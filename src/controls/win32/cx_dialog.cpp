#include "controls/win32/cx_dialog.h"

#include "controls/win32/cx_controls.h"
#include "controls/win32/cx_edit.h"
#include "framework/application.h"

FW_IMPLEMENT_RUNTIME_CLASS(CxDialog, fw::Dialog)

namespace {

bool IsButtonWindow(HWND hwnd) {
  if (hwnd == nullptr) return false;
  if (fw::Window* object = fw::Window::FromHandlePermanent(hwnd)) {
    if (object->IsKindOf(FW_RUNTIME_CLASS(CxButton)) ||
        object->IsKindOf(FW_RUNTIME_CLASS(CxCheckBox)) ||
        object->IsKindOf(FW_RUNTIME_CLASS(CxRadioBox)) ||
        object->IsKindOf(FW_RUNTIME_CLASS(CxStaticGroup)))
      return true;
  }
  char name[16] = {};
  return ::GetClassNameA(hwnd, name, sizeof name) > 0 && lstrcmpiA(name, "Button") == 0;
}

// Text controls of the dialog: their colours on dc, the dialog's brush behind them.
HBRUSH ColorText(HDC dc, const CxTextColors& colors, HBRUSH back) {
  ::SetTextColor(dc, colors.Current());
  ::SetBkMode(dc, TRANSPARENT);
  return back;
}

}  // namespace

CxDialog::CxDialog(UINT templateId, fw::Window* parent) : fw::Dialog(templateId, parent) {}

CxDialog::CxDialog(fw::Window* parent) : fw::Dialog(0, parent) {}

CxDialog::~CxDialog() {
  // The window goes before the brush it is painted with.
  if (hwnd_ != nullptr && ::IsWindow(hwnd_) &&
      ::GetWindowThreadProcessId(hwnd_, nullptr) == ::GetCurrentThreadId())
    ::DestroyWindow(hwnd_);
}

BOOL CxDialog::OnInitDialog() {
  fw::Dialog::OnInitDialog();
  backColor_ = kBackColor;
  backBrush_.CreateSolid(backColor_);
  return TRUE;
}

void CxDialog::OnOK() { SendMessage(WM_NEXTDLGCTL, 0, 0); }

bool CxDialog::ContinueModal() {
  if (fw::Application* app = fw::Application::Current()) app->OnIdle(100);
  return fw::Dialog::ContinueModal();
}

bool CxDialog::PreTranslateMessage(MSG* msg) {
  if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) {
    // Only keys of this dialog and its controls.
    if (hwnd_ == nullptr || (msg->hwnd != hwnd_ && !::IsChild(hwnd_, msg->hwnd))) return false;
    if (msg->message == WM_KEYDOWN) {
      switch (msg->wParam) {
        case VK_ESCAPE:
          return true;
        case VK_RETURN: {
          HWND focus = ::GetFocus();
          if (IsButtonWindow(focus)) {
            PostMessage(WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(focus), 0),
                        reinterpret_cast<LPARAM>(focus));
          } else {
            OnOK();
          }
          return true;
        }
        case VK_TAB:
          SendMessage(WM_NEXTDLGCTL, (::GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0, 0);
          return true;
        default:
          break;
      }
    }
    // No dialog manager for other keys: no mnemonics, arrows or default button.
    return false;
  }
  return fw::Dialog::PreTranslateMessage(msg);
}

HBRUSH CxDialog::OnCtlColor(HDC dc, fw::Window* control, UINT ctlType) {
  HBRUSH brush = fw::Dialog::OnCtlColor(dc, control, ctlType);
  if (control == nullptr) return brush;
  HBRUSH back = backBrush_.Get();
  if (control->IsKindOf(FW_RUNTIME_CLASS(CxDialog))) return back;
  if (control->IsKindOf(FW_RUNTIME_CLASS(CxEdit))) return static_cast<CxEdit*>(control)->CtlColor(dc);
  // The static text, group box, check box and radio button: their own two colours.
  if (auto* text = dynamic_cast<CxHighlightControl*>(control)) {
    return ColorText(dc, text->Colors(), back);
  }
  return brush;
}
