/*
 * Keeps a grid's columns, records and per-cell attributes, and paints them with a header row,
 * fixed columns, selection and scroll bars. AddColumn adds a field to table_ and AddRow adds a
 * record with an extra block: a CxGridRowExtra followed by cell entries. SetCellText writes a
 * field's bytes, and FindCell creates an entry only when a cell gets attributes. OnPaint draws
 * into a memory DC through PaintArea, PaintHeaderCell and PaintCell, and paint_ points at the
 * current PaintTools for font reuse. UpdateScrollBars decides the bars (scrollFlags_ bit 1
 * horizontal, bit 2 vertical) and keeps topRow_ and firstScrolled_ in step, while vertical range
 * updates can wait for a posted kCxGridRedrawBarsMessage. Events reach the owner, or else the
 * parent, as WM_NOTIFY carrying a CxGridNotify or as a posted WM_COMMAND.
 */
#include "controls/win32/cx_grid_base.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "controls/cx_grid_sort.h"
#include "controls/win32/cx_grid_editor.h"
#include "controls/win32/cx_fonts.h"
#include "framework/gdi.h"

FW_IMPLEMENT_RUNTIME_CLASS(CxGridBase, fw::Window)

namespace {

// One-pixel lines as filled rectangles: x from x1 up to (not including) x2.
void HLine(HDC dc, int x1, int x2, int y, COLORREF color) {
  // The fill is one pixel tall. An empty or reversed span, for example x1 = x2 = 3, draws nothing.
  if (x2 > x1) fw::FillSolid(dc, RECT{x1, y, x2, y + 1}, color);
}
void VLine(HDC dc, int x, int y1, int y2, COLORREF color) {
  if (y2 > y1) fw::FillSolid(dc, RECT{x, y1, x + 1, y2}, color);
}

// Draws with the DC's current pen and leaves the current position at (x2, y2). As with any GDI
// LineTo, the end pixel itself is not drawn.
void Line(HDC dc, int x1, int y1, int x2, int y2) {
  ::MoveToEx(dc, x1, y1, nullptr);
  ::LineTo(dc, x2, y2);
}

// The span [start, end) of line `state` (0 = the first) of a choice text; the lines are
// separated by newlines. Empty when there is no such line.
void ChoiceLine(const char* text, int length, int state, int* start, int* end) {
  int line = 0;
  *start = 0;
  *end = length;
  for (int i = 0; i < length; ++i) {
    if (text[i] == '\n') {
      if (line == state) {
        *end = i;
        return;
      }
      ++line;
      *start = i + 1;
    }
  }
  // The last line has no newline after it. When the loop ends on it, start and end already bound
  // it; otherwise the state asked for a line that does not exist.
  if (line != state) *start = *end = 0;
}

// Right and bottom edges are open, so rectangles that only touch do not meet. For example,
// {0,0,10,10} and {10,0,20,10} fail on 10 < 10.
bool Intersects(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

// Fonts of one paint: the header and cell fonts are made once per paint, a cell's own
// font the first time a cell needs it; all are deleted when the paint ends. Selecting a
// font into a DC is far dearer than drawing a short text, so the paint's DC keeps the
// font it has until a cell needs another one.
struct CxGridBase::PaintTools {
  // Made from settings_.headerFont by PaintArea or PaintHeaderRow. It is null when the font cannot
  // be made, and PaintHeaderCell then makes its own.
  fw::Font header;
  // Made from settings_.cellFont by PaintArea. PaintHeaderRow leaves it empty.
  fw::Font cell;
  // Cells' own fonts made during this paint, keyed by their whole LOGFONTA.
  std::vector<std::pair<LOGFONTA, fw::Font>> own;
  // The font FontScope last selected into the paint's DC. Null means nothing has been selected
  // yet.
  HFONT selected = nullptr;

  // A linear search comparing every byte of the LOGFONTA, including the face name's tail after its
  // terminator. The first request for a font creates it, and it lives until the paint ends.
  HFONT Own(const LOGFONTA& font) {
    for (auto& [logFont, made] : own)
      if (std::memcmp(&logFont, &font, sizeof font) == 0) return made.Get();
    own.emplace_back(font, fw::Font(font));
    return own.back().second.Get();
  }
};

// Selects a font for the rest of a paint (the paint's SaveDC / RestoreDC puts the DC's
// own font back), or for one piece of drawing outside a paint.
class CxGridBase::FontScope {
 public:
  // With tools, the DC keeps the new font and nothing is restored at scope end. Without tools, the
  // previous font comes back in the destructor.
  FontScope(HDC dc, PaintTools* tools, HFONT font) : dc_(dc) {
    if (tools != nullptr) {
      if (tools->selected != font) {
        ::SelectObject(dc, font);
        tools->selected = font;
      }
    } else {
      // SelectObject returns null when it fails, so the destructor then restores nothing.
      previous_ = ::SelectObject(dc, font);
    }
  }
  ~FontScope() {
    if (previous_ != nullptr) ::SelectObject(dc_, previous_);
  }
  FontScope(const FontScope&) = delete;
  FontScope& operator=(const FontScope&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_ = nullptr;
};

// The default fonts follow the default heights: the header font is headerHeight - 6 and the cell
// font rowHeight - 4. SetHeaderHeight and SetRowHeight later change only the heights, not these
// fonts.
CxGridBase::CxGridBase() {
  RegisterClassOnce();
  settings_.headerFont = CxSongFont(settings_.headerHeight - 6);
  settings_.cellFont = CxSongFont(settings_.rowHeight - 4);
}

// After this the grid owns and deletes both image-strip bitmaps and empties the table. OnDestroy
// has by then detached any editor.
CxGridBase::~CxGridBase() {
  // Destroyed here, while the object is still a grid, so that its own WM_DESTROY runs.
  if (hwnd_ != nullptr && ::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
  tip_.Destroy();
  if (images_.image != nullptr) ::DeleteObject(images_.image);
  if (images_.mask != nullptr) ::DeleteObject(images_.mask);
  table_.RemoveAll();
}

void CxGridBase::RegisterClassOnce() {
  // Registered where the framework creates windows, once per process (whichever module
  // comes first); a failure shows in Create.
  fw::RegisterFrameworkClass(kClassName, CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS, nullptr,
                             reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
}

// ---- Creation and settings ------------------------------------------------------------

BOOL CxGridBase::Create(int maxColumns, int fixedColumns, const RECT& rect, fw::Window* parent,
                        UINT id, DWORD style) {
  // A null window object becomes a null HWND, which the other overload rejects.
  return Create(maxColumns, fixedColumns, rect, parent != nullptr ? parent->Handle() : nullptr,
                id, style);
}

BOOL CxGridBase::Create(int maxColumns, int fixedColumns, const RECT& rect, HWND parent, UINT id,
                        DWORD style) {
  // The paint keeps its shown columns in arrays of kCxGridMaxColumns entries, so maxColumns may
  // not exceed it.
  if (maxColumns > kCxGridMaxColumns || maxColumns < 0) return FALSE;
  if (parent == nullptr || !::IsWindow(parent)) return FALSE;
  RegisterClassOnce();
  // For a child window the HMENU argument carries the control id; GetDlgCtrlID reads it back for
  // every notification.
  if (!CreateEx(0, kClassName, "", style, rect.left, rect.top, rect.right - rect.left,
                rect.bottom - rect.top, parent,
                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)))) {
    return FALSE;
  }
  // These are set after CreateEx returns, so WM_CREATE and any message sent during creation still
  // see the previous values.
  maxColumns_ = maxColumns;
  // Example: fixedColumns 5 with maxColumns 3 gives 3 fixed columns. Scrolling starts right after
  // them.
  fixedColumns_ = std::clamp(fixedColumns, 0, maxColumns);
  firstScrolled_ = fixedColumns_;
  scrollFlags_ = 0;
  // Hiding the bars resizes the client area and sends WM_SIZE. With inSize_ set, OnSize returns at
  // once, and scrollFlags_ = 0 already records both bars as hidden.
  inSize_ = true;
  ::ShowScrollBar(hwnd_, SB_BOTH, FALSE);
  inSize_ = false;
  return TRUE;
}

// These setters only store their values. Nothing is repainted and no bar range is recomputed, so a
// caller changing heights follows with its own refresh.
void CxGridBase::SetHeaderHeight(int pixels) { settings_.headerHeight = std::max(0, pixels); }
void CxGridBase::SetRowHeight(int pixels) { settings_.rowHeight = std::max(1, pixels); }
void CxGridBase::SetCellFont(const LOGFONTA& font) { settings_.cellFont = font; }
void CxGridBase::SetHeaderFont(const LOGFONTA& font) { settings_.headerFont = font; }
// After this, SetCurrentRow selects the new current row only when multiple selection is on.
void CxGridBase::DisableCurrentRowSelection() { settings_.currentRowSelected = 0; }
void CxGridBase::SetMultipleSelection(BOOL on) { settings_.multipleSelection = on ? 1 : 0; }

void CxGridBase::SetRowColours(int alternate, COLORREF cellText, COLORREF rowColorA,
                               COLORREF rowColorB) {
  settings_.alternateRows = alternate;
  settings_.cellText = cellText;
  settings_.rowColorA = rowColorA;
  settings_.rowColorB = rowColorB;
}

void CxGridBase::SetHeaderColours(COLORREF back, COLORREF text, COLORREF lightEdge,
                                  COLORREF darkEdge) {
  settings_.headerBack = back;
  settings_.headerText = text;
  settings_.headerLight = lightEdge;
  settings_.headerDark = darkEdge;
}

void CxGridBase::SetSelectionColours(COLORREF text, COLORREF back) {
  settings_.selectedText = text;
  settings_.selectedBack = back;
}

void CxGridBase::SetGridLines(BOOL vertical, BOOL horizontal) {
  settings_.verticalLines = vertical ? 1 : 0;
  settings_.horizontalLines = horizontal ? 1 : 0;
}

void CxGridBase::SetGridLineColours(COLORREF light, COLORREF dark) {
  settings_.lightGrid = light;
  settings_.darkGrid = dark;
}

void CxGridBase::SetResizableColumns(BOOL on) { settings_.resizableColumns = on ? 1 : 0; }
void CxGridBase::SetSortOnHeaderClick(BOOL on) { settings_.sortOnHeaderClick = on ? 1 : 0; }
void CxGridBase::SetOutlineSelection(BOOL on) { settings_.outlineSelection = on ? 1 : 0; }
void CxGridBase::SetEdgeTolerance(int pixels) { settings_.edgeTolerance = std::max(0, pixels); }
void CxGridBase::SetEmptyAreaColour(COLORREF color) { settings_.emptyArea = color; }
void CxGridBase::SetCellTips(BOOL on) { settings_.cellTips = on ? 1 : 0; }

void CxGridBase::SetTipColours(COLORREF text, COLORREF back) {
  settings_.tipText = text;
  settings_.tipBack = back;
}

void CxGridBase::GetTipColours(COLORREF* text, COLORREF* back) const {
  if (text != nullptr) *text = settings_.tipText;
  if (back != nullptr) *back = settings_.tipBack;
}

void CxGridBase::SetCharFilter(CxGridCharFilter filter) { settings_.charFilter = filter; }

// The grid takes ownership of both bitmaps. An old one is deleted only when a different handle
// replaces it, so passing the same handles again keeps them. Picture n sits at x = n * width, or
// at y = n * height when vertical.
void CxGridBase::SetImageStrip(HBITMAP image, HBITMAP mask, int width, int height, int count,
                               BOOL vertical) {
  if (images_.image != nullptr && images_.image != image) ::DeleteObject(images_.image);
  if (images_.mask != nullptr && images_.mask != mask) ::DeleteObject(images_.mask);
  images_ = CxGridImageStrip{image, mask, width, height, count, vertical ? 1 : 0};
}

// ---- Columns ----------------------------------------------------------------------------

int CxGridBase::AddColumn(const char* name, int byteWidth, int rightAligned, int pixelWidth,
                          char type, int decimals, int key) {
  // Returns -1 when the column array is full or the type is neither 'C' (character) nor 'N'
  // (numeric).
  if (columnCount_ >= maxColumns_) return -1;
  if (type != 'C' && type != 'N') return -1;
  const std::int32_t fieldType = type == 'C' ? kCxFieldCharacter : kCxFieldNumeric;
  // The field key returned by the table is the column's identity for cells, sorting and
  // FindColumn. The column index is not, because MoveColumn changes it.
  const std::int32_t fieldKey =
      table_.AddField(name != nullptr ? name : "", fieldType, byteWidth, decimals, key, -1);
  CxGridColumn& column = columns_[columnCount_];
  // The slot is reset first so that nothing from an earlier column in it survives.
  column = CxGridColumn{};
  column.headerBack = kCxGridDefaultColor;
  column.headerText = kCxGridDefaultColor;
  column.width = pixelWidth;
  column.rightAligned = rightAligned;
  column.fieldKey = fieldKey;
  column.hidden = 0;
  // lstrcpynA cuts a long name to the buffer and always ends it with a terminator.
  lstrcpynA(column.name, name != nullptr ? name : "", sizeof column.name);
  column.byteWidth = byteWidth;
  column.type = fieldType;
  column.decimals = decimals;
  // The count grows only after the slot is filled, so a half-built column is never counted.
  const int index = columnCount_++;
  UpdateScrollBars();
  RepaintAll();
  return index;
}

// Returns null for an index outside 0..columnCount_ - 1.
const CxGridColumn* CxGridBase::GetColumn(int column) const {
  return column >= 0 && column < columnCount_ ? &columns_[column] : nullptr;
}

// A linear search that returns the first column with the key, or -1.
int CxGridBase::FindColumn(int fieldKey) const {
  for (int i = 0; i < columnCount_; ++i)
    if (columns_[i].fieldKey == fieldKey) return i;
  return -1;
}

// A hidden column measures 0 wide. Positions, hit tests, extents and scroll ranges all skip it
// through this call without their own check. A negative stored width also reads as 0.
int CxGridBase::GetColumnWidth(int column) const {
  if (column < 0 || column >= columnCount_ || columns_[column].hidden) return 0;
  return std::max(0, static_cast<int>(columns_[column].width));
}

// Negative widths are stored as 0. Bars and painting are not refreshed here.
BOOL CxGridBase::SetColumnWidth(int column, int width) {
  if (column < 0 || column >= columnCount_) return FALSE;
  columns_[column].width = std::max(0, width);
  return TRUE;
}

BOOL CxGridBase::SetColumnHidden(int column, BOOL hidden) {
  if (column < 0 || column >= columnCount_) return FALSE;
  columns_[column].hidden = hidden ? 1 : 0;
  return TRUE;
}

BOOL CxGridBase::SetColumnHeaderColours(int column, COLORREF back, COLORREF text) {
  if (column < 0 || column >= columnCount_) return FALSE;
  columns_[column].headerBack = back;
  columns_[column].headerText = text;
  return TRUE;
}

// Shifts the columns between the two places by one. Example with [A,B,C,D,E]: from 1 to 3 gives
// [A,C,D,B,E]; from 3 to 1 gives [A,D,B,C,E]. fixedColumns_ and firstScrolled_ stay as they are.
BOOL CxGridBase::MoveColumn(int from, int to) {
  if (from < 0 || from >= columnCount_ || to < 0 || to >= columnCount_) return FALSE;
  if (from == to) return TRUE;
  const CxGridColumn moved = columns_[from];
  if (from < to) {
    std::memmove(&columns_[from], &columns_[from + 1], sizeof(CxGridColumn) * (to - from));
  } else {
    std::memmove(&columns_[to + 1], &columns_[to], sizeof(CxGridColumn) * (from - to));
  }
  columns_[to] = moved;
  return TRUE;
}

// Fixed columns always count as shown, while scrolled ones count only from firstScrolled_ on.
// Columns between the two have been scrolled off to the left. Neither width nor the right edge of
// the window is checked.
bool CxGridBase::IsColumnShown(int column) const {
  return column >= 0 && column < columnCount_ &&
         (column < fixedColumns_ || column >= firstScrolled_);
}

int CxGridBase::GetFixedWidth() const {
  int width = 0;
  // The min keeps the loop inside the columns when fewer columns exist than fixed ones.
  for (int i = 0; i < std::min(fixedColumns_, columnCount_); ++i) width += GetColumnWidth(i);
  return width;
}

// Computes the client x of a shown column by adding widths. Example: widths [50,60,70,80], 1 fixed
// column, firstScrolled_ 3: column 3 gives x 50 and width 80. Column 2 is scrolled off, so the
// call returns false.
bool CxGridBase::ColumnSpan(int column, int* x, int* width) const {
  if (!IsColumnShown(column)) return false;
  int left = 0;
  if (column < fixedColumns_) {
    for (int i = 0; i < column; ++i) left += GetColumnWidth(i);
  } else {
    left = GetFixedWidth();
    for (int i = firstScrolled_; i < column; ++i) left += GetColumnWidth(i);
  }
  if (x != nullptr) *x = left;
  if (width != nullptr) *width = GetColumnWidth(column);
  return true;
}

// Returns -1 when the column is not shown.
int CxGridBase::GetColumnX(int column) const {
  int x = 0;
  return ColumnSpan(column, &x, nullptr) ? x : -1;
}

// ---- Rows and cells -----------------------------------------------------------------------

int CxGridBase::AddRow(int itemData, BOOL append) {
  // The row's block comes with its record, in one allocation.
  const int row = table_.AddRecord(
      append != FALSE,
      static_cast<std::int32_t>(sizeof(CxGridRowExtra) + sizeof(CxGridCell) * kCxGridRowFirstCells));
  // The extra block holds a CxGridRowExtra followed by room for kCxGridRowFirstCells cell entries.
  auto* extra = static_cast<CxGridRowExtra*>(table_.GetRecordExtra(row));
  extra->itemData = itemData;
  extra->cellCapacity = kCxGridRowFirstCells;
  // With the vertical bar shown a row more only lengthens its range: which bars show,
  // the horizontal bar and the top row stay as they are (this runs for every row of a
  // fill), and the bar is given its range once for a burst of rows.
  if (hwnd_ != nullptr && !inSize_ && (scrollFlags_ & 2) != 0 && !::IsRectEmpty(&client_) &&
      clientOf_ == hwnd_) {
    // Only the range grows, and it is set later by the posted message. Otherwise UpdateScrollBars
    // may show the vertical bar for the first time.
    DeferVerticalBar();
  } else {
    UpdateScrollBars();
  }
  if (!append) {
    // Everything that names records by number follows them one place down.
    if (currentRow_ >= 0) ++currentRow_;
    if (selFirst_ >= 0) ++selFirst_;
    if (selLast_ >= 0) ++selLast_;
    // The editor follows too, so that its ending writes into the same record.
    if (editor_ != nullptr) editor_->SetRow(editor_->Row() + 1);
    RepaintAll();
  } else if (IsRowOnScreen(row)) {
    // A row appended below the screen changes nothing that is shown but the bar.
    RepaintAll();
  }
  return row;
}

// The editor is ended first: its text is written back while its record still exists. sortKey_ and
// sortDirection_ are kept.
void CxGridBase::DeleteAllRows() {
  EndEdit();
  HideCellTip();
  table_.RemoveAllRecords();
  // Font numbers restart at 1 for the next cells.
  cellFonts_.clear();  // no cell names one any more
  currentRow_ = -1;
  selFirst_ = selLast_ = -1;
  const bool topChanged = topRow_ != 0;
  topRow_ = 0;
  UpdateScrollBars();
  RepaintAll();
  // Reported only when the top row actually moved, after the repaint has been requested.
  if (topChanged) SendNotify(kCxGridNotifyTopRow, -1, 0, -1, 0);
}

CxGridRowExtra* CxGridBase::RowExtra(int row) const {
  return static_cast<CxGridRowExtra*>(table_.GetRecordExtra(row));
}

// Returns 0 for a row that has no extra block.
int CxGridBase::GetRowItemData(int row) const {
  const CxGridRowExtra* extra = RowExtra(row);
  return extra != nullptr ? extra->itemData : 0;
}

// Entries are kept in creation order and looked up linearly by field key. One is made only on
// request and only for a field the table knows. The pointer returned points into the row's block,
// so a later growing FindCell on that row may leave it pointing at the old block.
CxGridCell* CxGridBase::FindCell(int row, int key, bool create) {
  CxGridRowExtra* extra = RowExtra(row);
  if (extra == nullptr) return nullptr;
  CxGridCell* cells = extra->Cells();
  for (int i = 0; i < extra->cellCount; ++i)
    if (cells[i].key == key) return &cells[i];
  if (!create || table_.GetField(key) == nullptr) return nullptr;
  if (extra->cellCount >= extra->cellCapacity) {
    // A full block: the row being filled (the last one made) grows by the one entry where
    // it is, any other row's block is replaced by a larger copy.
    const std::size_t used = sizeof(CxGridRowExtra) + sizeof(CxGridCell) * extra->cellCount;
    if (table_.ExtendRecordExtraInPlace(row, static_cast<std::int32_t>(used + sizeof(CxGridCell)))) {
      extra->cellCapacity = static_cast<std::uint8_t>(extra->cellCount + 1);
    } else {
      // The block's bytes are copied out before SetRecordExtra, which may move or free the old
      // block.
      std::vector<char> saved(reinterpret_cast<const char*>(extra),
                              reinterpret_cast<const char*>(extra) + used);
      // Doubled up to the column count, so that a row whose every cell gets attributes
      // grows its block a few times at most.
      static_assert(kCxGridMaxColumns + 1 <= 255, "a row's entry counts fit a byte");
      // Example with 10 columns: cellCount 4 grows to 8, cellCount 8 to 10, and cellCount 10 to
      // 11.
      const int capacity = std::max(extra->cellCount + 1,
                                    std::min(2 * extra->cellCount, std::max(columnCount_, 2)));
      extra = static_cast<CxGridRowExtra*>(table_.SetRecordExtra(
          row, static_cast<std::int32_t>(sizeof(CxGridRowExtra) + sizeof(CxGridCell) * capacity)));
      // Memory failure is thrown, not returned.
      if (extra == nullptr) throw CxException(0, cx_texts::kSetExtraNoMemory);
      std::memcpy(extra, saved.data(), used);
      extra->cellCapacity = static_cast<std::uint8_t>(capacity);
      cells = extra->Cells();
    }
  }
  // A new entry reads as a plain text cell. Its colours are kCxGridDefaultColor, which PaintCell
  // replaces with the grid's colours.
  CxGridCell& cell = cells[extra->cellCount++];
  cell = CxGridCell{};
  cell.key = key;
  cell.kind = kCxCellText;
  cell.back = kCxGridDefaultColor;
  cell.text = kCxGridDefaultColor;
  return &cell;
}

const CxGridCell* CxGridBase::GetCell(int row, int key) const {
  // With create false, FindCell only reads, so the cast lets nothing change.
  return const_cast<CxGridBase*>(this)->FindCell(row, key, false);
}

// A cell without an entry reads as plain text, and its value and state read as 0.
int CxGridBase::GetCellKind(int row, int key) const {
  const CxGridCell* cell = GetCell(row, key);
  return cell != nullptr ? cell->kind : kCxCellText;
}

int CxGridBase::GetCellValue(int row, int key) const {
  const CxGridCell* cell = GetCell(row, key);
  return cell != nullptr ? cell->value : 0;
}

int CxGridBase::GetCellState(int row, int key) const {
  const CxGridCell* cell = GetCell(row, key);
  return cell != nullptr ? cell->state : 0;
}

namespace {

// Clears n bytes at p; kept from becoming a library call, which costs more than the
// stores for a field's tail.
__attribute__((optimize("no-tree-loop-distribute-patterns"))) void ZeroPad(char* p, int n) {
  constexpr std::uint64_t kZero = 0;
  for (; n >= 8; n -= 8, p += 8) std::memcpy(p, &kZero, 8);
  for (; n > 0; --n) *p++ = '\0';
}

}  // namespace

// A field holds exactly its width in bytes, with no room reserved for a terminator. For width 5,
// "ab" is stored as "ab\0\0\0", and "abcdefg" as "abcde" with no terminator, which is why readers
// use strnlen with the width.
BOOL CxGridBase::SetCellText(int row, int key, const char* text, int kind) {
  // The row and the field are looked up once: a large fill comes here for every cell.
  const CxFieldDescriptor* field = table_.GetField(key);
  CxRecord* record = table_.GetRecord(row);
  if (field == nullptr || record == nullptr) return FALSE;
  char* data = record->Data() + field->offset;
  // The field takes exactly its width: the text zero-padded, or cut at the width. The
  // text's bytes one by one (it may end anywhere), the padding eight bytes a store: no
  // library calls for the few dozen bytes of a cell.
  const int width = std::max(field->width, 0);
  int i = 0;
  if (text != nullptr) {
    for (; i < width && text[i] != '\0'; ++i) data[i] = text[i];
  }
  ZeroPad(data + i, width - i);
  // A plain text cell needs no entry: only a cell with attributes gets one (a missing
  // entry reads as plain text), which keeps a row of plain texts small. An entry the
  // cell has takes the new kind.
  if (kind != kCxCellText) {
    // If no entry can be made, the text is still written and TRUE is returned.
    if (CxGridCell* cell = FindCell(row, key, true)) cell->kind = static_cast<std::int16_t>(kind);
  } else if (auto* extra = static_cast<CxGridRowExtra*>(record->Extra())) {
    CxGridCell* cells = extra->Cells();
    for (int i = 0; i < extra->cellCount; ++i) {
      if (cells[i].key == key) {
        cells[i].kind = kCxCellText;
        break;
      }
    }
  }
  // A row below the screen costs no repaint work.
  if (IsRowOnScreen(row)) RepaintCell(row, key);
  return TRUE;
}

BOOL CxGridBase::GetCellText(int row, int key, char* buffer, int length) const {
  // Returns FALSE when the table cannot read the row and field.
  return table_.GetData(row, key, buffer, length) ? TRUE : FALSE;
}

const char* CxGridBase::GetCellData(int row, int key) const {
  return table_.GetFieldData(row, key);
}

// The buffer must hold 1024 bytes, because a field is read up to 1023 characters plus a
// terminator. An unknown row or field gives 0 and an empty string.
int CxGridBase::ReadCellText(int row, int key, char* buffer) const {
  buffer[0] = '\0';
  const char* data = table_.GetFieldData(row, key);
  if (data == nullptr) return 0;
  const std::size_t width = static_cast<std::size_t>(std::min(table_.GetFieldWidth(key), 1023));
  const std::size_t length = strnlen(data, width);
  std::memcpy(buffer, data, length);
  buffer[length] = '\0';
  return static_cast<int>(length);
}

template <typename Change>
BOOL CxGridBase::ChangeCell(int row, int key, Change change) {
  CxGridCell* cell = FindCell(row, key, true);
  if (cell == nullptr) return FALSE;
  change(*cell);
  RepaintCell(row, key);
  return TRUE;
}

BOOL CxGridBase::SetCellKind(int row, int key, int kind) {
  return ChangeCell(row, key, [kind](CxGridCell& cell) { cell.kind = static_cast<std::int16_t>(kind); });
}

BOOL CxGridBase::SetCellColours(int row, int key, COLORREF back, COLORREF text) {
  return ChangeCell(row, key, [back, text](CxGridCell& cell) {
    cell.back = back;
    cell.text = text;
  });
}

// A null font or a zero lfHeight sets number 0, so the cell draws with the grid's cell font again.
// A full font table also gives 0.
BOOL CxGridBase::SetCellFont(int row, int key, const LOGFONTA* font) {
  CxGridCell* cell = FindCell(row, key, true);
  if (cell == nullptr) return FALSE;
  cell->font = static_cast<std::uint16_t>(font != nullptr && font->lfHeight != 0 ? CellFontNumber(*font) : 0);
  RepaintCell(row, key);
  return TRUE;
}

// Font numbers are 1-based places in cellFonts_, and 0 means none. Example: the first font gives
// 1, the same bytes again give 1, and a different font gives 2.
std::int32_t CxGridBase::CellFontNumber(const LOGFONTA& font) {
  for (std::size_t i = 0; i < cellFonts_.size(); ++i)
    if (std::memcmp(&cellFonts_[i], &font, sizeof font) == 0) return static_cast<std::int32_t>(i + 1);
  if (cellFonts_.size() >= kCxGridMaxCellFonts) return 0;
  cellFonts_.push_back(font);
  return static_cast<std::int32_t>(cellFonts_.size());
}

// The pointer refers into cellFonts_, and a push_back that reallocates leaves it dangling. A
// number beyond the table reads as no font.
const LOGFONTA* CxGridBase::CellFont(const CxGridCell* cell) const {
  if (cell == nullptr || cell->font == 0 || cell->font > cellFonts_.size())
    return nullptr;
  return &cellFonts_[static_cast<std::size_t>(cell->font - 1)];
}

const LOGFONTA* CxGridBase::GetCellFont(int row, int key) const { return CellFont(GetCell(row, key)); }

BOOL CxGridBase::SetCellValue(int row, int key, int value) {
  return ChangeCell(row, key, [value](CxGridCell& cell) { cell.value = value; });
}

BOOL CxGridBase::SetCellState(int row, int key, int state) {
  return ChangeCell(row, key, [state](CxGridCell& cell) { cell.state = state; });
}

// ---- View state ---------------------------------------------------------------------------

BOOL CxGridBase::SetTopRow(int row) {
  // Returns FALSE and sends nothing for a row outside the records or the current top row. No check
  // keeps the last screen full.
  if (row < 0 || row >= GetRecordCount() || row == topRow_) return FALSE;
  topRow_ = row;
  UpdateScrollBars();
  RepaintAll();
  SendNotify(kCxGridNotifyTopRow, -1, topRow_, -1, 0);
  return TRUE;
}

void CxGridBase::GetCurrentCell(int* row, int* column) const {
  if (row != nullptr) *row = currentRow_;
  // Found through the field key, so it follows the column through MoveColumn. It is -1 when no
  // cell is current.
  if (column != nullptr) *column = currentKey_ >= 0 ? FindColumn(currentKey_) : -1;
}

BOOL CxGridBase::SetCurrentRow(int row) {
  // A negative row means no current row. A row past the last record is refused.
  if (row >= GetRecordCount()) return FALSE;
  if (row < 0) row = -1;
  const int old = currentRow_;
  // Every change clears the whole selection. Only the multiple-selection or current-row setting
  // makes the new row selected.
  ClearSelection();
  currentRow_ = row;
  if (row >= 0 && (settings_.multipleSelection || settings_.currentRowSelected)) {
    SelectRange(row, row);
  }
  RepaintRow(old);
  RepaintRow(row);
  // Reported only when the row really changed, with the new row in the notification.
  if (row != old) SendNotify(kCxGridNotifyCurrentRow, -1, row, -1, 0);
  return TRUE;
}

BOOL CxGridBase::SetCurrentCell(int row, int column) {
  if (!SetCurrentRow(row)) return FALSE;
  // An invalid column keeps the previous current key.
  if (column >= 0 && column < columnCount_) currentKey_ = columns_[column].fieldKey;
  return TRUE;
}

BOOL CxGridBase::IsRowSelected(int row) const {
  const CxGridRowExtra* extra = RowExtra(row);
  return extra != nullptr && extra->selected ? TRUE : FALSE;
}

// selFirst_ and selLast_ bound the selected rows but need not be exact. Example: rows 2, 5 and 7
// are selected with range 2..7. Deselecting 7 rescans and gives 2..5, while deselecting 5 leaves
// 2..7.
BOOL CxGridBase::SetRowSelected(int row, BOOL selected) {
  CxGridRowExtra* extra = RowExtra(row);
  if (extra == nullptr) return FALSE;
  extra->selected = selected ? 1 : 0;
  if (selected) {
    WidenRange(row);
  } else if (row == selFirst_ || row == selLast_) {
    // The range keeps bounding the selected rows.
    int first = -1, last = -1;
    for (int r = selFirst_; r <= selLast_; ++r) {
      if (IsRowSelected(r)) {
        if (first < 0) first = r;
        last = r;
      }
    }
    selFirst_ = first;
    selLast_ = last;
  }
  RepaintRow(row);
  return TRUE;
}

// Only rows inside the range are visited, which works because the range bounds every selected row.
void CxGridBase::ClearSelection() {
  if (selFirst_ >= 0 && selLast_ >= selFirst_) {
    for (int r = selFirst_; r <= selLast_; ++r)
      if (CxGridRowExtra* extra = RowExtra(r)) extra->selected = 0;
    RepaintRows(selFirst_, selLast_);
  }
  selFirst_ = selLast_ = -1;
}

// A partly shown last row counts. Example: client height 200, header 20, row height 16 gives space
// 180 = 11 × 16 + 4, so 12 rows, fewer when fewer records remain below the top row.
int CxGridBase::GetVisibleRowCount() const {
  if (hwnd_ == nullptr) return 0;
  RECT client;
  client = ClientRect();
  const int rowHeight = std::max(1, static_cast<int>(settings_.rowHeight));
  const int space = client.bottom - client.top - settings_.headerHeight;
  if (space <= 0) return 0;
  int count = space / rowHeight + (space % rowHeight != 0 ? 1 : 0);
  const int remaining = GetRecordCount() - topRow_;
  if (remaining < count) count = remaining;
  return std::max(0, count);
}

// Gives the width of the fixed and shown scrolled columns, and the height of the header plus the
// records from the top row down. The height is capped at INT_MAX.
SIZE CxGridBase::GetGridExtent() const {
  int width = GetFixedWidth();
  for (int i = std::max(firstScrolled_, fixedColumns_); i < columnCount_; ++i)
    width += GetColumnWidth(i);
  const long long height = settings_.headerHeight +
                           static_cast<long long>(GetRecordCount() - topRow_) * settings_.rowHeight;
  return SIZE{width, static_cast<LONG>(std::min<long long>(height, INT_MAX))};
}

// Fills the cache behind ClientRect, together with the system's bar sizes. Setting clientOf_ to
// hwnd_ marks the cache as current until WindowProc or UpdateScrollBars clears it.
RECT CxGridBase::ReadClientRect() const {
  client_ = RECT{0, 0, 0, 0};
  if (hwnd_ != nullptr) ::GetClientRect(hwnd_, &client_);
  barWidth_ = ::GetSystemMetrics(SM_CXVSCROLL);
  barHeight_ = ::GetSystemMetrics(SM_CYHSCROLL);
  clientOf_ = hwnd_;
  return client_;
}

// Example: top row 10, row height 16, space 180. Row 21 starts at 176 < 180 and is shown partly,
// while row 22 starts at 192 and is not shown.
bool CxGridBase::IsRowOnScreen(int row) const {
  // GetVisibleRowCount without its division (every cell filled asks): the row's offset
  // from the top row starts within the space under the header, and the row exists.
  if (hwnd_ == nullptr || row < topRow_ || row >= GetRecordCount()) return false;
  const RECT client = ClientRect();
  const long long space = static_cast<long long>(client.bottom) - client.top - settings_.headerHeight;
  const long long rowHeight = std::max(1, static_cast<int>(settings_.rowHeight));
  return static_cast<long long>(row - topRow_) * rowHeight < space;
}

bool CxGridBase::DataCellRect(int row, int column, RECT* rect) const {
  // The record number becomes a display row for GetCellRect.
  if (!IsRowOnScreen(row) || !IsColumnShown(column)) return false;
  *rect = GetCellRect(row - topRow_, column);
  return true;
}

// ---- Hit tests and rectangles ---------------------------------------------------------------

template <typename Match>
int CxGridBase::FindShownColumn(Match match) const {
  // Visits columns in painting order from x 0: the fixed ones, then straight to firstScrolled_.
  // Hidden columns are visited with width 0, and the first column the match accepts is returned.
  int left = 0;
  for (int i = 0; i < columnCount_; ++i) {
    // The jump happens once, when the loop reaches the first non-fixed column.
    if (i == fixedColumns_) i = std::max(i, firstScrolled_);
    if (i >= columnCount_) break;
    const int width = GetColumnWidth(i);
    if (match(i, left, width)) return i;
    left += width;
  }
  return -1;
}

// Returns a display row, not a record number, and x is not used. Example: header 20, row height
// 16, y 53 gives (53 - 20) / 16 = 2.
int CxGridBase::HitTestRow(int x, int y) const {
  (void)x;
  if (hwnd_ == nullptr) return -1;
  RECT client;
  client = ClientRect();
  if (y < settings_.headerHeight || y > client.bottom) return -1;
  const int row = (y - settings_.headerHeight) / std::max(1, static_cast<int>(settings_.rowHeight));
  return row < GetVisibleRowCount() ? row : -1;
}

int CxGridBase::HitTestColumn(int x, int y) const {
  (void)y;
  // Both bounds are strict, so the pixel at a column's own left edge hits no column.
  return FindShownColumn([x](int, int left, int width) { return left < x && x < left + width; });
}

// The cell minus edgeTolerance pixels at each side, so the strips near a border belong to
// HitTestBorder. Example: left 100, width 60, tolerance 3 hits for x 104..156.
int CxGridBase::HitTestHeaderCell(int x, int y) const {
  if (y < 0 || y >= settings_.headerHeight) return -1;
  const int tolerance = settings_.edgeTolerance;
  return FindShownColumn([x, tolerance](int, int left, int width) {
    return left + tolerance < x && x < left + width - tolerance;
  });
}

// Finds the column whose right border lies within edgeTolerance of x. Example: right edge 160,
// tolerance 3 hits for x 158..162. When borders lie close together, the leftmost wins.
int CxGridBase::HitTestBorder(int x, int y) const {
  if (y < 0 || y >= settings_.headerHeight) return -1;
  const int tolerance = settings_.edgeTolerance;
  return FindShownColumn([x, tolerance](int, int left, int width) {
    // A hidden column has no border of its own to drag.
    const int right = left + width;
    return width > 0 && right - tolerance < x && x < right + tolerance;
  });
}

// An empty rectangle for a column that is not shown.
RECT CxGridBase::GetHeaderCellRect(int column) const {
  int x = 0, width = 0;
  if (!ColumnSpan(column, &x, &width)) return RECT{0, 0, 0, 0};
  return RECT{x, 0, x + width, settings_.headerHeight};
}

RECT CxGridBase::GetCellRect(int displayRow, int column) const {
  int x = 0, width = 0;
  if (!ColumnSpan(column, &x, &width)) return RECT{0, 0, 0, 0};
  // displayRow is not checked against the visible rows.
  const int top = settings_.headerHeight + displayRow * settings_.rowHeight;
  return RECT{x, top, x + width, top + settings_.rowHeight};
}

// ---- Selection and clicks -------------------------------------------------------------------

void CxGridBase::ClickAt(int x, int y, int modifier) {
  const int displayRow = HitTestRow(x, y);
  if (displayRow < 0) return;
  const int row = displayRow + topRow_;
  const int column = HitTestColumn(x, y);
  if (modifier == kCxClickShift) {
    if (!settings_.multipleSelection) return;
    // From the current row (this one when there is none) to the clicked one.
    if (currentRow_ < 0) currentRow_ = row;
    ClearSelection();
    SelectRange(std::min(currentRow_, row), std::max(currentRow_, row));
    RepaintAll();
    return;
  }
  if (modifier == kCxClickCtrl) {
    if (!settings_.multipleSelection) return;
    // Ctrl click and Shift click change neither the current cell nor the editor.
    ToggleRow(row);
    RepaintAll();
    return;
  }
  // A plain click clears the selection, makes the clicked row current and, as settings allow,
  // selected.
  SetCurrentRow(row);
  currentKey_ = column >= 0 ? columns_[column].fieldKey : -1;
  RepaintAll();
  if (column >= 0) {
    // Any open editor writes back first, so a click on an edit cell opens a fresh editor there.
    EndEdit();
    ClickCell(row, column, x, y);
  }
}

// Overwrites the range bounds instead of widening them, so callers clear the selection first. Rows
// without a record are skipped.
void CxGridBase::SelectRange(int first, int last) {
  for (int r = first; r <= last; ++r)
    if (CxGridRowExtra* extra = RowExtra(r)) extra->selected = 1;
  selFirst_ = first;
  selLast_ = last;
}

// A negative bound means an empty range.
void CxGridBase::WidenRange(int row) {
  if (selFirst_ < 0 || row < selFirst_) selFirst_ = row;
  if (selLast_ < 0 || row > selLast_) selLast_ = row;
}

// Selecting only widens the range. Deselecting an end narrows it to the nearest selected row and
// pulls the current row inside. Example: selected 2, 5, 8 with current row 8. Toggling 8 gives
// range 2..5 and current row 5, and then toggling 2 gives range 5..5.
void CxGridBase::ToggleRow(int row) {
  CxGridRowExtra* extra = RowExtra(row);
  if (extra == nullptr) return;
  if (!extra->selected) {
    WidenRange(row);
    extra->selected = 1;
    return;
  }
  // The nearest selected row from `from` on towards `to` (inclusive), or -1.
  auto nearest = [this](int from, int to, int step) {
    for (int r = from; step > 0 ? r <= to : r >= to; r += step)
      if (IsRowSelected(r)) return r;
    return -1;
  };
  // An inner row leaves the range as it is; only a current row on it moves to selFirst_.
  if (row > selFirst_) {
    if (row == selLast_) {
      const int next = nearest(row - 1, selFirst_, -1);
      if (next < 0) {
        // The last selected row going away also ends the current row.
        selFirst_ = selLast_ = currentRow_ = -1;
      } else {
        selLast_ = next;
        if (currentRow_ > selLast_) currentRow_ = selLast_;
      }
    } else if (row == currentRow_) {
      currentRow_ = selFirst_;
    }
  } else {
    const int next = nearest(row + 1, selLast_, 1);
    if (next < 0) {
      selFirst_ = selLast_ = currentRow_ = -1;
    } else {
      selFirst_ = next;
      if (currentRow_ < selFirst_) currentRow_ = selFirst_;
    }
  }
  extra->selected = 0;
}

void CxGridBase::ClickCell(int row, int column, int x, int y) {
  // The cell's kind decides what the click does, and the row's entry is read without being made.
  const int key = columns_[column].fieldKey;
  CxGridCell* cell = FindCell(row, key, false);
  const int kind = cell != nullptr ? cell->kind : kCxCellText;
  RECT rect;
  if (!DataCellRect(row, column, &rect)) return;
  const POINT point{x, y};
  const int height = rect.bottom - rect.top;
  switch (kind) {
    case kCxCellCheckBox: {
      // The box is the square inset 3 pixels at the cell's left. Example: rect {100,40,200,56}
      // gives box {103,43,113,53}.
      const RECT box{rect.left + 3, rect.top + 3, rect.left + height - 3, rect.bottom - 3};
      if (::PtInRect(&box, point)) {
        // Value 0 and 1 mean unchecked and checked. The notification carries the field key in its
        // column member.
        cell->value = cell->value ? 0 : 1;
        RepaintCell(row, key);
        SendNotify(kCxGridNotifyClick, kCxGridDetailCheckBox, row, key, 0);
      }
      break;
    }
    case kCxCellImage: {
      // The picture is centred vertically and placed as far from the left as from the top.
      // Example: cell height 20, picture height 16 gives e = 2.
      const int e = (height - images_.height) / 2;
      const RECT image{rect.left + e, rect.top + e, rect.left + e + images_.width,
                       rect.top + e + images_.height};
      if (::PtInRect(&image, point)) SendNotify(kCxGridNotifyClick, kCxGridDetailImage, row, key, 0);
      break;
    }
    case kCxCellEdit:
      EditCell(row, column);
      break;
    case kCxCellChoice:
      break;
    default:
      // A plain cell posts WM_COMMAND to the parent with notification code 0.
      PostCommand(0);
      break;
  }
}

// ---- Sorting ----------------------------------------------------------------------------------

BOOL CxGridBase::SortByColumn(int column) {
  if (column < 0 || column >= columnCount_) return FALSE;
  // With 0 or 1 records nothing happens, and the sort indicator is not set.
  if (GetRecordCount() <= 1) return TRUE;
  // The editor names its record by number, which the sort would give to another one.
  EndEdit();
  // The current row is restored by number, that is to the same position, which after the sort may
  // hold another record.
  const int kept = currentRow_;
  ClearSelection();
  const CxGridColumn& col = columns_[column];
  // The direction comes from the previous sort key and direction.
  const std::int32_t direction = CxNextSortDirection(sortKey_, sortDirection_, col.fieldKey);
  if (!CxSortRecords(table_, col.fieldKey, col.type == kCxFieldNumeric, col.decimals, direction))
    return TRUE;  // out of memory: the order stays as it was
  // The key and direction are only stored after a successful sort, so the header arrow shows the
  // order in effect.
  sortKey_ = col.fieldKey;
  sortDirection_ = direction;
  if (kept >= 0 && kept < GetRecordCount()) {
    SetCurrentRow(kept);
    // The row is selected whatever the selection settings.
    SelectRange(kept, kept);
  }
  UpdateScrollBars();
  RepaintAll();
  return TRUE;
}

// ---- Fit width --------------------------------------------------------------------------------

int CxGridBase::GetFitWidth(int column) const {
  const CxGridColumn* col = GetColumn(column);
  if (col == nullptr) return 0;
  HDC dc = ::GetDC(hwnd_);
  // Without a DC the current width is kept.
  if (dc == nullptr) return col->width;
  fw::Font headerFont(settings_.headerFont);
  fw::Font cellFont(settings_.cellFont);
  const int headerFontHeight = std::abs(static_cast<int>(settings_.headerFont.lfHeight));
  SIZE size{};
  // The table's field name first, the column's own copy otherwise.
  const char* title = table_.GetFieldName(col->fieldKey);
  if (title == nullptr) title = col->name;
  int best;
  {
    fw::SelectGuard select(dc, headerFont);
    ::GetTextExtentPoint32A(dc, title, lstrlenA(title), &size);
    best = size.cx + 6;
  }
  const int rowHeight = settings_.rowHeight;
  char text[1024];
  for (int row = 0; row < GetRecordCount(); ++row) {
    const int length = ReadCellText(row, col->fieldKey, text);
    const CxGridCell* cell = GetCell(row, col->fieldKey);
    const int kind = cell != nullptr ? cell->kind : kCxCellText;
    int width;
    if (kind == kCxCellCheckBox || kind == kCxCellImage) {
      // Estimated, not measured: the box or picture slot is the row height, and each character
      // counts as half the header font height. Example: row height 20, font height 14, 5
      // characters gives 20 + 35 + 3 = 58.
      width = rowHeight + (length * headerFontHeight + 1) / 2 + 3;
    } else if (kind == kCxCellChoice) {
      // Takes the longest of the lines ended by a newline.
      int longest = 0, start = 0;
      for (int i = 0; i < length; ++i) {
        if (text[i] == '\n') {
          longest = std::max(longest, i - start);
          start = i + 1;
        }
      }
      width = rowHeight + (longest * headerFontHeight + 1) / 2 + 6;
    } else {
      fw::Font own;
      // A cell with its own font is measured with a font made and deleted for that one row.
      if (const LOGFONTA* font = CellFont(cell)) own.Reset(::CreateFontIndirectA(font));
      fw::SelectGuard select(dc, own ? own.Get() : cellFont.Get());
      ::GetTextExtentPoint32A(dc, text, length, &size);
      width = size.cx + 6;
    }
    best = std::max(best, width);
  }
  ::ReleaseDC(hwnd_, dc);
  return best;
}

// ---- Scroll bars ------------------------------------------------------------------------------

void CxGridBase::UpdateScrollBars() {
  if (hwnd_ == nullptr || inSize_) return;
  RECT client;
  client = ClientRect();
  if (client.right - client.left <= 0 || client.bottom - client.top <= 0) return;

  // client.left is 0 for a client rectangle, so the sum is the columns' total width.
  long long needWidth = client.left;
  for (int i = 0; i < columnCount_; ++i) needWidth += GetColumnWidth(i);
  const long long needHeight = client.top + settings_.headerHeight +
                               static_cast<long long>(GetRecordCount()) * settings_.rowHeight;
  // Read with the client rectangle (AddRow comes here for every row).
  const int barWidth = barWidth_;
  const int barHeight = barHeight_;
  // A bar that is shown is added back, so availWidth and availHeight start as the size without
  // bars.
  int availWidth = client.right + ((scrollFlags_ & 2) ? barWidth : 0);
  int availHeight = client.bottom + ((scrollFlags_ & 1) ? barHeight : 0);

  int flags;
  if (needWidth > availWidth) {
    availHeight -= barHeight;
    if (needHeight > availHeight) {
      flags = 3;
      availWidth -= barWidth;
    } else {
      flags = 1;
    }
  } else if (needHeight > availHeight) {
    availWidth -= barWidth;
    if (needWidth > availWidth) {
      flags = 3;
      availHeight -= barHeight;
    } else {
      flags = 2;
    }
  } else {
    flags = 0;
  }

  bool topReset = false;
  // Without a vertical bar every row fits, so the view starts at the first record. Without a
  // horizontal bar, no column is scrolled off.
  if (!(flags & 2) && topRow_ != 0) {
    topRow_ = 0;
    topReset = true;
  }
  if (!(flags & 1)) firstScrolled_ = fixedColumns_;

  // Showing or hiding a bar resizes the client area: WM_SIZE must not come back here.
  inSize_ = true;
  if ((flags & 1) != (scrollFlags_ & 1)) ::ShowScrollBar(hwnd_, SB_HORZ, (flags & 1) != 0);
  if ((flags & 2) != (scrollFlags_ & 2)) ::ShowScrollBar(hwnd_, SB_VERT, (flags & 2) != 0);
  // A bar shown or hidden changes the client area, so the cached rectangle is stale.
  if (flags != scrollFlags_) clientOf_ = nullptr;
  scrollFlags_ = flags;

  if (flags & 1) {
    // The range ends where only the last non-empty column is left after the fixed ones. Example:
    // fixed width 50, scrolled widths 100, 120, 80 give 350 - 80 - 50 = 220, which is the width of
    // the first two.
    int lastWidth = 0;
    for (int i = columnCount_ - 1; i >= fixedColumns_; --i) {
      if (GetColumnWidth(i) != 0) {
        lastWidth = GetColumnWidth(i);
        break;
      }
    }
    hMax_ = static_cast<int>(std::max<long long>(
        0, needWidth - lastWidth - GetFixedWidth() - client.left));
    // When room opened at the right, columns scrolled off the left come back while each fits in
    // the spare width. Example: spare 100, previous widths 80 then 60: one column comes back and
    // 20 is left.
    if (firstScrolled_ > fixedColumns_) {
      const int extentRight = GetGridExtent().cx;
      int spare = availWidth - std::min(extentRight, availWidth) - client.left;
      while (firstScrolled_ > fixedColumns_ && spare >= GetColumnWidth(firstScrolled_ - 1)) {
        --firstScrolled_;
        spare -= GetColumnWidth(firstScrolled_);
      }
    }
    // The horizontal position is always the pixel width of the columns scrolled off.
    int position = 0;
    for (int i = fixedColumns_; i < firstScrolled_; ++i) position += GetColumnWidth(i);
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_POS | SIF_DISABLENOSCROLL, 0, hMax_, 0, position, 0};
    ::SetScrollInfo(hwnd_, SB_HORZ, &info, FALSE);
  } else {
    hMax_ = 0;
  }
  if (flags & 2) {
    SetVerticalBar();
  } else {
    vMax_ = 0;
    vBarPending_ = false;
  }
  inSize_ = false;
  // With the vertical bar shown, SetVerticalBar has already asked for the redraw.
  if (flags == 1) PostBarsRedraw();
  if (topReset) {
    RepaintAll();
    SendNotify(kCxGridNotifyTopRow, -1, 0, -1, 0);
  }
}

// The last record can reach the top. Example: 100 rows of 16 give 1584, and 0 or 1 record gives 0.
int CxGridBase::VerticalMaximum() const {
  return static_cast<int>(std::min<long long>(
      INT_MAX, static_cast<long long>(std::max(0, GetRecordCount() - 1)) * settings_.rowHeight));
}

// The range is set at once, without redraw; the posted message redraws.
void CxGridBase::SetVerticalBar() {
  vMax_ = VerticalMaximum();
  vBarPending_ = true;
  ApplyVerticalBar();
  PostBarsRedraw();
}

void CxGridBase::DeferVerticalBar() {
  vMax_ = VerticalMaximum();
  vBarPending_ = true;
  // Setting the bar costs a call into the window system for every row of a fill; the
  // posted redraw sets it once, before anything can paint it or scroll by it.
  if (!barsRedrawPosted_) {
    // barsRedrawPosted_ keeps at most one message in the queue for any number of rows.
    barsRedrawPosted_ = ::PostMessageA(hwnd_, kCxGridRedrawBarsMessage, 0, 0) != FALSE;
    if (!barsRedrawPosted_) ApplyVerticalBar();  // no redraw will come
  }
}

void CxGridBase::ApplyVerticalBar() {
  // Clears the pending flag before setting the bar. The position is topRow_ × rowHeight in pixels.
  if (!vBarPending_ || hwnd_ == nullptr) return;
  vBarPending_ = false;
  SCROLLINFO info{sizeof info, SIF_RANGE | SIF_POS | SIF_DISABLENOSCROLL, 0, vMax_, 0,
                  topRow_ * settings_.rowHeight, 0};
  ::SetScrollInfo(hwnd_, SB_VERT, &info, FALSE);
}

// A hidden window posts nothing.
void CxGridBase::PostBarsRedraw() {
  // The bars show their new state once the queue is next served: a burst of AddRow
  // calls redraws them once.
  if (!barsRedrawPosted_ && ::IsWindowVisible(hwnd_))
    barsRedrawPosted_ = ::PostMessageA(hwnd_, kCxGridRedrawBarsMessage, 0, 0) != FALSE;
}

namespace {

// The scroll position a thumb message means. The message carries 16 bits; while the
// bar is being dragged the full position is the bar's track position.
int ThumbPosition(HWND hwnd, int bar, WPARAM wParam) {
  // Example: a track position of 70000 is sent as 4464, its low 16 bits. Since 70000 & 0xFFFF
  // equals 4464, the full 70000 is used.
  const int sent = HIWORD(wParam);
  SCROLLINFO info{sizeof info, SIF_TRACKPOS, 0, 0, 0, 0, 0};
  if (::GetScrollInfo(hwnd, bar, &info) && (info.nTrackPos & 0xFFFF) == sent) return info.nTrackPos;
  return sent;
}

// Returns 0 when GetScrollInfo fails.
int CurrentPosition(HWND hwnd, int bar) {
  SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, 0, 0};
  return ::GetScrollInfo(hwnd, bar, &info) ? info.nPos : 0;
}

}  // namespace

// Horizontal scrolling moves by whole columns: the position stays the total width of the columns
// between the fixed ones and firstScrolled_. The editor is ended because its rectangle would no
// longer match its cell.
void CxGridBase::OnHScroll(int code) {
  if (code > 7) return;  // SB_ENDSCROLL and beyond
  EndEdit();
  const int last = columnCount_ - 1;
  int position = CurrentPosition(hwnd_, SB_HORZ);
  // Stored by WindowProc just before this call.
  const WPARAM wParam = static_cast<WPARAM>(thumbWParam_);
  RECT client;
  client = ClientRect();
  const int fixedWidth = GetFixedWidth();
  switch (code) {
    case SB_LINELEFT: {
      // Goes back over hidden columns to the first with a width, never into the fixed columns.
      int i = firstScrolled_ - 1;
      while (i >= fixedColumns_ && GetColumnWidth(i) == 0) --i;
      if (i < fixedColumns_) break;
      const int width = GetColumnWidth(i);
      if (position - width < 0) break;
      position -= width;
      firstScrolled_ = i;
      break;
    }
    case SB_LINERIGHT: {
      // At least the last column stays scrolled in, and a step past hMax_ is refused.
      if (firstScrolled_ >= last) break;
      int i = firstScrolled_;
      while (i < last && GetColumnWidth(i) == 0) ++i;
      const int width = GetColumnWidth(i);
      if (width == 0 || position + width > hMax_) break;
      position += width;
      firstScrolled_ = i + 1;
      break;
    }
    case SB_PAGELEFT: {
      // Brings back as many columns as fit in the scrolled area's width. Example: space 300,
      // columns to the left 120, 100, 90: two come back and 90 no longer fits in 80.
      int space = client.right - client.left - fixedWidth;
      int i = firstScrolled_;
      while (i > fixedColumns_) {
        const int width = GetColumnWidth(i - 1);
        space -= width;
        if (space < 0 || position - width < 0) break;
        position -= width;
        --i;
      }
      firstScrolled_ = i;
      break;
    }
    case SB_PAGERIGHT: {
      // Scrolls off as many columns as fit in the scrolled area's width, stopping at the last
      // column or at hMax_.
      int space = client.right - client.left - fixedWidth;
      int i = firstScrolled_;
      while (i < last) {
        const int width = GetColumnWidth(i);
        space -= width;
        if (space < 0 || position + width > hMax_) break;
        position += width;
        ++i;
      }
      firstScrolled_ = i;
      break;
    }
    case SB_LEFT:
      if (position > 0) {
        position = 0;
        firstScrolled_ = fixedColumns_;
      }
      break;
    case SB_RIGHT:
      if (position < hMax_) {
        position = hMax_;
        // Only the last column is left beside the fixed ones.
        firstScrolled_ = std::max(last, fixedColumns_);
      }
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      const int track = ThumbPosition(hwnd_, SB_HORZ, wParam);
      // Picks the column whose span holds the track position, with the position snapped to its
      // left edge. Example: scrolled widths 100, 120, 80 and track 150 scroll off the first column
      // only, giving position 100.
      int sum = 0, i = fixedColumns_;
      while (i < last && track >= sum + GetColumnWidth(i)) {
        sum += GetColumnWidth(i);
        ++i;
      }
      position = sum;
      firstScrolled_ = i;
      break;
    }
    default:
      break;
  }
  ::SetScrollPos(hwnd_, SB_HORZ, position, TRUE);
  // The header and the rows right of the fixed columns are redrawn; the fixed columns are not.
  RECT scrolled{fixedWidth, 0, client.right, client.bottom};
  ::InvalidateRect(hwnd_, &scrolled, FALSE);
}

