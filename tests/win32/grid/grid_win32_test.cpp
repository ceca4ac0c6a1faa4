// The grid view under Wine: geometry and hit tests, scroll bars and scrolling, current
// row and selection, sorting, clicks on the cell kinds, the in-place editor, the cell
// tip and the painted pixels. Every grid is a child of one shown top-level window that
// records what the grid tells its owner.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "controls/win32/cx_grid_base.h"
#include "framework/application.h"
#include "framework/gdi.h"
#include "tests/kit/win32/message_pump.h"
#include "tests/kit/win32/window_shot.h"

namespace {

// One application object for the whole run; Pump hands it to PumpWaitingMessages, so posted
// messages go through its pre-translation as they would when typed.
fw::Application g_app;

// A copy of one grid notification's fields, kept so a test can inspect it after the WM_NOTIFY has
// returned.
struct Notice {
  UINT code;
  int detail;
  int row;
  // The data row the notification names; for top-row notices it is the new top row.
  int column;
  int extra;
  // The sending window, taken from hdr.hwndFrom; tests compare it with the grid's handle.
  HWND from;
};

// A WM_COMMAND as the owner received it; tests expect wParam MAKEWPARAM(77, 0), with the grid's
// control id in the low word, and lParam holding the grid's handle.
struct Command {
  WPARAM wParam;
  LPARAM lParam;
};

// The grid's owner: records notifications and commands.
class Owner : public fw::Window {
 public:
  std::vector<Notice> notices;
  std::vector<Command> commands;
  std::vector<UINT> mouse;  // mouse messages that reached the owner itself

  // Returns copies of the recorded notices with the given code, in arrival order, so an index such
  // as tops[6] means the seventh notice of that code.
  std::vector<Notice> Codes(UINT code) const {
    std::vector<Notice> out;
    for (const Notice& n : notices)
      if (n.code == code) out.push_back(n);
    return out;
  }

 protected:
  // WM_NOTIFY is handled here and not passed to the base class; every other message goes on to
  // fw::Window.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_NOTIFY) {
      const auto* n = reinterpret_cast<const CxGridNotify*>(lParam);
      // Only the grid's own notifications (the edit control's are WM_COMMAND).
      if (n->hdr.code >= kCxGridNotifyClick && n->hdr.code <= kCxGridNotifyTopRow) {
        notices.push_back({n->hdr.code, n->detail, n->row, n->column, n->extra, n->hdr.hwndFrom});
        // Every grid notification must carry a non-null text pointer, whatever its code.
        EXPECT_NE(n->text, nullptr);
      }
      // Every WM_NOTIFY, recorded or not, is answered with 0.
      return 0;
    }
    return fw::Window::WindowProc(message, wParam, lParam);
  }
  // Records the command and reports it as handled.
  bool OnCommand(WPARAM wParam, LPARAM lParam) override {
    commands.push_back({wParam, lParam});
    return true;
  }
};

// A grid that counts the mouse messages reaching it (the tip passes them on).
class SpyGrid : public CxGridBase {
 public:
  // Messages that reached the grid window in order: mouse moves, left and right button presses,
  // double clicks and key downs.
  std::vector<UINT> mouse;
  // The lParam of each entry in mouse, read as client coordinates; for WM_KEYDOWN it holds key
  // data, not a point.
  std::vector<POINT> points;

 protected:
  // These messages are swallowed with 0 and never reach CxGridBase, so tests drive clicks through
  // ClickAt rather than mouse messages; all other messages, scrolling included, still reach the
  // grid.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK ||
        message == WM_RBUTTONDOWN || message == WM_KEYDOWN) {
      mouse.push_back(message);
      // Casting each word to short keeps a coordinate left of or above the client area negative
      // instead of turning it into a large positive number.
      points.push_back(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
      return 0;
    }
    return CxGridBase::WindowProc(message, wParam, lParam);
  }
};

// Serves every message already waiting; tests call it after actions whose effects arrive through
// the queue.
void Pump() { PumpWaitingMessages(&g_app); }

// The owner window, made and shown once for the whole run (hiding a shown top-level
// window is slow under Wine).
Owner& SharedOwner() {
  // Built on the first call and never deleted, so the same 640x480 popup is the parent of every
  // test's grid for the rest of the run.
  static Owner* owner = [] {
    auto* o = new Owner;
    o->Create(nullptr, "grid test", WS_POPUP | WS_VISIBLE, RECT{40, 40, 680, 520}, nullptr);
    ::SetForegroundWindow(o->Handle());
    // Lets creation, show and activation messages finish before the first test starts.
    Pump();
    return o;
  }();
  return *owner;
}

std::string Text(const CxGridBase& grid, int row, int key) {
  const char* data = grid.GetCellData(row, key);
  const int width = grid.Table().GetFieldWidth(key);
  return data != nullptr ? std::string(data, strnlen(data, static_cast<size_t>(width))) : "<none>";
}

// Counts pixels in [left, right) x [top, bottom) whose R + G + B is below 150: black (0) counts,
// the grid-line grey 192 (sum 576) does not.
int DarkPixels(const WindowShot& shot, const RECT& r) {
  int count = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const COLORREF c = shot.Pixel(x, y);
      if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 150) ++count;
    }
  return count;
}

// A strip of three 12x12 images (red, green, blue discs) and its mask, side by side or
// one above the other.
const COLORREF kStripColours[3] = {RGB(220, 0, 0), RGB(0, 160, 0), RGB(0, 0, 220)};

// The image is black with three 11x11 discs at x (or y) 0, 12 and 24; the mask is white with black
// discs in the same places. Both bitmaps go back to the caller through the out parameters.
void MakeStrip(bool vertical, HBITMAP* image, HBITMAP* mask) {
  const int width = vertical ? 12 : 36, height = vertical ? 36 : 12;
  // The bitmaps are made compatible with the screen, so both get the screen's colour depth; a
  // bitmap compatible with a fresh memory DC would be monochrome.
  HDC screen = ::GetDC(nullptr);
  *image = ::CreateCompatibleBitmap(screen, width, height);
  *mask = ::CreateCompatibleBitmap(screen, width, height);
  // The memory DC does not need the screen DC after this point, so the screen DC is released at
  // once.
  HDC dc = ::CreateCompatibleDC(screen);
  ::ReleaseDC(nullptr, screen);
  const RECT all{0, 0, width, height};
  // The DC's original bitmap is kept so it can be selected back before DeleteDC, leaving neither
  // strip bitmap selected into a deleted DC.
  HGDIOBJ old = ::SelectObject(dc, *image);
  ::SelectObject(dc, ::GetStockObject(NULL_PEN));
  ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  for (int i = 0; i < 3; ++i) {
    // A temporary brush for each disc; the previous brush is selected back before the brush goes
    // out of scope at the end of the iteration.
    fw::Brush brush(kStripColours[i]);
    HGDIOBJ previous = ::SelectObject(dc, brush);
    // For the third disc (i = 2) this gives x = 24, y = 0 in a horizontal strip and x = 0, y = 24
    // in a vertical one.
    const int x = vertical ? 0 : i * 12, y = vertical ? i * 12 : 0;
    ::Ellipse(dc, x + 1, y + 1, x + 12, y + 12);
    ::SelectObject(dc, previous);
  }
  ::SelectObject(dc, *mask);
  ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  ::SelectObject(dc, ::GetStockObject(BLACK_BRUSH));
  // Black discs on white in the mask, at the same places as the coloured discs in the image.
  for (int i = 0; i < 3; ++i) {
    const int x = vertical ? 0 : i * 12, y = vertical ? i * 12 : 0;
    ::Ellipse(dc, x + 1, y + 1, x + 12, y + 12);
  }
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
}

// Each test gets a fresh SpyGrid as a child of the one shared owner window.
class GridTest : public ::testing::Test {
 protected:
  // The owner outlives every test, so the notices and commands left by earlier tests are cleared
  // here.
  void SetUp() override {
    owner_ = &SharedOwner();
    ASSERT_NE(owner_->Handle(), nullptr);
    owner_->notices.clear();
    owner_->commands.clear();
  }
  // Serves what the test left queued while the grid still exists, then destroys the grid and
  // serves the messages its destruction produces.
  void TearDown() override {
    Pump();
    if (grid_.Handle() != nullptr) grid_.DestroyWindow();
    Pump();
  }

