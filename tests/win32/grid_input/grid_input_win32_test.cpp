// CxGrid's mouse and keyboard handling under Wine: messages are posted to the grid (or to
// the window holding the capture) in client coordinates and taken through the
// pre-translation chain, as the application's loop does.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/win32/cx_grid.h"
#include "framework/gdi.h"
#include "framework/window.h"
#include "tests/kit/win32/message_pump.h"
#include "tests/kit/win32/window_shot.h"

namespace {

// Control id given to the grid at creation; double-click notifications carry it in the low word of
// wParam, and popup-menu commands carry it in the high word.
constexpr UINT kGridId = 0x321;
// Header height in pixels, assumed by RowY and by the drag picture's expected height of kHeader -
// 1.
constexpr int kHeader = 20;
// Height of one data row in pixels; RowY steps by it.
constexpr int kRow = 18;

// One WM_COMMAND as the parent received it, kept in arrival order.
struct Command {
  WPARAM wParam;
  LPARAM lParam;
};

// Top-level owner of the grid that records every WM_COMMAND it gets, so tests can check what the
// grid sent.
class ParentWindow : public fw::Window {
 public:
  std::vector<Command> commands;

  // A 520 by 320 visible popup at screen point 40,40, large enough to hold the grid's 420 by 210
  // rectangle at 10,10.
  bool Open() {
    RECT rect{40, 40, 40 + 520, 40 + 320};
    return Create(nullptr, "grid parent", WS_POPUP | WS_BORDER | WS_VISIBLE, rect, nullptr);
  }
  // Commands other than the editor's and the plain-cell click (code 0 with the grid).
  std::vector<Command> CommandsWithCode(WORD code) const {
    // Filters on the high word of wParam. Code 5 picks out double clicks, and kGridId picks out
    // menu choices, because those carry the grid id in the high word.
    std::vector<Command> out;
    for (const Command& c : commands)
      if (HIWORD(c.wParam) == code) out.push_back(c);
    return out;
  }

 protected:
  // Returning true marks every command handled; nothing is passed on, only recorded.
  bool OnCommand(WPARAM wParam, LPARAM lParam) override {
    commands.push_back({wParam, lParam});
    return true;
  }
};

// Drains the queue so that posted input has been handled before the next assertion.
void Pump() { PumpWaitingMessages(); }

// Fixture with a parent window and a grid of three non-fixed columns and 30 rows, driven by posted
// messages.
class GridInputTest : public ::testing::Test {
 protected:
  // The parent must exist first because the grid is created as its child.
  void SetUp() override {
    ASSERT_TRUE(parent_.Open());
    OpenGrid(0);
  }
  // A test that ends mid-press can leave the capture set; releasing it and pumping keeps it from
  // reaching the next test.
  void TearDown() override {
    if (::GetCapture() != nullptr) ::ReleaseCapture();
    Pump();
  }