// Vertical positions are pixels, topRow_ × rowHeight. The pending range is applied first, so the
// bar's position and maximum are current for the steps below.
void CxGridBase::OnVScroll(int code) {
  if (code > 7) return;
  ApplyVerticalBar();  // rows added since the queue was last served
  EndEdit();
  const int records = GetRecordCount();
  const int rowHeight = std::max(1, static_cast<int>(settings_.rowHeight));
  int position = CurrentPosition(hwnd_, SB_VERT);
  RECT client;
  client = ClientRect();
  // Whole rows under the header. Example: client height 200, header 20, row height 16 gives 11.
  const int page = std::max(0, static_cast<int>(client.bottom - client.top - settings_.headerHeight) / rowHeight);
  switch (code) {
    case SB_LINEUP:
      if (topRow_ > 0 && position - rowHeight >= 0) {
        position -= rowHeight;
        SetTopRow(topRow_ - 1);
      }
      break;
    case SB_LINEDOWN:
      // The top row never passes the last record.
      if (topRow_ < records - 1 && position + rowHeight <= vMax_) {
        position += rowHeight;
        SetTopRow(topRow_ + 1);
      }
      break;
    case SB_PAGEUP: {
      const int step = std::min(page, topRow_);
      position -= step * rowHeight;
      SetTopRow(topRow_ - step);
      break;
    }
    case SB_PAGEDOWN: {
      // Limited so that the top row stays at most the last record.
      const int step = std::max(0, std::min(page, records - topRow_ - 1));
      position += step * rowHeight;
      SetTopRow(topRow_ + step);
      break;
    }
    case SB_TOP:
      if (position > 0) {
        position = 0;
        SetTopRow(0);
      }
      break;
    case SB_BOTTOM:
      if (position < vMax_) {
        position = vMax_;
        // The last record becomes the top row.
        SetTopRow(records - 1);
      }
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      position = ThumbPosition(hwnd_, SB_VERT, static_cast<WPARAM>(thumbWParam_));
      // Example: position 1000 with row height 16 gives top row 62.
      const int row = position / rowHeight;
      if (row != topRow_) SetTopRow(row);
      break;
    }
    default:
      break;
  }
  // The bar is set from topRow_, which SetTopRow may have left unchanged.
  if (scrollFlags_ & 2) ::SetScrollPos(hwnd_, SB_VERT, topRow_ * rowHeight, TRUE);
  // The header does not move vertically, so only the rows are redrawn.
  RECT rows{client.left, settings_.headerHeight, client.right, client.bottom};
  ::InvalidateRect(hwnd_, &rows, FALSE);
}