  // A grid of the given client size with columns (name, byte width, pixel width, type).
  struct Col {
    const char* name;
    int bytes;
    int pixels;
    char type;
    // Decimal places, passed to AddColumn as its sixth argument.
    int decimals;
    // Passed to AddColumn as its third argument; the sort fixture sets it for the numeric price
    // column.
    int right;
  };
  // Control id 77 becomes the low word of the WM_COMMAND the owner receives. A failed ASSERT here
  // ends only this helper, so the calling test keeps running.
  void Make(int width, int height, std::vector<Col> cols, int fixed = 0, int maxColumns = 16) {
    ASSERT_TRUE(grid_.Create(maxColumns, fixed, RECT{0, 0, width, height}, owner_, 77));
    for (const Col& c : cols)
      ASSERT_GE(grid_.AddColumn(c.name, c.bytes, c.right, c.pixels, c.type, c.decimals), 0);
  }
  // Rows with the texts given per column (by field key = column index).
  void Rows(const std::vector<std::vector<const char*>>& rows) {
    // Every row gets item data 0 and is filled by field key, texts[k] going into key k.
    for (const auto& texts : rows) {
      const int row = grid_.AddRow(0);
      for (size_t k = 0; k < texts.size(); ++k)
        ASSERT_TRUE(grid_.SetCellText(row, static_cast<int>(k), texts[k]));
    }
  }
  // Row i gets item data i and its own number as the text of key 0.
  void PlainRows(int count) {
    for (int i = 0; i < count; ++i) {
      const int row = grid_.AddRow(i);
      grid_.SetCellText(row, 0, std::to_string(i).c_str());
    }
  }
  // The texts of one key in record order, which is how the tests read the order left by a sort.
  std::vector<std::string> Column(int key) {
    std::vector<std::string> out;
    for (int r = 0; r < grid_.GetRecordCount(); ++r) out.push_back(Text(grid_, r, key));
    return out;
  }
  // Client point of the middle of a data row's cell.
  POINT CellPoint(int row, int column) {
    // GetCellRect takes a row relative to the top visible row, so with top row 3, data row 5
    // becomes screen row 2.
    const RECT r = grid_.GetCellRect(row - grid_.GetTopRow(), column);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // Clicks through ClickAt at the cell's middle, since SpyGrid would swallow a real button
  // message.
  void Click(int row, int column, int modifier = kCxClickPlain) {
    const POINT p = CellPoint(row, column);
    grid_.ClickAt(p.x, p.y, modifier);
  }
  // Selected record numbers in ascending order.
  std::vector<int> Selected() {
    std::vector<int> out;
    for (int r = 0; r < grid_.GetRecordCount(); ++r)
      if (grid_.IsRowSelected(r)) out.push_back(r);
    return out;
  }
  // The thumb position rides in the high word, as WM_HSCROLL and WM_VSCROLL carry it for
  // SB_THUMBPOSITION and SB_THUMBTRACK; lParam 0 means the window's own scroll bar.
  void Scroll(UINT message, int code, int thumb = 0) {
    grid_.SendMessage(message, MAKEWPARAM(code, thumb), 0);
  }
  // Null while no editor is open.
  HWND EditorWindow() { return grid_.GetEditorWindow(); }
  // Reads at most 255 characters of the editor's text.
  std::string EditorText() {
    char text[256] = {};
    ::GetWindowTextA(EditorWindow(), text, sizeof text);
    return text;
  }
  // Sends each character straight to the editor, bypassing the application's pre-translation; the
  // cast keeps bytes at or above 0x80 from turning negative. lParam 1 is a repeat count of 1.
  void Type(const char* chars) {
    for (const char* p = chars; *p != '\0'; ++p)
      ::SendMessageA(EditorWindow(), WM_CHAR, static_cast<unsigned char>(*p), 1);
  }

  Owner* owner_ = nullptr;
  SpyGrid grid_;
};

// ---- Creation and columns ------------------------------------------------------------------

TEST_F(GridTest, CreationRefusesTooManyColumnsAndAMissingParent) {
  // 65 columns are refused and no window is left behind; 64 are accepted further down.
  CxGridBase wide;
  EXPECT_FALSE(wide.Create(65, 0, RECT{0, 0, 100, 100}, owner_, 1));
  EXPECT_EQ(wide.Handle(), nullptr);
  CxGridBase orphan;
  // The cast selects the fw::Window* overload of Create; a null parent is refused.
  EXPECT_FALSE(orphan.Create(3, 0, RECT{0, 0, 100, 100}, static_cast<fw::Window*>(nullptr), 1));
  ASSERT_TRUE(grid_.Create(64, 5, RECT{0, 0, 100, 100}, owner_, 77));
  char name[32] = {};
  ::GetClassNameA(grid_.Handle(), name, sizeof name);
  EXPECT_STREQ(name, "MFCxGridBase");
  EXPECT_EQ(grid_.GetFixedColumnCount(), 5);
  // With 5 fixed columns, the first column that can scroll is the one right after them.
  EXPECT_EQ(grid_.GetFirstScrolledColumn(), 5);
  // Neither bar is shown without rows or columns; bit 1 is the horizontal bar and bit 2 the
  // vertical one, as the scrolling tests show.
  EXPECT_EQ(grid_.GetScrollFlags(), 0);
}

TEST_F(GridTest, AddColumnStopsAtTheMaximumAndRefusesOtherTypes) {
  // At most 3 columns, the first of them fixed.
  ASSERT_TRUE(grid_.Create(3, 1, RECT{0, 0, 300, 200}, owner_, 77));
  EXPECT_EQ(grid_.AddColumn("a", 8, 0, 50, 'C', 0), 0);
  // 'X' is not a known field type, so the column is refused and no index is used up.
  EXPECT_EQ(grid_.AddColumn("b", 8, 1, 50, 'X', 0), -1);
  // The seventh argument chooses field key 40 instead of the next free key; type 'N' becomes
  // kCxFieldNumeric.
  EXPECT_EQ(grid_.AddColumn("b", 8, 1, 50, 'N', 2, 40), 1);
  EXPECT_EQ(grid_.AddColumn("c", 8, 0, 50, 'C', 0), 2);
  // A fourth column goes past the maximum of 3 and is refused.
  EXPECT_EQ(grid_.AddColumn("d", 8, 0, 50, 'C', 0), -1);
  EXPECT_EQ(grid_.Table().GetFieldCount(), 3) << "no field for a refused column";
  EXPECT_EQ(grid_.GetColumn(1)->fieldKey, 40);
  EXPECT_EQ(grid_.GetColumn(1)->type, kCxFieldNumeric);
  EXPECT_EQ(grid_.GetColumn(1)->headerBack, kCxGridDefaultColor);
  // With the default key the column takes the current field count: fields 0 and 40 exist, so "c"
  // gets key 2.
  EXPECT_EQ(grid_.GetColumn(2)->fieldKey, 2) << "key -1 is the field count";
}

TEST_F(GridTest, TableExceptionsPassThroughAddColumn) {
  // Once the table holds a row it throws CxException on a new field, and AddColumn lets the
  // exception through.
  Make(300, 200, {{"a", 8, 50, 'C', 0, 0}});
  grid_.AddRow(0);
  EXPECT_THROW(grid_.AddColumn("b", 8, 0, 50, 'C', 0), CxException);
}

// ---- Geometry and hit tests ------------------------------------------------------------------

TEST_F(GridTest, HitTestsFollowColumnsRowsAndBorders) {
  // Columns span x 0..99, 100..179 and 180..279; the header is 20 pixels high and each row 18.
  Make(300, 200, {{"a", 8, 100, 'C', 0, 0}, {"b", 8, 80, 'C', 0, 0}, {"c", 8, 100, 'C', 0, 0}});
  PlainRows(5);
  struct Case {
    const char* what;
    int x, y;
    int column, header, border, row;
  };
  // Traced from the table: the body column hit leaves out each column's left edge pixel (x 0 and
  // 100 give -1); a header cell leaves out 3-pixel bands at both sides (3..97 for column 0); a
  // border is hit within 1 pixel of a column's right edge (99..101, 180, 281) and only in the
  // header; the row hit ignores x, with row r covering y 20 + 18r .. 37 + 18r.
  const Case cases[] = {
      {"on column 0's left edge", 0, 30, -1, -1, -1, 0},
      {"inside column 0", 1, 30, 0, -1, -1, 0},
      {"on column 1's left edge", 100, 30, -1, -1, -1, 0},
      {"last pixel of column 2", 279, 30, 2, -1, -1, 0},
      {"right of the last column", 285, 30, -1, -1, -1, 0},
      {"header: in the left border band", 2, 10, 0, -1, -1, -1},
      {"header: first pixel past the band", 3, 10, 0, 0, -1, -1},
      {"header: last pixel before the band", 97, 10, 0, 0, -1, -1},
      {"header: right band of column 0", 98, 10, 0, -1, -1, -1},
      {"header: border of column 0", 99, 10, 0, -1, 0, -1},
      {"header: on the border", 100, 10, -1, -1, 0, -1},
      {"header: border, other side", 101, 10, 1, -1, 0, -1},
      {"header: past the border band", 102, 10, 1, -1, -1, -1},
      {"header: border of column 1", 180, 10, -1, -1, 1, -1},
      {"header: border of the last column", 281, 10, -1, -1, 2, -1},
      {"last header line", 50, 19, 0, 0, -1, -1},
      {"first row line", 50, 20, 0, -1, -1, 0},
      {"last line of row 0", 50, 37, 0, -1, -1, 0},
      {"first line of row 1", 50, 38, 0, -1, -1, 1},
      {"last line of row 4", 50, 109, 0, -1, -1, 4},
      {"below the last row", 50, 110, 0, -1, -1, -1},
      {"far below the last row", 50, 190, 0, -1, -1, -1},
      {"border band below the header", 100, 25, -1, -1, -1, 0},
  };
  // SCOPED_TRACE puts each case's description into any failure message.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(grid_.HitTestColumn(c.x, c.y), c.column);
    EXPECT_EQ(grid_.HitTestHeaderCell(c.x, c.y), c.header);
    EXPECT_EQ(grid_.HitTestBorder(c.x, c.y), c.border);
    EXPECT_EQ(grid_.HitTestRow(c.x, c.y), c.row);
  }
  const RECT header = grid_.GetHeaderCellRect(1);
  EXPECT_EQ(header.left, 100);
  EXPECT_EQ(header.right, 180);
  EXPECT_EQ(header.bottom, 20);
  const RECT cell = grid_.GetCellRect(2, 2);
  EXPECT_EQ(cell.left, 180);
  // Row 2 starts at 20 + 2 * 18 = 56.
  EXPECT_EQ(cell.top, 20 + 2 * 18);
  EXPECT_EQ(cell.bottom, 20 + 3 * 18);
  // Ten rows would fit in (200 - 20) / 18, but only 5 records exist.
  EXPECT_EQ(grid_.GetVisibleRowCount(), 5);
  // 100 + 80 + 100 = 280 wide and 20 + 5 * 18 = 110 high.
  EXPECT_EQ(grid_.GetGridExtent().cx, 280);
  EXPECT_EQ(grid_.GetGridExtent().cy, 20 + 5 * 18);
}

TEST_F(GridTest, WithoutAHeaderRowsStartAtTheTopAndNoHeaderHitExists) {
  ASSERT_TRUE(grid_.Create(4, 0, RECT{0, 0, 300, 200}, owner_, 77));
  // With the header height at 0, row 0 starts at y 0 and row 1 at y 18.
  grid_.SetHeaderHeight(0);
  grid_.AddColumn("a", 8, 0, 100, 'C', 0);
  PlainRows(3);
  EXPECT_EQ(grid_.HitTestRow(10, 0), 0);
  EXPECT_EQ(grid_.HitTestRow(10, 18), 1);
  // x 100 is a column boundary, yet with no header there is no header cell or border to hit.
  for (int x : {50, 99, 100, 101}) {
    EXPECT_EQ(grid_.HitTestHeaderCell(x, 0), -1);
    EXPECT_EQ(grid_.HitTestBorder(x, 0), -1);
  }
}

TEST_F(GridTest, ScrolledOutColumnsAreNotHitAndFixedOnesStay) {
  // One fixed 50-pixel column and four 100-pixel ones: 450 pixels in a 300-pixel grid.
  Make(300, 200,
       {{"f", 8, 50, 'C', 0, 0}, {"a", 8, 100, 'C', 0, 0}, {"b", 8, 100, 'C', 0, 0},
        {"c", 8, 100, 'C', 0, 0}, {"d", 8, 100, 'C', 0, 0}},
       1);
  PlainRows(3);
  // One line right scrolls column 1 out, so it has no x (-1) and column 2 starts right after the
  // fixed column at x 50.
  Scroll(WM_HSCROLL, SB_LINERIGHT);
  EXPECT_EQ(grid_.GetFirstScrolledColumn(), 2);
  EXPECT_EQ(grid_.HitTestColumn(25, 30), 0) << "the fixed column stays at the left";
  EXPECT_EQ(grid_.HitTestColumn(60, 30), 2) << "column 1 scrolled out";
  EXPECT_EQ(grid_.GetColumnX(1), -1);
  EXPECT_EQ(grid_.GetColumnX(2), 50);
  // x 150 = 50 + 100 is column 2's right edge, so the header border there belongs to column 2.
  EXPECT_EQ(grid_.HitTestBorder(150, 10), 2);
  // A hidden column is 0 wide everywhere.
  grid_.SetColumnHidden(2, TRUE);
  EXPECT_EQ(grid_.HitTestColumn(60, 30), 3);
  EXPECT_EQ(grid_.GetColumnX(3), 50);
}

