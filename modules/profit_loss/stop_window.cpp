/*
 * Runs the stop window of one position. Open looks up the market, fills the labels and resets the
 * entries. Submit refreshes the last price, checks the entries with pnl::Check and, when they are
 * accepted, queues the orders, disables OK and posts the batch-commit thread message. Commit, run
 * later by the module on "_BatchOrderDoCommit", sends the queued orders one after the other and
 * shows each answer in the hint. queued_ is the state the two share: while it holds orders, Submit
 * refuses and OK stays disabled.
 */
#include "modules/profit_loss/stop_window.h"

#include <cstdio>

#include "framework/application.h"
#include "messages/messages.h"
#include "modules/resources/resource_ids.h"
#include "framework/texts.h"
#include "localdata/price_text.h"

FW_IMPLEMENT_RUNTIME_CLASS(CStopDlg, CxDialog)

namespace {

// A price's integer digits when the day's limits are unknown.
constexpr double kNoLimitMaximum = 99999999.0;

using fw::WindowTextOf;

// Fills a resource format with up to three strings, cutting the result at 1023 characters;
// arguments the format does not use are passed as empty strings and ignored.
std::string Formatted(const std::string& format, const std::string& a, const std::string& b = "",
                      const std::string& c = "") {
  char text[1024] = "";
  std::snprintf(text, sizeof text, format.c_str(), a.c_str(), b.c_str(), c.c_str());
  return text;
}

// The order here must follow the Value enum below, since values_ is indexed by it.
constexpr int kValueIds[] = {IDC_PNL_CONTRACT, IDC_PNL_SIDE, IDC_PNL_AVAILABLE,
                             IDC_PNL_AVERAGE,  IDC_PNL_LAST, IDC_PNL_FACTS};
constexpr int kLabelIds[] = {IDC_PNL_CONTRACT_LABEL, IDC_PNL_SIDE_LABEL, IDC_PNL_AVAILABLE_LABEL,
                             IDC_PNL_AVERAGE_LABEL,  IDC_PNL_LAST_LABEL, IDC_PNL_STOP_LABEL,
                             IDC_PNL_TARGET_LABEL,   IDC_PNL_VOLUME_LABEL};
enum Value { kContract, kSide, kAvailable, kAverage, kLast, kFacts };

}  // namespace

CStopDlg::CStopDlg(BusEntry bus, fw::Window* parent) : CxDialog(IDD_PROFIT_LOSS, parent), bus_(bus), parent_(parent) {}

std::string CStopDlg::Text(int stringId) const { return fw::ResourceString(stringId); }

BOOL CStopDlg::OnInitDialog() {
  CxDialog::OnInitDialog();
  // The counts 6 and 8 are the lengths of kValueIds and kLabelIds and of the values_ and labels_
  // arrays.
  for (int i = 0; i < 6; ++i) values_[i].SubclassDlgItem(kValueIds[i], this);
  for (int i = 0; i < 8; ++i) labels_[i].SubclassDlgItem(kLabelIds[i], this);
  hintText_.SubclassDlgItem(IDC_PNL_HINT, this);
  stop_.SubclassDlgItem(IDC_PNL_STOP, this);
  stop_.SendMessage(EM_LIMITTEXT, 20);
  stop_.CreateSpin(IDC_PNL_STOP_SPIN);
  target_.SubclassDlgItem(IDC_PNL_TARGET, this);
  target_.SendMessage(EM_LIMITTEXT, 20);
  target_.CreateSpin(IDC_PNL_TARGET_SPIN);
  volume_.SubclassDlgItem(IDC_PNL_VOLUME, this);
  // Nine digits keep any typed lot count, at most 999999999, inside a 32-bit long.
  volume_.SendMessage(EM_LIMITTEXT, 9);
  volume_.CreateSpin(IDC_PNL_VOLUME_SPIN);
  ok_.SubclassDlgItem(IDC_PNL_OK, this);
  cancel_.SubclassDlgItem(IDC_PNL_CANCEL, this);
  return TRUE;
}

