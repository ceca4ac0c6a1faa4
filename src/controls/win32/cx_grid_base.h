// CxGridBase: the grid view. An owner-painted child window (class "MFCxGridBase") that
// shows the records of a CxFieldTable as rows and a chosen set of its fields as columns:
// a header row, alternating row colours, per-cell colours, fonts and kinds (plain text,
// check box, image, in-place editable text, choice list), row selection, scroll bars that
// move by whole columns and whole rows, sorting by one column, the in-place editor and
// the cell tip. Painting goes through a memory DC and touches only the rows on screen.
//
// The view takes no mouse or keyboard input of its own. The interactive CxGrid derives
// from it, handles the input messages first in its WindowProc (calling
// CxGridBase::WindowProc for the rest) and drives the operations below: hit tests,
// ClickAt, SortByColumn, column widths and order, GetFitWidth, ShowCellTip, EndEdit,
// scrolling (WM_HSCROLL / WM_VSCROLL to the grid itself) and the shared mouse state
// (button-down flag and press point, from which the pressed header cell is painted).
//
// Rows are data rows (record numbers, 0 = first record) unless a name says "display
// row" (0 = the first row under the header, showing data row top row + 0). Columns are
// indexes into the display order; a "key" is the table field key a column shows.
#pragma once

#include <windows.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bus/bus_types.h"
#include "controls/cx_field_table.h"
#include "controls/win32/cx_grid_title_tip.h"
#include "framework/window.h"
#include "messages/messages.h"

class CxGridEditor;

constexpr int kCxGridMaxColumns = 64;
// A column's or a cell's colour that is not set: the grid's own colour is used.
constexpr COLORREF kCxGridDefaultColor = static_cast<COLORREF>(INT_MAX);

// Cell kinds; any other value shows as plain text.
constexpr std::int32_t kCxCellText = 0;
constexpr std::int32_t kCxCellCheckBox = 1;
constexpr std::int32_t kCxCellImage = 2;
constexpr std::int32_t kCxCellEdit = 3;
constexpr std::int32_t kCxCellChoice = 4;

// ClickAt modifiers.
constexpr int kCxClickPlain = 0;
constexpr int kCxClickShift = 16;
constexpr int kCxClickCtrl = 17;

// WM_NOTIFY codes sent to the owner (CxGridNotify), and their details.
constexpr UINT kCxGridNotifyClick = 0x1001;       // detail 1 check box toggled, 2 image clicked
constexpr UINT kCxGridNotifyEditEnd = 0x1002;     // detail 3, extra = the ending key
constexpr UINT kCxGridNotifyCurrentRow = 0x1004;  // row = the new current row
constexpr UINT kCxGridNotifyTopRow = 0x1005;      // row = the new top row
// A key-down the grid has no use of its own for (extra = the virtual key, row = the current
// row): the owner answers nonzero when it used the key.
constexpr UINT kCxGridNotifyKey = 0x1006;
constexpr std::int32_t kCxGridDetailCheckBox = 1;
constexpr std::int32_t kCxGridDetailImage = 2;
constexpr std::int32_t kCxGridDetailEdit = 3;
// WM_COMMAND notification code posted to the owner after a double click on a cell (the
// interaction layer posts it with PostCommand); a click on a plain text cell posts code 0.
constexpr WORD kCxGridCommandDoubleClick = 5;
// The in-place editor's control id; it reports the end of an edit to the grid with
// WM_NOTIFY code kCxGridNotifyEditEnd from this id.
constexpr UINT kCxGridEditorId = 0x1001;
// Posted by the grid to itself: redraws the scroll bars whose range and position were
// set without redrawing (adding many rows redraws the bars once, not once per row).
constexpr UINT kCxGridRedrawBarsMessage = messages::window::kGridRedrawBars;

// Consulted by the in-place editor for every WM_CHAR: nonzero swallows the character.
using CxGridCharFilter = int (*)(int character);