TEST_F(GridTest, MovedColumnsKeepTheirFieldsAndShiftTheOthers) {
  // Widths 50, 60, 70 and 80, with keys equal to the starting indices.
  Make(400, 200, {{"a", 8, 50, 'C', 0, 0}, {"b", 8, 60, 'C', 0, 0}, {"c", 8, 70, 'C', 0, 0},
                  {"d", 8, 80, 'C', 0, 0}});
  auto keys = [&] {
    std::vector<int> out;
    for (int i = 0; i < grid_.GetColumnCount(); ++i) out.push_back(grid_.GetColumn(i)->fieldKey);
    return out;
  };
  // The column at index 3 is taken out and put in at index 1, and the columns in between shift
  // right: keys 0, 3, 1, 2. Column 3 (key 2) then starts at 50 + 80 + 60 = 190.
  EXPECT_TRUE(grid_.MoveColumn(3, 1));
  EXPECT_EQ(keys(), std::vector<int>({0, 3, 1, 2}));
  EXPECT_EQ(grid_.GetColumnX(1), 50);
  EXPECT_EQ(grid_.GetColumnWidth(1), 80);
  EXPECT_EQ(grid_.GetColumnX(3), 50 + 80 + 60);
  // FindColumn goes from a field key to the column's present index.
  EXPECT_EQ(grid_.FindColumn(3), 1);
  EXPECT_TRUE(grid_.MoveColumn(1, 3));
  EXPECT_EQ(keys(), std::vector<int>({0, 1, 2, 3}));
  // Index 4 does not exist with 4 columns, so the move is refused and the order stays.
  EXPECT_FALSE(grid_.MoveColumn(0, 4));
  EXPECT_EQ(keys(), std::vector<int>({0, 1, 2, 3}));
  // A negative width is accepted but stored as 0; index 4 is refused.
  EXPECT_TRUE(grid_.SetColumnWidth(0, -5));
  EXPECT_EQ(grid_.GetColumnWidth(0), 0) << "never below 0";
  EXPECT_FALSE(grid_.SetColumnWidth(4, 10));
}

// ---- Scroll bars ---------------------------------------------------------------------------------

TEST_F(GridTest, VerticalScrollingStopsAtTheLastRecord) {
  // 280 pixels of columns fit in 300, so only the 100 rows need a bar.
  Make(300, 200, {{"a", 8, 100, 'C', 0, 0}, {"b", 8, 80, 'C', 0, 0}, {"c", 8, 100, 'C', 0, 0}});
  PlainRows(100);
  EXPECT_EQ(grid_.GetScrollFlags(), 2) << "only the vertical bar";
  // The range is in pixels: (100 - 1) * 18 = 1782, enough for the last record to reach the top.
  EXPECT_EQ(grid_.GetVScrollMax(), 99 * 18);
  EXPECT_EQ(grid_.GetHScrollMax(), 0);
  // The bar itself gets the range of a burst of rows once the queue is served.
  Pump();
  // cbSize has to hold the structure's size before GetScrollInfo is called; the mask asks for
  // range and position.
  SCROLLINFO info{sizeof info, SIF_RANGE | SIF_POS, 0, 0, 0, 0, 0};
  ASSERT_TRUE(::GetScrollInfo(grid_.Handle(), SB_VERT, &info));
  EXPECT_EQ(info.nMax, 99 * 18);

  Scroll(WM_VSCROLL, SB_LINEDOWN);
  EXPECT_EQ(grid_.GetTopRow(), 1);
  Scroll(WM_VSCROLL, SB_PAGEDOWN);
  EXPECT_EQ(grid_.GetTopRow(), 11) << "a page is (200 - 20) / 18 rows";
  Scroll(WM_VSCROLL, SB_PAGEUP);
  Scroll(WM_VSCROLL, SB_PAGEUP);
  // From 11, page up gives 1, then clamps at 0 instead of going to -9.
  EXPECT_EQ(grid_.GetTopRow(), 0) << "page up stops at the top";
  Scroll(WM_VSCROLL, SB_BOTTOM);
  EXPECT_EQ(grid_.GetTopRow(), 99);
  ::GetScrollInfo(grid_.Handle(), SB_VERT, &info);
  // The bar's position is pixels too: 99 * 18.
  EXPECT_EQ(info.nPos, 99 * 18);
  Scroll(WM_VSCROLL, SB_LINEDOWN);
  Scroll(WM_VSCROLL, SB_PAGEDOWN);
  EXPECT_EQ(grid_.GetTopRow(), 99) << "nothing past the last record";
  EXPECT_EQ(grid_.GetVisibleRowCount(), 1);
  // Thumb 40 * 18 + 5 = 725 gives top row 725 / 18 = 40; the 5 spare pixels are dropped.
  Scroll(WM_VSCROLL, SB_THUMBPOSITION, 40 * 18 + 5);
  EXPECT_EQ(grid_.GetTopRow(), 40);
  Scroll(WM_VSCROLL, SB_TOP);
  EXPECT_EQ(grid_.GetTopRow(), 0);
  Scroll(WM_VSCROLL, SB_LINEUP);
  EXPECT_EQ(grid_.GetTopRow(), 0);
  Scroll(WM_VSCROLL, 9);  // unknown codes are ignored
  EXPECT_EQ(grid_.GetTopRow(), 0);
  // Valid top rows are 0..99 for 100 records.
  EXPECT_FALSE(grid_.SetTopRow(100)) << "beyond the last record";
  EXPECT_EQ(grid_.GetTopRow(), 0);

  // Each change of the top row is told once.
  const auto tops = owner_->Codes(kCxGridNotifyTopRow);
  // The changes were to 1, 11, 1, 0, 99, 40 and 0. Scrolling past the ends, the unknown code and
  // the refused SetTopRow changed nothing and told nothing.
  ASSERT_EQ(tops.size(), 7u);
  EXPECT_EQ(tops[0].row, 1);
  EXPECT_EQ(tops[1].row, 11);
  EXPECT_EQ(tops[4].row, 99);
  EXPECT_EQ(tops[5].row, 40);
  EXPECT_EQ(tops[6].row, 0);
  // This top-row notice carries detail -1.
  EXPECT_EQ(tops[6].detail, -1);
  EXPECT_EQ(tops[6].from, grid_.Handle());

  // Rows added and scrolled to before the queue is served: the scroll goes by them all.
  for (int i = 100; i < 150; ++i) grid_.AddRow(i);
  EXPECT_EQ(grid_.GetVScrollMax(), 149 * 18);
  Scroll(WM_VSCROLL, SB_BOTTOM);
  // SB_BOTTOM already reaches record 149 although the queue has not been served, so the scroll
  // goes by the record count, not the bar's stored range.
  EXPECT_EQ(grid_.GetTopRow(), 149);
  ::GetScrollInfo(grid_.Handle(), SB_VERT, &info);
  EXPECT_EQ(info.nMax, 149 * 18);
  EXPECT_EQ(info.nPos, 149 * 18);
  // A hidden grid's bar is set all the same.
  grid_.ShowWindow(SW_HIDE);
  for (int i = 150; i < 160; ++i) grid_.AddRow(i);
  Pump();
  ::GetScrollInfo(grid_.Handle(), SB_VERT, &info);
  EXPECT_EQ(info.nMax, 159 * 18);
}

TEST_F(GridTest, AGridThatFitsHasNoBarsAndGrowingRowsAddsTheVerticalOne) {
  Make(300, 200, {{"a", 8, 100, 'C', 0, 0}});
  PlainRows(10);  // 20 + 180 = 200: fits exactly
  EXPECT_EQ(grid_.GetScrollFlags(), 0);
  EXPECT_EQ(grid_.GetVScrollMax(), 0);
  // An 11th row needs 20 + 198 = 218 pixels in a 200-pixel grid, so the vertical bar appears with
  // range 10 * 18 = 180.
  grid_.AddRow(0);
  EXPECT_EQ(grid_.GetScrollFlags(), 2);
  EXPECT_EQ(grid_.GetVScrollMax(), 10 * 18);
  RECT client;
  ::GetClientRect(grid_.Handle(), &client);
  // The vertical bar takes its width out of the client area.
  EXPECT_EQ(client.right, 300 - ::GetSystemMetrics(SM_CXVSCROLL));
}

TEST_F(GridTest, HorizontalScrollingMovesByWholeColumns) {
  Make(300, 200,
       {{"f", 8, 50, 'C', 0, 0}, {"a", 8, 100, 'C', 0, 0}, {"b", 8, 100, 'C', 0, 0},
        {"c", 8, 100, 'C', 0, 0}, {"d", 8, 100, 'C', 0, 0}},
       1);
  PlainRows(3);
  // Bit 1 alone: 3 rows fit in the height, but the columns do not fit in the width.
  EXPECT_EQ(grid_.GetScrollFlags(), 1);
  // 450 wide, less the last column and the fixed one.
  EXPECT_EQ(grid_.GetHScrollMax(), 300);
  auto position = [&] { return ::GetScrollPos(grid_.Handle(), SB_HORZ); };
  struct Step {
    int code;
    int thumb;
    int first;
    int pos;
  };
  // Position = summed width of the scrolled-out columns, e.g. first column 3 means columns 1 and 2
  // are out, so 200. A thumb of 150 rounds down to the column start at 100 (first 2), a thumb of
  // 299 to 200; from column 1, a page right lands on column 3.
  const Step steps[] = {
      {SB_LINERIGHT, 0, 2, 100}, {SB_LINERIGHT, 0, 3, 200}, {SB_LINERIGHT, 0, 4, 300},
      {SB_LINERIGHT, 0, 4, 300},  // the last column: nothing more
      {SB_LINELEFT, 0, 3, 200},   {SB_LEFT, 0, 1, 0},        {SB_LINELEFT, 0, 1, 0},
      {SB_RIGHT, 0, 4, 300},      {SB_THUMBTRACK, 150, 2, 100}, {SB_THUMBPOSITION, 299, 3, 200},
      {SB_PAGELEFT, 0, 1, 0},     {SB_PAGERIGHT, 0, 3, 200},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "code " << s.code << " thumb " << s.thumb);
    Scroll(WM_HSCROLL, s.code, s.thumb);
    EXPECT_EQ(grid_.GetFirstScrolledColumn(), s.first);
    EXPECT_EQ(position(), s.pos);
  }
  // Widening the grid brings scrolled-out columns back while they fit.
  Scroll(WM_HSCROLL, SB_RIGHT);
  ::MoveWindow(grid_.Handle(), 0, 0, 400, 200, TRUE);
  EXPECT_EQ(grid_.GetScrollFlags(), 1);
  EXPECT_EQ(grid_.GetFirstScrolledColumn(), 2);
  EXPECT_EQ(position(), 100);
  ::MoveWindow(grid_.Handle(), 0, 0, 600, 200, TRUE);
  EXPECT_EQ(grid_.GetScrollFlags(), 0);
  EXPECT_EQ(grid_.GetFirstScrolledColumn(), 1);
}

