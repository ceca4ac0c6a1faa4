#include "controls/win32/cx_combo_box.h"

#include <cstring>
#include <vector>

FW_IMPLEMENT_RUNTIME_CLASS(CxComboBox, fw::Window)

namespace {

bool IsEditWindow(HWND hwnd) {
  char name[8] = {};
  return hwnd != nullptr && ::GetClassNameA(hwnd, name, sizeof name) == 4 &&
         lstrcmpiA(name, "Edit") == 0;
}

}  // namespace

void CxComboBox::SubclassEditPart() {
  if (hwnd_ == nullptr || edit_.Handle() != nullptr) return;
  HWND first = ::GetWindow(hwnd_, GW_CHILD);
  HWND part = nullptr;
  switch (GetStyle() & 3) {
    case CBS_DROPDOWN:
      part = first;
      break;
    case CBS_SIMPLE:
      part = first != nullptr ? ::GetWindow(first, GW_HWNDNEXT) : nullptr;
      break;
    default:
      break;  // a drop-down list has no edit part
  }
  // Only an edit window becomes the CxEdit, never the list of a simple combo box.
  if (IsEditWindow(part)) edit_.SubclassWindow(part);
}

void CxComboBox::PreSubclassWindow() {
  // A combo box of a dialog template exists already with its parts; one being created
  // has none yet and takes its edit part at WM_CREATE.
  SubclassEditPart();
}

LRESULT CxComboBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    LRESULT result = Default();
    if (result == -1) return -1;
    SubclassEditPart();
    ModifyStyle(CBS_SORT, CBS_OWNERDRAWVARIABLE);
    return result;
  }
  return fw::Window::WindowProc(message, wParam, lParam);
}

bool CxComboBox::MeasureItem(MEASUREITEMSTRUCT* item) {
  // One line of the combo box's font.
  HDC dc = ::GetDC(hwnd_);
  HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));
  TEXTMETRICA metrics{};
  ::GetTextMetricsA(dc, &metrics);
  if (old != nullptr) ::SelectObject(dc, old);
  ::ReleaseDC(hwnd_, dc);
  item->itemHeight = static_cast<UINT>(metrics.tmHeight + 2);
  return true;
}

bool CxComboBox::DrawItem(DRAWITEMSTRUCT* item) {
  HDC dc = item->hDC;
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  ::SetBkColor(dc, ::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  ::SetTextColor(dc, ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  ::ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &item->rcItem, nullptr, 0, nullptr);
  if (item->itemID != static_cast<UINT>(-1)) {
    LRESULT length = SendMessage(CB_GETLBTEXTLEN, item->itemID);
    if (length != CB_ERR && length > 0) {
      std::vector<char> text(static_cast<size_t>(length) + 1);
      SendMessage(CB_GETLBTEXT, item->itemID, reinterpret_cast<LPARAM>(text.data()));
      RECT area = item->rcItem;
      area.left += 2;
      ::DrawTextA(dc, text.data(), -1, &area, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
  }
  if (item->itemState & ODS_FOCUS) ::DrawFocusRect(dc, &item->rcItem);
  return true;
}