// The WM_NOTIFY record (lParam): sent to the owner by the grid, and to the grid by the
// in-place editor (text = the edited text; the grid's own notifications carry "").
struct CxGridNotify {
  NMHDR hdr;
  std::int32_t detail;
  std::int32_t row;     // data row
  std::int32_t column;  // field key, or -1
  std::int32_t extra;
  const char* text;
};
// The owner may live in another module of the 32-bit program: the record keeps its layout.
LAYOUT32_ASSERT(sizeof(CxGridNotify) == 32, "CxGridNotify is 32 bytes");
LAYOUT32_ASSERT(offsetof(CxGridNotify, detail) == 12 && offsetof(CxGridNotify, extra) == 24 &&
                    offsetof(CxGridNotify, text) == 28,
                "CxGridNotify field offsets");

// A column record, in display order.
struct CxGridColumn {
  COLORREF headerBack;    // or kCxGridDefaultColor
  COLORREF headerText;    // or kCxGridDefaultColor
  std::int32_t width;     // pixels
  std::int32_t rightAligned;
  std::int32_t fieldKey;
  std::int32_t hidden;    // a hidden column is 0 pixels wide everywhere
  char name[32];
  std::int32_t byteWidth;
  std::int32_t type;      // kCxFieldCharacter or kCxFieldNumeric
  std::int32_t decimals;
};

// One cell's attributes, kept in its row's extra block. A cell without an entry is a
// plain text cell in the grid's colours and font. Rows of a large grid carry these by
// the million: the kind (one of kCxCellText .. kCxCellChoice) and the font number take
// 16 bits each.
struct CxGridCell {
  std::int32_t key;
  COLORREF back;          // or kCxGridDefaultColor
  COLORREF text;          // or kCxGridDefaultColor
  std::int32_t value;     // check state, image number, or the editor's edit styles
  std::int32_t state;     // editable: 1 while its editor is open; choice: the chosen line
  std::int16_t kind;
  std::uint16_t font;     // 0: the grid's cell font; n: entry n of the grid's own cell fonts
};
static_assert(sizeof(CxGridCell) == 24, "a cell entry is 24 bytes");

// Distinct cell fonts a grid keeps; a cell given yet another one shows the grid's font.
constexpr std::size_t kCxGridMaxCellFonts = 65535;

// Cell entries a new row's block has room for. A row with more grows its block: where it
// is while it is the last row made (a fill gives each row what its cells need), otherwise
// into a larger copy.
constexpr std::int32_t kCxGridRowFirstCells = 1;

// A row's extra block: this header, then capacity cell entries (count of them used). A
// row has at most one entry per column, and a grid at most kCxGridMaxColumns columns:
// the counts take a byte each, which keeps the header (paid once per row) at 8 bytes.
struct CxGridRowExtra {
  std::int32_t itemData;
  std::uint8_t selected;
  std::uint8_t cellCount;
  std::uint8_t cellCapacity;
  std::uint8_t unused;

  CxGridCell* Cells() { return reinterpret_cast<CxGridCell*>(this + 1); }
  const CxGridCell* Cells() const { return reinterpret_cast<const CxGridCell*>(this + 1); }
};
static_assert(sizeof(CxGridRowExtra) == 8, "a row's header is 8 bytes");