TEST_F(GridTest, AllColumnsFixedNeverScrollsHorizontally) {
  // Two 200-pixel fixed columns and a maximum of 2: 400 pixels in 300, so the horizontal bar
  // shows, but its range is 0.
  Make(300, 200, {{"a", 8, 200, 'C', 0, 0}, {"b", 8, 200, 'C', 0, 0}}, 2, 2);
  PlainRows(3);
  EXPECT_EQ(grid_.GetScrollFlags() & 1, 1);
  EXPECT_EQ(grid_.GetHScrollMax(), 0);
  // Every code leaves the first scrolled column at 2, the column count, and the position at 0.
  for (int code : {SB_LINERIGHT, SB_PAGERIGHT, SB_RIGHT, SB_THUMBTRACK}) {
    Scroll(WM_HSCROLL, code, 100);
    EXPECT_EQ(grid_.GetFirstScrolledColumn(), 2);
    EXPECT_EQ(::GetScrollPos(grid_.Handle(), SB_HORZ), 0);
  }
  // x 250 lies in column 1 (200..399), its unscrolled place.
  EXPECT_EQ(grid_.HitTestColumn(250, 30), 1) << "both columns stay where they are";
}

// ---- Current row and selection --------------------------------------------------------------------

TEST_F(GridTest, CurrentRowIsTheOnlySelectedRowAndItsChangeIsTold) {
  Make(300, 200, {{"a", 8, 100, 'C', 0, 0}});
  PlainRows(6);
  // Making a row current selects it alone.
  EXPECT_TRUE(grid_.SetCurrentRow(4));
  EXPECT_EQ(Selected(), std::vector<int>({4}));
  EXPECT_TRUE(grid_.SetCurrentRow(4));  // unchanged: not told again
  // Rows 0..5 exist, so 6 is refused and the current row stays 4.
  EXPECT_FALSE(grid_.SetCurrentRow(6)) << "beyond the last record";
  EXPECT_EQ(grid_.GetCurrentRow(), 4);
  ASSERT_EQ(owner_->Codes(kCxGridNotifyCurrentRow).size(), 1u);
  EXPECT_EQ(owner_->Codes(kCxGridNotifyCurrentRow)[0].row, 4);

  // A row added in front keeps the current cell on its record.
  grid_.AddRow(0, FALSE);
  EXPECT_EQ(grid_.GetCurrentRow(), 5);
  EXPECT_EQ(Text(grid_, 5, 0), "4");
  EXPECT_EQ(grid_.GetSelectionFirst(), 5);

  // From here a current cell is set without selecting its row.
  grid_.DisableCurrentRowSelection();
  EXPECT_TRUE(grid_.SetCurrentCell(2, 0));
  EXPECT_TRUE(Selected().empty());
  int row = -9, column = -9;
  grid_.GetCurrentCell(&row, &column);
  EXPECT_EQ(row, 2);
  EXPECT_EQ(column, 0);
  // A negative row is accepted and leaves no current row (-1).
  EXPECT_TRUE(grid_.SetCurrentRow(-5));
  EXPECT_EQ(grid_.GetCurrentRow(), -1);
}

TEST_F(GridTest, ShiftAndCtrlClicksNeedMultipleSelection) {
  Make(300, 200, {{"a", 8, 100, 'C', 0, 0}});
  PlainRows(8);
  // A plain click makes row 2 current and selected alone.
  Click(2, 0);
  EXPECT_EQ(Selected(), std::vector<int>({2}));
  Click(5, 0, kCxClickShift);
  Click(6, 0, kCxClickCtrl);
  EXPECT_EQ(Selected(), std::vector<int>({2})) << "nothing without multiple selection";
  EXPECT_EQ(grid_.GetCurrentRow(), 2);
}

TEST_F(GridTest, ShiftSelectsTheRangeFromTheCurrentRowAndCtrlToggles) {
  Make(300, 200, {{"a", 8, 100, 'C', 0, 0}});
  // Multiple selection is switched on before any row exists.
  grid_.SetMultipleSelection(TRUE);
  PlainRows(9);
  // Shift without a current row: the row alone.
  Click(3, 0, kCxClickShift);
  EXPECT_EQ(Selected(), std::vector<int>({3}));
  EXPECT_EQ(grid_.GetCurrentRow(), 3);
  // Shift selects from the current row 3 to row 6; the current row stays 3.
  Click(6, 0, kCxClickShift);
  EXPECT_EQ(Selected(), std::vector<int>({3, 4, 5, 6}));
  // Going the other way from 3, the old range 4..6 is cleared and 1..3 selected; row 3 stays
  // current.
  Click(1, 0, kCxClickShift);
  EXPECT_EQ(Selected(), std::vector<int>({1, 2, 3})) << "the other way, the old range cleared";
  EXPECT_EQ(grid_.GetSelectionFirst(), 1);
  EXPECT_EQ(grid_.GetSelectionLast(), 3);
  EXPECT_EQ(grid_.GetCurrentRow(), 3);

  // Ctrl: add rows outside the range, then take rows away from either end.
  Click(7, 0, kCxClickCtrl);
  EXPECT_EQ(Selected(), std::vector<int>({1, 2, 3, 7}));
  EXPECT_EQ(grid_.GetSelectionLast(), 7);
  Click(7, 0, kCxClickCtrl);  // the last row: the range shrinks to the nearest selected
  EXPECT_EQ(Selected(), std::vector<int>({1, 2, 3}));
  EXPECT_EQ(grid_.GetSelectionLast(), 3);
  Click(3, 0, kCxClickCtrl);  // the last row and the current row: current moves up
  EXPECT_EQ(grid_.GetSelectionLast(), 2);
  EXPECT_EQ(grid_.GetCurrentRow(), 2);
  Click(1, 0, kCxClickCtrl);  // the first row: the range starts at the next selected
  EXPECT_EQ(Selected(), std::vector<int>({2}));
  EXPECT_EQ(grid_.GetSelectionFirst(), 2);
  EXPECT_EQ(grid_.GetCurrentRow(), 2);
  Click(2, 0, kCxClickCtrl);  // the only one: nothing is left
  EXPECT_TRUE(Selected().empty());
  EXPECT_EQ(grid_.GetSelectionFirst(), -1);
  EXPECT_EQ(grid_.GetSelectionLast(), -1);
  EXPECT_EQ(grid_.GetCurrentRow(), -1);
  // Ctrl on a middle row that is current: current goes to the range's first row.
  Click(4, 0);
  Click(2, 0, kCxClickCtrl);
  Click(6, 0, kCxClickCtrl);
  EXPECT_EQ(Selected(), std::vector<int>({2, 4, 6}));
  // Row 4 is both current and inside the range, so removing it moves the current row to the
  // range's first row, 2.
  Click(4, 0, kCxClickCtrl);
  EXPECT_EQ(Selected(), std::vector<int>({2, 6}));
  EXPECT_EQ(grid_.GetCurrentRow(), 2);
  // Leaves no row selected.
  grid_.ClearSelection();
  EXPECT_TRUE(Selected().empty());
}

TEST_F(GridTest, ClicksOutsideTheRowsChangeNothing) {
  Make(300, 200, {{"a", 8, 100, 'C', 0, 0}});
  PlainRows(3);
  // y 10 is in the header and y 150 is below the last row, which ends at 20 + 3 * 18 = 74; neither
  // changes the current row or sends any notification.
  grid_.ClickAt(50, 10, kCxClickPlain);   // header
  grid_.ClickAt(50, 150, kCxClickPlain);  // below the last row
  EXPECT_EQ(grid_.GetCurrentRow(), -1);
  EXPECT_TRUE(owner_->notices.empty());
}

// ---- Sorting ------------------------------------------------------------------------------------

class GridSortTest : public GridTest {
 protected:
  // A character name column, a right-aligned numeric price with 2 decimals, and a character column
  // holding the same texts as the price.
  void SetUp() override {
    GridTest::SetUp();
    Make(300, 200,
         {{"name", 8, 60, 'C', 0, 0}, {"price", 12, 80, 'N', 2, 1}, {"text", 12, 80, 'C', 0, 0}});
    // At 2 decimals 9.5 equals 9.501 and 10.00 equals 10, giving two pairs of equal numeric keys.
    Rows({{"x", "10.00", "10.00"},
          {"y", "9.5", "9.5"},
          {"z", "10", "10"},
          {"w", "9.501", "9.501"},
          {"v", "8", "8"}});
  }
};

TEST_F(GridSortTest, NumericColumnSortsStablyAscendingAndReversedDescending) {
  // Ascending by number: 8, then 9.5 and 9.501 in their present order (y, w), then 10.00 and 10
  // (x, z), so the sort keeps equal keys in order.
  EXPECT_TRUE(grid_.SortByColumn(1));
  EXPECT_EQ(Column(0), std::vector<std::string>({"v", "y", "w", "x", "z"}))
      << "9.5 and 9.501 are equal at 2 decimals; so are 10.00 and 10";
  EXPECT_EQ(grid_.GetSortDirection(), 1);
  EXPECT_EQ(grid_.GetSortColumnKey(), 1);
  // A second sort on the same column reverses the whole ascending order, equal pairs included (z
  // before x).
  EXPECT_TRUE(grid_.SortByColumn(1));
  EXPECT_EQ(Column(0), std::vector<std::string>({"z", "x", "w", "y", "v"}));
  EXPECT_EQ(grid_.GetSortDirection(), -1);
  // Ascending again, starting from z, x, w, y, v: the equal pairs keep that order, giving w before
  // y and z before x.
  EXPECT_TRUE(grid_.SortByColumn(1));
  EXPECT_EQ(Column(0), std::vector<std::string>({"v", "w", "y", "z", "x"}))
      << "ascending again, equal keys in their present order";
  EXPECT_EQ(grid_.GetSortDirection(), 1);
  // No column has key 3.
  EXPECT_FALSE(grid_.SortByColumn(3));
}

TEST_F(GridSortTest, CharacterColumnComparesBytes) {
  // Bytes compare '1' < '8' < '9', and "10" comes before "10.00" because it is a prefix of it.
  EXPECT_TRUE(grid_.SortByColumn(2));
  EXPECT_EQ(Column(0), std::vector<std::string>({"z", "x", "v", "y", "w"}))
      << "\"10\" < \"10.00\" < \"8\" < \"9.5\" < \"9.501\"";
  EXPECT_TRUE(grid_.SortByColumn(0));
  EXPECT_EQ(grid_.GetSortDirection(), 1) << "another column starts ascending";
  EXPECT_EQ(Column(0), std::vector<std::string>({"v", "w", "x", "y", "z"}));
}