  // Three character columns of 80 pixels; `fixed` of them fixed.
  void OpenGrid(int fixed, int rows = 30) {
    // Columns are 80 pixels wide, so their borders fall at x = 80, 160 and 240 in client
    // coordinates, which the header tests rely on.
    ASSERT_TRUE(grid_.Create(8, fixed, RECT{10, 10, 10 + 420, 10 + 210}, &parent_, kGridId));
    // Off by default so hovering in other tests cannot pop up tips; the tip test turns them back
    // on.
    grid_.SetCellTips(FALSE);
    const char* names[] = {"代码", "名称", "数量"};
    for (const char* name : names) {
      // A negative return means the column was not added, which fails the setup.
      int column = grid_.AddColumn(name, 32, 0, 80, 'C', 0);
      ASSERT_GE(column, 0);
      // Cells are addressed by field key rather than position, so keys_ stays valid after a column
      // reorder.
      keys_.push_back(grid_.GetColumn(column)->fieldKey);
    }
    for (int r = 0; r < rows; ++r) {
      // The returned row index, not r, is what the cell setters take.
      int row = grid_.AddRow(r);
      char text[32];
      // Gives the first column "R00" through "R29".
      wsprintfA(text, "R%02d", r);
      grid_.SetCellText(row, keys_[0], text);
      grid_.SetCellText(row, keys_[1], "name");
      grid_.SetCellText(row, keys_[2], "1");
    }
    Pump();
  }
  // A mouse message at a client point of the grid, to the window that holds the capture
  // (the grid itself when none does).
  void Mouse(UINT message, int x, int y, WPARAM keys = 0) {
    // While the grid or its popup menu holds the capture, real input goes to that window, so the
    // point is first mapped from grid client coordinates into the target's client coordinates.
    HWND target = ::GetCapture() != nullptr ? ::GetCapture() : grid_.Handle();
    POINT pt{x, y};
    ::MapWindowPoints(grid_.Handle(), target, &pt, 1);
    ::PostMessageA(target, message, keys, MAKELPARAM(pt.x, pt.y));
    Pump();
  }
  // The release carries no MK_LBUTTON, as a real button-up reports the button as no longer down;
  // any modifier flags go with both messages.
  void Click(int x, int y, WPARAM keys = 0) {
    Mouse(WM_LBUTTONDOWN, x, y, keys | MK_LBUTTON);
    Mouse(WM_LBUTTONUP, x, y, keys);
  }
  // An lParam of 1 gives a repeat count of one.
  void Key(UINT vk) {
    ::PostMessageA(grid_.Handle(), WM_KEYDOWN, vk, 1);
    Pump();
  }
  // Casting through short and then WORD keeps a negative delta's bits in the high word of wParam;
  // positive deltas scroll up.
  void Wheel(int delta) {
    ::PostMessageA(grid_.Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(delta))),
                   MAKELPARAM(60, 60));
    Pump();
  }
  // Vertical centre of a display row counted from the top visible row; for example, display row 2
  // gives 20 + 36 + 9 = 65.
  static int RowY(int displayRow) { return kHeader + displayRow * kRow + kRow / 2; }
  // Scans every record, so the result lists the selected records in ascending order.
  std::vector<int> Selected() const {
    std::vector<int> rows;
    for (int r = 0; r < grid_.GetRecordCount(); ++r)
      if (grid_.IsRowSelected(r)) rows.push_back(r);
    return rows;
  }
  // Field keys in display order; a reorder shows up as a permutation of this list.
  std::vector<int> ColumnKeys() const {
    std::vector<int> out;
    for (int i = 0; i < grid_.GetColumnCount(); ++i) out.push_back(grid_.GetColumn(i)->fieldKey);
    return out;
  }
  // The zeroed 64-byte buffer yields an empty string if nothing is copied.
  std::string Text(int row, int key) const {
    char buffer[64] = {};
    grid_.GetCellText(row, key, buffer, sizeof buffer);
    return buffer;
  }

  // Declared before grid_, so the grid member is destroyed first and the parent outlives it.
  ParentWindow parent_;
  CxGrid grid_;
  std::vector<int> keys_;
};

// ---------------------------------------------------------------------------
// Selection

TEST_F(GridInputTest, ShiftAndCtrlClicksSelectWithMultipleSelection) {
  // Clicks at x = 40 land in column 0 and clicks at x = 120 in column 1; rows are picked by RowY.
  grid_.SetMultipleSelection(TRUE);
  Click(40, RowY(2));
  EXPECT_EQ(grid_.GetCurrentRow(), 2);
  EXPECT_EQ(grid_.GetCurrentColumnKey(), keys_[0]);
  EXPECT_EQ(Selected(), (std::vector<int>{2}));
  EXPECT_EQ(::GetFocus(), grid_.Handle()) << "a press takes the focus";

  // Shift extends from the current row, 2, to 5 inclusive without moving the current row.
  Click(120, RowY(5), MK_SHIFT);
  EXPECT_EQ(Selected(), (std::vector<int>{2, 3, 4, 5}));
  EXPECT_EQ(grid_.GetCurrentRow(), 2) << "the current row stays";
  EXPECT_EQ(grid_.GetSelectionFirst(), 2);
  EXPECT_EQ(grid_.GetSelectionLast(), 5);

  // Ctrl adds a single row to the selection and makes it the selection's last row.
  Click(120, RowY(7), MK_CONTROL);
  EXPECT_EQ(Selected(), (std::vector<int>{2, 3, 4, 5, 7}));
  EXPECT_EQ(grid_.GetSelectionLast(), 7);
  // Ctrl on a row that is already selected removes it.
  Click(120, RowY(3), MK_CONTROL);
  EXPECT_EQ(Selected(), (std::vector<int>{2, 4, 5, 7}));

  // Shift upwards from the current row replaces the range.
  Click(40, RowY(0), MK_SHIFT);
  // Shift replaces the whole selection, so the Ctrl-added row 7 is dropped as well.
  EXPECT_EQ(Selected(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(grid_.GetSelectionFirst(), 0);
  EXPECT_EQ(grid_.GetSelectionLast(), 2);
}

// Without multiple selection, Shift and Ctrl clicks are ignored entirely rather than treated as
// plain clicks, so neither the selection nor the current row moves.
TEST_F(GridInputTest, WithoutMultipleSelectionModifiersChangeNothing) {
  Click(40, RowY(2));
  ASSERT_EQ(Selected(), (std::vector<int>{2}));
  Click(40, RowY(5), MK_SHIFT);
  Click(40, RowY(6), MK_CONTROL);
  EXPECT_EQ(Selected(), (std::vector<int>{2}));
  EXPECT_EQ(grid_.GetCurrentRow(), 2);
}

// The press takes the capture, so moves beyond the client area still reach the grid and can
// scroll.
TEST_F(GridInputTest, DraggingWithTheButtonDownExtendsTheSelection) {
  grid_.SetMultipleSelection(TRUE);
  Mouse(WM_LBUTTONDOWN, 40, RowY(1), MK_LBUTTON);
  EXPECT_EQ(::GetCapture(), grid_.Handle());
  Mouse(WM_MOUSEMOVE, 40, RowY(3), MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, 40, RowY(4), MK_LBUTTON);
  // The range runs from the pressed row to the row under the latest move.
  EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 3, 4}));
  // With Ctrl held the drag does not select.
  Mouse(WM_MOUSEMOVE, 40, RowY(6), MK_LBUTTON | MK_CONTROL);
  EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 3, 4}));
  // Above the first row: scrolls up a line (nothing to scroll at the top), below the
  // client area: one line down.
  RECT client;
  grid_.GetClientRect(&client);
  // Each move below the client area scrolls one line, taking the top row from 0 to 1.
  Mouse(WM_MOUSEMOVE, 40, client.bottom + 5, MK_LBUTTON);
  EXPECT_EQ(grid_.GetTopRow(), 1);
  // y = 5 lies inside the header, which counts as above the first row.
  Mouse(WM_MOUSEMOVE, 40, 5, MK_LBUTTON);
  EXPECT_EQ(grid_.GetTopRow(), 0);
  // The release ends the capture and clears the grid's button-down state.
  Mouse(WM_LBUTTONUP, 40, 5);
  EXPECT_NE(::GetCapture(), grid_.Handle());
  EXPECT_FALSE(grid_.IsMouseButtonDown());
}