// The grid's settings with their defaults (colours 0x00BBGGRR).
struct CxGridSettings {
  std::int32_t headerHeight = 20;        // 0 hides the header row
  LOGFONTA headerFont{};                 // "宋体", 400, height header height - 6
  COLORREF headerBack = 0xF5F3F0;
  COLORREF headerText = 0x404040;
  COLORREF headerLight = 0xFFFFFF;       // raised cell: top and left edges
  COLORREF headerDark = 0x606060;        // raised cell: bottom and right; pressed cell
  std::int32_t rowHeight = 18;
  LOGFONTA cellFont{};                   // "宋体", 400, height row height - 4
  std::int32_t alternateRows = 1;
  COLORREF rowColorA = 0xE0FFFF;         // odd rows, all rows without alternation
  COLORREF rowColorB = 0xE0FFE0;         // even rows with alternation
  COLORREF cellText = 0x000000;
  COLORREF selectedText = 0xFFFFFF;
  COLORREF selectedBack = 0xFF0000;      // also the outline colour
  COLORREF lightGrid = 0xC0C0C0;
  COLORREF darkGrid = 0x404040;          // vertical lines of fixed columns
  std::int32_t verticalLines = 1;
  std::int32_t horizontalLines = 1;
  std::int32_t resizableColumns = 1;
  std::int32_t sortOnHeaderClick = 1;
  std::int32_t currentRowSelected = 1;
  std::int32_t outlineSelection = 0;
  std::int32_t multipleSelection = 0;
  std::int32_t edgeTolerance = 2;
  COLORREF emptyArea = 0xFFFFFF;
  std::int32_t cellTips = 1;
  COLORREF tipText = 0x000000;
  COLORREF tipBack = 0xE0FFFF;
  CxGridCharFilter charFilter = nullptr;
};

// The images of image cells: one strip of equal images with its mask (owned by the grid
// once set).
struct CxGridImageStrip {
  HBITMAP image = nullptr;
  HBITMAP mask = nullptr;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t count = 0;
  std::int32_t vertical = 0;  // images one above the other instead of side by side
};

class CxGridBase : public fw::Window {
  FW_DECLARE_RUNTIME_CLASS(CxGridBase)

 public:
  static constexpr const char* kClassName = "MFCxGridBase";

  CxGridBase();
  // Destroys a window still open (a derived class that handles WM_DESTROY itself
  // destroys the window in its own destructor), the cell tip and the image strip.
  ~CxGridBase() override;

  // ---- Creation and settings -------------------------------------------------------
  // FALSE for more than 64 columns, a missing parent or a failed creation.
  BOOL Create(int maxColumns, int fixedColumns, const RECT& rect, fw::Window* parent, UINT id,
              DWORD style = WS_CHILD | WS_VISIBLE);
  BOOL Create(int maxColumns, int fixedColumns, const RECT& rect, HWND parent, UINT id,
              DWORD style = WS_CHILD | WS_VISIBLE);

  // None of the setters repaints or recomputes anything by itself.
  void SetHeaderHeight(int pixels);
  void SetRowHeight(int pixels);
  void SetCellFont(const LOGFONTA& font);
  void SetHeaderFont(const LOGFONTA& font);
  void DisableCurrentRowSelection();
  void SetMultipleSelection(BOOL on);
  void SetRowColours(int alternate, COLORREF cellText, COLORREF rowColorA, COLORREF rowColorB);
  void SetHeaderColours(COLORREF back, COLORREF text, COLORREF lightEdge, COLORREF darkEdge);
  void SetSelectionColours(COLORREF text, COLORREF back);
  void SetGridLines(BOOL vertical, BOOL horizontal);
  void SetGridLineColours(COLORREF light, COLORREF dark);
  void SetResizableColumns(BOOL on);
  void SetSortOnHeaderClick(BOOL on);
  void SetOutlineSelection(BOOL on);
  void SetEdgeTolerance(int pixels);
  void SetEmptyAreaColour(COLORREF color);
  void SetCellTips(BOOL on);
  void SetTipColours(COLORREF text, COLORREF back);
  void GetTipColours(COLORREF* text, COLORREF* back) const;
  void SetCharFilter(CxGridCharFilter filter);
  // The grid owns the bitmaps from here on (a previous strip is deleted).
  void SetImageStrip(HBITMAP image, HBITMAP mask, int width, int height, int count, BOOL vertical);
  const CxGridSettings& Settings() const { return settings_; }

