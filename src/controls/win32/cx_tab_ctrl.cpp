/*
 * Draws the tabs itself, fills its background in one colour and keeps up to 32 page windows sized
 * to the area under the tabs. WM_CREATE switches the control to owner-drawn fixed tabs and gives
 * it a 12-pixel-high copy of its font. WM_SIZE lets the default handler resize the control first,
 * then moves every existing page into PageRect. DrawItem paints each tab's label in that same
 * font.
 */
#include "controls/win32/cx_tab_ctrl.h"

#include <commctrl.h>

#include "controls/win32/cx_dialog.h"

FW_IMPLEMENT_RUNTIME_CLASS(CxTabCtrl, fw::Window)

CxTabCtrl::CxTabCtrl() : backColor_(CxDialog::kBackColor) {}

// Only the pointer is stored; the page is not moved until the next LayoutPages call or WM_SIZE.
bool CxTabCtrl::SetPage(int index, fw::Window* page) {
  if (index < 0 || index >= kPageCount) return false;
  pages_[index] = page;
  return true;
}

fw::Window* CxTabCtrl::Page(int index) const {
  return index < 0 || index >= kPageCount ? nullptr : pages_[index];
}

void CxTabCtrl::SetBackColor(COLORREF color) {
  backColor_ = color;
  // Before the window exists the colour is only stored, and the first erase uses it.
  if (hwnd_ != nullptr) Invalidate(true);
}

RECT CxTabCtrl::PageRect() const {
  RECT rect{};
  ::GetWindowRect(hwnd_, &rect);
  ::MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&rect), 2);
  // Each tab row takes 16 pixels plus a fixed 6, so two rows move the page top down by 38.
  int rows = static_cast<int>(SendMessage(TCM_GETROWCOUNT));
  rect.top += rows * 16 + 6;
  rect.left += 2;
  rect.right -= 2;
  rect.bottom -= 2;
  return rect;
}

void CxTabCtrl::LayoutPages() {
  if (hwnd_ == nullptr) return;
  RECT rect = PageRect();
  for (fw::Window* page : pages_) {
    if (page != nullptr && page->IsWindow())
      page->MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, true);
  }
}

LRESULT CxTabCtrl::OnCreate() {
  // The default handler creates the control first; its -1 is passed on so creation stops.
  if (Default() == -1) return -1;
  ModifyStyle(0, TCS_OWNERDRAWFIXED);
  HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
  LOGFONTA logFont{};
  // Without a font from the control, or when its description can't be read, the control keeps its
  // default font and DrawItem selects none.
  if (font != nullptr && ::GetObjectA(font, sizeof logFont, &logFont)) {
    logFont.lfHeight = 12;
    tabFont_.Reset(::CreateFontIndirectA(&logFont));
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(tabFont_.Get()), FALSE);
  }
  return 0;
}

LRESULT CxTabCtrl::OnEraseBackground(HDC dc) {
  int oldMode = ::SetBkMode(dc, TRANSPARENT);
  ::SetBkColor(dc, backColor_);
  RECT client;
  GetClientRect(&client);
  fw::Brush brush(backColor_);
  ::FillRect(dc, &client, brush);
  ::SetBkMode(dc, oldMode);
  // Nonzero tells the system the background is already erased.
  return TRUE;
}

LRESULT CxTabCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return OnCreate();
    case WM_ERASEBKGND:
      return OnEraseBackground(reinterpret_cast<HDC>(wParam));
    case WM_SIZE: {
      // Default resizes the control before PageRect reads its new rectangle and row count.
      LRESULT result = Default();
      LayoutPages();
      return result;
    }
    default:
      return fw::Window::WindowProc(message, wParam, lParam);
  }
}

// A tab: the background colour (white when selected) and its label centred.
bool CxTabCtrl::DrawItem(DRAWITEMSTRUCT* item) {
  char label[256] = {};
  TCITEMA tab{};
  tab.mask = TCIF_TEXT;
  tab.pszText = label;
  tab.cchTextMax = sizeof label;
  ::SendMessageA(hwnd_, TCM_GETITEMA, item->itemID, reinterpret_cast<LPARAM>(&tab));
  bool selected = (item->itemState & ODS_SELECTED) != 0;
  fw::Brush brush(selected ? RGB(255, 255, 255) : backColor_);
  ::FillRect(item->hDC, &item->rcItem, brush);
  int oldMode = ::SetBkMode(item->hDC, TRANSPARENT);
  COLORREF oldColor = ::SetTextColor(item->hDC, RGB(0, 0, 0));
  // Without a tab font the label uses the DC's current font and nothing is restored afterwards.
  HGDIOBJ oldFont = tabFont_ ? ::SelectObject(item->hDC, tabFont_) : nullptr;
  RECT text = item->rcItem;
  ::DrawTextA(item->hDC, label, -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (oldFont != nullptr) ::SelectObject(item->hDC, oldFont);
  ::SetTextColor(item->hDC, oldColor);
  ::SetBkMode(item->hDC, oldMode);
  return true;
}
