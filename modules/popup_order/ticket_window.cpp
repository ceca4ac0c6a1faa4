/*
 * Implements the order-ticket dialog around the portable checks. Send reads the entries through
 * Entries and runs ticket::Check against the facts UpdateContract last found. It asks for
 * confirmation when the INI's ConfirmOrder is set, then sends the request and shows the refusal or
 * the back end's answer in the hint line. UpdateContract runs on every change of the contract text
 * and again before each send, so the name, the facts line, the price spin's range and step and the
 * volume maximum follow the typed code. Open and Raise create the window on first use, and BringUp
 * shows it and chooses the entry to focus.
 */
#include "modules/popup_order/ticket_window.h"

#include <cstdio>

#include "framework/application.h"
#include "modules/resources/resource_ids.h"
#include "framework/texts.h"
#include "localdata/price_text.h"

FW_IMPLEMENT_RUNTIME_CLASS(CTicketNumberEdit, CxEdit)
FW_IMPLEMENT_RUNTIME_CLASS(CTicketDlg, CxDialog)

namespace {

using localdata::PriceText;

// A price's integer digits when the day's limits are unknown.
constexpr double kNoLimitMaximum = 99999999.0;

using fw::WindowTextOf;

// Fills a resource format string with up to five string arguments; the format's own %s count
// decides how many are used, and any unused ones default to empty. The result is cut to fit the
// 1024-byte buffer.
std::string Formatted(const std::string& format, const std::string& a, const std::string& b = "",
                      const std::string& c = "", const std::string& d = "", const std::string& e = "") {
  char text[1024] = "";
  std::snprintf(text, sizeof text, format.c_str(), a.c_str(), b.c_str(), c.c_str(), d.c_str(), e.c_str());
  return text;
}

// The back-end codes behind the items of the two lists, in list order.
constexpr const char* kDirections[] = {ticket::kBuy, ticket::kSell};
// Follows the item order that OnInitDialog adds (open, close today, close history), which differs
// from the codes' numeric order. Entries and Open both index through this table, so the table and
// the list must change together.
constexpr const char* kOffsets[] = {ticket::kOpen, ticket::kCloseToday, ticket::kCloseHistory};

}  // namespace

namespace ticket_ini {

// The path is built from the current directory on every call, so a change of working directory
// moves the INI.
std::string Path() {
  char folder[MAX_PATH] = "";
  ::GetCurrentDirectoryA(sizeof folder, folder);
  return std::string(folder) + "\\Config\\Common\\PopupOrder.ini";
}

// A missing file or key reads as 1, so confirmation is on by default.
bool ConfirmOrder() { return ::GetPrivateProfileIntA(kSection, kConfirmOrder, 1, Path().c_str()) != 0; }

void SetConfirmOrder(bool confirm) {
  ::WritePrivateProfileStringA(kSection, kConfirmOrder, confirm ? "1" : "0", Path().c_str());
}

}  // namespace ticket_ini

// When a digit arrives and part of the text is selected, the selection is deleted first with
// EM_REPLACESEL. The length limit then counts only what stays, so a full nine-digit volume that is
// all selected can be overtyped with "5".
LRESULT CTicketNumberEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CHAR && wParam >= '0' && wParam <= '9') {
    DWORD start = 0;
    DWORD end = 0;
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    if (end > start) SendMessage(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(""));
  }
  return CxEdit::WindowProc(message, wParam, lParam);
}

CTicketDlg::CTicketDlg(BusEntry bus, fw::Window* parent)
    : CxDialog(IDD_ORDER_TICKET, parent), bus_(bus), parent_(parent) {}

std::string CTicketDlg::Text(int stringId) const { return fw::ResourceString(stringId); }