  // ---- Columns ----------------------------------------------------------------------
  // Adds a table field ('C' character, 'N' numeric) and a column showing it; -1 at the
  // column maximum or for another type letter. The table's CxException passes through.
  int AddColumn(const char* name, int byteWidth, int rightAligned, int pixelWidth, char type,
                int decimals, int key = -1);
  int GetColumnCount() const { return columnCount_; }
  int GetFixedColumnCount() const { return fixedColumns_; }
  int GetFirstScrolledColumn() const { return firstScrolled_; }
  const CxGridColumn* GetColumn(int column) const;
  int FindColumn(int fieldKey) const;  // column index showing that key, or -1
  // Pixel width (0 for a hidden column or no such column).
  int GetColumnWidth(int column) const;
  // Plain setters (no repaint, no scroll bar update: the caller does both).
  BOOL SetColumnWidth(int column, int width);
  BOOL SetColumnHidden(int column, BOOL hidden);
  BOOL SetColumnHeaderColours(int column, COLORREF back, COLORREF text);
  // Moves column record `from` to position `to`; those between shift one place toward
  // the gap.
  BOOL MoveColumn(int from, int to);
  // A column is shown when it is fixed or at or after the first scrolled column.
  bool IsColumnShown(int column) const;
  // Client x of a shown column's left edge, -1 when it is not shown.
  int GetColumnX(int column) const;
  int GetFixedWidth() const;

  // ---- Rows and cells ---------------------------------------------------------------
  int AddRow(int itemData, BOOL append = TRUE);
  // Removes every record (fields stay); ends an open edit, clears the view state.
  void DeleteAllRows();
  int GetRecordCount() const { return table_.GetRecordCount(); }
  int GetRowItemData(int row) const;
  BOOL SetCellText(int row, int key, const char* text, int kind = kCxCellText);
  BOOL GetCellText(int row, int key, char* buffer, int length) const;
  const char* GetCellData(int row, int key) const;
  // The cell's attributes, null when it has none yet.
  const CxGridCell* GetCell(int row, int key) const;
  int GetCellKind(int row, int key) const;  // kCxCellText without attributes
  // Attribute setters make the cell's entry when missing (kind plain text) and repaint
  // the cell when it is on screen; FALSE for a missing row or key.
  BOOL SetCellKind(int row, int key, int kind);
  BOOL SetCellColours(int row, int key, COLORREF back, COLORREF text);
  // A font with lfHeight 0 stands for the grid's font too. The grid keeps each distinct
  // cell font once; cells name theirs by number.
  BOOL SetCellFont(int row, int key, const LOGFONTA* font);  // null: the grid's font
  // The cell's own font, null when it shows in the grid's cell font.
  const LOGFONTA* GetCellFont(int row, int key) const;
  BOOL SetCellValue(int row, int key, int value);
  BOOL SetCellState(int row, int key, int state);
  int GetCellValue(int row, int key) const;
  int GetCellState(int row, int key) const;
  CxFieldTable& Table() { return table_; }
  const CxFieldTable& Table() const { return table_; }

  // ---- View state -------------------------------------------------------------------
  int GetTopRow() const { return topRow_; }
  BOOL SetTopRow(int row);
  int GetCurrentRow() const { return currentRow_; }
  int GetCurrentColumnKey() const { return currentKey_; }
  // Row and column index of the current cell (-1 when none).
  void GetCurrentCell(int* row, int* column) const;
  BOOL SetCurrentRow(int row);
  BOOL SetCurrentCell(int row, int column);
  int GetSelectionFirst() const { return selFirst_; }
  int GetSelectionLast() const { return selLast_; }
  BOOL IsRowSelected(int row) const;
  BOOL SetRowSelected(int row, BOOL selected);
  // Deselects every row of the range and sets both bounds to -1.
  void ClearSelection();
  int GetSortColumnKey() const { return sortKey_; }
  int GetSortDirection() const { return sortDirection_; }
  // Bit 0 horizontal bar shown, bit 1 vertical bar shown.
  int GetScrollFlags() const { return scrollFlags_; }
  int GetHScrollMax() const { return hMax_; }
  int GetVScrollMax() const { return vMax_; }
  // Rows on screen (a partly shown last row counts).
  int GetVisibleRowCount() const;
  // Width of the fixed and shown scrolled columns; header height plus the rows from the
  // top row on.
  SIZE GetGridExtent() const;