// ---------------------------------------------------------------------------
// Wheel and keys

TEST_F(GridInputTest, TheWheelScrollsOneLinePerNotchAndAPartialNotchCountsWhole) {
  // Starts away from both ends so that scrolling in either direction is possible.
  ASSERT_TRUE(grid_.SetTopRow(10));
  struct Step {
    int delta;
    int top;
  };
  // Worked steps from 10: 240 is two notches up, giving 8; -60 rounds up to one line down, giving
  // 9; -121 is more than one notch and counts as two, giving 11; 1 is one line up, giving 10; 120
  // gives 9; -240 gives 11; 0 leaves 11.
  const Step steps[] = {{240, 8}, {-60, 9}, {-121, 11}, {1, 10}, {120, 9}, {-240, 11}, {0, 11}};
  for (const Step& s : steps) {
    Wheel(s.delta);
    EXPECT_EQ(grid_.GetTopRow(), s.top) << "delta " << s.delta;
  }
  ASSERT_TRUE(grid_.SetTopRow(1));
  // Four lines up from 1 would go past the top, so it is clamped at 0.
  Wheel(480);
  EXPECT_EQ(grid_.GetTopRow(), 0) << "no further than the first row";
}

TEST_F(GridInputTest, ArrowsMoveTheCurrentRowAndScrollItIntoView) {
  Click(40, RowY(0));
  ASSERT_EQ(grid_.GetCurrentRow(), 0);
  Key(VK_UP);
  EXPECT_EQ(grid_.GetCurrentRow(), 0) << "nothing above row 0";
  EXPECT_EQ(grid_.GetTopRow(), 0);

  RECT client;
  grid_.GetClientRect(&client);
  // With top row 0, row 9 ends at 20 + 10 * 18 = 200 and still fits, while row 10 would end at
  // 218, so scrolling begins at row 10 and the top row becomes expected - 9 from then on.
  for (int expected = 1; expected <= 20; ++expected) {
    Key(VK_DOWN);
    ASSERT_EQ(grid_.GetCurrentRow(), expected);
    // A plain arrow move selects only the new current row.
    EXPECT_EQ(Selected(), (std::vector<int>{expected}));
    EXPECT_EQ(grid_.GetSelectionFirst(), expected);
    EXPECT_EQ(grid_.GetSelectionLast(), expected);
    // Scrolled one line once the row after it would not fit: the current row stays
    // wholly inside the client area.
    EXPECT_EQ(grid_.GetTopRow(), std::max(0, expected - 9)) << "row " << expected;
    // Bottom edge of the current row in client coordinates.
    EXPECT_LE(kHeader + (expected - grid_.GetTopRow() + 1) * kRow, client.bottom);
  }
  EXPECT_GT(grid_.GetTopRow(), 0) << "moving down scrolled";
  const int top = grid_.GetTopRow();
  // Walks back up to the top visible row, which stays on screen, so no scroll happens on the way.
  for (int expected = 19; expected >= top; --expected) {
    Key(VK_UP);
    ASSERT_EQ(grid_.GetCurrentRow(), expected);
  }
  EXPECT_EQ(grid_.GetTopRow(), top) << "no scroll while the row is on screen";
  Key(VK_UP);
  EXPECT_EQ(grid_.GetCurrentRow(), top - 1);
  EXPECT_EQ(grid_.GetTopRow(), top - 1) << "above the top row: one line up";

  // Down on the last record does nothing.
  grid_.SetCurrentRow(29);
  Key(VK_DOWN);
  EXPECT_EQ(grid_.GetCurrentRow(), 29);
}