bool CStopDlg::Open(const pnl::Position& position, std::string* message) {
  pnl::Market market;
  // The market is looked up before the window is made, so an unknown contract creates no window;
  // the module then drops an object that has no handle.
  if (!pnl::LookupMarket(bus_, position, &market)) {
    *message = "合约不存在：" + position.contract + "！";
    return false;
  }
  // The window is created only on the first open; later opens reuse it and fill it anew.
  if (Handle() == nullptr && !Create(IDD_PROFIT_LOSS, parent_)) {
    *message = "止损止盈窗口无法打开！";
    return false;
  }
  position_ = position;
  market_ = market;
  // A pair still waiting for its commit is dropped here, so the commit that follows finds nothing
  // and returns false.
  queued_.clear();
  ok_.EnableWindow(true);
  ShowHint("", false);
  ShowPosition();
  stop_.SetWindowText("");
  target_.SetWindowText("");
  // A negative available count shows as 0 lots.
  volume_.SetWindowText(std::to_string(position.available > 0 ? position.available : 0).c_str());
  ShowWindow(SW_SHOW);
  ::SetForegroundWindow(Handle());
  SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(stop_.Handle()), TRUE);
  return true;
}

void CStopDlg::ShowPosition() {
  const ticket::ContractFacts& c = market_.contract;
  values_[kContract].SetWindowText((c.code + "  " + c.name).c_str());
  values_[kSide].SetWindowText(Text(position_.isLong ? IDS_PNL_LONG : IDS_PNL_SHORT).c_str());
  values_[kAvailable].SetWindowText(Formatted(Text(IDS_PNL_LOTS), std::to_string(position_.available)).c_str());
  values_[kAverage].SetWindowText(position_.averagePrice.c_str());
  values_[kLast].SetWindowText(market_.hasLast ? localdata::PriceText(market_.last, c.decimals).c_str()
                                               : Text(IDS_PNL_NO_LAST).c_str());
  const std::string tick = localdata::PriceText(c.tick, c.decimals);
  values_[kFacts].SetWindowText(c.hasLimits ? Formatted(Text(IDS_PNL_FACTS), tick, localdata::PriceText(c.lower, c.decimals),
                                                        localdata::PriceText(c.upper, c.decimals))
                                                  .c_str()
                                            : Formatted(Text(IDS_PNL_FACTS_TICK), tick).c_str());
  // The spins step by the tick between the day's limits.
  for (CxEdit* price : {&stop_, &target_})
    price->SetNumeric(c.hasLimits ? c.upper : kNoLimitMaximum, c.hasLimits ? c.lower : 0, c.tick, c.decimals);
  // The lots step between 1 and the available lots, with a top of 1 when none are available, so
  // the range is never empty.
  volume_.SetNumeric(static_cast<double>(position_.available > 0 ? position_.available : 1), 1, 1, 0);
}

pnl::Entries CStopDlg::Entries() const {
  return pnl::Entries{WindowTextOf(stop_.Handle()), WindowTextOf(target_.Handle()), WindowTextOf(volume_.Handle())};
}

void CStopDlg::ShowHint(const std::string& text, bool refusal) {
  hint_ = text;
  const COLORREF color = refusal ? kRefusalColor : kAnswerColor;
  hintText_.SetTextColors(color, color, false);
  hintText_.SetWindowText(text.c_str());
  ::InvalidateRect(hintText_.Handle(), nullptr, TRUE);
}

void CStopDlg::FocusOn(pnl::Field field) {
  HWND target = field == pnl::Field::kStop     ? stop_.Handle()
                : field == pnl::Field::kTarget ? target_.Handle()
                : field == pnl::Field::kVolume ? volume_.Handle()
                                               : nullptr;
  // kNone has no entry, so the focus stays where it is.
  if (target != nullptr) SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(target), TRUE);
}