// Each control is subclassed before it is used. The length limits are 30 for the code, 20 for the
// price and 9 for the volume, which keeps a typed volume within ParseWhole's nine significant
// digits.
BOOL CTicketDlg::OnInitDialog() {
  CxDialog::OnInitDialog();
  contractEdit_.SubclassDlgItem(IDC_TICKET_CONTRACT, this);
  contractEdit_.SendMessage(EM_LIMITTEXT, 30);
  direction_.SubclassDlgItem(IDC_TICKET_DIRECTION, this);
  offset_.SubclassDlgItem(IDC_TICKET_OFFSET, this);
  price_.SubclassDlgItem(IDC_TICKET_PRICE, this);
  price_.SendMessage(EM_LIMITTEXT, 20);
  price_.CreateSpin(IDC_TICKET_PRICE_SPIN);
  volume_.SubclassDlgItem(IDC_TICKET_VOLUME, this);
  volume_.SendMessage(EM_LIMITTEXT, 9);
  volume_.CreateSpin(IDC_TICKET_VOLUME_SPIN);
  // The default maximum applies until UpdateContract finds a contract with its own maximum.
  volume_.SetNumeric(static_cast<double>(ticket::kDefaultMaxVolume), 1, 1, 0);
  confirm_.SubclassDlgItem(IDC_TICKET_CONFIRM, this);
  name_.SubclassDlgItem(IDC_TICKET_NAME, this);
  facts_.SubclassDlgItem(IDC_TICKET_FACTS, this);
  hintText_.SubclassDlgItem(IDC_TICKET_HINT, this);
  const int labelIds[] = {IDC_TICKET_CONTRACT_LABEL, IDC_TICKET_DIRECTION_LABEL, IDC_TICKET_OFFSET_LABEL,
                          IDC_TICKET_PRICE_LABEL, IDC_TICKET_VOLUME_LABEL};
  // labels_ has five slots, one for each id in labelIds.
  for (int i = 0; i < 5; ++i) labels_[i].SubclassDlgItem(labelIds[i], this);
  send_.SubclassDlgItem(IDC_TICKET_SEND, this);
  close_.SubclassDlgItem(IDC_TICKET_CLOSE, this);

  // The items are added in the index order that kDirections and kOffsets map back to codes.
  for (int id : {IDS_TICKET_BUY, IDS_TICKET_SELL})
    direction_.SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Text(id).c_str()));
  for (int id : {IDS_TICKET_OPEN, IDS_TICKET_CLOSE_TODAY, IDS_TICKET_CLOSE_HISTORY})
    offset_.SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Text(id).c_str()));
  offset_.SendMessage(CB_SETCURSEL, 0);
  volume_.SetWindowText("1");
  confirm_.SendMessage(BM_SETCHECK, ticket_ini::ConfirmOrder() ? BST_CHECKED : BST_UNCHECKED);
  // The contract edit is empty at this point, so the lookup fails and the facts start blank, with
  // a price spin that has no step.
  UpdateContract();
  CentreOverOwner();
  return TRUE;
}