// Page Down, Home and a letter key move neither the current row nor the top row.
TEST_F(GridInputTest, OtherKeysAreLeftToTheDefaultHandling) {
  Click(40, RowY(3));
  Key(VK_NEXT);
  Key(VK_HOME);
  Key('A');
  EXPECT_EQ(grid_.GetCurrentRow(), 3);
  EXPECT_EQ(grid_.GetTopRow(), 0);
}

// ---------------------------------------------------------------------------
// Header: sorting, resizing, reordering

class GridHeaderTest : public GridInputTest {
 protected:
  // Overrides the base SetUp entirely, so the grid is created once with no rows; then four rows
  // are added with column 0 holding 30, 10, 40, 20 and column 1 the reverse, while column 2 stays
  // empty.
  void SetUp() override {
    ASSERT_TRUE(parent_.Open());
    OpenGrid(0, 0);
    const char* codes[] = {"30", "10", "40", "20"};
    for (int r = 0; r < 4; ++r) {
      int row = grid_.AddRow(r);
      grid_.SetCellText(row, keys_[0], codes[r]);
      grid_.SetCellText(row, keys_[1], codes[3 - r]);
    }
    Pump();
  }
  // Texts of one field in record order, which is where a sort becomes visible.
  std::vector<std::string> Column(int key) const {
    std::vector<std::string> out;
    for (int r = 0; r < grid_.GetRecordCount(); ++r) out.push_back(Text(r, key));
    return out;
  }
};

TEST_F(GridHeaderTest, AHeaderClickSortsAscendingThenDescending) {
  // y = 10 lies in the header, over column 0; direction 1 means ascending.
  Click(40, 10);
  EXPECT_EQ(Column(keys_[0]), (std::vector<std::string>{"10", "20", "30", "40"}));
  EXPECT_EQ(grid_.GetSortColumnKey(), keys_[0]);
  EXPECT_EQ(grid_.GetSortDirection(), 1);
  // A press that moves less than the tolerance and ends on the same cell sorts too.
  Mouse(WM_LBUTTONDOWN, 40, 10, MK_LBUTTON);
  EXPECT_EQ(grid_.GetMouseMode(), CxGrid::kMouseHeaderDown);
  Mouse(WM_MOUSEMOVE, 42, 10, MK_LBUTTON);
  EXPECT_EQ(grid_.GetMouseMode(), CxGrid::kMouseHeaderDown);
  Mouse(WM_LBUTTONUP, 42, 10);
  // A second click on the same sorted column flips the order to descending.
  EXPECT_EQ(Column(keys_[0]), (std::vector<std::string>{"40", "30", "20", "10"}));
  EXPECT_EQ(grid_.GetSortDirection(), -1);
  EXPECT_EQ(grid_.GetMouseMode(), CxGrid::kMouseIdle);
  EXPECT_NE(::GetCapture(), grid_.Handle());
}

// Direction 0 means unsorted; the release at x = 120 falls on column 1, not the pressed column 0.
TEST_F(GridHeaderTest, NoSortWhenReleasedElsewhereOrSortingIsOff) {
  // Released on another header cell without moving first (a synthetic jump).
  Mouse(WM_LBUTTONDOWN, 40, 10, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, 120, 10);
  EXPECT_EQ(Column(keys_[0]), (std::vector<std::string>{"30", "10", "40", "20"}));
  EXPECT_EQ(grid_.GetSortDirection(), 0);
  // With header-click sorting off, even a proper click leaves the order unchanged.
  grid_.SetSortOnHeaderClick(FALSE);
  Click(40, 10);
  EXPECT_EQ(Column(keys_[0]), (std::vector<std::string>{"30", "10", "40", "20"}));
}