// The selection 1..3 is built, then the sort reorders the records (v, w, x, y, z).
TEST_F(GridSortTest, TheCurrentRowNumberStaysAndBecomesTheSelection) {
  grid_.SetMultipleSelection(TRUE);
  Click(1, 0);
  Click(3, 0, kCxClickShift);
  EXPECT_TRUE(grid_.SortByColumn(0));
  EXPECT_EQ(grid_.GetCurrentRow(), 1);
  EXPECT_EQ(Text(grid_, 1, 0), "w") << "the row number stays, now on another record";
  // The range collapses to the current row alone.
  EXPECT_EQ(Selected(), std::vector<int>({1}));
  EXPECT_EQ(grid_.GetSelectionFirst(), 1);
  EXPECT_EQ(grid_.GetSelectionLast(), 1);
}

// The grid keeps each distinct cell font once and cells name theirs: two cells with
// different fonts keep theirs through a sort and when one of them is changed, cells with
// the same font share it, a font of height 0 or none is the grid's font, and a row whose
// every cell gets attributes grows past the room a new row has.
TEST_F(GridSortTest, CellFontsFollowTheirCellsThroughSortAndChanges) {
  // Variants of the grid's own cell font; zeroHeight is bold with height 0.
  LOGFONTA bold = grid_.Settings().cellFont;
  bold.lfWeight = FW_BOLD;
  LOGFONTA italic = grid_.Settings().cellFont;
  italic.lfItalic = TRUE;
  LOGFONTA zeroHeight = bold;
  zeroHeight.lfHeight = 0;
  // Finds a record by its key-0 text, since the sort moves records; -1 when none matches.
  auto rowOf = [&](const char* name) {
    for (int r = 0; r < grid_.GetRecordCount(); ++r)
      if (Text(grid_, r, 0) == name) return r;
    return -1;
  };
  // Null means the cell has no font of its own; otherwise the whole LOGFONTA must match byte for
  // byte.
  auto fontIs = [&](const char* name, int key, const LOGFONTA* wanted) {
    const LOGFONTA* font = grid_.GetCellFont(rowOf(name), key);
    if (wanted == nullptr) return font == nullptr;
    return font != nullptr && std::memcmp(font, wanted, sizeof *wanted) == 0;
  };
  EXPECT_EQ(grid_.GetCell(rowOf("y"), 0), nullptr) << "a plain text cell has no entry";
  ASSERT_TRUE(grid_.SetCellFont(rowOf("y"), 0, &bold));
  ASSERT_TRUE(grid_.SetCellFont(rowOf("w"), 2, &italic));
  ASSERT_TRUE(grid_.SetCellFont(rowOf("v"), 1, &bold));
  ASSERT_TRUE(grid_.SetCellFont(rowOf("z"), 1, &zeroHeight));
  // Only records 0..4 exist.
  EXPECT_FALSE(grid_.SetCellFont(9, 0, &bold));
  // y's bold and v's bold are the same pointer, so equal fonts share one entry.
  EXPECT_EQ(grid_.GetCell(rowOf("y"), 0)->font, grid_.GetCell(rowOf("v"), 1)->font)
      << "one copy of the bold font";
  EXPECT_NE(grid_.GetCell(rowOf("y"), 0)->font, grid_.GetCell(rowOf("w"), 2)->font);
  // Row "x": every cell gets colours and a font, more entries than a new row has room for.
  for (int key = 0; key < 3; ++key) {
    ASSERT_TRUE(grid_.SetCellColours(rowOf("x"), key, RGB(1, 2, key), RGB(3, 4, key)));
    ASSERT_TRUE(grid_.SetCellFont(rowOf("x"), key, key == 1 ? &italic : &bold));
  }

  // The price order (v, y, w, x, z) is checked first, so a wrong order cannot hide a font that did
  // not move with its record.
  ASSERT_TRUE(grid_.SortByColumn(1));
  ASSERT_EQ(Column(0), std::vector<std::string>({"v", "y", "w", "x", "z"}));
  // The second pass runs after y's font has become italic, which must not change v's bold, the
  // copy y used to share.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "after the sort" : "after changing y's font");
    EXPECT_TRUE(fontIs("y", 0, pass == 0 ? &bold : &italic));
    EXPECT_TRUE(fontIs("w", 2, &italic));
    EXPECT_TRUE(fontIs("v", 1, &bold));
    EXPECT_TRUE(fontIs("z", 1, nullptr)) << "height 0 is the grid's font";
    EXPECT_TRUE(fontIs("w", 0, nullptr));
    for (int key = 0; key < 3; ++key) {
      EXPECT_TRUE(fontIs("x", key, key == 1 ? &italic : &bold)) << key;
      const CxGridCell* cell = grid_.GetCell(rowOf("x"), key);
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(cell->back, RGB(1, 2, key));
      EXPECT_EQ(cell->text, RGB(3, 4, key));
    }
    ASSERT_TRUE(grid_.SetCellFont(rowOf("y"), 0, &italic));
  }
  // Null drops y's own font; v still has its bold.
  ASSERT_TRUE(grid_.SetCellFont(rowOf("y"), 0, nullptr));
  EXPECT_TRUE(fontIs("y", 0, nullptr));
  EXPECT_TRUE(fontIs("v", 1, &bold));

  // A check box cell keeps its entry when its text is set again as plain text.
  ASSERT_TRUE(grid_.SetCellText(rowOf("z"), 2, "on", kCxCellCheckBox));
  ASSERT_TRUE(grid_.SetCellValue(rowOf("z"), 2, 1));
  // Setting plain text changes the kind to text, but the value 1 stays with the entry.
  ASSERT_TRUE(grid_.SetCellText(rowOf("z"), 2, "off"));
  EXPECT_EQ(grid_.GetCellKind(rowOf("z"), 2), kCxCellText);
  EXPECT_EQ(grid_.GetCellValue(rowOf("z"), 2), 1);

  // Rows made after all rows were deleted start from the grid's font again.
  grid_.DeleteAllRows();
  Rows({{"n", "1", "1"}});
  EXPECT_TRUE(fontIs("n", 0, nullptr));
  ASSERT_TRUE(grid_.SetCellFont(0, 0, &italic));
  EXPECT_TRUE(fontIs("n", 0, &italic));
}

// With a single record a sort succeeds but records nothing: direction 0 and key -1.
TEST_F(GridTest, OneRecordIsNotSorted) {
  Make(300, 200, {{"a", 8, 100, 'C', 0, 0}});
  PlainRows(1);
  EXPECT_TRUE(grid_.SortByColumn(0));
  EXPECT_EQ(grid_.GetSortDirection(), 0);
  EXPECT_EQ(grid_.GetSortColumnKey(), -1);
}

// ---- Clicks on cells ------------------------------------------------------------------------------

TEST_F(GridTest, CheckBoxImageAndTextCellsAnswerClicks) {
  // Columns span 0..99, 100..199 and 200..279.
  Make(300, 200, {{"a", 8, 100, 'C', 0, 0}, {"b", 8, 100, 'C', 0, 0}, {"c", 8, 80, 'C', 0, 0}});
  // Item data 7 is kept with the record and read back below.
  const int row = grid_.AddRow(7);
  grid_.SetCellText(row, 0, "check", kCxCellCheckBox);
  grid_.SetCellText(row, 1, "image", kCxCellImage);
  grid_.SetCellText(row, 2, "text");
  // No bitmaps and a count of 0, but a 12x12 image size; the image click below is still reported.
  grid_.SetImageStrip(nullptr, nullptr, 12, 12, 0, FALSE);
  EXPECT_EQ(grid_.GetRowItemData(row), 7);
  const RECT check = grid_.GetCellRect(0, 0);
  // Inside the box (left + 3 .. left + height - 3), then right of it.
  grid_.ClickAt(check.left + 8, check.top + 9, kCxClickPlain);
  EXPECT_EQ(grid_.GetCellValue(row, 0), 1);
  // A click beside the box neither toggles it nor sends a click notice, which is why three clicks
  // give two notices.
  grid_.ClickAt(check.left + 50, check.top + 9, kCxClickPlain);
  EXPECT_EQ(grid_.GetCellValue(row, 0), 1) << "the text beside the box does not toggle";
  grid_.ClickAt(check.left + 8, check.top + 9, kCxClickPlain);
  EXPECT_EQ(grid_.GetCellValue(row, 0), 0);
  auto clicks = owner_->Codes(kCxGridNotifyClick);
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_EQ(clicks[0].detail, kCxGridDetailCheckBox);
  EXPECT_EQ(clicks[0].row, row);
  EXPECT_EQ(clicks[0].column, 0);

  const RECT image = grid_.GetCellRect(0, 1);
  // The image spans left + 3 .. left + 15; the click at left + 60 misses it and sends nothing.
  grid_.ClickAt(image.left + 3 + 5, image.top + 3 + 5, kCxClickPlain);  // e = (18 - 12) / 2
  grid_.ClickAt(image.left + 60, image.top + 9, kCxClickPlain);
  clicks = owner_->Codes(kCxGridNotifyClick);
  ASSERT_EQ(clicks.size(), 3u);
  EXPECT_EQ(clicks[2].detail, kCxGridDetailImage);
  EXPECT_EQ(clicks[2].column, 1);
  // Check box and image clicks notify with WM_NOTIFY only; no WM_COMMAND is sent.
  EXPECT_TRUE(owner_->commands.empty());

  const RECT text = grid_.GetCellRect(0, 2);
  grid_.ClickAt(text.left + 10, text.top + 9, kCxClickPlain);
  // The queue is served before the WM_COMMAND from the text cell is looked for.
  Pump();
  ASSERT_EQ(owner_->commands.size(), 1u);
  EXPECT_EQ(owner_->commands[0].wParam, MAKEWPARAM(77, 0));
  EXPECT_EQ(reinterpret_cast<HWND>(owner_->commands[0].lParam), grid_.Handle());
  // The click also makes the clicked cell's key current.
  EXPECT_EQ(grid_.GetCurrentColumnKey(), 2);
}