// ---- In-place editor -------------------------------------------------------------------------

BOOL CxGridBase::EditCell(int row, int column) {
  // Opens an editor only on an edit-kind cell that is on screen. The cell's value is passed as the
  // editor's window style, so ES_PASSWORD in it hides the typing.
  if (column < 0 || column >= columnCount_) return FALSE;
  const int key = columns_[column].fieldKey;
  CxGridCell* cell = FindCell(row, key, false);
  if (cell == nullptr || cell->kind != kCxCellEdit) return FALSE;
  EndEdit();
  RECT rect;
  if (!DataCellRect(row, column, &rect)) return FALSE;
  const char* data = table_.GetFieldData(row, key);
  // The editor takes at most width - 1 characters of the field.
  const int width = table_.GetFieldWidth(key);
  const std::string text(data, strnlen(data, static_cast<std::size_t>(width)));
  const LOGFONTA& font = CellFont(cell) != nullptr ? *CellFont(cell) : settings_.cellFont;
  const DWORD style = static_cast<DWORD>(cell->value);
  cell->state = 1;  // before the editor takes the focus: the cell is not drawn under it
  editor_ = CxGridEditor::Open(hwnd_, row, key, rect, style, ::CreateFontIndirectA(&font),
                               text.c_str(), width - 1, settings_.charFilter);
  if (editor_ == nullptr) {
    // Looked up again instead of through the earlier pointer.
    if (CxGridCell* again = FindCell(row, key, false)) again->state = 0;
    return FALSE;
  }
  RepaintCell(row, key);
  return TRUE;
}