TEST_F(GridHeaderTest, DraggingABorderResizesTheColumn) {
  // x = 81 is still inside the border band around x = 80; moving to x = 40 leaves it.
  Mouse(WM_MOUSEMOVE, 81, 10);
  EXPECT_EQ(grid_.GetMouseMode(), CxGrid::kMouseOnBorder);
  Mouse(WM_MOUSEMOVE, 40, 10);
  EXPECT_EQ(grid_.GetMouseMode(), CxGrid::kMouseIdle) << "the cursor left the border";
  Mouse(WM_MOUSEMOVE, 80, 10);
  ASSERT_EQ(grid_.GetMouseMode(), CxGrid::kMouseOnBorder);
  // A press while on a border switches to resizing instead of a header press.
  Mouse(WM_LBUTTONDOWN, 80, 10, MK_LBUTTON);
  EXPECT_EQ(grid_.GetMouseMode(), CxGrid::kMouseResizing);
  Mouse(WM_MOUSEMOVE, 100, 10, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, 125, 12, MK_LBUTTON);
  // Column 0 starts at 0, so its width becomes the release x, 125; column 1 keeps 80.
  Mouse(WM_LBUTTONUP, 125, 12);
  EXPECT_EQ(grid_.GetColumnWidth(0), 125);
  EXPECT_EQ(grid_.GetColumnWidth(1), 80);
  EXPECT_EQ(grid_.GetMouseMode(), CxGrid::kMouseIdle);
  EXPECT_EQ(grid_.GetSortDirection(), 0) << "a resize is no header click";

  // Narrower, and never below 0.
  Mouse(WM_MOUSEMOVE, 205, 10);
  Mouse(WM_LBUTTONDOWN, 205, 10, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, 185, 10);
  EXPECT_EQ(grid_.GetColumnWidth(1), 60);
  Mouse(WM_MOUSEMOVE, 185, 10);
  Mouse(WM_LBUTTONDOWN, 185, 10, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, 20, 10);
  EXPECT_EQ(grid_.GetColumnWidth(1), 0);
}

TEST_F(GridHeaderTest, DoubleClickingABorderFitsTheColumn) {
  // Row 2 of column 1 gets a text wider than 80 pixels, so a fit must widen that column.
  grid_.SetCellText(2, keys_[1], "a considerably longer cell text");
  const int fit = grid_.GetFitWidth(1);
  ASSERT_GT(fit, 80);
  ::PostMessageA(grid_.Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(160, 10));
  Pump();
  EXPECT_EQ(grid_.GetColumnWidth(1), fit);
  EXPECT_EQ(grid_.GetColumnWidth(0), 80);
}

// The press at x = 200 falls in column 2, which spans 160 to 240.
TEST_F(GridHeaderTest, DraggingAHeaderCellReordersTheColumns) {
  const std::vector<int> before = ColumnKeys();
  Mouse(WM_LBUTTONDOWN, 200, 10, MK_LBUTTON);
  // One pixel is within the tolerance, so no drag window appears yet.
  Mouse(WM_MOUSEMOVE, 201, 10, MK_LBUTTON);
  EXPECT_EQ(grid_.GetMouseMode(), CxGrid::kMouseHeaderDown) << "within the tolerance";
  EXPECT_FALSE(grid_.DragWindow().IsWindowVisible());
  // Five pixels exceed the tolerance and start a column drag with the drag window shown.
  Mouse(WM_MOUSEMOVE, 205, 10, MK_LBUTTON);
  ASSERT_EQ(grid_.GetMouseMode(), CxGrid::kMouseDragColumn);
  ASSERT_TRUE(grid_.DragWindow().IsWindowVisible());
  ASSERT_NE(grid_.HeaderImage(), nullptr);

  // The picture: the header cell, tinted half way towards the drag colour.
  HBITMAP picture = grid_.DragWindow().GetBitmap();
  ASSERT_NE(picture, nullptr);
  BITMAP info{};
  ASSERT_TRUE(::GetObjectA(picture, sizeof info, &info));
  EXPECT_EQ(info.bmWidth, 80);
  EXPECT_EQ(info.bmHeight, kHeader - 1);
  {
    HDC screen = ::GetDC(nullptr);
    // GetPixel needs the bitmap selected into a memory DC. The blend rounds down, for example (243
    // + 140) / 2 = 191.
    HDC memory = ::CreateCompatibleDC(screen);
    ::ReleaseDC(nullptr, screen);
    // The previous object is put back before DeleteDC, so the bitmap is not left selected.
    HGDIOBJ old = ::SelectObject(memory, picture);
    // Header background RGB(240,243,245) blended 50 % with RGB(160,140,150).
    EXPECT_EQ(::GetPixel(memory, 70, 8), RGB(200, 191, 197));
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
  }

  // The window keeps its offset from the press: cell left 160 minus press x 200 is -40, so a move
  // to 90 puts its left edge at 50.
  Mouse(WM_MOUSEMOVE, 90, 10, MK_LBUTTON);
  RECT dragRect;
  grid_.DragWindow().GetWindowRect(&dragRect);
  ::MapWindowPoints(nullptr, grid_.Handle(), reinterpret_cast<POINT*>(&dragRect), 2);
  EXPECT_EQ(dragRect.left, 160 + (90 - 200)) << "keeps its offset from the press point";
  EXPECT_EQ(dragRect.right - dragRect.left, 80);
  EXPECT_EQ(dragRect.top, 0);
  WindowShot shot;
  // The screenshot is only an artifact; a failed capture is an EXPECT, not a fatal assertion.
  EXPECT_TRUE(CaptureWindow(grid_.Handle(), ArtifactsDir() + "\\grid_column_drag.bmp", shot));

  // Dropping over column 0 moves the dragged column 2 to the front.
  Mouse(WM_MOUSEMOVE, 40, 10, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, 40, 10);
  EXPECT_FALSE(grid_.DragWindow().IsWindowVisible());
  EXPECT_EQ(ColumnKeys(), (std::vector<int>{before[2], before[0], before[1]}));
  EXPECT_EQ(grid_.GetSortDirection(), 0) << "a drag does not sort";
  EXPECT_EQ(grid_.GetMouseMode(), CxGrid::kMouseIdle);
}

