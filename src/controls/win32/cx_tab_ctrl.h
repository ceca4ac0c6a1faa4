// CxTabCtrl: a tab control with owner-drawn tabs, its own background fill and up to 32
// page windows (children of the control) laid out in the area under the tabs.
#pragma once

#include <windows.h>

#include "framework/gdi.h"
#include "framework/window.h"

class CxTabCtrl : public fw::Window {
  FW_DECLARE_RUNTIME_CLASS(CxTabCtrl)

 public:
  static constexpr int kPageCount = 32;

  CxTabCtrl();

  // Puts a page window into a slot (null empties it); false for a slot out of range.
  bool SetPage(int index, fw::Window* page);
  fw::Window* Page(int index) const;
  void SetBackColor(COLORREF color);
  COLORREF BackColor() const { return backColor_; }
  HFONT TabFont() const { return tabFont_.Get(); }

  // The area of the pages in the control's client coordinates: below the tab rows
  // (16 pixels each plus 6) and 2 pixels inside the other edges.
  RECT PageRect() const;
  // Moves every page whose window exists into PageRect.
  void LayoutPages();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  bool DrawItem(DRAWITEMSTRUCT* item) override;

 private:
  LRESULT OnCreate();
  LRESULT OnEraseBackground(HDC dc);

  fw::Window* pages_[kPageCount] = {};
  COLORREF backColor_;
  fw::Font tabFont_;
};
