// The stop window of one position: contract, side, available lots, average and last
// price, the tick and the day's limits; a stop-loss price and a take-profit price (their
// spins step by the contract's tick between the day's limits, either may stay empty) and
// the lots (1 to the available lots). Enter or OK checks the entries: a refusal is shown
// under them and the focus goes to the entry at fault; an accepted pair is queued and
// sent by Commit, which the module runs on "_BatchOrderDoCommit". Each conditional
// order's answer (its number, or the back end's reason) is shown under the entries. Esc
// and Cancel hide the window.
#pragma once

#include <string>
#include <vector>

#include "bus/bus_types.h"
#include "controls/win32/cx_controls.h"
#include "controls/win32/cx_dialog.h"
#include "controls/win32/cx_edit.h"
// The request layer's out-buffer type shares its name with a Windows macro.
#undef TextOut
#include "modules/profit_loss/core/profit_loss.h"

class CStopDlg : public CxDialog {
  FW_DECLARE_RUNTIME_CLASS(CStopDlg)

 public:
  static constexpr COLORREF kRefusalColor = 0x0000FF;  // red
  static constexpr COLORREF kAnswerColor = 0x7A3A10;   // dark blue

  CStopDlg(BusEntry bus, fw::Window* parent);

  // Opens the window (made on first use) for the position and brings it to the front,
  // its entries empty but for the lots (every available lot), the focus on the stop.
  // False when the contract is unknown (*message says so) or the window cannot be made.
  bool Open(const pnl::Position& position, std::string* message);

  // Checks the entries; an accepted pair is queued and thread message 1226 is posted so
  // that the host asks for the commit. False when refused (the hint says why).
  bool Submit();
  // Sends the queued pair, one conditional order after the other, and shows the answers.
  // False when nothing was queued.
  bool Commit();
  bool HasQueued() const { return !queued_.empty(); }

  pnl::Entries Entries() const;
  const std::string& Hint() const { return hint_; }

  bool PreTranslateMessage(MSG* msg) override;

 protected:
  BOOL OnInitDialog() override;
  bool OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;      // Enter: submit
  void OnCancel() override;  // Esc and the close box: hide

 private:
  void ShowPosition();
  void ShowHint(const std::string& text, bool refusal);
  void FocusOn(pnl::Field field);
  std::string Text(int stringId) const;

  BusEntry bus_;
  fw::Window* parent_;
  pnl::Position position_;
  pnl::Market market_;
  std::vector<pnl::StopOrder> queued_;
  std::string hint_;
  CxStatic values_[6];  // contract, side, available, average, last, facts
  CxStatic labels_[8];
  CxStatic hintText_;
  CxEdit stop_;
  CxEdit target_;
  CxEdit volume_;
  CxButton ok_;
  CxButton cancel_;
};