  // ---- Operations of the interaction layer --------------------------------------------
  // Client coordinates; -1 when nothing is hit. HitTestRow gives a display row.
  int HitTestRow(int x, int y) const;
  int HitTestColumn(int x, int y) const;
  int HitTestHeaderCell(int x, int y) const;  // the border bands are excluded
  int HitTestBorder(int x, int y) const;      // a column whose right edge is under x
  RECT GetHeaderCellRect(int column) const;
  RECT GetCellRect(int displayRow, int column) const;
  // Selection step and click on the cell (modifier kCxClickPlain, Shift or Ctrl).
  void ClickAt(int x, int y, int modifier);
  // TRUE when the column exists; ascending, or descending when it is already the
  // ascending sort column. Equal keys keep their order ascending and reverse it
  // descending.
  BOOL SortByColumn(int column);
  int GetFitWidth(int column) const;
  void UpdateScrollBars();

  // In-place editor: EditCell opens one over an editable cell (data row, column index);
  // EndEdit ends an open one as if it lost the focus (ending key 0).
  BOOL EditCell(int row, int column);
  void EndEdit();
  bool IsEditing() const { return editor_ != nullptr; }
  HWND GetEditorWindow() const;

  // Cell tip for the cell at display row / column when its text does not fit, in the
  // cell font with the tip colours. FALSE when no tip was shown.
  BOOL ShowCellTip(int displayRow, int column);
  void HideCellTip();
  CxGridTitleTip& CellTip() { return tip_; }

  // Shared mouse state: the header cell under the press point is painted pressed while
  // the button is down.
  void SetMouseButtonDown(bool down, POINT pressPoint);
  void SetMouseButtonDown(bool down) { buttonDown_ = down; }
  bool IsMouseButtonDown() const { return buttonDown_; }
  POINT GetPressPoint() const { return pressPoint_; }

  // Paints every shown header cell at its client position into dc (the pressed cell
  // as pressed when withPressed), e.g. into a bitmap for a column drag picture.
  void PaintHeaderRow(HDC dc, bool withPressed = false);
  // Paints the client rectangle `clip` of the grid into dc (client coordinates).
  void PaintArea(HDC dc, const RECT& clip);

  void RepaintAll();
  void RepaintHeaderCell(int column);
  void RepaintRow(int row);            // data row, when on screen
  void RepaintCell(int row, int key);  // data row, field key, when on screen
  void RepaintRows(int first, int last);

  // The owner window if one is set, otherwise the parent.
  HWND NotificationTarget() const;
  // WM_NOTIFY (CxGridNotify, text "") sent to the owner; skipped when either is no window.
  // The owner's answer (0 without an owner).
  LRESULT SendNotify(UINT code, int detail, int row, int column, int extra);
  // WM_COMMAND posted to the owner: wParam = control id | (code << 16), lParam = grid.
  void PostCommand(WORD code);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  virtual int OnCreate(CREATESTRUCTA* create);
  virtual void OnPaint();
  virtual void OnSize();
  virtual void OnHScroll(int code);
  virtual void OnVScroll(int code);
  virtual void OnFocusChange(bool gained);
  // The in-place editor's end notification.
  virtual void OnEditEnd(const CxGridNotify* notify);
  virtual void OnDestroy();

  virtual void PaintHeaderCell(HDC dc, int column, const RECT& rect, bool pressed);
  virtual void PaintCell(HDC dc, int displayRow, int column, const RECT& rect);

