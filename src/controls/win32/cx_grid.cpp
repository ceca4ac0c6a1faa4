/*
 * Implements the grid's mouse, wheel and key handling on top of CxGridBase's layout, hit tests and
 * painting. WindowProc decodes the point once and hands each mouse message to a handler. The
 * handlers move mode_ through idle, over a border, resizing, header pressed and dragging a column,
 * and OnLButtonUp or OnCaptureLost return it to idle with the button state cleared. A resize draws
 * an inverted line straight onto the screen, drawn a second time to erase it. A column drag moves
 * a child window that shows a tinted picture of the header cell.
 */
#include "controls/win32/cx_grid.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdlib>

#include "framework/gdi.h"

FW_IMPLEMENT_RUNTIME_CLASS(CxGrid, CxGridBase)

CxGrid::CxGrid() = default;

CxGrid::~CxGrid() {
  // The window goes first, while the menu, the drag window and the tip still exist.
  if (hwnd_ != nullptr && ::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
}

BOOL CxGrid::AppendMenuItem(const char* text, int commandId, int flags) {
  return menu_.AppendMenuItem(text, commandId, flags, nullptr);
}

BOOL CxGrid::InsertMenuItem(int position, const char* text, int commandId, int flags) {
  return menu_.InsertMenuItem(position, text, commandId, flags, nullptr);
}

bool CxGrid::PreTranslateMessage(MSG* msg) {
  // Every message is relayed to the title tip first and then always goes on to the base class.
  titleTip_.RelayEvent(msg);
  return CxGridBase::PreTranslateMessage(msg);
}

bool CxGrid::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Every WM_COMMAND reaching the grid, menu commands included, is forwarded to the parent and
  // reported as handled, even with no parent.
  if (HWND parent = ::GetParent(hwnd_)) ::SendMessageA(parent, WM_COMMAND, wParam, lParam);
  return true;
}

int CxGrid::OnCreate(CREATESTRUCTA* create) {
  if (CxGridBase::OnCreate(create) == -1) return -1;
  // The drag window and the popup menu are made only after the base creation succeeds.
  dragWindow_.Create(RECT{0, 0, 0, 0}, this, 0, WS_CHILD);
  menu_.Create(GetDlgCtrlID(), kMenuCapacity, this, WS_POPUP);
  return 0;
}

void CxGrid::OnFocusChange(bool gained) {
  // The selected rows are repainted before the base handler runs; nothing is repainted when
  // selFirst_ is negative.
  if (selFirst_ >= 0) RepaintRows(selFirst_, selLast_);
  CxGridBase::OnFocusChange(gained);
}

void CxGrid::SetSizeCursor() { ::SetCursor(::LoadCursorA(nullptr, IDC_SIZEWE)); }
void CxGrid::SetArrowCursor() { ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW)); }

LRESULT CxGrid::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // GET_X_LPARAM and GET_Y_LPARAM keep the coordinates signed. pt has meaning only for the mouse
  // messages, and only those cases use it.
  const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_LBUTTONDOWN:
      OnLButtonDown(wParam, pt);
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(wParam, pt);
      return 0;
    case WM_LBUTTONUP:
      OnLButtonUp(pt);
      return 0;
    case WM_RBUTTONDOWN:
      OnRButtonDown(pt);
      return 0;
    case WM_LBUTTONDBLCLK:
      OnLButtonDblClk(pt);
      return 0;
    case WM_MOUSEWHEEL:
      if (OnMouseWheel(GET_WHEEL_DELTA_WPARAM(wParam))) return 0;
      break;
    case WM_KEYDOWN:
      if (OnKeyDown(static_cast<UINT>(wParam))) return 0;
      // Keys other than up and down go out as a notification. A nonzero reply marks the key
      // handled; otherwise the base class processes it.
      if (SendNotify(kCxGridNotifyKey, 0, currentRow_, -1, static_cast<int>(wParam)) != 0) return 0;
      break;
    case WM_CAPTURECHANGED:
      // Only a loss of capture to another window while the button is down ends the press.
      if (reinterpret_cast<HWND>(lParam) != hwnd_ && IsMouseButtonDown()) OnCaptureLost();
      break;
    default:
      break;
  }
  return CxGridBase::WindowProc(message, wParam, lParam);
}

// ---- Left button -------------------------------------------------------------------------------