void CxGridBase::EndEdit() {
  if (editor_ == nullptr) return;
  // Ending the editor reports back through WM_NOTIFY to OnEditEnd, which clears editor_. The
  // comparison keeps an editor already ended by the focus change from being ended twice.
  CxGridEditor* editor = editor_;
  if (::GetFocus() == editor->Handle()) ::SetFocus(hwnd_);  // ends it through WM_KILLFOCUS
  if (editor_ == editor) editor->End();
}

HWND CxGridBase::GetEditorWindow() const { return editor_ != nullptr ? editor_->Handle() : nullptr; }

void CxGridBase::OnEditEnd(const CxGridNotify* notify) {
  // Cleared first, so that nothing called below sees an editor that has gone.
  editor_ = nullptr;
  const int row = notify->row, key = notify->column, endingKey = notify->extra;
  // Escape discards the text. Any other ending writes it back and keeps the cell an edit cell.
  if (endingKey != VK_ESCAPE) SetCellText(row, key, notify->text, kCxCellEdit);
  if (CxGridCell* cell = FindCell(row, key, false)) cell->state = 0;
  RepaintCell(row, key);
  // The key that ended the edit goes to the parent in the notification's extra member.
  SendNotify(kCxGridNotifyEditEnd, kCxGridDetailEdit, row, key, endingKey);
}

