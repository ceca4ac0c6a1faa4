// The danger-information window: a pushed danger message in the bottom-right corner of
// the screen, modeless, until its OK button closes it.
#pragma once

#include <string>

#include "controls/win32/cx_controls.h"
#include "dialogs/win32/host_dialog.h"

class CDangerDlg : public HostDialog {
  FW_DECLARE_RUNTIME_CLASS(CDangerDlg)

 public:
  explicit CDangerDlg(std::string message, fw::Window* parent = nullptr);

 protected:
  BOOL OnInitDialog() override;
  // OK closes the window for good (it is not kept hidden: each message makes a new one).
  void OnOK() override;

 private:
  std::string message_;
  CxButton ok_;
  CxStatic text_;
};
