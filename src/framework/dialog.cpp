#include "framework/dialog.h"

#include "framework/application.h"

namespace fw {

FW_IMPLEMENT_RUNTIME_CLASS(Dialog, Window)

namespace {

// The dialog procedure behind the dialog class's procedure. The framework's procedure
// sits in front of both and handles WM_INITDIALOG itself; everything else reaches here
// only as default processing, which this procedure leaves to the dialog manager. Should
// the window not be bound yet (no creation hook), WM_INITDIALOG binds it here.
INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG && Window::FromHandlePermanent(hwnd) == nullptr && lParam != 0) {
    auto* dialog = reinterpret_cast<Dialog*>(lParam);
    if (dialog->SubclassWindow(hwnd)) {
      return dialog->SendMessage(WM_INITDIALOG, wParam, lParam);
    }
  }
  return FALSE;
}

HWND TopLevel(HWND hwnd) {
  if (hwnd == nullptr) return nullptr;
  HWND root = ::GetAncestor(hwnd, GA_ROOT);
  return root != nullptr ? root : hwnd;
}

}  // namespace

Dialog::Dialog(UINT templateId, Window* parent) : templateId_(templateId), parent_(parent) {}

Dialog::~Dialog() = default;

const DLGTEMPLATE* Dialog::FindTemplate(UINT templateId) const {
  Application* app = Application::Current();
  HINSTANCE module = app != nullptr ? app->ResourceModule() : ::GetModuleHandleA(nullptr);
  HRSRC found = ::FindResourceA(module, MAKEINTRESOURCEA(templateId), reinterpret_cast<LPCSTR>(RT_DIALOG));
  if (found == nullptr) return nullptr;
  HGLOBAL loaded = ::LoadResource(module, found);
  if (loaded == nullptr) return nullptr;
  return static_cast<const DLGTEMPLATE*>(::LockResource(loaded));
}

bool Dialog::CreateFromTemplate(UINT templateId, HWND owner) {
  if (hwnd_ != nullptr) return false;
  const DLGTEMPLATE* tmpl = FindTemplate(templateId);
  if (tmpl == nullptr) return false;
  Application* app = Application::Current();
  HINSTANCE module = app != nullptr ? app->ResourceModule() : ::GetModuleHandleA(nullptr);
  templateId_ = templateId;
  HWND hwnd;
  {
    CreationScope scope(this);
    hwnd = ::CreateDialogIndirectParamA(module, tmpl, owner, DialogProc,
                                        reinterpret_cast<LPARAM>(this));
  }
  return hwnd != nullptr && hwnd_ == hwnd;
}

bool Dialog::Create(UINT templateId, Window* parent) {
  parent_ = parent;
  modal_ = false;
  return CreateFromTemplate(templateId, parent != nullptr ? parent->Handle() : nullptr);
}

INT_PTR Dialog::DoModal() {
  if (hwnd_ != nullptr) return -1;
  HWND owner = TopLevel(parent_ != nullptr ? parent_->Handle() : ::GetActiveWindow());
  bool ownerEnabled = false;
  if (owner != nullptr && ::IsWindowEnabled(owner)) {
    ownerEnabled = true;
    ::EnableWindow(owner, FALSE);
  }
  result_ = -1;
  modal_ = true;
  continueModal_ = true;
  if (!CreateFromTemplate(templateId_, owner)) {
    modal_ = false;
    continueModal_ = false;
    if (ownerEnabled) ::EnableWindow(owner, TRUE);
    return -1;
  }
  if (continueModal_) {
    // OnInitDialog may already have ended the dialog, or shown it itself (maximised,
    // for one): only a hidden dialog is shown here.
    if (!::IsWindowVisible(hwnd_)) ::ShowWindow(hwnd_, SW_SHOWNORMAL);
    RunModalLoop();
  }
  bool wasActive = hwnd_ != nullptr && ::GetActiveWindow() == hwnd_;
  if (hwnd_ != nullptr) {
    ::SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
  }
  if (ownerEnabled) ::EnableWindow(owner, TRUE);
  if (owner != nullptr && wasActive) ::SetActiveWindow(owner);
  if (hwnd_ != nullptr) ::DestroyWindow(hwnd_);
  modal_ = false;
  continueModal_ = false;
  return result_;
}

void Dialog::RunModalLoop() {
  // The dialog idles too (WM_FW_KICKIDLE); a quit the program did not take leaves the
  // dialog and is handed on to the loop outside.
  struct ModalLoop : MessageLoop {
    explicit ModalLoop(Dialog& dialog) : dialog_(dialog) {}
    bool Continue() override { return dialog_.ContinueModal(); }
    bool OnIdle(long count) override {
      return dialog_.SendMessage(WM_FW_KICKIDLE, MSGF_DIALOGBOX, count) != 0;
    }
    bool OnQuit(int exitCode) override {
      ::PostQuitMessage(exitCode);
      dialog_.result_ = -1;
      return true;
    }
    Dialog& dialog_;
  } loop(*this);
  if (!RunMessageLoop(Application::Current(), loop)) result_ = -1;
}

bool Dialog::ContinueModal() { return continueModal_ && hwnd_ != nullptr && ::IsWindow(hwnd_); }

void Dialog::EndDialog(INT_PTR result) {
  result_ = result;
  if (modal_) {
    // The loop looks at the flag after each message it takes; when the call comes from
    // a message sent by another thread (or from any sent message) the loop may be
    // waiting for a posted one that never comes: give it one.
    if (continueModal_ && hwnd_ != nullptr) ::PostMessageA(hwnd_, WM_NULL, 0, 0);
    continueModal_ = false;
  } else if (hwnd_ != nullptr) {
    ::ShowWindow(hwnd_, SW_HIDE);
  }
}

bool Dialog::PreTranslateMessage(MSG* msg) {
  if (hwnd_ == nullptr || msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST) return false;
  if (msg->hwnd != hwnd_ && !::IsChild(hwnd_, msg->hwnd)) return false;
  return ::IsDialogMessageA(hwnd_, msg) != FALSE;
}

LRESULT Dialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) return OnInitDialog();
  return Window::WindowProc(message, wParam, lParam);
}

BOOL Dialog::OnInitDialog() { return TRUE; }

void Dialog::OnOK() { EndDialog(IDOK); }

void Dialog::OnCancel() { EndDialog(IDCANCEL); }

bool Dialog::OnCommand(WPARAM wParam, LPARAM) {
  if (HIWORD(wParam) > 1) return false;  // a control notification other than a click
  switch (LOWORD(wParam)) {
    case IDOK:
      OnOK();
      return true;
    case IDCANCEL:
      OnCancel();
      return true;
    default:
      return false;
  }
}

}  // namespace fw
