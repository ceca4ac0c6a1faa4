// CxGridEditor: the grid's in-place editor, an edit control laid over an editable cell.
// Tab (Left with Shift, Right without), Enter, Esc, Page Up/Down and Up/Down end the
// edit by moving the focus to the grid; losing the focus ends it too. At the end it
// sends the grid WM_NOTIFY kCxGridNotifyEditEnd from id kCxGridEditorId (CxGridNotify:
// detail 3, row, field key, ending key, text), then destroys itself; the object deletes
// itself with its window.
#pragma once

#include <windows.h>

#include <cstdint>

#include "controls/win32/cx_grid_base.h"
#include "framework/window.h"

class CxGridEditor : public fw::Window {
 public:
  // Creates the editor window over rect (grid client coordinates) with the given edit
  // styles, font (the editor owns it from here on, also when it fails) and text,
  // focused with all text selected. Null when the window cannot be made.
  static CxGridEditor* Open(HWND grid, int row, int key, const RECT& rect, DWORD editStyle,
                            HFONT font, const char* text, int limit, CxGridCharFilter filter);

  // Ends the edit as if the focus had left (ending key 0 unless a key already ended it).
  void End();
  // Forgets the grid: the end is no longer reported (the grid is being destroyed).
  void DetachGrid() { grid_ = nullptr; }
  int Row() const { return row_; }
  void SetRow(int row) { row_ = row; }  // the record moved (a row was added in front)

  bool PreTranslateMessage(MSG* msg) override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

 private:
  CxGridEditor() = default;
  ~CxGridEditor() override = default;
  // A key that ends the edit: remembered, the focus goes to the grid. True when taken.
  bool HandleEndingKey(WPARAM key);
  // Reports the end to the grid once, then (with destroy) destroys the window.
  void Finish(bool destroy);

  HWND grid_ = nullptr;
  int row_ = -1;
  int key_ = -1;
  int limit_ = 0;
  int endingKey_ = 0;
  CxGridCharFilter filter_ = nullptr;
  HFONT font_ = nullptr;
  bool open_ = false;  // the window was made: the object deletes itself with it
  bool finished_ = false;
};
