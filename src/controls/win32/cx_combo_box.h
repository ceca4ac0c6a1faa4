// CxComboBox: a combo box whose edit part is a CxEdit, so that the dialog colours it in
// the edit's three states and its numeric input applies. Created through Create, it
// takes its edit part at WM_CREATE and drops sorting for owner-drawn items of variable
// height; subclassed from a dialog template, it takes the edit part at once.
#pragma once

#include <windows.h>

#include "controls/win32/cx_edit.h"
#include "framework/window.h"

class CxComboBox : public fw::Window {
  FW_DECLARE_RUNTIME_CLASS(CxComboBox)

 public:
  // The embedded edit; bound to the combo box's edit window once that exists (not for
  // a drop-down list, which has none).
  CxEdit& Edit() { return edit_; }

 protected:
  void PreSubclassWindow() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  bool DrawItem(DRAWITEMSTRUCT* item) override;
  bool MeasureItem(MEASUREITEMSTRUCT* item) override;

 private:
  // CBS_DROPDOWN: the first child; CBS_SIMPLE: the second (after the list).
  void SubclassEditPart();

  CxEdit edit_;
};
