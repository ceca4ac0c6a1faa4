/*
 * The settlement dialog reads the caller's row chain once in OnInitDialog, one list row per row's
 * first slot, and maximises itself. Arrange then places the list and buttons again on each WM_SIZE
 * relayed by HostDialog. The chain is only read there, so it must stay valid until OnInitDialog
 * returns.
 */
#include "dialogs/win32/settlement_dialog.h"

#include <commctrl.h>

#include "bus/contracts/hub_commands.h"
#include "modules/resources/resource_ids.h"

FW_IMPLEMENT_RUNTIME_CLASS(CSettlementDlg, HostDialog)

CSettlementDlg::CSettlementDlg(BusEntry bus, const requests::FieldRow* rows)
    : HostDialog(IDD_SETTLEMENT, nullptr, false), bus_(bus), rows_(rows) {
  RegisterListViews();
}

BOOL CSettlementDlg::OnInitDialog() {
  CxDialog::OnInitDialog();
  ok_.SubclassDlgItem(IDOK, this);
  cancel_.SubclassDlgItem(IDCANCEL, this);
  ::SetWindowPos(hwnd_, nullptr, 0, 0, kInitialWidth, kInitialHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The size set just before becomes the restore size (488 by 352); DoModal shows only a hidden
  // dialog, so this maximised state is kept.
  ShowWindow(SW_MAXIMIZE);

  HWND list = GetDlgItem(IDC_SETTLEMENT_LIST);
  const DWORD extended = LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP;
  ::SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
  AddListColumn(list, "结算单", LVCFMT_LEFT, 1024);
  ::SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
  for (const requests::FieldRow* row = rows_; row != nullptr; row = row->next)
    AddListRow(list, row->slotCount > 0 ? requests::SlotOf(row, 0) : "");

  char colors[hub::kWindowColorSize] = {};
  hub::GetWindowColor(bus_, colors);
  SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(ok_.Handle()), TRUE);
  return FALSE;  // the focus is set
}

void CSettlementDlg::Arrange() {
  HWND list = GetDlgItem(IDC_SETTLEMENT_LIST);
  // Size messages that come before the buttons are subclassed are skipped.
  if (list == nullptr || ok_.Handle() == nullptr || cancel_.Handle() == nullptr) return;
  const RECT r = OuterInClient();
  ::MoveWindow(list, r.left + 4, r.top + 24, r.right - r.left - 8, r.bottom - r.top - 64, TRUE);
  const int w = r.right - r.left - 8;
  // The two 80-wide buttons split the width into three equal gaps: w 800 puts OK at 213 and Cancel
  // at 506, each gap 213.
  ok_.MoveWindow((w - 160) / 3, r.bottom - 32, 80, 24);
  cancel_.MoveWindow((2 * w - 320) / 3 + 80, r.bottom - 32, 80, 24);
  Invalidate();
}


bool CSettlementDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED && lParam != 0) {
    EndDialog(IDOK);
    return true;
  }
  return CxDialog::OnCommand(wParam, lParam);
}
