// CxGrid: the interactive grid. The view (CxGridBase) with all mouse and keyboard
// handling on top: selection by click, Shift and Ctrl click and drag; column resizing by
// dragging a header border and fitting by double-clicking it; column reordering by
// dragging a header cell (a picture of the cell follows the mouse); sorting by a header
// click; the wheel and the up and down arrows; a right-button popup menu whose commands
// go to the grid's parent; the cell tip while the mouse hovers; and a ZTitleTip that
// sees every message the grid pre-translates.
#pragma once

#include <windows.h>

#include "controls/win32/cx_bitmap.h"
#include "controls/win32/cx_grid_base.h"
#include "controls/win32/cx_menu.h"
#include "controls/win32/cx_title_tip.h"

class CxGrid : public CxGridBase {
  FW_DECLARE_RUNTIME_CLASS(CxGrid)

 public:
  // What the mouse is doing.
  enum MouseMode {
    kMouseIdle = 0,
    kMouseOnBorder = 1,     // the cursor rests on a header border
    kMouseResizing = 2,     // a column border is being dragged
    kMouseHeaderDown = 3,   // the button went down on a header cell
    kMouseDragColumn = 4,   // a header cell is being dragged to another place
  };
  static constexpr COLORREF kDragTint = 0x968CA0;  // RGB(160,140,150)
  static constexpr int kMenuCapacity = 32;
  static constexpr int kDragLineWidth = 4;

  CxGrid();
  ~CxGrid() override;

  // Items of the right-button menu (no submenus); its commands reach the grid's parent
  // as WM_COMMAND with wParam = (control id << 16) | command id, 0xFFFF when the menu
  // closed without a choice.
  BOOL AppendMenuItem(const char* text, int commandId, int flags);
  BOOL InsertMenuItem(int position, const char* text, int commandId, int flags);

  int GetMouseMode() const { return mode_; }
  CxPopupMenu& PopupMenu() { return menu_; }
  ZTitleTip& TitleTip() { return titleTip_; }
  CxBitmapWnd& DragWindow() { return dragWindow_; }
  // The picture of the header row made when the last column drag began (null before).
  HBITMAP HeaderImage() const { return headerImage_.Get(); }

  // Every message goes to the title tip first.
  bool PreTranslateMessage(MSG* msg) override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Every command (the popup menu's among them) is passed to the parent unchanged.
  bool OnCommand(WPARAM wParam, LPARAM lParam) override;
  int OnCreate(CREATESTRUCTA* create) override;
  void OnFocusChange(bool gained) override;

 private:
  void OnLButtonDown(WPARAM keys, POINT pt);
  void OnMouseMove(WPARAM keys, POINT pt);
  void OnLButtonUp(POINT pt);
  // The capture went to another window while the button was down.
  void OnCaptureLost();
  void OnRButtonDown(POINT pt);
  void OnLButtonDblClk(POINT pt);
  // False for a zero delta (default handling).
  bool OnMouseWheel(int delta);
  // False for keys other than the up and down arrows.
  bool OnKeyDown(UINT key);

  void StartColumnDrag(int column);
  void BuildHeaderImage();
  // The dragged column's header cell cut from the header image with its title on it.
  HBITMAP MakeColumnPicture(int column) const;
  // Draws or erases (the same call twice) the resize line at client x.
  void InvertDragLine(int x) const;
  void MoveCurrentRow(int row);
  static void SetSizeCursor();
  static void SetArrowCursor();

  int mode_ = kMouseIdle;
  POINT lastDrag_{0, 0};
  int dragColumn_ = -1;
  CxPopupMenu menu_;
  CxBitmap headerImage_;
  CxBitmapWnd dragWindow_;
  ZTitleTip titleTip_;
};