  // Row extra block of a data row (null when there is no such row).
  CxGridRowExtra* RowExtra(int row) const;
  // The cell entry for key in row; with create a missing entry is appended (the row's
  // block grows when it is full). Null for a missing row or key.
  CxGridCell* FindCell(int row, int key, bool create);
  // The font a cell entry names, null for the grid's cell font (and for no entry).
  const LOGFONTA* CellFont(const CxGridCell* cell) const;
  // The number cells name the font by (kept in cellFonts_ when new).
  std::int32_t CellFontNumber(const LOGFONTA& font);
  // The x of the column's left edge and its width, false when not shown.
  bool ColumnSpan(int column, int* x, int* width) const;
  // Client rectangle of a data row's cell; false when the row or column is not on screen.
  bool DataCellRect(int row, int column, RECT* rect) const;
  bool IsRowOnScreen(int row) const;
  // The client rectangle, read from the window once and kept until the client area may
  // change (WM_NCCALCSIZE, WM_SIZE, WM_WINDOWPOSCHANGED, a scroll bar shown or hidden,
  // a change of the system's settings), with the scroll bars' sizes: filling a grid asks
  // for it for every cell.
  RECT ClientRect() const {
    return clientOf_ == hwnd_ && hwnd_ != nullptr ? client_ : ReadClientRect();
  }
  // The pressed header column (button down over a header cell), or -1.
  int PressedHeaderColumn() const;

  CxGridSettings settings_;
  CxGridImageStrip images_;
  CxFieldTable table_;
  CxGridColumn columns_[kCxGridMaxColumns] = {};
  int columnCount_ = 0;
  int maxColumns_ = kCxGridMaxColumns;
  int fixedColumns_ = 0;
  int firstScrolled_ = 0;
  int currentRow_ = -1;
  int currentKey_ = -1;
  int selFirst_ = -1;
  int selLast_ = -1;
  int topRow_ = 0;
  int scrollFlags_ = 0;
  int hMax_ = 0;
  int vMax_ = 0;
  int sortKey_ = -1;
  int sortDirection_ = 0;
  bool buttonDown_ = false;
  POINT pressPoint_{0, 0};
  CxGridTitleTip tip_;
  CxGridEditor* editor_ = nullptr;
  bool inSize_ = false;  // showing or hiding a scroll bar resizes the client area
  bool barsRedrawPosted_ = false;
  bool vBarPending_ = false;  // the vertical bar is yet to be given vMax_

 private:
  void RegisterClassOnce();
  // Reads the client rectangle and the scroll bars' sizes from the window (ClientRect).
  RECT ReadClientRect() const;
  // (records - 1) x row height, at most INT_MAX.
  int VerticalMaximum() const;
  // Sets the vertical bar's range and position from the record count and the top row
  // (the bar is shown), and has the bars redrawn.
  void SetVerticalBar();
  // The same for rows added to a grid whose bar shows: vMax_ now, the bar itself when the
  // posted redraw comes or the grid scrolls, whichever is first.
  void DeferVerticalBar();
  // Gives the bar the range and position a deferred update left to set.
  void ApplyVerticalBar();
  // Posts the one redraw of the bars a burst of changes gets (for a visible grid).
  void PostBarsRedraw();
  struct PaintTools;
  class FontScope;
  // The first of the fixed, then the shown scrolled columns (left to right) for which
  // match(column, left, width) is true, or -1.
  template <typename Match>
  int FindShownColumn(Match match) const;
  // Applies change to the cell's attributes (made when missing) and repaints the cell.
  template <typename Change>
  BOOL ChangeCell(int row, int key, Change change);
  void ClickCell(int row, int column, int x, int y);
  void ToggleRow(int row);
  // Marks rows first .. last selected and makes them the range.
  void SelectRange(int first, int last);
  // Widens the range to take in row.
  void WidenRange(int row);
  // The cell's text as painted and measured: at most the field width, at most 1023 bytes.
  int ReadCellText(int row, int key, char* buffer) const;

  // The distinct fonts cells were given (a cell's font n is entry n - 1): one copy per
  // grid instead of one per cell. Emptied with the rows.
  std::vector<LOGFONTA> cellFonts_;
  mutable RECT client_{0, 0, 0, 0};
  mutable HWND clientOf_ = nullptr;  // the window client_ was read from; null: read again
  mutable int barWidth_ = 0;         // SM_CXVSCROLL and SM_CYHSCROLL, read with client_
  mutable int barHeight_ = 0;
  PaintTools* paint_ = nullptr;  // fonts made for the paint in progress
  WPARAM thumbWParam_ = 0;       // the scroll message being handled
};