// ---- Cell tip ---------------------------------------------------------------------------------

BOOL CxGridBase::ShowCellTip(int displayRow, int column) {
  // Shows a tip with the cell's text over the cell, for a shown column of a visible display row.
  // It uses the grid's cell font even when the cell has its own.
  if (!settings_.cellTips || hwnd_ == nullptr) return FALSE;
  if (displayRow < 0 || displayRow >= GetVisibleRowCount() || !IsColumnShown(column)) return FALSE;
  const int row = displayRow + topRow_;
  const int key = columns_[column].fieldKey;
  const CxGridCell* cell = GetCell(row, key);
  char text[1024];
  const int length = ReadCellText(row, key, text);
  if (cell != nullptr && cell->kind == kCxCellEdit) {
    if (cell->state == 1) return FALSE;  // its editor is open
    if (cell->value & ES_PASSWORD) return FALSE;  // a password never shows in a tip
  }
  if (cell != nullptr && cell->kind == kCxCellChoice) {
    // The line shown in the cell.
    int start = 0, end = 0;
    ChoiceLine(text, length, cell->state, &start, &end);
    // The source and destination overlap, hence memmove.
    std::memmove(text, text + start, static_cast<std::size_t>(end - start));
    text[end - start] = '\0';
  }
  if (text[0] == '\0') return FALSE;
  const RECT rect = GetCellRect(displayRow, column);
  // The hover area is one pixel larger at the right and bottom than the cell.
  const RECT hover{rect.left, rect.top, rect.right + 1, rect.bottom + 1};
  // The tip window is made the first time one is shown.
  if (!tip_.IsCreated() && !tip_.Create(hwnd_)) return FALSE;
  return tip_.Show(rect, text, 0, &hover, &settings_.cellFont, settings_.tipText, settings_.tipBack)
             ? TRUE
             : FALSE;
}

