// The certificate-password dialog: asks for the certificate's password before a trading
// relogin. Its OK button takes the entry (at most 49 bytes) and refuses an empty one;
// Enter in the field and the close box do nothing.
#pragma once

#include "controls/win32/cx_controls.h"
#include "controls/win32/cx_edit.h"
#include "dialogs/win32/host_dialog.h"

class CCertPasswordDlg : public HostDialog {
  FW_DECLARE_RUNTIME_CLASS(CCertPasswordDlg)

 public:
  static constexpr int kPasswordSize = 50;

  CCertPasswordDlg();
  // The entered password, after Run answered IDOK.
  const char* Password() const { return password_; }

 protected:
  BOOL OnInitDialog() override;
  bool OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override {}
  void OnCancel() override {}

 private:
  char password_[kPasswordSize] = {};
  CxStatic prompt_;
  CxEdit edit_;
  CxButton ok_;
  CxButton cancel_;
};
