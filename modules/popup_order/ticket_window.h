// The order ticket: contract, direction, open/close, price (its spin steps by the
// contract's tick between the day's limits), volume, and the send button. Keyboard
// first: Tab walks the entries in that order, Enter sends from any entry, Esc hides the
// window. A ticket the checks refuse shows why and keeps the focus on the entry at fault;
// an accepted one goes to the back end as "委托下单" (after a confirmation box when the
// module's INI asks for one) and the back end's answer, or its reason for refusing,
// is shown under the entries.
#pragma once

#include <string>

#include "bus/bus_types.h"
#include "controls/win32/cx_combo_box.h"
#include "controls/win32/cx_controls.h"
#include "controls/win32/cx_dialog.h"
#include "controls/win32/cx_edit.h"
// The request layer's out-buffer type shares its name with a Windows macro.
#undef TextOut
#include "modules/popup_order/core/order_ticket.h"

// .\Config\Common\PopupOrder.ini of the working directory, [PopupOrder]:
//   ConfirmOrder  1 (default): a box asks before every order is sent; 0: sent at once.
namespace ticket_ini {
inline constexpr const char kSection[] = "PopupOrder";
inline constexpr const char kConfirmOrder[] = "ConfirmOrder";
std::string Path();
bool ConfirmOrder();
void SetConfirmOrder(bool confirm);
}  // namespace ticket_ini

// A price or volume entry: a digit typed over a selection replaces it, so that the
// digit limit counts what stays (the plain CxEdit counts the selected text too and
// refuses to overtype a full entry).
class CTicketNumberEdit : public CxEdit {
  FW_DECLARE_RUNTIME_CLASS(CTicketNumberEdit)

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CTicketDlg : public CxDialog {
  FW_DECLARE_RUNTIME_CLASS(CTicketDlg)

 public:
  static constexpr COLORREF kRefusalColor = 0x0000FF;  // red
  static constexpr COLORREF kAnswerColor = 0x7A3A10;   // dark blue

  CTicketDlg(BusEntry bus, fw::Window* parent);

  // Opens the window (made on first use) and brings it to the front. With a contract the
  // entries take the contract, the direction ("" leaves none chosen) and the price, and
  // the focus goes to the volume; without one the ticket starts empty. An open/close code
  // (ticket::kOpen, kCloseHistory, kCloseToday) and a volume, when given, fill those
  // entries too.
  bool Open(const std::string& contract, const std::string& direction, const std::string& price,
            const std::string& offset = "", const std::string& volume = "");
  // Brings the ticket up as it was left (made empty on first use).
  bool Raise();

  // The entries as the checks see them.
  ticket::Ticket Entries() const;
  const std::string& Hint() const { return hint_; }

  bool PreTranslateMessage(MSG* msg) override;

 protected:
  BOOL OnInitDialog() override;
  bool OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;      // Enter: send
  void OnCancel() override;  // Esc and the close box: hide

 private:
  void UpdateContract();
  void CentreOverOwner();
  void BringUp(bool focusVolume);
  void Send();
  void ShowHint(const std::string& text, bool refusal);
  void FocusOn(ticket::Field field);
  bool Confirmed(const requests::OrderInsert& order);
  std::string Text(int stringId) const;

  BusEntry bus_;
  fw::Window* parent_;
  bool hasContract_ = false;
  ticket::ContractFacts contract_;
  std::string hint_;
  int sent_ = 0;  // orders sent from this window, for their local references
  CxEdit contractEdit_;
  CxComboBox direction_;
  CxComboBox offset_;
  CTicketNumberEdit price_;
  CTicketNumberEdit volume_;
  CxCheckBox confirm_;
  CxStatic name_;
  CxStatic facts_;
  CxStatic hintText_;
  CxStatic labels_[5];
  CxButton send_;
  CxButton close_;
};