void CxGridBase::HideCellTip() {
  if (tip_.IsCreated()) tip_.Hide();
}

// ---- Mouse state, repainting, notifications ----------------------------------------------------

void CxGridBase::SetMouseButtonDown(bool down, POINT pressPoint) {
  // The press point lets painting show a header cell pressed.
  buttonDown_ = down;
  pressPoint_ = pressPoint;
}

int CxGridBase::PressedHeaderColumn() const {
  // Only while the button is down, and only when the press fell inside a header cell, not near a
  // border.
  return buttonDown_ ? HitTestHeaderCell(pressPoint_.x, pressPoint_.y) : -1;
}

void CxGridBase::RepaintAll() {
  // No erase is asked for: every paint covers its whole clip.
  if (hwnd_ != nullptr) ::InvalidateRect(hwnd_, nullptr, FALSE);
}

void CxGridBase::RepaintHeaderCell(int column) {
  if (hwnd_ == nullptr) return;
  const RECT rect = GetHeaderCellRect(column);
  if (!::IsRectEmpty(&rect)) ::InvalidateRect(hwnd_, &rect, FALSE);
}

// Redraws the band of rows, clipped to the visible rows. Example: top row 10, 12 visible, rows
// 5..14 redraw display rows 0..4.
void CxGridBase::RepaintRows(int first, int last) {
  if (hwnd_ == nullptr || first < 0 || last < first) return;
  const int visible = GetVisibleRowCount();
  const int from = std::max(first, topRow_) - topRow_;
  const int to = std::min(last - topRow_, visible - 1);
  if (to < from) return;
  RECT client;
  client = ClientRect();
  const RECT band{client.left, settings_.headerHeight + from * settings_.rowHeight, client.right,
                  settings_.headerHeight + (to + 1) * settings_.rowHeight};
  ::InvalidateRect(hwnd_, &band, FALSE);
}