void CxGrid::OnLButtonDown(WPARAM keys, POINT pt) {
  ::SetFocus(hwnd_);
  ::SetCapture(hwnd_);
  // The press point is kept for every press, so that a stale one from an earlier header
  // press never shows a header cell pressed during a drag selection.
  SetMouseButtonDown(true, pt);
  // A press on a border starts a resize only for a shown, non-fixed column at or after
  // firstScrolled_. Any other press falls through to the header and row tests.
  if (mode_ == kMouseOnBorder) {
    const int border = HitTestBorder(pt.x, pt.y);
    if (border >= fixedColumns_ && border >= firstScrolled_ && IsColumnShown(border)) {
      mode_ = kMouseResizing;
      lastDrag_ = pt;
      SetSizeCursor();
      // This inversion draws the line; each later inversion at the same x erases it.
      InvertDragLine(pt.x);
      return;
    }
  }
  const int header = HitTestHeaderCell(pt.x, pt.y);
  if (header >= 0) {
    mode_ = kMouseHeaderDown;
    dragColumn_ = header;
    RepaintHeaderCell(header);
  } else {
    mode_ = kMouseIdle;
    // Shift wins over Ctrl when both are held.
    int modifier = kCxClickPlain;
    if (keys & MK_SHIFT) modifier = kCxClickShift;
    else if (keys & MK_CONTROL) modifier = kCxClickCtrl;
    ClickAt(pt.x, pt.y, modifier);
  }
  SetArrowCursor();
}

void CxGrid::OnMouseMove(WPARAM keys, POINT pt) {
  switch (mode_) {
    // A header press becomes a drag only after the cursor moves more than edgeTolerance pixels
    // sideways, and only for a shown, non-fixed column. With a tolerance of 3, a move of 3 pixels
    // is still a click.
    case kMouseHeaderDown: {
      const POINT press = GetPressPoint();
      const int column = HitTestHeaderCell(press.x, press.y);
      const int moved = std::abs(static_cast<int>(pt.x - press.x));
      if (moved > settings_.edgeTolerance && column >= fixedColumns_ && IsColumnShown(column)) {
        mode_ = kMouseDragColumn;
        StartColumnDrag(column);
      }
      return;
    }
    case kMouseDragColumn: {
      const POINT press = GetPressPoint();
      const RECT cell = GetHeaderCellRect(dragColumn_);
      RECT now{};
      dragWindow_.GetWindowRect(&now);
      const int width = now.right - now.left, height = now.bottom - now.top;
      // The drag window keeps its size and follows only horizontally, offset from the header cell
      // by the distance moved since the press.
      dragWindow_.MoveWindow(cell.left + (pt.x - press.x), cell.top, width, height, true);
      dragWindow_.SetBitmap(MakeColumnPicture(dragColumn_));
      return;
    }
    case kMouseResizing:
      SetSizeCursor();
      // The first inversion erases the old line and the second draws the new one.
      InvertDragLine(lastDrag_.x);
      InvertDragLine(pt.x);
      lastDrag_ = pt;
      return;
    default:
      break;
  }
  const bool buttonDown = IsMouseButtonDown();
  // Hovering over a border with no button held only changes the mode and cursor; the next press
  // decides what happens.
  if (settings_.resizableColumns && !buttonDown && HitTestBorder(pt.x, pt.y) >= 0) {
    mode_ = kMouseOnBorder;
    SetSizeCursor();
    return;
  }
  if (buttonDown) {
    // Drag selection: scrolls at the edges and extends the selection to the row under
    // the cursor.
    if (!(keys & MK_CONTROL)) {
      RECT client{};
      GetClientRect(&client);
      // The view scrolls one line per mouse message while the cursor is above the header bottom or
      // below the client area. A shift-click at the row under the cursor then extends the
      // selection.
      if (pt.y < settings_.headerHeight) SendMessage(WM_VSCROLL, SB_LINEUP, 0);
      else if (pt.y > client.bottom) SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
      if (HitTestRow(pt.x, pt.y) >= 0) ClickAt(pt.x, pt.y, kCxClickShift);
    }
  } else if (settings_.cellTips) {
    const int displayRow = HitTestRow(pt.x, pt.y);
    const int column = HitTestColumn(pt.x, pt.y);
    if (displayRow >= 0 && column >= 0) ShowCellTip(displayRow, column);
  }
  mode_ = kMouseIdle;
  SetArrowCursor();
}

