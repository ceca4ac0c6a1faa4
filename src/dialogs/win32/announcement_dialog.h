// The announcement dialog: bulletin-board announcements at login and pushed risk-control
// messages, in a two-column grid (reference, text in pieces of about 50 bytes). OK sends
// the confirmation of every shown announcement; it closes when all were confirmed or on
// the third press. Cancel closes only where cancelling is allowed.
#pragma once

#include <vector>

#include "bus/bus_types.h"
#include "controls/win32/cx_controls.h"
#include "controls/win32/cx_grid.h"
#include "dialogs/win32/host_dialog.h"
#include "requests/query_catalogue.h"

class CAnnouncementDlg : public HostDialog {
  FW_DECLARE_RUNTIME_CLASS(CAnnouncementDlg)

 public:
  CAnnouncementDlg(BusEntry bus, fw::Window* parent = nullptr);

  // The records the caller fills before the dialog runs.
  std::vector<requests::BulletinRecord>& Bulletins() { return bulletins_; }
  void SetCancelAllowed(bool allowed) { cancelAllowed_ = allowed ? 1 : 0; }
  int Presses() const { return presses_; }
  CxGrid& Grid() { return grid_; }

  // A record is shown when its kind (offset 0) is "5" and its state (offset 38) is "0".
  static bool Shown(const requests::BulletinRecord& record);

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  // The grid (and without Cancel the OK button) follow the dialog's size.
  void Arrange() override;

 private:
  void FillGrid();

  BusEntry bus_;
  std::vector<requests::BulletinRecord> bulletins_;
  int cancelAllowed_ = 0;
  int presses_ = 0;
  CxGrid grid_;
  CxButton ok_;
  CxButton cancel_;
};
