// The settlement-statement dialog: the statement the back end asks the user to confirm,
// one list row per statement line, maximised. OK confirms.
#pragma once

#include "bus/bus_types.h"
#include "controls/win32/cx_controls.h"
#include "dialogs/win32/host_dialog.h"
#include "requests/request_record.h"

class CSettlementDlg : public HostDialog {
  FW_DECLARE_RUNTIME_CLASS(CSettlementDlg)

 public:
  // rows: the settlement query's row chain (the caller keeps and frees it); the first
  // slot of each row is one line of the statement.
  CSettlementDlg(BusEntry bus, const requests::FieldRow* rows);

  static constexpr int kInitialWidth = 488;
  static constexpr int kInitialHeight = 352;

 protected:
  BOOL OnInitDialog() override;
  // The OK button ends the dialog with IDOK; Enter elsewhere keeps moving the focus.
  bool OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The list and the buttons follow the dialog's size.
  void Arrange() override;

 private:

  BusEntry bus_;
  const requests::FieldRow* rows_;
  CxButton ok_;
  CxButton cancel_;
};