TEST_F(GridTest, CellTextIsCutAtTheFieldWidthAndUnknownCellsAreRefused) {
  // Field "a" is 4 bytes and field "b" 21.
  Make(300, 200, {{"a", 4, 100, 'C', 0, 0}, {"b", 21, 100, 'C', 0, 0}});
  PlainRows(1);
  EXPECT_TRUE(grid_.SetCellText(0, 0, "abcdefgh"));
  // Cut to 4 bytes with no room for a terminator; Text reads it with the field width as its bound.
  EXPECT_EQ(Text(grid_, 0, 0), "abcd");
  EXPECT_TRUE(grid_.SetCellText(0, 0, "z"));
  char bytes[4];
  ASSERT_TRUE(grid_.GetCellText(0, 0, bytes, 4));
  EXPECT_EQ(std::memcmp(bytes, "z\0\0\0", 4), 0) << "zero-padded to the width";
  // A wider field: a short text after a long one clears every byte behind it.
  EXPECT_TRUE(grid_.SetCellText(0, 1, "0123456789abcdefghijklmn"));
  EXPECT_EQ(Text(grid_, 0, 1), "0123456789abcdefghijk");
  // Each short text, empty and null included, follows a full 21-character text, so every byte
  // behind it must be zeroed.
  const char* const shortTexts[] = {"xy", "", nullptr};
  for (const char* text : shortTexts) {
    EXPECT_TRUE(grid_.SetCellText(0, 1, "0123456789abcdefghijk"));
    EXPECT_TRUE(grid_.SetCellText(0, 1, text));
    char wide[21];
    ASSERT_TRUE(grid_.GetCellText(0, 1, wide, sizeof wide));
    // A null text counts as empty: the expected bytes are the text followed by zeros up to 21.
    const std::string expected = std::string(text != nullptr ? text : "") +
                                 std::string(21 - std::strlen(text != nullptr ? text : ""), '\0');
    EXPECT_EQ(std::string(wide, sizeof wide), expected) << (text != nullptr ? text : "(null)");
  }
  // Record 1 and key 9 do not exist.
  EXPECT_FALSE(grid_.SetCellText(1, 0, "x"));
  EXPECT_FALSE(grid_.SetCellText(0, 9, "x"));
  EXPECT_FALSE(grid_.SetCellColours(0, 9, 0, 0));
}

// A fill gives every cell of the row it is making attributes (the row grows where it is,
// as each cell gets its entry); every row keeps its texts and every cell its attributes.
TEST_F(GridTest, EveryCellOfEveryRowKeepsTheAttributesAFillGaveIt) {
  Make(400, 200, {{"a", 6, 80, 'C', 0, 0}, {"b", 6, 80, 'C', 0, 0}, {"c", 6, 80, 'C', 0, 0},
                  {"d", 6, 80, 'C', 0, 0}});
  // 300 rows of 4 cells, filled one row at a time.
  constexpr int kRows = 300;
  for (int r = 0; r < kRows; ++r) {
    const int row = grid_.AddRow(r);
    for (int key = 0; key < 4; ++key) {
      ASSERT_TRUE(grid_.SetCellText(row, key, std::to_string(r * 10 + key).c_str()));
      // Only cells where (r + key) % 3 != 0 get colours: in row 0, keys 1 and 2; in row 1, keys 0,
      // 1 and 3.
      if ((r + key) % 3 != 0) ASSERT_TRUE(grid_.SetCellColours(row, key, RGB(r % 256, key, 1), RGB(2, key, r % 256)));
    }
    // Every row's key 3 gets a value, so that cell always has an entry.
    ASSERT_TRUE(grid_.SetCellValue(row, 3, r));
  }
  for (int r = 0; r < kRows; ++r) {
    EXPECT_EQ(grid_.GetRowItemData(r), r);
    for (int key = 0; key < 4; ++key) {
      SCOPED_TRACE(testing::Message() << "row " << r << ", key " << key);
      EXPECT_EQ(Text(grid_, r, key), std::to_string(r * 10 + key));
      const CxGridCell* cell = grid_.GetCell(r, key);
      if ((r + key) % 3 != 0) {
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->back, RGB(r % 256, key, 1));
        EXPECT_EQ(cell->text, RGB(2, key, r % 256));
      } else if (key != 3) {
        EXPECT_EQ(cell, nullptr);
      }
    }
    EXPECT_EQ(grid_.GetCellValue(r, 3), r);
  }
}

TEST_F(GridTest, FitWidthCoversTitleAndCells) {
  // The pixel widths are only 10; GetFitWidth measures what the column needs.
  Make(300, 200, {{"a", 32, 10, 'C', 0, 0}, {"b", 32, 10, 'C', 0, 0}});
  // With no rows the width comes from the title "a" alone.
  const int titleOnly = grid_.GetFitWidth(0);
  EXPECT_GT(titleOnly, 6);
  const int row = grid_.AddRow(0);
  grid_.SetCellText(row, 0, "a much longer text than the title");
  EXPECT_GT(grid_.GetFitWidth(0), titleOnly + 100);
  grid_.SetCellText(row, 1, "abcdef", kCxCellCheckBox);
  // Row height + (6 characters x header font height 14 + 1) / 2 + 3.
  EXPECT_EQ(grid_.GetFitWidth(1), 18 + (6 * 14 + 1) / 2 + 3);
  grid_.SetCellText(row, 1, "ab\nabcdefgh\nabcdefghijkl", kCxCellChoice);
  // "abcdefghijkl" has no newline and is not counted, so the longest line is 8: 18 + 113 / 2 + 6 =
  // 18 + 56 + 6 = 80.
  EXPECT_EQ(grid_.GetFitWidth(1), 18 + (8 * 14 + 1) / 2 + 6) << "only lines ended by a newline";
}

// ---- In-place editor ----------------------------------------------------------------------------

class GridEditTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    // Two 8-byte columns and 30 rows, so the grid can scroll; cell (2, 1) is an edit cell holding
    // "old".
    Make(300, 200, {{"name", 8, 100, 'C', 0, 0}, {"memo", 8, 100, 'C', 0, 0}});
    PlainRows(30);
    grid_.SetCellText(2, 1, "old", kCxCellEdit);
    ::SetFocus(grid_.Handle());
  }
  // A click on the edit cell must open the editor; a failed ASSERT here ends only this helper.
  void Open() {
    Click(2, 1);
    ASSERT_NE(EditorWindow(), nullptr);
  }
  // The edit-end notices received so far.
  std::vector<Notice> Ends() { return owner_->Codes(kCxGridNotifyEditEnd); }
};

TEST_F(GridEditTest, AClickOpensTheEditorOverTheCell) {
  Open();
  HWND editor = EditorWindow();
  EXPECT_EQ(::GetDlgCtrlID(editor), static_cast<int>(kCxGridEditorId));
  EXPECT_EQ(::GetParent(editor), grid_.Handle());
  EXPECT_EQ(EditorText(), "old");
  // The cell's state is 1 while its editor is open and goes back to 0 when it closes.
  EXPECT_EQ(grid_.GetCellState(2, 1), 1);
  RECT rect;
  ::GetWindowRect(editor, &rect);
  ::MapWindowPoints(nullptr, grid_.Handle(), reinterpret_cast<POINT*>(&rect), 2);
  const RECT cell = grid_.GetCellRect(2, 1);
  EXPECT_EQ(rect.left, cell.left);
  EXPECT_EQ(rect.top, cell.top);
  EXPECT_EQ(rect.right, cell.right);
  // Start and end of the selection: 0 and 3 means the whole of "old" is selected.
  DWORD start = 0, end = 0;
  ::SendMessageA(editor, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 3u) << "all text selected";
  EXPECT_EQ(::GetFocus(), editor);
}

TEST_F(GridEditTest, EscKeepsTheTextAndTellsTheOwner) {
  Open();
  Type("new");
  EXPECT_EQ(EditorText(), "new");
  HWND editor = EditorWindow();
  ::SendMessageA(editor, WM_KEYDOWN, VK_ESCAPE, 1);
  Pump();
  EXPECT_FALSE(::IsWindow(editor));
  EXPECT_FALSE(grid_.IsEditing());
  // Esc discards the typed "new"; the cell keeps "old".
  EXPECT_EQ(Text(grid_, 2, 1), "old");
  EXPECT_EQ(grid_.GetCellState(2, 1), 0);
  EXPECT_EQ(::GetFocus(), grid_.Handle());
  const auto ends = Ends();
  ASSERT_EQ(ends.size(), 1u);
  // extra carries the key that ended the edit.
  EXPECT_EQ(ends[0].extra, VK_ESCAPE);
  EXPECT_EQ(ends[0].detail, kCxGridDetailEdit);
  EXPECT_EQ(ends[0].row, 2);
  EXPECT_EQ(ends[0].column, 1);
}

TEST_F(GridEditTest, EndingKeysStoreTheTextAndAreTold) {
  struct Case {
    WPARAM key;
    bool shift;
    int told;
  };
  // Tab is told as VK_RIGHT and Shift+Tab as VK_LEFT; every other key is told as itself.
  const Case cases[] = {{VK_RETURN, false, VK_RETURN}, {VK_TAB, false, VK_RIGHT},
                        {VK_TAB, true, VK_LEFT},       {VK_PRIOR, false, VK_PRIOR},
                        {VK_NEXT, false, VK_NEXT},     {VK_UP, false, VK_UP},
                        {VK_DOWN, false, VK_DOWN}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.key << (c.shift ? " with Shift" : ""));
    owner_->notices.clear();
    Open();
    // Each pass types a different text, so a value left over from an earlier pass cannot pass.
    const std::string typed = "v" + std::to_string(n++);
    Type(typed.c_str());
    // Shift goes into the thread's keyboard state, where the key handling can read it, and is
    // cleared again after the key.
    BYTE keys[256];
    ::GetKeyboardState(keys);
    keys[VK_SHIFT] = c.shift ? 0x80 : 0;
    ::SetKeyboardState(keys);
    // Through the message queue and the application's pre-translation, as typed.
    ::PostMessageA(EditorWindow(), WM_KEYDOWN, c.key, 1);
    Pump();
    keys[VK_SHIFT] = 0;
    ::SetKeyboardState(keys);
    EXPECT_FALSE(grid_.IsEditing());
    // The typed text is stored, and the cell stays an edit cell.
    EXPECT_EQ(Text(grid_, 2, 1), typed);
    EXPECT_EQ(grid_.GetCellKind(2, 1), kCxCellEdit);
    const auto ends = Ends();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].extra, c.told);
  }
}

TEST_F(GridEditTest, TheLengthLimitIsTheFieldWidthLessOne) {
  // Starts empty so the limit can be reached by typing.
  grid_.SetCellText(2, 1, "", kCxCellEdit);
  Open();
  Type("abcdefghij");
  EXPECT_EQ(EditorText(), "abcdefg") << "7 characters in an 8-byte field";
  ::SendMessageA(EditorWindow(), WM_CHAR, VK_BACK, 1);
  EXPECT_EQ(EditorText(), "abcdef") << "Backspace still works at the limit";
  Type("z");
  EXPECT_EQ(EditorText(), "abcdefz");
  ::SendMessageA(EditorWindow(), WM_KEYDOWN, VK_RETURN, 1);
  EXPECT_EQ(Text(grid_, 2, 1), "abcdefz");
}

// Returns 1 for '0'..'9'; the test shows the editor drops characters for which the filter returns
// nonzero.
int SwallowDigits(int character) { return character >= '0' && character <= '9'; }

