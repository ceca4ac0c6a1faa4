// The change-password dialog: the back end's password rules, the old password, the new
// one and its confirmation, each at most 8 characters. OK checks the three entries in
// order, sends the change and, for the trade password, stores the new password in the
// login information. DoModal (Run) answers IDOK only after a successful change.
#pragma once

#include "bus/bus_types.h"
#include "controls/win32/cx_controls.h"
#include "controls/win32/cx_edit.h"
#include "dialogs/win32/host_dialog.h"

class CChangePasswordDlg : public HostDialog {
  FW_DECLARE_RUNTIME_CLASS(CChangePasswordDlg)

 public:
  static constexpr int kTradePassword = 1;
  static constexpr int kFundPassword = 2;
  static constexpr int kMaxPasswordLength = 8;

  CChangePasswordDlg(BusEntry bus, int passwordType, fw::Window* parent = nullptr);

 protected:
  BOOL OnInitDialog() override;
  bool OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void LoadRules();
  void OnConfirm();
  // Shows the host's message box and puts the focus on the field.
  void Refuse(const char* title, const char* text, HWND field);

  BusEntry bus_;
  int type_;
  CxEdit old_;
  CxEdit new_;
  CxEdit confirm_;
  CxStatic rules_;
  CxStatic labels_[3];
  CxButton ok_;
  CxButton cancel_;
};