TEST_F(GridHeaderTest, AColumnDragReleasedOutsideTheHeaderCellsChangesNothing) {
  const std::vector<int> before = ColumnKeys();
  // x = 300 lies past the last column's right edge at 240, and x = 160 lies in a border band;
  // neither counts as a header cell to drop on.
  for (int releaseX : {300, 160 /* a border band */}) {
    SCOPED_TRACE(releaseX);
    Mouse(WM_LBUTTONDOWN, 40, 10, MK_LBUTTON);
    // A 20-pixel move from the press starts the drag.
    Mouse(WM_MOUSEMOVE, 60, 10, MK_LBUTTON);
    ASSERT_EQ(grid_.GetMouseMode(), CxGrid::kMouseDragColumn);
    Mouse(WM_MOUSEMOVE, releaseX, 10, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, releaseX, 10);
    EXPECT_EQ(ColumnKeys(), before);
    EXPECT_FALSE(grid_.DragWindow().IsWindowVisible());
  }
}

TEST_F(GridHeaderTest, LosingTheCaptureEndsADragWithoutEffect) {
  const std::vector<int> before = ColumnKeys();
  Mouse(WM_LBUTTONDOWN, 40, 10, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, 60, 10, MK_LBUTTON);
  ASSERT_TRUE(grid_.DragWindow().IsWindowVisible());
  Mouse(WM_MOUSEMOVE, 200, 10, MK_LBUTTON);
  ::SetCapture(parent_.Handle());
  Pump();
  EXPECT_FALSE(grid_.DragWindow().IsWindowVisible());
  EXPECT_EQ(grid_.GetMouseMode(), CxGrid::kMouseIdle);
  EXPECT_FALSE(grid_.IsMouseButtonDown());
  ::ReleaseCapture();
  // With no capture set, this release goes to the grid itself and must not reorder anything.
  Mouse(WM_LBUTTONUP, 200, 10);
  EXPECT_EQ(ColumnKeys(), before);

  // A resize in progress: no width change.
  Mouse(WM_MOUSEMOVE, 80, 10);
  Mouse(WM_LBUTTONDOWN, 80, 10, MK_LBUTTON);
  ASSERT_EQ(grid_.GetMouseMode(), CxGrid::kMouseResizing);
  Mouse(WM_MOUSEMOVE, 120, 10, MK_LBUTTON);
  ::SetCapture(parent_.Handle());
  ::ReleaseCapture();
  // The capture was lost mid-resize, so this release leaves column 0 at 80 pixels.
  Mouse(WM_LBUTTONUP, 120, 10);
  EXPECT_EQ(grid_.GetColumnWidth(0), 80);

  // A drag selection: later moves with the button up select nothing.
  grid_.SetMultipleSelection(TRUE);
  Mouse(WM_LBUTTONDOWN, 40, RowY(0), MK_LBUTTON);
  ::SetCapture(parent_.Handle());
  ::ReleaseCapture();
  // This move carries no button flag; the lost capture has ended the drag selection, so the
  // selection stays at row 0.
  Mouse(WM_MOUSEMOVE, 40, RowY(3));
  EXPECT_EQ(grid_.GetSelectionFirst(), 0);
  EXPECT_EQ(grid_.GetSelectionLast(), 0);
}

class AllFixedGridTest : public GridInputTest {
 protected:
  // All three columns fixed and 5 rows; the long text in column 0 means a fit would have changed
  // its width.
  void SetUp() override {
    ASSERT_TRUE(parent_.Open());
    OpenGrid(3, 5);
    grid_.SetCellText(1, keys_[0], "a considerably longer cell text");
  }
};