TEST_F(GridEditTest, TheCharacterFilterSwallowsWhatItRefuses) {
  grid_.SetCharFilter(&SwallowDigits);
  Open();
  Type("a1b2c");
  EXPECT_EQ(EditorText(), "abc");
  ::SendMessageA(EditorWindow(), WM_SYSCHAR, 'x', 1);
  EXPECT_EQ(EditorText(), "abc");
}

TEST_F(GridEditTest, EndEditScrollingAndAnotherClickEndWithKeyZero) {
  Open();
  Type("one");
  // EndEdit stores the typed text.
  grid_.EndEdit();
  EXPECT_FALSE(grid_.IsEditing());
  EXPECT_EQ(Text(grid_, 2, 1), "one");
  Open();
  Type("two");
  // Scrolling ends the edit and stores the text.
  Scroll(WM_VSCROLL, SB_LINEDOWN);
  EXPECT_FALSE(grid_.IsEditing());
  EXPECT_EQ(Text(grid_, 2, 1), "two");
  Scroll(WM_VSCROLL, SB_TOP);
  Open();
  Type("three");
  // A click on another cell ends the edit and stores the text.
  Click(5, 0);
  EXPECT_FALSE(grid_.IsEditing());
  EXPECT_EQ(Text(grid_, 2, 1), "three");
  const auto ends = Ends();
  ASSERT_EQ(ends.size(), 3u);
  // None of these three endings came from a key, so each reports key 0.
  for (const Notice& n : ends) EXPECT_EQ(n.extra, 0);
  grid_.EndEdit();  // nothing open: nothing told
  EXPECT_EQ(Ends().size(), 3u);
}

TEST_F(GridEditTest, ARowAddedInFrontKeepsTheEditOnItsRecord) {
  Open();
  Type("moved");
  // A row is added in front while the editor is open; Return then stores into the record that
  // moved to row 3.
  grid_.AddRow(0, FALSE);
  ::SendMessageA(EditorWindow(), WM_KEYDOWN, VK_RETURN, 1);
  EXPECT_EQ(Text(grid_, 3, 1), "moved");
  EXPECT_EQ(Text(grid_, 3, 0), "2");
  // The new row 2 was not edited and has an empty memo.
  EXPECT_EQ(Text(grid_, 2, 1), "");
}

TEST_F(GridEditTest, SortingEndsTheEditFirst) {
  Open();
  Type("zz");
  // Only cell (2, 1) has a memo, so an ascending sort puts "zz" last at row 29, showing the text
  // was stored before the move.
  grid_.SortByColumn(1);
  EXPECT_FALSE(grid_.IsEditing());
  EXPECT_EQ(Text(grid_, 29, 1), "zz") << "stored before the records moved";
}

TEST_F(GridEditTest, DestroyingTheGridWithAnOpenEditorIsSafe) {
  Open();
  Type("gone");
  HWND editor = EditorWindow();
  // The editor is a child of the grid and goes with it; afterwards the grid no longer reports
  // editing.
  grid_.DestroyWindow();
  EXPECT_FALSE(::IsWindow(editor));
  EXPECT_FALSE(grid_.IsEditing());
}

// ---- Cell tip -------------------------------------------------------------------------------------

class GridTipTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    // Name is 60 pixels wide for up to 64 bytes, so a long name cannot fit; memo is 200 pixels.
    Make(300, 200, {{"name", 64, 60, 'C', 0, 0}, {"memo", 64, 200, 'C', 0, 0}});
    Rows({{"a text far too wide for sixty pixels", "fits"}, {"ok", "short"}});
    ::SetFocus(grid_.Handle());
  }
  // The tip is hidden before the grid is destroyed, since a shown tip holds the mouse capture.
  void TearDown() override {
    grid_.HideCellTip();
    GridTest::TearDown();
  }
  CxGridTitleTip& Tip() { return grid_.CellTip(); }
  // A mouse message to the tip at a point of the grid's client area.
  void ToTip(UINT message, POINT gridPoint) {
    ::MapWindowPoints(grid_.Handle(), Tip().Handle(), &gridPoint, 1);
    ::PostMessageA(Tip().Handle(), message, message == WM_MOUSEMOVE ? 0 : MK_LBUTTON,
                   MAKELPARAM(gridPoint.x, gridPoint.y));
    Pump();
  }
};

TEST_F(GridTipTest, OnlyATooNarrowCellGetsATip) {
  // "fits" fits in 200 pixels and "ok" in 60; there is no row 2.
  EXPECT_FALSE(grid_.ShowCellTip(0, 1)) << "the text fits";
  EXPECT_FALSE(grid_.ShowCellTip(1, 0));
  EXPECT_FALSE(grid_.ShowCellTip(2, 0)) << "no such row on screen";
  ASSERT_TRUE(grid_.ShowCellTip(0, 0));
  ASSERT_TRUE(Tip().IsShown());
  char name[32] = {};
  ::GetClassNameA(Tip().Handle(), name, sizeof name);
  EXPECT_STREQ(name, "xGridTitleTip");
  // The tip shows the text with one space added at each end.
  EXPECT_EQ(Tip().Text(), " a text far too wide for sixty pixels ");
  // The tip holds the capture, so it sees the mouse leave the cell.
  EXPECT_EQ(::GetCapture(), Tip().Handle());
  EXPECT_NE(::GetWindowLongA(Tip().Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  RECT tip;
  ::GetWindowRect(Tip().Handle(), &tip);
  RECT cell = grid_.GetCellRect(0, 0);
  ::MapWindowPoints(grid_.Handle(), nullptr, reinterpret_cast<POINT*>(&cell), 2);
  EXPECT_EQ(tip.left, cell.left);
  EXPECT_EQ(tip.top, cell.top);
  // The tip is one row high and wider than the 60-pixel cell it covers.
  EXPECT_EQ(tip.bottom - tip.top, 18);
  EXPECT_GT(tip.right - tip.left, 60);
  EXPECT_FALSE(grid_.ShowCellTip(0, 0)) << "already shown";

  WindowShot shot;
  ASSERT_TRUE(CaptureWindow(Tip().Handle(), ArtifactsDir() + "\\grid_cell_tip.bmp", shot));
  // Near the right edge, half way down, the tip's background is light yellow.
  EXPECT_EQ(shot.Pixel(shot.width - 3, shot.height / 2), RGB(255, 255, 224)) << "tip background";
}

TEST_F(GridTipTest, LeavingTheCellHidesTheTipAndPassesTheMoveOn) {
  ASSERT_TRUE(grid_.ShowCellTip(0, 0));
  // y 28 is inside row 0 (20..37); y 45 is in row 1.
  ToTip(WM_MOUSEMOVE, POINT{30, 28});  // still over the cell
  EXPECT_TRUE(Tip().IsShown());
  ToTip(WM_MOUSEMOVE, POINT{30, 45});  // over the row below
  EXPECT_FALSE(Tip().IsShown());
  EXPECT_NE(::GetCapture(), Tip().Handle());
  ASSERT_FALSE(grid_.mouse.empty());
  EXPECT_EQ(grid_.mouse.back(), static_cast<UINT>(WM_MOUSEMOVE));
  // The move reaches the grid at the same grid coordinates it had, so the tip maps them back.
  EXPECT_EQ(grid_.points.back().x, 30);
  EXPECT_EQ(grid_.points.back().y, 45);
}

TEST_F(GridTipTest, ClicksAndKeysHideTheTipAndReachTheGrid) {
  ASSERT_TRUE(grid_.ShowCellTip(0, 0));
  // A click hides the tip and is passed on to the grid.
  ToTip(WM_LBUTTONDOWN, POINT{20, 28});
  EXPECT_FALSE(Tip().IsShown());
  ASSERT_TRUE(grid_.ShowCellTip(0, 0));
  ToTip(WM_LBUTTONDOWN, POINT{20, 28});  // quickly again: a double click
  ASSERT_GE(grid_.mouse.size(), 2u);
  EXPECT_EQ(grid_.mouse[grid_.mouse.size() - 2], static_cast<UINT>(WM_LBUTTONDOWN));
  // The second press, soon after the first, reaches the grid as WM_LBUTTONDBLCLK.
  EXPECT_EQ(grid_.mouse.back(), static_cast<UINT>(WM_LBUTTONDBLCLK));
  EXPECT_EQ(grid_.points.back().x, 20);

  ASSERT_TRUE(grid_.ShowCellTip(0, 0));
  ::PostMessageA(Tip().Handle(), WM_KEYDOWN, VK_DOWN, 1);
  Pump();
  EXPECT_FALSE(Tip().IsShown());
  EXPECT_EQ(grid_.mouse.back(), static_cast<UINT>(WM_KEYDOWN));
}

TEST_F(GridTipTest, NoTipOverAnOpenEditorOrAPassword) {
  grid_.SetCellText(0, 0, "a text far too wide for sixty pixels", kCxCellEdit);
  // ES_PASSWORD as the edit cell's value marks it as a password, and such a cell gets no tip.
  grid_.SetCellValue(0, 0, ES_PASSWORD);
  EXPECT_FALSE(grid_.ShowCellTip(0, 0));
  grid_.SetCellValue(0, 0, 0);
  // An open editor over the cell also prevents the tip; once the edit ends, the tip can show.
  ASSERT_TRUE(grid_.EditCell(0, 0));
  EXPECT_FALSE(grid_.ShowCellTip(0, 0));
  grid_.EndEdit();
  EXPECT_TRUE(grid_.ShowCellTip(0, 0));
}

// ---- Painting -------------------------------------------------------------------------------------

class GridPaintTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    // Same column layout as the hit tests; rows a..d with texts only in column A.
    Make(300, 200, {{"A", 8, 100, 'C', 0, 0}, {"B", 8, 80, 'C', 0, 0}, {"C", 8, 100, 'C', 0, 0}});
    Rows({{"a", "", ""}, {"b", "", ""}, {"c", "", ""}, {"d", "", ""}});
  }
  // An empty name passes an empty path to CaptureWindow; a named shot goes to the artifacts
  // directory.
  WindowShot Shot(const char* name = "") {
    WindowShot shot;
    EXPECT_TRUE(CaptureWindow(grid_.Handle(),
                              *name ? ArtifactsDir() + "\\" + name : std::string(), shot));
    EXPECT_EQ(shot.width, 300);
    return shot;
  }
  // The middle line of a row: row 1 gives 20 + 18 + 9 = 47.
  static int RowY(int row) { return 20 + row * 18 + 9; }
};

