// The notice dialog: the back end's important notices, one list row per line of at most
// about 60 bytes, and the account's data from the login information.
#pragma once

#include "bus/bus_types.h"
#include "controls/win32/cx_controls.h"
#include "controls/win32/cx_edit.h"
#include "dialogs/dialog_text.h"
#include "dialogs/win32/host_dialog.h"

class CNoticeDlg : public HostDialog {
  FW_DECLARE_RUNTIME_CLASS(CNoticeDlg)

 public:
  explicit CNoticeDlg(BusEntry bus);

  // The notice text, cut to 4095 bytes (null: empty).
  void SetNoticeText(const char* text);
  const char* NoticeText() const { return notice_; }

 protected:
  BOOL OnInitDialog() override;
  // The OK button ends the dialog with IDOK; Enter elsewhere keeps moving the focus.
  bool OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void FillAccountData();

  BusEntry bus_;
  char notice_[dialog_text::kNoticeTextSize] = {};
  CxButton ok_;
  CxStatic captions_[9];
  CxEdit edits_[8];
};