TEST_F(AllFixedGridTest, FixedColumnsAreNeverResizedFittedOrDragged) {
  const std::vector<int> before = ColumnKeys();
  Mouse(WM_MOUSEMOVE, 80, 10);
  Mouse(WM_LBUTTONDOWN, 80, 10, MK_LBUTTON);
  // A press on a fixed column's border does not start a resize.
  EXPECT_NE(grid_.GetMouseMode(), CxGrid::kMouseResizing);
  Mouse(WM_MOUSEMOVE, 120, 10, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, 120, 10);
  EXPECT_EQ(grid_.GetColumnWidth(0), 80);

  ::PostMessageA(grid_.Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(80, 10));
  Pump();
  EXPECT_EQ(grid_.GetColumnWidth(0), 80);

  // Thirty pixels is well past the tolerance, yet the mode stays a header press because fixed
  // columns cannot be dragged.
  Mouse(WM_LBUTTONDOWN, 40, 10, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, 70, 10, MK_LBUTTON);
  EXPECT_EQ(grid_.GetMouseMode(), CxGrid::kMouseHeaderDown) << "no drag of a fixed column";
  EXPECT_FALSE(grid_.DragWindow().IsWindowVisible());
  Mouse(WM_LBUTTONUP, 70, 10);
  EXPECT_EQ(ColumnKeys(), before);
  // The release lands on the pressed cell, so it counts as a header click and sorts ascending.
  EXPECT_EQ(grid_.GetSortDirection(), 1) << "released on the same cell: a header click";
}

// ---------------------------------------------------------------------------
// Double click, popup menu, tips

TEST_F(GridInputTest, DoubleClickOnACellMakesItCurrentAndPostsCode5) {
  ::PostMessageA(grid_.Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(120, RowY(3)));
  Pump();
  // x = 120 is column 1 and RowY(3) is row 3 with the top row at 0.
  EXPECT_EQ(grid_.GetCurrentRow(), 3);
  EXPECT_EQ(grid_.GetCurrentColumnKey(), keys_[1]);
  // The notification follows the WM_COMMAND layout: code 5 in the high word, the grid id in the
  // low word, and the grid's handle in lParam.
  std::vector<Command> doubles = parent_.CommandsWithCode(5);
  ASSERT_EQ(doubles.size(), 1u);
  EXPECT_EQ(LOWORD(doubles[0].wParam), kGridId);
  EXPECT_EQ(doubles[0].lParam, reinterpret_cast<LPARAM>(grid_.Handle()));
  // Below the last row: nothing.
  parent_.commands.clear();
  // From top row 25, display row 8 would be record 33, past the last record, so the double click
  // hits no cell.
  grid_.SetTopRow(25);
  ::PostMessageA(grid_.Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(120, RowY(8)));
  Pump();
  EXPECT_TRUE(parent_.CommandsWithCode(5).empty());
}