TEST_F(GridPaintTest, HeaderRowsSelectionGridLinesAndEmptyArea) {
  // Row 1 becomes current and selected, so it is painted blue.
  grid_.SetCurrentRow(1);
  const WindowShot shot = Shot();
  EXPECT_EQ(shot.Pixel(60, 9), RGB(240, 243, 245)) << "header background";
  EXPECT_EQ(shot.Pixel(50, 19), RGB(96, 96, 96)) << "header's dark bottom edge";
  EXPECT_EQ(shot.Pixel(50, 1), RGB(255, 255, 255)) << "header's light top edge";
  // Rows alternate: rows 0 and 2 get colour B, row 3 gets colour A, and row 1 is the selected row.
  EXPECT_EQ(shot.Pixel(60, RowY(0)), RGB(224, 255, 224)) << "row 0: colour B";
  EXPECT_EQ(shot.Pixel(60, RowY(1)), RGB(0, 0, 255)) << "the selected row";
  EXPECT_EQ(shot.Pixel(60, RowY(2)), RGB(224, 255, 224));
  EXPECT_EQ(shot.Pixel(60, RowY(3)), RGB(255, 255, 224)) << "row 3: colour A";
  // x 99 is column 0's last pixel and y 37 row 0's last line; both are grid lines.
  EXPECT_EQ(shot.Pixel(99, RowY(0)), RGB(192, 192, 192)) << "vertical grid line";
  EXPECT_EQ(shot.Pixel(60, 20 + 17), RGB(192, 192, 192)) << "horizontal grid line";
  EXPECT_EQ(shot.Pixel(290, RowY(0)), RGB(255, 255, 255)) << "right of the last column";
  EXPECT_EQ(shot.Pixel(290, 9), RGB(255, 255, 255)) << "right of the last header cell";
  EXPECT_EQ(shot.Pixel(60, 150), RGB(255, 255, 255)) << "below the last row";
  // The text of the selected row is white on blue.
  const RECT textArea{3, 20 + 18 + 2, 30, 20 + 36 - 2};
  int white = 0;
  for (int y = textArea.top; y < textArea.bottom; ++y)
    for (int x = textArea.left; x < textArea.right; ++x) white += shot.Pixel(x, y) == RGB(255, 255, 255);
  EXPECT_GT(white, 3);

  // Without alternation every row takes colour A; fixed columns get dark lines.
  grid_.SetRowColours(0, RGB(0, 0, 0), RGB(250, 250, 250), RGB(1, 2, 3));
  const WindowShot plain = Shot();
  EXPECT_EQ(plain.Pixel(60, RowY(0)), RGB(250, 250, 250));
  EXPECT_EQ(plain.Pixel(60, RowY(2)), RGB(250, 250, 250));
}

TEST_F(GridPaintTest, CellColoursOutlineAndPressedHeader) {
  // Cell (2, 1) gets its own background and keeps the default text colour.
  grid_.SetCellColours(2, 1, RGB(10, 20, 30), kCxGridDefaultColor);
  grid_.SetColumnHeaderColours(2, RGB(200, 0, 0), kCxGridDefaultColor);
  // With outline selection the current row keeps its background and gets a blue frame.
  grid_.SetOutlineSelection(TRUE);
  grid_.SetCurrentRow(0);
  // A button held down at (50, 10) in column 0's header paints that header cell pressed; it is let
  // go at the end of the test.
  grid_.SetMouseButtonDown(true, POINT{50, 10});
  const WindowShot shot = Shot();
  EXPECT_EQ(shot.Pixel(140, RowY(2)), RGB(10, 20, 30)) << "the cell's own background";
  EXPECT_EQ(shot.Pixel(250, 9), RGB(200, 0, 0)) << "the column's own header colour";
  EXPECT_EQ(shot.Pixel(60, RowY(0)), RGB(224, 255, 224)) << "outline: background kept";
  EXPECT_EQ(shot.Pixel(60, 20), RGB(0, 0, 255)) << "outline: top edge";
  EXPECT_EQ(shot.Pixel(0, RowY(0)), RGB(0, 0, 255)) << "outline: left edge of the first column";
  EXPECT_EQ(shot.Pixel(1, 5), RGB(96, 96, 96)) << "pressed header: dark top-left edge";
  EXPECT_EQ(shot.Pixel(101, 5), RGB(255, 255, 255)) << "other header cells stay raised";
  grid_.SetMouseButtonDown(false);
}

TEST_F(GridPaintTest, CheckBoxShowsItsState) {
  grid_.SetCellText(1, 0, "box", kCxCellCheckBox);
  // Row 1's box: x 3..14, y 41..52 (3 pixels in from the row's top and bottom).
  const RECT box{3, 20 + 18 + 3, 15, 20 + 36 - 3};
  // The unchecked box is the baseline; checking it must add more than 5 dark pixels.
  const int unchecked = DarkPixels(Shot(), box);
  grid_.SetCellValue(1, 0, 1);
  const WindowShot shot = Shot();
  EXPECT_GT(DarkPixels(shot, box), unchecked + 5) << "the check mark";
}

TEST_F(GridPaintTest, SortMarkAndEditLinesArePainted) {
  // An edit cell in row 0; the sort on key 2, which is empty in every row, only adds the sort
  // mark.
  grid_.SetCellText(0, 1, "e", kCxCellEdit);
  grid_.SortByColumn(2);
  const WindowShot shot = Shot();
  // Two shadow lines under an editable cell.
  EXPECT_EQ(shot.Pixel(140, 20 + 18 - 3), ::GetSysColor(COLOR_BTNSHADOW) & 0xFFFFFF);
  EXPECT_EQ(shot.Pixel(140, 20 + 18 - 2), ::GetSysColor(COLOR_BTNSHADOW) & 0xFFFFFF);
  // The sort triangle at the right end of the sorted column's header.
  const RECT mark{280 - 14, 2, 280 - 3, 18};
  int shadow = 0;
  for (int y = mark.top; y < mark.bottom; ++y)
    for (int x = mark.left; x < mark.right; ++x)
      shadow += shot.Pixel(x, y) == (::GetSysColor(COLOR_BTNSHADOW) & 0xFFFFFF);
  EXPECT_GT(shadow, 8);
}

TEST_F(GridPaintTest, ImageCellsTakeTheirImageFromTheStrip) {
  struct Case {
    bool vertical;
    int number;
    COLORREF expected;  // at the middle of the image place
  };
  // Image numbers 3 (past a count of 3) and -1 draw nothing and leave row 0's colour B.
  const Case cases[] = {{false, 1, kStripColours[1]},
                        {true, 2, kStripColours[2]},
                        {true, 0, kStripColours[0]},
                        {false, 3, RGB(224, 255, 224)},  // beyond the count: nothing drawn
                        {false, -1, RGB(224, 255, 224)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.vertical ? "vertical" : "horizontal") << " image "
                                    << c.number);
    HBITMAP image = nullptr, mask = nullptr;
    MakeStrip(c.vertical, &image, &mask);
    // Each case sets a new strip of 3 images; the cell's value chooses the image.
    grid_.SetImageStrip(image, mask, 12, 12, 3, c.vertical);
    grid_.SetCellText(0, 0, "img", kCxCellImage);
    grid_.SetCellValue(0, 0, c.number);
    const WindowShot shot = Shot();
    // e = (18 - 12) / 2: the image sits 3 pixels in from the cell's corner.
    EXPECT_EQ(shot.Pixel(3 + 6, 20 + 3 + 6), c.expected);
  }
}

// One grid with every cell kind, kept as a screenshot to look at.
TEST_F(GridTest, EveryCellKindScreenshot) {
  // Eight columns at most, the first fixed, in a 560x190 grid.
  ASSERT_TRUE(grid_.Create(8, 1, RECT{0, 0, 560, 190}, owner_, 77));
  grid_.AddColumn("序号", 8, 1, 40, 'N', 0);
  grid_.AddColumn("合约", 16, 0, 90, 'C', 0);
  grid_.AddColumn("选择", 16, 0, 90, 'C', 0);
  grid_.AddColumn("图标", 16, 0, 80, 'C', 0);
  grid_.AddColumn("价格", 12, 1, 80, 'N', 2);
  grid_.AddColumn("备注", 32, 0, 100, 'C', 0);
  grid_.AddColumn("方向", 32, 0, 90, 'C', 0);

  // A horizontal strip of three discs, red first, for the image column.
  HBITMAP image = nullptr, mask = nullptr;
  MakeStrip(false, &image, &mask);
  grid_.SetImageStrip(image, mask, 12, 12, 3, FALSE);

  const char* names[] = {"IF2612", "IC2612", "IH2612", "TF2603", "T2603", "AU2606", "CU2602"};
  // Seven rows: alternating check box values and choice states, image i % 3, prices rising by 7
  // from 3500.20, and row 3's edit cell a password.
  for (int i = 0; i < 7; ++i) {
    const int row = grid_.AddRow(i);
    grid_.SetCellText(row, 0, std::to_string(i + 1).c_str());
    grid_.SetCellText(row, 1, names[i], kCxCellCheckBox);
    grid_.SetCellValue(row, 1, i % 2);
    grid_.SetCellText(row, 2, "买入\n卖出\n", kCxCellChoice);
    grid_.SetCellState(row, 2, i % 2);
    grid_.SetCellText(row, 3, "标记", kCxCellImage);
    grid_.SetCellValue(row, 3, i % 3);
    grid_.SetCellText(row, 4, (std::to_string(3500 + i * 7) + ".20").c_str());
    grid_.SetCellText(row, 5, i == 3 ? "secret" : "可以编辑", kCxCellEdit);
    if (i == 3) grid_.SetCellValue(row, 5, ES_PASSWORD);
    grid_.SetCellText(row, 6, "一段比较长的说明文字，放不下");
  }
  // Row 4's price cell gets its own background and text colours.
  grid_.SetCellColours(4, 4, RGB(255, 200, 200), RGB(200, 0, 0));
  LOGFONTA bold = grid_.Settings().cellFont;
  bold.lfWeight = FW_BOLD;
  grid_.SetCellFont(5, 6, &bold);
  // Prices rise with i, so the ascending sort leaves the rows in order and row 0 keeps image 0.
  grid_.SortByColumn(4);
  grid_.SetCurrentRow(2);
  WindowShot shot;
  ASSERT_TRUE(CaptureWindow(grid_.Handle(), ArtifactsDir() + "\\grid_every_kind.bmp", shot));
  // The columns add up to 40 + 90 + 90 + 80 + 80 + 100 + 90 = 570 pixels, more than 560; the 7
  // rows take 20 + 126 = 146 pixels.
  EXPECT_EQ(grid_.GetScrollFlags(), 1) << "wider than the grid, all rows fit";
  // The image of row 0 (image 0, red) in the middle of its cell.
  const RECT cell = grid_.GetCellRect(0, 3);
  // Image 0, the red disc, sits 3 pixels in from the corner of row 0's image cell; 3 + 6 is its
  // middle.
  EXPECT_EQ(shot.Pixel(cell.left + 3 + 6, cell.top + 3 + 6), RGB(220, 0, 0));
}

}  // namespace