void CxGrid::OnLButtonUp(POINT pt) {
  // A release while this window does not hold the capture is ignored, so a release after
  // OnCaptureLost does nothing.
  if (::GetCapture() != hwnd_) return;
  const POINT press = GetPressPoint();
  const int pressed = PressedHeaderColumn();
  switch (mode_) {
    case kMouseDragColumn: {
      dragWindow_.ShowWindow(SW_HIDE);
      const int from = HitTestHeaderCell(press.x, press.y);
      // The target is tested at the press y, so a drop above or below the header row still finds
      // the column under the cursor's x.
      const int to = HitTestHeaderCell(pt.x, press.y);
      if (from >= fixedColumns_ && to >= fixedColumns_ && IsColumnShown(from) &&
          IsColumnShown(to) && from != to) {
        MoveColumn(from, to);
      }
      RepaintAll();
      break;
    }
    case kMouseResizing:
      InvertDragLine(lastDrag_.x);
      if (pt.x != press.x || pt.y != press.y) {
        const int tolerance = settings_.edgeTolerance;
        // The first non-hidden column from firstScrolled_ whose right edge plus tolerance passes
        // the press x is resized by the distance moved, never below 0. For example, width 80,
        // press at 200 and release at 170 give a width of 50.
        for (int i = firstScrolled_; i < columnCount_; ++i) {
          const int width = GetColumnWidth(i);
          if (width == 0) continue;  // hidden: no border of its own
          const int right = GetColumnX(i) + width;
          if (right + tolerance > press.x) {
            SetColumnWidth(i, std::max(0, width + static_cast<int>(pt.x - press.x)));
            break;
          }
        }
        UpdateScrollBars();
        RepaintAll();
      }
      break;
    case kMouseHeaderDown:
      // A sort needs the release over the same header cell that was pressed, with
      // sortOnHeaderClick set.
      if (pressed >= 0 && HitTestHeaderCell(pt.x, pt.y) == pressed && settings_.sortOnHeaderClick)
        SortByColumn(pressed);
      break;
    default:
      break;
  }
  // The state is cleared before the capture is released, so the resulting WM_CAPTURECHANGED does
  // not call OnCaptureLost.
  SetMouseButtonDown(false);
  mode_ = kMouseIdle;
  dragColumn_ = -1;
  ::ReleaseCapture();
  SetArrowCursor();
  // The pressed column was read before the state was cleared, so its cell can now be drawn
  // unpressed.
  if (pressed >= 0) RepaintHeaderCell(pressed);
}

void CxGrid::OnCaptureLost() {
  // Another window took the mouse in the middle of a press: the drag ends where it is,
  // without a resize, a reorder or a sort, and later moves no longer count as a drag.
  if (mode_ == kMouseDragColumn) dragWindow_.ShowWindow(SW_HIDE);
  // A resize line still on the screen is erased with one more inversion.
  if (mode_ == kMouseResizing) InvertDragLine(lastDrag_.x);
  const int pressed = PressedHeaderColumn();
  SetMouseButtonDown(false);
  mode_ = kMouseIdle;
  dragColumn_ = -1;
  if (pressed >= 0) RepaintHeaderCell(pressed);
}

// ---- Column drag -----------------------------------------------------------------------------

void CxGrid::StartColumnDrag(int column) {
  dragColumn_ = column;
  const RECT cell = GetHeaderCellRect(column);
  const int height = std::max(1, static_cast<int>(settings_.headerHeight) - 1);
  dragWindow_.MoveWindow(cell.left, cell.top, cell.right - cell.left, height, false);
  dragWindow_.ShowWindow(SW_SHOWNA);
  // The header image is built once per drag; each move only crops from it.
  BuildHeaderImage();
  dragWindow_.SetBitmap(MakeColumnPicture(column));
}

void CxGrid::BuildHeaderImage() {
  const SIZE extent = GetGridExtent();
  const int height = std::max(1, static_cast<int>(settings_.headerHeight) - 1);
  if (!headerImage_.Create(std::max(1, static_cast<int>(extent.cx)), height)) return;
  HDC screen = ::GetDC(nullptr);
  HDC memory = ::CreateCompatibleDC(screen);
  ::ReleaseDC(nullptr, screen);
  if (memory == nullptr) return;
  {
    // The guard puts the previous bitmap back when the block ends, before the DC is deleted.
    fw::SelectGuard keep(memory, headerImage_.Get());
    PaintHeaderRow(memory, true);
  }
  ::DeleteDC(memory);
  headerImage_.Blend(kDragTint, 50);
}

HBITMAP CxGrid::MakeColumnPicture(int column) const {
  const CxGridColumn* col = GetColumn(column);
  if (col == nullptr || headerImage_.Get() == nullptr) return nullptr;
  const RECT cell = GetHeaderCellRect(column);
  const int height = std::max(1, static_cast<int>(settings_.headerHeight) - 1);
  // The cell's x range is cropped from the tinted header image, and the name is drawn over it with
  // 4-pixel side margins.
  CxBitmap picture(headerImage_.Crop(RECT{cell.left, 0, cell.right, height}));
  if (picture.Get() == nullptr) return nullptr;
  const int width = cell.right - cell.left;
  // A column's own header colour applies unless it equals kCxGridDefaultColor.
  const COLORREF textColor =
      col->headerText != kCxGridDefaultColor ? col->headerText : settings_.headerText;
  UINT format = DT_SINGLELINE | DT_VCENTER;
  if (col->rightAligned) format |= DT_RIGHT;
  picture.DrawTextTransparent(col->name, RECT{4, 0, width - 4, height - 1}, settings_.headerFont,
                              textColor, format);
  // The bitmap passes to the caller.
  return picture.Release();
}