// The pair of one position is queued and committed as one batch: the module posts the
// host's batch-commit thread message (1226), the host answers it on the user-interface
// thread with "_BatchOrderDoCommit", and Commit sends the stop and the target there one
// after the other. A second OK while a pair waits is refused by the disabled button.
bool CStopDlg::Submit() {
  // Enter reaches Submit through PreTranslateMessage even while OK is disabled, so this check is
  // what refuses a second pair.
  if (!queued_.empty()) return false;
  // The last price may have moved since the window opened.
  pnl::Market market;
  // When the look-up fails now, the market found at opening stays in use.
  if (pnl::LookupMarket(bus_, position_, &market)) {
    market_ = market;
    values_[kLast].SetWindowText(market_.hasLast ? localdata::PriceText(market_.last, market_.contract.decimals).c_str()
                                                 : Text(IDS_PNL_NO_LAST).c_str());
  }
  std::vector<pnl::StopOrder> orders;
  const pnl::Verdict verdict = pnl::Check(position_, market_, Entries(), &orders);
  if (!verdict.Accepted()) {
    ShowHint(verdict.message, true);
    FocusOn(verdict.field);
    return false;
  }
  // The orders must be queued before the message is posted, or the commit it brings would find
  // nothing.
  queued_ = std::move(orders);
  // A disabled button loses the focus to nowhere: the keyboard stays in the entries.
  if (::GetFocus() == ok_.Handle()) SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(stop_.Handle()), TRUE);
  ok_.EnableWindow(false);
  ShowHint(Text(IDS_PNL_QUEUED), false);
  ::PostThreadMessageA(::GetCurrentThreadId(), messages::thread::kBatchCommit, 0, 0);
  return true;
}

bool CStopDlg::Commit() {
  if (queued_.empty()) return false;
  std::vector<pnl::StopOrder> orders;
  // Emptying queued_ before any send means a second commit in the meantime returns false instead
  // of sending the pair twice.
  orders.swap(queued_);
  std::string answers;
  bool refused = false;
  bool made = false;
  std::string first;  // the number of the first one the back end took
  for (const pnl::StopOrder& order : orders) {
    char number[64] = "";
    char err[1024] = "";
    const bool stop = order.kind == pnl::Kind::kStopLoss;
    std::string line;
    // The second of a pair goes out paired with the first: whichever is entered first, the
    // back end cancels the other (the target of a stopped position must not close lots
    // bought later).
    requests::ConditionalInsert insert = order.insert;
    // For the first order, first is still empty, so it goes out unpaired. If the stop is taken as
    // number "A", the target carries partner "A". If the first is refused, the second also goes
    // out unpaired.
    insert.partner = first;
    // A nonzero return means the back end took the order and wrote its number.
    if (requests::insertConditionalOrder(bus_, insert, {number, sizeof number}, err, sizeof err) != 0) {
      if (first.empty()) first = number;
      line = Formatted(Text(stop ? IDS_PNL_STOP_SENT : IDS_PNL_TARGET_SENT), number);
      made = true;
    } else {
      refused = true;
      line = Formatted(Text(stop ? IDS_PNL_STOP_REFUSED : IDS_PNL_TARGET_REFUSED),
                       pnl::ReasonOf(err[0] != '\0' ? err : "条件单下单失败！"));
    }
    // One line per order, joined by newlines, stop first.
    answers += (answers.empty() ? "" : "\n") + line;
  }
  // The query tabs list the conditional orders: they ask the back end for them again.
  if (made) bus_("_TabQuery", "_TabQueryTermInserted", nullptr, nullptr, 0, nullptr, 0);
  // Without a window handle the answers are only kept in hint_, where Hint() still returns them.
  if (Handle() != nullptr) {
    ok_.EnableWindow(true);
    ShowHint(answers, refused);
  } else {
    hint_ = answers;
  }
  return true;
}

void CStopDlg::OnOK() { Submit(); }

// Hiding keeps the object and its state; a pair already queued is still sent by the commit.
void CStopDlg::OnCancel() { ShowWindow(SW_HIDE); }

bool CStopDlg::PreTranslateMessage(MSG* msg) {
  // Keys are caught for the dialog and all its children before the dialog handles them, so Enter
  // in any entry submits.
  if (msg->message == WM_KEYDOWN && Handle() != nullptr && (msg->hwnd == Handle() || ::IsChild(Handle(), msg->hwnd))) {
    if (msg->wParam == VK_ESCAPE) {
      OnCancel();
      return true;
    }
    if (msg->wParam == VK_RETURN) {
      // Enter while Cancel has the focus hides the window rather than submitting.
      if (::GetFocus() == cancel_.Handle()) {
        OnCancel();
        return true;
      }
      Submit();
      return true;
    }
  }
  return CxDialog::PreTranslateMessage(msg);
}

bool CStopDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Only button clicks are handled here; any other notification goes to the base dialog.
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDC_PNL_OK:
        Submit();
        return true;
      case IDC_PNL_CANCEL:
        OnCancel();
        return true;
      default:
        break;
    }
  }
  return CxDialog::OnCommand(wParam, lParam);
}