TEST_F(GridInputTest, RightClickShowsThePopupMenuAndItsChoiceReachesTheParent) {
  // An empty menu: the click only takes the focus.
  ::SetFocus(parent_.Handle());
  // With no items, the right press only takes the focus and shows nothing.
  Mouse(WM_RBUTTONDOWN, 60, RowY(2), MK_RBUTTON);
  EXPECT_EQ(::GetFocus(), grid_.Handle());
  EXPECT_FALSE(grid_.PopupMenu().IsWindowVisible());

  ASSERT_TRUE(grid_.AppendMenuItem("复制", 1, CxMenu::kPlain));
  ASSERT_TRUE(grid_.AppendMenuItem("全选", 2, CxMenu::kPlain));
  // Inserting at 0 gives the order 刷新, 复制, 全选, so index 2 is the item with id 2.
  ASSERT_TRUE(grid_.InsertMenuItem(0, "刷新", 3, CxMenu::kPlain));
  EXPECT_EQ(grid_.PopupMenu().MenuId(), static_cast<int>(kGridId));
  // The menu opens at the press point in screen coordinates and takes the capture, so the
  // following Mouse calls are delivered to the menu.
  Mouse(WM_RBUTTONDOWN, 60, RowY(2), MK_RBUTTON);
  ASSERT_TRUE(grid_.PopupMenu().IsWindowVisible());
  POINT at{60, RowY(2)};
  ::ClientToScreen(grid_.Handle(), &at);
  RECT menuRect;
  grid_.PopupMenu().GetWindowRect(&menuRect);
  EXPECT_EQ(menuRect.left, at.x);
  EXPECT_EQ(menuRect.top, at.y);
  ASSERT_EQ(::GetCapture(), grid_.PopupMenu().Handle());
  Mouse(WM_RBUTTONUP, 60, RowY(2));

  // Onto "全选" (the third item) and click.
  RECT item = grid_.PopupMenu().ItemRect(2);
  POINT centre{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
  ::MapWindowPoints(grid_.PopupMenu().Handle(), grid_.Handle(), &centre, 1);
  Mouse(WM_MOUSEMOVE, centre.x, centre.y);
  EXPECT_EQ(grid_.PopupMenu().HotItem(), 2);
  WindowShot shot;
  EXPECT_TRUE(CaptureWindow(grid_.PopupMenu().Handle(), ArtifactsDir() + "\\grid_popup_menu.bmp", shot));
  // A press on the hot item closes the menu and sends WM_COMMAND with the grid id in the high
  // word, the item id in the low word and lParam 0.
  Mouse(WM_LBUTTONDOWN, centre.x, centre.y, MK_LBUTTON);
  EXPECT_FALSE(grid_.PopupMenu().IsWindowVisible());
  std::vector<Command> fromMenu = parent_.CommandsWithCode(kGridId);
  ASSERT_EQ(fromMenu.size(), 1u);
  EXPECT_EQ(fromMenu[0].wParam, (static_cast<WPARAM>(kGridId) << 16) | 2u);
  EXPECT_EQ(fromMenu[0].lParam, 0);

  // Closed without a choice: 0xFFFF.
  parent_.commands.clear();
  Mouse(WM_RBUTTONDOWN, 60, RowY(2), MK_RBUTTON);
  ASSERT_TRUE(grid_.PopupMenu().IsWindowVisible());
  // A press away from the menu closes it and still reports a command, with 0xFFFF as the item.
  Mouse(WM_LBUTTONDOWN, 400, 190, MK_LBUTTON);
  EXPECT_FALSE(grid_.PopupMenu().IsWindowVisible());
  fromMenu = parent_.CommandsWithCode(kGridId);
  ASSERT_EQ(fromMenu.size(), 1u);
  EXPECT_EQ(LOWORD(fromMenu[0].wParam), 0xFFFF);
}

TEST_F(GridInputTest, HoveringOverACellThatDoesNotFitShowsTheCellTip) {
  grid_.SetCellTips(TRUE);
  // Row 1 of column 1 gets a text wider than the column, while row 2 keeps "name", which fits.
  grid_.SetCellText(1, keys_[1], "a cell text far wider than its column");
  ::SetFocus(grid_.Handle());
  Mouse(WM_MOUSEMOVE, 120, RowY(2));
  EXPECT_FALSE(grid_.CellTip().IsShown()) << "a text that fits gets no tip";
  Mouse(WM_MOUSEMOVE, 120, RowY(1));
  ASSERT_TRUE(grid_.CellTip().IsShown());
  EXPECT_NE(grid_.CellTip().Text().find("a cell text far wider"), std::string::npos);
  grid_.HideCellTip();
  // With the button down (a drag selection) no tip shows.
  Mouse(WM_LBUTTONDOWN, 120, RowY(3), MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, 120, RowY(1), MK_LBUTTON);
  EXPECT_FALSE(grid_.CellTip().IsShown());
  Mouse(WM_LBUTTONUP, 120, RowY(1));
}

TEST_F(GridInputTest, EveryMessageOfTheGridIsRelayedToItsTitleTip) {
  // A title tip created on the grid receives every grid message, so it can start its timer and
  // react to clicks.
  ASSERT_TRUE(grid_.TitleTip().Create(&grid_, "行情提示\n第二行", 0));
  POINT at{200, RowY(4)};
  ::ClientToScreen(grid_.Handle(), &at);
  ::SetCursorPos(at.x, at.y);
  Mouse(WM_MOUSEMOVE, 200, RowY(4));
  EXPECT_TRUE(grid_.TitleTip().TimerRunning());
  // Polls for up to 3000 ms, pumping so the timer message is handled; unsigned DWORD subtraction
  // stays correct if the tick count wraps.
  DWORD start = ::GetTickCount();
  while (!grid_.TitleTip().IsWindowVisible() && ::GetTickCount() - start < 3000) {
    Pump();
    ::Sleep(5);
  }
  ASSERT_TRUE(grid_.TitleTip().IsWindowVisible());
  WindowShot shot;
  EXPECT_TRUE(CaptureWindow(grid_.TitleTip().Handle(), ArtifactsDir() + "\\grid_title_tip.bmp", shot));
  // A right press relayed to the title tip hides it and stops its timer.
  Mouse(WM_RBUTTONDOWN, 200, RowY(4), MK_RBUTTON);
  EXPECT_FALSE(grid_.TitleTip().IsWindowVisible());
  EXPECT_FALSE(grid_.TitleTip().TimerRunning());
}

}  // namespace
