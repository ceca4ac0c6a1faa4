/*
 * Runs the announcement dialog. The caller fills the bulletin records; OnInitDialog builds a
 * headerless two-column grid and fills it with every shown record cut into pieces, and Arrange
 * keeps the grid and OK button in place. OK sends one confirmation per shown record over the bus
 * and stops at the first failure. presses_ counts OK presses so the third closes the dialog
 * whatever the result.
 */
#include "dialogs/win32/announcement_dialog.h"

#include <string>

#include "dialogs/dialog_text.h"
#include "dialogs/win32/standard_box.h"
#include "modules/resources/resource_ids.h"
#include "requests/login_info.h"

FW_IMPLEMENT_RUNTIME_CLASS(CAnnouncementDlg, HostDialog)

using requests::loginText;

CAnnouncementDlg::CAnnouncementDlg(BusEntry bus, fw::Window* parent)
    : HostDialog(IDD_ANNOUNCEMENT, parent, false), bus_(bus) {}

bool CAnnouncementDlg::Shown(const requests::BulletinRecord& record) {
  return loginText(record.field5) == "5" && loginText(record.field11) == "0";
}

BOOL CAnnouncementDlg::OnInitDialog() {
  CxDialog::OnInitDialog();
  ok_.SubclassDlgItem(IDOK, this);
  cancel_.SubclassDlgItem(IDCANCEL, this);

  // Arrange gives the grid its real position and size afterwards.
  RECT area{0, 0, 100, 100};
  grid_.Create(2, 2, area, this, IDC_ANNOUNCEMENT_GRID,
               WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP);
  grid_.SetHeaderHeight(0);
  grid_.SetRowHeight(22);
  LOGFONTA font{};
  ::GetObjectA(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)), sizeof font, &font);
  font.lfHeight = 14;
  font.lfWeight = FW_BOLD;
  grid_.SetCellFont(font);
  grid_.DisableCurrentRowSelection();
  grid_.SetMultipleSelection(FALSE);
  grid_.SetRowColours(0, RGB(0, 0, 0), RGB(255, 255, 255), RGB(255, 255, 255));
  grid_.AddColumn("", 20, 1, 60, 'C', 0);
  grid_.AddColumn("", 1024, 0, 512, 'C', 0);
  FillGrid();

  // Without cancelling, the Cancel button is disabled and hidden and Arrange centres OK.
  if (!cancelAllowed_) {
    cancel_.EnableWindow(false);
    cancel_.ShowWindow(SW_HIDE);
  }
  Arrange();
  return TRUE;
}

void CAnnouncementDlg::FillGrid() {
  // Cells are addressed by the columns' field keys, not by column index.
  const int referenceKey = grid_.GetColumn(0)->fieldKey;
  const int textKey = grid_.GetColumn(1)->fieldKey;
  for (const requests::BulletinRecord& record : bulletins_) {
    if (!Shown(record)) continue;
    const std::string stored = loginText(record.field10);
    // A record with no stored reference shows "0".
    const std::string reference = stored.empty() ? std::string("0") : stored;
    bool first = true;
    for (const std::string& piece : dialog_text::announcementPieces(record.text, sizeof record.text)) {
      const int row = grid_.AddRow(0);
      // Only a record's first piece carries its reference; its later pieces leave that column
      // blank.
      grid_.SetCellText(row, referenceKey, first ? reference.c_str() : "");
      grid_.SetCellText(row, textKey, piece.c_str());
      first = false;
    }
  }
  grid_.UpdateScrollBars();
  grid_.RepaintAll();
}

void CAnnouncementDlg::Arrange() {
  if (!grid_.IsWindow()) return;
  const RECT r = OuterInClient();
  // The grid lies 10 pixels in from both sides, 30 below the top, and ends 50 above the bottom.
  grid_.MoveWindow(r.left + 10, r.top + 30, r.right - (r.left + 10) - 10, r.bottom - r.top - 80);
  if (!cancelAllowed_ && ok_.IsWindow()) {
    RECT client;
    GetClientRect(&client);
    RECT button;
    ok_.GetWindowRect(&button);
    const int w = button.right - button.left;
    const int h = button.bottom - button.top;
    // OK is centred horizontally, 10 pixels above the client bottom.
    ok_.MoveWindow((client.right - w) / 2, client.bottom - 10 - h, w, h);
  }
}

void CAnnouncementDlg::OnOK() {
  bool confirmed = true;
  for (const requests::BulletinRecord& record : bulletins_) {
    if (!Shown(record)) continue;
    char err[1024] = "";
    // A return of 0 counts as a failed confirmation and ends the loop for this press.
    if (requests::confirmBulletin(bus_, loginText(record.field8).c_str(),
                                  loginText(record.field10).c_str(), "", err, sizeof err) == 0) {
      confirmed = false;
      break;
    }
  }
  const int pressed = presses_++;
  // Example: failed first and second presses show the message; the third closes with IDOK.
  if (confirmed || pressed >= 2) {
    EndDialog(IDOK);
    return;
  }
  StandardMessageBox(hwnd_, "确认失败！请重新确认。", MB_OK);
}

void CAnnouncementDlg::OnCancel() {
  // Otherwise Escape and the close box leave the dialog open.
  if (cancelAllowed_) EndDialog(IDCANCEL);
}