void CxGridBase::RepaintRow(int row) { RepaintRows(row, row); }

void CxGridBase::RepaintCell(int row, int key) {
  // Rows filled below the screen (nearly every row of a large fill) look no column up.
  if (hwnd_ == nullptr || !IsRowOnScreen(row)) return;
  RECT rect;
  if (DataCellRect(row, FindColumn(key), &rect)) ::InvalidateRect(hwnd_, &rect, FALSE);
}

// The owner when there is one, otherwise the parent.
HWND CxGridBase::NotificationTarget() const {
  if (hwnd_ == nullptr) return nullptr;
  HWND owner = ::GetWindow(hwnd_, GW_OWNER);
  return owner != nullptr ? owner : ::GetParent(hwnd_);
}

// Sent, so the target handles it before this returns, and its result is returned; 0 when there is
// no target. Callers put the field key in column, and text is empty.
LRESULT CxGridBase::SendNotify(UINT code, int detail, int row, int column, int extra) {
  HWND target = NotificationTarget();
  if (hwnd_ == nullptr || !::IsWindow(hwnd_) || target == nullptr || !::IsWindow(target)) return 0;
  CxGridNotify notify{};
  notify.hdr.hwndFrom = hwnd_;
  notify.hdr.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(hwnd_));
  notify.hdr.code = code;
  notify.detail = detail;
  notify.row = row;
  notify.column = column;
  notify.extra = extra;
  notify.text = "";
  return ::SendMessageA(target, WM_NOTIFY, notify.hdr.idFrom, reinterpret_cast<LPARAM>(&notify));
}

// Posted, so it arrives after the current message. The control id goes in the low word and the
// code in the high word.
void CxGridBase::PostCommand(WORD code) {
  HWND target = NotificationTarget();
  if (hwnd_ == nullptr || !::IsWindow(hwnd_) || target == nullptr || !::IsWindow(target)) return;
  const WORD id = static_cast<WORD>(::GetDlgCtrlID(hwnd_));
  ::PostMessageA(target, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(hwnd_));
}

// ---- Painting ---------------------------------------------------------------------------------

void CxGridBase::OnPaint() {
  // Paints the clip box into a bitmap of its size, then copies it to the screen at once. Example:
  // clip {100,50,300,150} gives a 200×100 bitmap, and the viewport origin (-100,-50) puts client
  // (100,50) at its corner.
  PAINTSTRUCT paint;
  HDC dc = ::BeginPaint(hwnd_, &paint);
  RECT clip;
  if (dc != nullptr && ::GetClipBox(dc, &clip) != NULLREGION && !::IsRectEmpty(&clip)) {
    const int width = clip.right - clip.left, height = clip.bottom - clip.top;
    fw::MemoryDC memory(dc, width, height);
    if (memory.Valid()) {
      // Painted off screen in client coordinates, then copied in one piece.
      ::SetViewportOrgEx(memory, -clip.left, -clip.top, nullptr);
      PaintArea(memory, clip);
      ::SetViewportOrgEx(memory, 0, 0, nullptr);
      ::BitBlt(dc, clip.left, clip.top, width, height, memory, 0, 0, SRCCOPY);
    } else {
      // Without a memory DC the grid paints straight to the screen.
      PaintArea(dc, clip);
    }
  }
  ::EndPaint(hwnd_, &paint);
}

void CxGridBase::PaintArea(HDC dc, const RECT& clip) {
  // Fonts are made once here and found through paint_ by the cells. The outer value is restored at
  // the end, so a nested paint leaves the caller's tools in place.
  PaintTools tools;
  tools.header.Reset(::CreateFontIndirectA(&settings_.headerFont));
  tools.cell.Reset(::CreateFontIndirectA(&settings_.cellFont));
  PaintTools* outer = paint_;
  paint_ = &tools;
  // RestoreDC at the end puts back every font, colour and mode the cells change.
  const int saved = ::SaveDC(dc);
  ::SetBkMode(dc, TRANSPARENT);

  const int headerHeight = settings_.headerHeight;
  const int rowHeight = std::max(1, static_cast<int>(settings_.rowHeight));
  const int pressed = PressedHeaderColumn();

  // The shown columns in painting order with their left edges.
  int order[kCxGridMaxColumns];
  int lefts[kCxGridMaxColumns];
  int shown = 0;
  int extentWidth = 0;
  // Records every shown column with width, in painting order. The match always returns false, so
  // all columns are visited, and extentWidth ends as the right edge of the last one.
  FindShownColumn([&](int column, int left, int width) {
    if (width > 0) {
      order[shown] = column;
      lefts[shown++] = left;
    }
    extentWidth = left + width;
    return false;
  });

  // Header cells are painted only when the clip reaches the header.
  if (headerHeight > 0 && clip.top < headerHeight) {
    for (int s = 0; s < shown; ++s) {
      const RECT rect{lefts[s], 0, lefts[s] + GetColumnWidth(order[s]), headerHeight};
      if (Intersects(rect, clip)) PaintHeaderCell(dc, order[s], rect, order[s] == pressed);
    }
  }

  // Only the rows that meet the clip box: the cost does not depend on the record count.
  const int visible = GetVisibleRowCount();
  if (visible > 0 && clip.bottom > headerHeight) {
    // The first and last display rows meeting the clip. Example: header 20, row height 16, clip
    // 50..100 gives rows 1..4.
    const int first = std::max(0, static_cast<int>(clip.top) - headerHeight) / rowHeight;
    const int last =
        std::min(visible - 1, (static_cast<int>(clip.bottom) - 1 - headerHeight) / rowHeight);
    for (int d = first; d <= last; ++d) {
      const int top = headerHeight + d * rowHeight;
      for (int s = 0; s < shown; ++s) {
        const RECT rect{lefts[s], top, lefts[s] + GetColumnWidth(order[s]), top + rowHeight};
        if (Intersects(rect, clip)) PaintCell(dc, d, order[s], rect);
      }
    }
  }

  const SIZE extent{extentWidth, GetGridExtent().cy};
  // Space right of the columns and below the last row takes the empty-area colour.
  if (clip.right > extent.cx)
    fw::FillSolid(dc, RECT{std::max<LONG>(clip.left, extent.cx), clip.top, clip.right, clip.bottom},
              settings_.emptyArea);
  if (clip.bottom > extent.cy && clip.left < extent.cx)
    fw::FillSolid(dc,
              RECT{clip.left, std::max<LONG>(clip.top, extent.cy), std::min<LONG>(clip.right, extent.cx),
                   clip.bottom},
              settings_.emptyArea);

  ::RestoreDC(dc, saved);
  paint_ = outer;
}

// Paints the header row of every shown column at its client position into any DC. The pressed
// state is drawn only when asked for.
void CxGridBase::PaintHeaderRow(HDC dc, bool withPressed) {
  PaintTools tools;
  tools.header.Reset(::CreateFontIndirectA(&settings_.headerFont));
  PaintTools* outer = paint_;
  paint_ = &tools;
  const int saved = ::SaveDC(dc);
  ::SetBkMode(dc, TRANSPARENT);
  const int pressed = withPressed ? PressedHeaderColumn() : -1;
  for (int i = 0; i < columnCount_; ++i) {
    if (!IsColumnShown(i) || GetColumnWidth(i) == 0) continue;
    const RECT rect = GetHeaderCellRect(i);
    PaintHeaderCell(dc, i, rect, i == pressed);
  }
  ::RestoreDC(dc, saved);
  paint_ = outer;
}

