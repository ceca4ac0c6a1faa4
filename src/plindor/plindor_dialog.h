// The module's one window: a plain dialog from the application's template 262 that
// never closes itself (Enter, Esc and the close command do nothing).
#pragma once

#include "controls/win32/cx_dialog.h"

class CPlindorDlg : public CxDialog {
  FW_DECLARE_RUNTIME_CLASS(CPlindorDlg)

 public:
  explicit CPlindorDlg(fw::Window* parent = nullptr) : CxDialog(parent) {}

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
};