void CxGrid::InvertDragLine(int x) const {
  RECT client{};
  GetClientRect(&client);
  // The halftone pattern of a drag rectangle, inverted onto the screen over the grid;
  // made once, not on every mouse move of a resize.
  static const fw::Brush brush = [] {
    static const WORD kPattern[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    fw::Bitmap pattern(::CreateBitmap(8, 8, 1, 1, kPattern));
    fw::Brush made;
    made.Reset(::CreatePatternBrush(pattern));
    return made;
  }();
  if (!brush) return;
  // The line is centred on x and spans the client height, in screen coordinates because it is
  // drawn on the screen DC.
  POINT origin{x - kDragLineWidth / 2, client.top};
  ::ClientToScreen(hwnd_, &origin);
  HDC screen = ::GetDC(nullptr);
  {
    fw::SelectGuard keep(screen, brush.Get());
    ::PatBlt(screen, origin.x, origin.y, kDragLineWidth, client.bottom - client.top, PATINVERT);
  }
  ::ReleaseDC(nullptr, screen);
}

// ---- Right button, double click, wheel, keys ---------------------------------------------------

void CxGrid::OnRButtonDown(POINT pt) {
  ::SetFocus(hwnd_);
  // A right click always focuses the grid; the menu opens at the click only when it has items.
  if (menu_.GetItemCount() > 0) {
    POINT screen = pt;
    ::ClientToScreen(hwnd_, &screen);
    menu_.TrackPopup(screen.x, screen.y);
  }
}

void CxGrid::OnLButtonDblClk(POINT pt) {
  const int border = HitTestBorder(pt.x, pt.y);
  // A double click on a non-fixed border of a resizable grid sizes that column to fit and stops
  // there, repainting only when the width changes.
  if (border >= 0 && border >= fixedColumns_ && settings_.resizableColumns) {
    const int fit = GetFitWidth(border);
    if (fit != GetColumnWidth(border)) {
      SetColumnWidth(border, fit);
      UpdateScrollBars();
      RepaintAll();
    }
    return;
  }
  const int displayRow = HitTestRow(pt.x, pt.y);
  const int column = HitTestColumn(pt.x, pt.y);
  if (displayRow < 0 || column < 0) return;
  ClickAt(pt.x, pt.y, kCxClickPlain);
  // The current row is a record index: the display row plus topRow_.
  SetCurrentRow(displayRow + topRow_);
  currentKey_ = columns_[column].fieldKey;
  PostCommand(kCxGridCommandDoubleClick);
}

bool CxGrid::OnMouseWheel(int delta) {
  if (delta == 0) return false;
  // Each started notch of 120 scrolls one line: delta 120 scrolls one line, 121 scrolls two, and
  // -240 scrolls two down.
  if (delta > 0) {
    for (int i = (delta + 119) / 120; i > 0; --i) SendMessage(WM_VSCROLL, SB_LINEUP, 0);
  } else {
    for (int i = (119 - delta) / 120; i > 0; --i) SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
  }
  return true;
}

void CxGrid::MoveCurrentRow(int row) {
  SetCurrentRow(row);
  // A keyboard move clears the selection and leaves only the new current row selected.
  ClearSelection();
  SetRowSelected(row, TRUE);
}

bool CxGrid::OnKeyDown(UINT key) {
  if (key != VK_DOWN && key != VK_UP) return false;
  if (key == VK_DOWN) {
    if (currentRow_ < GetRecordCount() - 1) {
      MoveCurrentRow(currentRow_ + 1);
      RECT client{};
      GetClientRect(&client);
      // The view scrolls when the row after the new current row would end past the client bottom.
      // With rowHeight 20, bottom 200 and topRow_ 0, row 8 gives (8+2)*20 = 200 with no scroll,
      // and row 9 gives 220 and scrolls.
      if ((currentRow_ - topRow_ + 2) * settings_.rowHeight > client.bottom)
        SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
    }
  } else if (currentRow_ > 0) {
    MoveCurrentRow(currentRow_ - 1);
    if (currentRow_ < topRow_) SendMessage(WM_VSCROLL, SB_LINEUP, 0);
  }
  // Up and down are reported handled even at the first or last row.
  RepaintAll();
  return true;
}