void CxGridBase::PaintHeaderCell(HDC dc, int column, const RECT& rect, bool pressed) {
  // A column's own colours override the grid's when they are not kCxGridDefaultColor.
  const CxGridColumn& col = columns_[column];
  const COLORREF back = col.headerBack != kCxGridDefaultColor ? col.headerBack : settings_.headerBack;
  const COLORREF textColor =
      col.headerText != kCxGridDefaultColor ? col.headerText : settings_.headerText;
  fw::FillSolid(dc, rect, back);

  {
    fw::Pen dark2(PS_SOLID, 2, settings_.headerDark);
    fw::Pen light2(PS_SOLID, 2, settings_.headerLight);
    fw::Pen dark1(PS_SOLID, 1, settings_.headerDark);
    // The raised bevel has a light top and left and a dark bottom and right. A pressed cell has
    // dark on both sides, thinner at the bottom and right.
    fw::SelectGuard keep(dc, pressed ? dark2.Get() : light2.Get());
    Line(dc, rect.left + 1, rect.top, rect.left + 1, rect.bottom - 2);
    Line(dc, rect.left + 1, rect.top + 1, rect.right - 2, rect.top + 1);
    ::SelectObject(dc, pressed ? dark1.Get() : dark2.Get());
    Line(dc, rect.right, rect.top, rect.right, rect.bottom - 1);
    Line(dc, rect.left, rect.bottom - 1, rect.right - 1, rect.bottom - 1);
  }

  int textEnd = rect.right - 3;
  // The sort arrow is a triangle of size d = height / 2 - 2 at the right. Example: height 24 gives
  // d 10, and the text stops 15 pixels from the right edge. It is drawn in highlight one pixel
  // down-right, then in shadow, for an etched look.
  if (col.fieldKey == sortKey_ && sortDirection_ != 0) {
    const int height = rect.bottom - rect.top;
    const int d = height / 2 - 2;
    const int y0 = rect.bottom - d - 5;
    const int x0 = rect.right - d - 4;
    POINT corners[3];
    // A negative direction puts the apex at the bottom and a positive one at the top.
    if (sortDirection_ < 0) {
      corners[0] = POINT{x0, y0};
      corners[1] = POINT{x0 + d / 2, y0 + d};
      corners[2] = POINT{rect.right - 4, y0};
    } else {
      corners[0] = POINT{x0, y0 + d};
      corners[1] = POINT{x0 + d / 2, y0};
      corners[2] = POINT{rect.right - 4, y0 + d};
    }
    fw::Pen highlight(PS_SOLID, 1, ::GetSysColor(COLOR_BTNHIGHLIGHT));
    fw::Pen shadow(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
    fw::SelectGuard keep(dc, highlight.Get());
    for (int pass = 0; pass < 2; ++pass) {
      const int offset = pass == 0 ? 1 : 0;
      if (pass == 1) ::SelectObject(dc, shadow.Get());
      ::MoveToEx(dc, corners[2].x + offset, corners[2].y + offset, nullptr);
      for (const POINT& corner : corners) ::LineTo(dc, corner.x + offset, corner.y + offset);
    }
    textEnd = rect.right - d - 5;
  }

  const char* title = table_.GetFieldName(col.fieldKey);
  if (title == nullptr) title = col.name;
  fw::Font own;
  // Outside a paint, or when the paint's header font could not be made, a font is made for this
  // call only.
  HFONT font = paint_ != nullptr ? paint_->header.Get() : nullptr;
  if (font == nullptr) {
    own.Reset(::CreateFontIndirectA(&settings_.headerFont));
    font = own.Get();
  }
  FontScope keepFont(dc, paint_, font);
  ::SetTextColor(dc, textColor);
  ::SetBkColor(dc, back);
  RECT textRect{rect.left + 3, rect.top, textEnd, rect.bottom};
  UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
  if (col.rightAligned) format |= DT_RIGHT;
  ::DrawTextA(dc, title, -1, &textRect, format);
}

// Background priority: filled selection, then the cell's colour, then alternating row colours by
// record number (even rows B, odd rows A), then rowColorA. Text colour follows the same order
// without the alternation.
void CxGridBase::PaintCell(HDC dc, int displayRow, int column, const RECT& rect) {
  const CxGridColumn& col = columns_[column];
  const int row = displayRow + topRow_;
  const int key = col.fieldKey;
  const CxGridRowExtra* extra = RowExtra(row);
  const CxGridCell* cell = GetCell(row, key);
  const bool selected = extra != nullptr && extra->selected;
  const bool fillSelected = selected && !settings_.outlineSelection;

  COLORREF back;
  if (fillSelected) {
    back = settings_.selectedBack;
  } else if (cell != nullptr && cell->back != kCxGridDefaultColor) {
    back = cell->back;
  } else if (settings_.alternateRows) {
    back = row % 2 == 0 ? settings_.rowColorB : settings_.rowColorA;
  } else {
    back = settings_.rowColorA;
  }
  fw::FillSolid(dc, rect, back);
  // An outline selection frames the whole row: top and bottom on every cell, the left side on the
  // first shown column and the right side on the last shown column with a width.
  if (selected && settings_.outlineSelection) {
    const COLORREF outline = settings_.selectedBack;
    HLine(dc, rect.left, rect.right, rect.top, outline);
    HLine(dc, rect.left, rect.right, rect.bottom - 1, outline);
    const int firstShown = fixedColumns_ > 0 ? 0 : firstScrolled_;
    if (column == firstShown) VLine(dc, rect.left, rect.top, rect.bottom, outline);
    int lastWide = -1;
    for (int i = columnCount_ - 1; i >= 0; --i) {
      if (IsColumnShown(i) && GetColumnWidth(i) > 0) {
        lastWide = i;
        break;
      }
    }
    if (column == lastWide) VLine(dc, rect.right - 1, rect.top, rect.bottom, outline);
  }

  // The fixed columns get the dark colour on their right edge, which marks where scrolling starts.
  if (settings_.verticalLines) {
    VLine(dc, rect.right - 1, rect.top, rect.bottom - 1,
          column < fixedColumns_ ? settings_.darkGrid : settings_.lightGrid);
  }
  if (settings_.horizontalLines) HLine(dc, rect.left, rect.right, rect.bottom - 1, settings_.lightGrid);

  const COLORREF textColor = fillSelected ? settings_.selectedText
                             : cell != nullptr && cell->text != kCxGridDefaultColor ? cell->text
                                                                                     : settings_.cellText;
  ::SetTextColor(dc, textColor);
  ::SetBkColor(dc, back);

  fw::Font gridFontOwn;
  HFONT gridFont = paint_ != nullptr ? paint_->cell.Get() : nullptr;
  if (gridFont == nullptr) {
    gridFontOwn.Reset(::CreateFontIndirectA(&settings_.cellFont));
    gridFont = gridFontOwn.Get();
  }
  char text[1024];
  // PaintCell's buffer is the 1024 bytes ReadCellText needs.
  const int length = ReadCellText(row, key, text);
  UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
  if (col.rightAligned) format |= DT_RIGHT;
  const int height = rect.bottom - rect.top;
  const int kind = cell != nullptr ? cell->kind : kCxCellText;

  switch (kind) {
    case kCxCellCheckBox: {
      // The same box ClickCell tests, with the text right of it.
      RECT box{rect.left + 3, rect.top + 3, rect.left + height - 3, rect.bottom - 3};
      ::DrawFrameControl(dc, &box, DFC_BUTTON,
                         DFCS_BUTTONCHECK | (cell->value != 0 ? DFCS_CHECKED : 0));
      RECT textRect{box.right + 3, rect.top + 2, rect.right - 3, rect.bottom - 2};
      FontScope keep(dc, paint_, gridFont);
      ::DrawTextA(dc, text, length, &textRect, format);
      break;
    }
    case kCxCellImage: {
      const int e = (height - images_.height) / 2;
      const int number = cell->value;
      if (images_.image != nullptr && images_.mask != nullptr && number >= 0 &&
          number < images_.count) {
        HDC strip = ::CreateCompatibleDC(dc);
        if (strip != nullptr) {
          // Picture number = value, taken from the strip. A number outside the strip or a missing
          // bitmap draws no picture, only the text.
          const int sx = images_.vertical ? 0 : number * images_.width;
          const int sy = images_.vertical ? number * images_.height : 0;
          // The mask ANDed first, the picture ORed over it: the usual two-step transparent copy.
          HGDIOBJ previous = ::SelectObject(strip, images_.mask);
          ::BitBlt(dc, rect.left + e, rect.top + e, images_.width, images_.height, strip, sx, sy,
                   SRCAND);
          ::SelectObject(strip, images_.image);
          ::BitBlt(dc, rect.left + e, rect.top + e, images_.width, images_.height, strip, sx, sy,
                   SRCPAINT);
          ::SelectObject(strip, previous);
          ::DeleteDC(strip);
        }
      }
      // The text starts one row height in, leaving a square for the picture.
      RECT textRect{rect.left + settings_.rowHeight, rect.top + 2, rect.right - 3, rect.bottom - 2};
      FontScope keep(dc, paint_, gridFont);
      ::DrawTextA(dc, text, length, &textRect, format);
      break;
    }
    case kCxCellEdit: {
      // While the editor is open (state 1), nothing is drawn under it.
      if (cell->state == 0) {
        std::string shown(text, static_cast<std::size_t>(length));
        if (cell->value & ES_PASSWORD) {
          // One star per character (a double-byte character is one).
          std::string stars;
          // Stars are counted by CharNextA characters over the text.
          for (const char* p = text; *p != '\0'; p = ::CharNextA(p)) stars.push_back('*');
          shown = stars;
        }
        RECT textRect{rect.left + 3, rect.top + 2, rect.right - 3, rect.bottom - 2};
        FontScope keep(dc, paint_, gridFont);
        ::DrawTextA(dc, shown.c_str(), static_cast<int>(shown.size()), &textRect, format);
      }
      const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
      // A two-pixel shadow line at the bottom marks the cell as editable.
      HLine(dc, rect.left + 1, rect.right - 2, rect.bottom - 3, shadow);
      HLine(dc, rect.left + 1, rect.right - 2, rect.bottom - 2, shadow);
      break;
    }
    case kCxCellChoice: {
      // The drop button is a square at the right, and the text stops before it.
      RECT button{rect.right - height, rect.top, rect.right, rect.bottom};
      ::DrawFrameControl(dc, &button, DFC_SCROLL, DFCS_SCROLLDOWN);
      // Line state + 1 of the choices (the first line is line 1).
      int start = 0, end = 0;
      ChoiceLine(text, length, cell->state, &start, &end);
      RECT textRect{rect.left + 3, rect.top + 2, button.left - 3, rect.bottom - 2};
      FontScope keep(dc, paint_, gridFont);
      ::DrawTextA(dc, text + start, end - start, &textRect, format);
      break;
    }
    default: {
      fw::Font own;
      HFONT font = gridFont;
      // Only plain cells use a cell's own font. During a paint it comes from the paint's cache;
      // otherwise it is made for this cell only.
      if (const LOGFONTA* cellFont = CellFont(cell)) {
        if (paint_ != nullptr) {
          font = paint_->Own(*cellFont);
        } else {
          own.Reset(::CreateFontIndirectA(cellFont));
          font = own.Get();
        }
      }
      RECT textRect{rect.left + 3, rect.top + 2, rect.right - 3, rect.bottom - 2};
      FontScope keep(dc, paint_, font);
      ::DrawTextA(dc, text, length, &textRect, format);
      break;
    }
  }
}

// ---- Messages ---------------------------------------------------------------------------------

int CxGridBase::OnCreate(CREATESTRUCTA*) {
  // A failing default handler makes creation fail.
  if (Default() == -1) return -1;
  return 0;
}

void CxGridBase::OnSize() {
  // Ignored while UpdateScrollBars or Create shows or hides bars.
  if (inSize_) return;
  UpdateScrollBars();
  RepaintAll();
}

// Only the current row is redrawn.
void CxGridBase::OnFocusChange(bool) { RepaintRow(currentRow_); }

void CxGridBase::OnDestroy() {
  if (editor_ != nullptr) {
    // The editor goes with the grid; nothing is reported to a grid being destroyed.
    editor_->DetachGrid();
    editor_ = nullptr;
  }
  tip_.Destroy();
}

LRESULT CxGridBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Every change of the client area passes here first.
  // So does a change of the system's scroll bar sizes, which are read with it.
  if (message == WM_NCCALCSIZE || message == WM_SIZE || message == WM_WINDOWPOSCHANGED ||
      message == WM_STYLECHANGED || message == WM_NCDESTROY || message == WM_SETTINGCHANGE ||
      message == WM_THEMECHANGED) {
    // Marks the cached client rectangle and bar sizes stale, so the next ClientRect reads them
    // again.
    clientOf_ = nullptr;
  }
  switch (message) {
    case WM_CREATE:
      return OnCreate(reinterpret_cast<CREATESTRUCTA*>(lParam));
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_ERASEBKGND:
      return TRUE;  // everything is painted in WM_PAINT
    case WM_PRINTCLIENT:  // printing (WM_PRINT, PrintWindow): the whole client area
      // Painted straight into the caller's DC, without the memory bitmap.
      PaintArea(reinterpret_cast<HDC>(wParam), ClientRect());
      return 0;
    case WM_SIZE: {
      // Default handling runs before the bars are recomputed for the new size.
      const LRESULT result = Default();
      OnSize();
      return result;
    }
    case WM_HSCROLL:
      // The whole wParam is kept for ThumbPosition, which needs more than the 16-bit position.
      thumbWParam_ = wParam;
      OnHScroll(LOWORD(wParam));
      return 0;
    case WM_VSCROLL:
      thumbWParam_ = wParam;
      OnVScroll(LOWORD(wParam));
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      const LRESULT result = Default();
      OnFocusChange(message == WM_SETFOCUS);
      return result;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      // Only the open editor's end notification is handled here; all others go to the base window.
      if (header != nullptr && header->idFrom == kCxGridEditorId &&
          header->code == kCxGridNotifyEditEnd && editor_ != nullptr &&
          header->hwndFrom == editor_->Handle()) {
        OnEditEnd(reinterpret_cast<const CxGridNotify*>(lParam));
        return 0;
      }
      break;
    }
    case WM_DESTROY:
      OnDestroy();
      break;
    case kCxGridRedrawBarsMessage:
      // Cleared first, so that changes made from here on can post again. The deferred vertical
      // range is applied, then each shown bar is set again with its own range and position and
      // repainted once.
      barsRedrawPosted_ = false;
      ApplyVerticalBar();
      for (int bar : {SB_HORZ, SB_VERT}) {
        if (!(scrollFlags_ & (bar == SB_HORZ ? 1 : 2))) continue;
        SCROLLINFO info{sizeof info, SIF_RANGE | SIF_POS, 0, 0, 0, 0, 0};
        if (::GetScrollInfo(hwnd_, bar, &info)) {
          info.fMask = SIF_RANGE | SIF_POS | SIF_DISABLENOSCROLL;
          ::SetScrollInfo(hwnd_, bar, &info, TRUE);
        }
      }
      return 0;
    default:
      break;
  }
  return fw::Window::WindowProc(message, wParam, lParam);
}