// Over the middle of the main window, inside the work area of its monitor (the template
// centres it on the screen when there is no owner).
void CTicketDlg::CentreOverOwner() {
  // Without an owner window, the position from the template stays.
  if (parent_ == nullptr || parent_->Handle() == nullptr) return;
  RECT owner;
  RECT own;
  ::GetWindowRect(parent_->Handle(), &owner);
  ::GetWindowRect(Handle(), &own);
  const int width = own.right - own.left;
  const int height = own.bottom - own.top;
  // Centres on the owner: an owner spanning 0..1000 and a 400-wide ticket give x = (0 + 1000 -
  // 400) / 2 = 300.
  int x = (owner.left + owner.right - width) / 2;
  int y = (owner.top + owner.bottom - height) / 2;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (::GetMonitorInfoA(::MonitorFromWindow(parent_->Handle(), MONITOR_DEFAULTTONEAREST), &monitor)) {
    const RECT& area = monitor.rcWork;
    // The right and bottom edges are pulled in before the left and top ones, so a ticket larger
    // than the work area ends up at the work area's top-left corner.
    x = x + width > area.right ? area.right - width : x;
    y = y + height > area.bottom ? area.bottom - height : y;
    x = x < area.left ? area.left : x;
    y = y < area.top ? area.top : y;
  }
  ::SetWindowPos(Handle(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool CTicketDlg::Open(const std::string& contract, const std::string& direction, const std::string& price,
                      const std::string& offset, const std::string& volume) {
  // The window is created on the first call; when creation fails, false is returned and the caller
  // discards the object.
  if (Handle() == nullptr && !Create(IDD_ORDER_TICKET, parent_)) return false;
  ShowHint("", false);
  contractEdit_.SetWindowText(contract.c_str());
  UpdateContract();
  // A direction not found in kDirections leaves -1, and CB_SETCURSEL with -1 clears the list's
  // choice.
  int chosen = -1;
  for (int i = 0; i < 2; ++i)
    if (direction == kDirections[i]) chosen = i;
  direction_.SendMessage(CB_SETCURSEL, static_cast<WPARAM>(chosen));
  price_.SetWindowText(price.c_str());
  // Only an empty ticket resets the offset and the volume; a ticket with a contract keeps what
  // they held unless the items below overwrite them.
  if (contract.empty()) {
    offset_.SendMessage(CB_SETCURSEL, 0);
    volume_.SetWindowText("1");
  }
  // Offset codes are matched through kOffsets so that the list index follows the item order rather
  // than the code's number.
  for (int i = 0; i < 3; ++i)
    if (!offset.empty() && offset == kOffsets[i]) offset_.SendMessage(CB_SETCURSEL, static_cast<WPARAM>(i));
  if (!volume.empty()) volume_.SetWindowText(volume.c_str());
  BringUp(!contract.empty());
  return true;
}

bool CTicketDlg::Raise() {
  // Not created yet: opens an empty ticket.
  if (Handle() == nullptr) return Open("", "", "");
  BringUp(!WindowTextOf(contractEdit_.Handle()).empty());
  return true;
}

void CTicketDlg::BringUp(bool focusVolume) {
  ShowWindow(SW_SHOW);
  ::SetForegroundWindow(Handle());
  // A filled ticket wants its volume; an empty one its contract.
  CxEdit& first = focusVolume ? static_cast<CxEdit&>(volume_) : contractEdit_;
  // WM_NEXTDLGCTL with TRUE moves the focus the dialog way, so default-button handling follows it;
  // EM_SETSEL then selects the whole text so that typing replaces it.
  SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(first.Handle()), TRUE);
  first.SendMessage(EM_SETSEL, 0, -1);
}

ticket::Ticket CTicketDlg::Entries() const {
  ticket::Ticket entries;
  entries.contract = WindowTextOf(contractEdit_.Handle());
  const LRESULT direction = direction_.SendMessage(CB_GETCURSEL);
  // No choice (-1) or an index outside the table leaves the code empty, which Check refuses for
  // that entry.
  if (direction >= 0 && direction < 2) entries.direction = kDirections[direction];
  const LRESULT offset = offset_.SendMessage(CB_GETCURSEL);
  if (offset >= 0 && offset < 3) entries.offset = kOffsets[offset];
  entries.price = WindowTextOf(price_.Handle());
  entries.volume = WindowTextOf(volume_.Handle());
  return entries;
}

void CTicketDlg::UpdateContract() {
  const std::string code = WindowTextOf(contractEdit_.Handle());
  // A failed lookup leaves contract_ holding the previous facts; hasContract_ is what tells Send
  // whether to pass them to Check.
  hasContract_ = ticket::LookupContract(bus_, code, &contract_);
  if (!hasContract_) {
    name_.SetWindowText("");
    facts_.SetWindowText("");
    price_.SetNumeric(kNoLimitMaximum, 0, 0, 0);  // no steps without a tick
    return;
  }
  name_.SetWindowText(contract_.name.c_str());
  const std::string tick = PriceText(contract_.tick, contract_.decimals);
  facts_.SetWindowText(contract_.hasLimits
                           ? Formatted(Text(IDS_TICKET_FACTS), tick, PriceText(contract_.lower, contract_.decimals),
                                       PriceText(contract_.upper, contract_.decimals))
                                 .c_str()
                           : Formatted(Text(IDS_TICKET_FACTS_TICK), tick).c_str());
  // With limits the spin runs from the lower to the upper limit; without them it runs from 0 to
  // kNoLimitMaximum. Either way it steps by the tick and shows the contract's decimals.
  price_.SetNumeric(contract_.hasLimits ? contract_.upper : kNoLimitMaximum,
                    contract_.hasLimits ? contract_.lower : 0, contract_.tick, contract_.decimals);
  volume_.SetNumeric(static_cast<double>(contract_.maxVolume), 1, 1, 0);
}

void CTicketDlg::ShowHint(const std::string& text, bool refusal) {
  // hint_ keeps the text for Hint(). The repaint is forced so that a change of colour shows even
  // when the text stays the same.
  hint_ = text;
  const COLORREF color = refusal ? kRefusalColor : kAnswerColor;
  hintText_.SetTextColors(color, color, false);
  hintText_.SetWindowText(text.c_str());
  ::InvalidateRect(hintText_.Handle(), nullptr, TRUE);
}

// Moves the focus the dialog way to the entry a Verdict names; kNone leaves the focus where it is.
void CTicketDlg::FocusOn(ticket::Field field) {
  HWND target = nullptr;
  switch (field) {
    case ticket::Field::kContract: target = contractEdit_.Handle(); break;
    case ticket::Field::kDirection: target = direction_.Handle(); break;
    case ticket::Field::kOffset: target = offset_.Handle(); break;
    case ticket::Field::kPrice: target = price_.Handle(); break;
    case ticket::Field::kVolume: target = volume_.Handle(); break;
    case ticket::Field::kNone: return;
  }
  SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(target), TRUE);
}

bool CTicketDlg::Confirmed(const requests::OrderInsert& order) {
  // An unchecked box sends without asking.
  if (confirm_.SendMessage(BM_GETCHECK) != BST_CHECKED) return true;
  const std::string direction = Text(order.direction == ticket::kBuy ? IDS_TICKET_BUY : IDS_TICKET_SELL);
  const std::string offset = Text(order.offset == ticket::kOpen         ? IDS_TICKET_OPEN
                                  : order.offset == ticket::kCloseToday ? IDS_TICKET_CLOSE_TODAY
                                                                        : IDS_TICKET_CLOSE_HISTORY);
  // The format receives direction, offset, contract, volume and price in that order, so the
  // resource string's %s must follow it.
  const std::string text =
      Formatted(Text(IDS_TICKET_CONFIRM_TEXT), direction, offset, order.contract, order.volume, order.price);
  return ::MessageBoxA(Handle(), text.c_str(), Text(IDS_TICKET_CONFIRM_CAPTION).c_str(),
                       MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

void CTicketDlg::Send() {
  UpdateContract();
  requests::OrderInsert order;
  const ticket::Verdict verdict = ticket::Check(Entries(), hasContract_ ? &contract_ : nullptr, &order);
  if (!verdict.Accepted()) {
    ShowHint(verdict.message, true);
    FocusOn(verdict.field);
    return;
  }
  if (!Confirmed(order)) return;
  // Local references count up for each window object, starting at PO1; a new CTicketDlg starts
  // again from PO1.
  order.localReference = "PO" + std::to_string(++sent_);
  char number[64] = "";
  char err[1024] = "";
  // The send button is disabled while insertOrder runs, so a click can't start a second request
  // during it.
  send_.EnableWindow(FALSE);
  const int32_t result = requests::insertOrder(bus_, order, {number, sizeof number}, err, sizeof err);
  send_.EnableWindow(TRUE);
  // A zero result is a refusal: the back end's err text is shown when it gave one, otherwise a
  // generic message.
  if (result == 0) {
    ShowHint(err[0] != '\0' ? err : "委托下单失败！", true);
  } else {
    ShowHint(Formatted(Text(IDS_TICKET_SENT), number), false);
  }
}

void CTicketDlg::OnOK() { Send(); }

// Hides rather than destroys, so the entries survive until the next Open or Raise.
void CTicketDlg::OnCancel() { ShowWindow(SW_HIDE); }

bool CTicketDlg::PreTranslateMessage(MSG* msg) {
  // Only key-downs aimed at the dialog or one of its children are handled here; all other messages
  // go straight to the default handling.
  if (msg->message == WM_KEYDOWN && Handle() != nullptr &&
      (msg->hwnd == Handle() || ::IsChild(Handle(), msg->hwnd))) {
    // An open list takes its own Enter and Esc.
    const bool listOpen = direction_.SendMessage(CB_GETDROPPEDSTATE) != 0 ||
                          offset_.SendMessage(CB_GETDROPPEDSTATE) != 0;
    if (msg->wParam == VK_ESCAPE && !listOpen) {
      OnCancel();
      return true;
    }
    if (msg->wParam == VK_RETURN && !listOpen) {
      HWND focus = ::GetFocus();
      // Enter on a focused send or close button goes to the default handling, which clicks that
      // button instead of sending from the entries.
      if (focus == send_.Handle() || focus == close_.Handle())
        return CxDialog::PreTranslateMessage(msg);  // the focused button is clicked
      Send();
      return true;
    }
    // With a list dropped down, Enter and Esc are left untranslated so that the list closes
    // itself.
    if (listOpen && (msg->wParam == VK_ESCAPE || msg->wParam == VK_RETURN)) return false;
  }
  return CxDialog::PreTranslateMessage(msg);
}

bool CTicketDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  // Every edit of the contract text re-runs the lookup, so the name, the facts and the spin ranges
  // follow the text.
  if (id == IDC_TICKET_CONTRACT && HIWORD(wParam) == EN_CHANGE) {
    UpdateContract();
    return true;
  }
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (id) {
      case IDC_TICKET_SEND:
        Send();
        return true;
      case IDC_TICKET_CLOSE:
        OnCancel();
        return true;
      case IDC_TICKET_CONFIRM:
        // The check box writes to the INI at once, so the choice also holds for later windows.
        ticket_ini::SetConfirmOrder(confirm_.SendMessage(BM_GETCHECK) == BST_CHECKED);
        return true;
      default:
        break;
    }
  }
  return CxDialog::OnCommand(wParam, lParam);
}
