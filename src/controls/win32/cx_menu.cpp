/*
 * Implements an owner-drawn menu and its popup form. Each CxMenu keeps its items in one
 * process-heap block: a CxMenuBlockHeader followed by capacity CxMenuItem records, of which count
 * are in use. hotItem indexes the highlighted record. Items stack vertically inside a border, so
 * ItemRect and MenuSize are derived by summing item heights. A CxPopupMenu is shown with
 * TrackPopup and holds the capture. Its PreTranslateMessage tracks the hot item, opening submenus
 * to its right, and a click sends the choice up the owner chain. The topmost menu hides the whole
 * chain and sends WM_COMMAND to its owner.
 */
#include "controls/win32/cx_menu.h"

#include <windowsx.h>

#include <cstdint>
#include <cstring>

#include "controls/win32/cx_fonts.h"
#include "controls/win32/cx_window_class.h"
#include "framework/gdi.h"

FW_IMPLEMENT_RUNTIME_CLASS(CxMenu, fw::Window)
FW_IMPLEMENT_RUNTIME_CLASS(CxPopupMenu, CxMenu)

namespace {

constexpr const char kMenuClass[] = "xMenu";

// The menu as a popup menu, or null (no menu, or a plain CxMenu).
CxPopupMenu* AsPopup(CxMenu* menu) {
  // The runtime class check makes the downcast hold only for real popup menus.
  return menu != nullptr && menu->IsKindOf(FW_RUNTIME_CLASS(CxPopupMenu))
             ? static_cast<CxPopupMenu*>(menu)
             : nullptr;
}

void Line(HDC dc, int x1, int y1, int x2, int y2, COLORREF color) {
  fw::Pen pen(PS_SOLID, 1, color);
  fw::SelectGuard keep(dc, pen);
  ::MoveToEx(dc, x1, y1, nullptr);
  ::LineTo(dc, x2, y2);
}

}  // namespace

// ---------------------------------------------------------------------------------
// CxMenu

CxMenu::CxMenu() : font_(CxSongFont(13)) {
  // The window class is registered from each constructor before any window is made.
  CxRegisterWindowClass(kMenuClass, CS_SAVEBITS, reinterpret_cast<HBRUSH>(COLOR_INFOBK + 1));
}

CxMenu::~CxMenu() {
  if (hwnd_ != nullptr) ::DestroyWindow(hwnd_);
  FreeItems();
}

void CxMenu::FreeItems() {
  if (block_ == nullptr) return;
  CxMenuItem* items = Items();
  for (int i = 0; i < block_->count; ++i) {
    // Each item owns its submenu, and deleting it destroys that menu's window and items in turn.
    delete items[i].submenu;
    items[i].submenu = nullptr;
  }
  ::HeapFree(::GetProcessHeap(), 0, block_);
  block_ = nullptr;
}

CxMenuItem* CxMenu::Items() const {
  // The item records sit directly after the header, inside the same allocation.
  return block_ == nullptr ? nullptr : reinterpret_cast<CxMenuItem*>(block_ + 1);
}

BOOL CxMenu::Create(int menuId, int capacity, fw::Window* owner, DWORD style) {
  // A second Create is refused because the block already exists. A capacity of zero makes a menu
  // that accepts no items.
  if (capacity < 0 || block_ != nullptr) return FALSE;
  HWND parent = owner != nullptr ? owner->Handle() : nullptr;
  owner_ = owner;
  if (!CreateEx(0, kMenuClass, nullptr, style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                CW_USEDEFAULT, parent, nullptr)) {
    return FALSE;
  }
  const size_t count = static_cast<size_t>(capacity);
  // This rejects capacities whose byte size would overflow size_t.
  if (count > (SIZE_MAX - sizeof(CxMenuBlockHeader)) / sizeof(CxMenuItem)) {
    ::DestroyWindow(hwnd_);
    return FALSE;
  }
  const size_t bytes = sizeof(CxMenuBlockHeader) + count * sizeof(CxMenuItem);
  block_ = static_cast<CxMenuBlockHeader*>(
      ::HeapAlloc(::GetProcessHeap(), HEAP_ZERO_MEMORY, bytes));
  if (block_ == nullptr) {
    ::DestroyWindow(hwnd_);
    return FALSE;
  }
  block_->menuId = menuId;
  block_->capacity = capacity;
  block_->count = 0;
  block_->hotItem = -1;
  return TRUE;
}

void CxMenu::SizeItem(CxMenuItem& item) const {
  // Separators are not measured and take a fixed 10 pixels.
  if (item.flags == kSeparator) {
    item.width = 0;
    item.height = 10;
    return;
  }
  SIZE extent{0, 0};
  {
    fw::ClientDC dc(hwnd_);
    fw::Font font(font_);
    fw::SelectGuard keep(dc, font);
    ::GetTextExtentPoint32A(dc, item.text, static_cast<int>(std::strlen(item.text)), &extent);
  }
  item.height = extent.cy + 2 * insetV_;
  item.width = extent.cx + 2 * insetH_;
  // The check box is square, so it adds the row height. For example, text 60x14 with insets 3 and
  // 20 gives height 20, width 100, or 120 with a check box.
  if (item.flags == kCheckBox) item.width += item.height;
}

BOOL CxMenu::InsertMenuItem(int position, const char* text, int commandId, int flags,
                            CxMenu* submenu) {
  if (block_ == nullptr || block_->count >= block_->capacity) return FALSE;
  CxMenuItem* items = Items();
  int count = block_->count;
  // Any position out of range appends.
  if (position < 0 || position > count) position = count;
  // The tail moves up one record. The capacity check above guarantees room for it.
  std::memmove(&items[position + 1], &items[position],
               static_cast<size_t>(count - position) * sizeof(CxMenuItem));
  CxMenuItem& item = items[position];
  std::memset(&item, 0, sizeof item);
  item.commandId = commandId;
  // An item with a submenu is always plain, never a check box or separator.
  item.flags = submenu != nullptr ? kPlain : flags;
  item.submenu = submenu;
  // lstrcpynA truncates to the fixed buffer and always terminates.
  if (text != nullptr) lstrcpynA(item.text, text, sizeof item.text);
  SizeItem(item);
  block_->count = count + 1;
  // The hot item keeps pointing at the same record.
  if (block_->hotItem >= position) ++block_->hotItem;
  return TRUE;
}

BOOL CxMenu::AppendMenuItem(const char* text, int commandId, int flags, CxMenu* submenu) {
  if (block_ == nullptr) return FALSE;
  return InsertMenuItem(block_->count, text, commandId, flags, submenu);
}

BOOL CxMenu::RemoveMenuItem(int commandId) {
  if (block_ == nullptr) return FALSE;
  int index = FindItem(commandId);
  // An unknown command counts as already removed.
  if (index < 0) return TRUE;
  CxMenuItem* items = Items();
  // The hot index follows its record, or clears when that record itself goes.
  if (block_->hotItem == index) block_->hotItem = -1;
  else if (block_->hotItem > index) --block_->hotItem;
  delete items[index].submenu;
  int count = block_->count;
  std::memmove(&items[index], &items[index + 1],
               static_cast<size_t>(count - index - 1) * sizeof(CxMenuItem));
  // The vacated last slot is zeroed so no stale submenu pointer remains for FreeItems.
  std::memset(&items[count - 1], 0, sizeof(CxMenuItem));
  block_->count = count - 1;
  return TRUE;
}

void CxMenu::OnMenuMouseMove(int x, int y) {
  if (owner_ != nullptr && owner_->IsKindOf(FW_RUNTIME_CLASS(CxMenu))) {
    // Moves are passed up the owner chain so each parent menu updates its own hot item.
    static_cast<CxMenu*>(owner_)->OnMenuMouseMove(x, y);
  }
}

void CxMenu::OnItemChosen(int menuId, int commandId) {
  if (owner_ == nullptr || !owner_->IsWindow()) return;
  // The menu id fills the high word and the command the low word, 16 bits each. For example, menu
  // 5 and command 7 give 0x00050007.
  WPARAM wParam = (static_cast<WPARAM>(static_cast<unsigned>(menuId) & 0xFFFF) << 16) |
                  (static_cast<unsigned>(commandId) & 0xFFFF);
  owner_->SendMessage(WM_COMMAND, wParam, 0);
}

// The base menu paints only the background that OnPaint fills.
void CxMenu::DrawItems(HDC) {}

int CxMenu::GetItemCount() const { return block_ == nullptr ? 0 : block_->count; }
int CxMenu::MenuId() const { return block_ == nullptr ? 0 : block_->menuId; }
int CxMenu::Capacity() const { return block_ == nullptr ? 0 : block_->capacity; }
int CxMenu::HotItem() const { return block_ == nullptr ? -1 : block_->hotItem; }

const CxMenuItem* CxMenu::Item(int index) const {
  if (block_ == nullptr || index < 0 || index >= block_->count) return nullptr;
  return &Items()[index];
}

int CxMenu::FindItem(int commandId) const {
  for (int i = 0; i < GetItemCount(); ++i) {
    // This is a linear search, and the first record with the command wins.
    if (Items()[i].commandId == commandId) return i;
  }
  return -1;
}

BOOL CxMenu::SetItemCheck(int commandId, BOOL checked) {
  int index = FindItem(commandId);
  if (index < 0) return FALSE;
  Items()[index].checked = checked ? 1 : 0;
  if (hwnd_ != nullptr) {
    RECT rect = ItemRect(index);
    ::InvalidateRect(hwnd_, &rect, TRUE);
  }
  return TRUE;
}

BOOL CxMenu::GetItemCheck(int commandId) const {
  int index = FindItem(commandId);
  return index >= 0 && Items()[index].checked != 0;
}

SIZE CxMenu::MenuSize() const {
  int widest = 0;
  int height = 0;
  for (int i = 0; i < GetItemCount(); ++i) {
    const CxMenuItem& item = Items()[i];
    if (item.width > widest) widest = item.width;
    height += item.height;
  }
  // For example, items 100 and 120 wide and 20 high each give 120 by 40, plus the borders on each
  // side.
  return SIZE{widest + 2 * borderH_, height + 2 * borderV_};
}

RECT CxMenu::ItemRect(int index) const {
  RECT rect{0, 0, 0, 0};
  if (index < 0 || index >= GetItemCount()) return rect;
  int top = borderV_;
  // An item's top is the border plus the heights of all items before it.
  for (int i = 0; i < index; ++i) top += Items()[i].height;
  rect.left = borderH_;
  rect.right = MenuSize().cx - borderH_;
  rect.top = top;
  rect.bottom = top + Items()[index].height;
  return rect;
}

void CxMenu::OnPaint() {
  fw::PaintDC dc(hwnd_);
  RECT clip{};
  // Painting is skipped when nothing in the window needs it.
  if (::GetClipBox(dc, &clip) == NULLREGION || ::IsRectEmpty(&clip)) return;
  fw::FillSolid(dc, clip, normalBack_);
  DrawItems(dc);
}

LRESULT CxMenu::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    OnPaint();
    return 0;
  }
  return fw::Window::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------------
// CxPopupMenu

CxPopupMenu::CxPopupMenu() {
  insetV_ = 3;
  insetH_ = 20;
}

RECT CxPopupMenu::ScreenItemRect(int index) const {
  RECT rect = ItemRect(index);
  ::MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

RECT CxPopupMenu::CheckBoxRect(int index) const {
  RECT item = ItemRect(index);
  int side = (item.bottom - item.top) - 2 * insetV_;
  RECT box{item.left + insetH_, item.top + insetV_, 0, 0};
  box.right = box.left + side;
  box.bottom = box.top + side;
  return box;
}

void CxPopupMenu::TrackPopup(int x, int y) {
  if (hwnd_ == nullptr || IsWindowVisible()) return;
  SIZE size = MenuSize();
  // Each showing starts with no item highlighted.
  if (block_ != nullptr) block_->hotItem = -1;
  ::SetWindowPos(hwnd_, HWND_TOP, x, y, size.cx, size.cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  lastX_ = x;
  lastY_ = y;
  ::SetCapture(hwnd_);
}

void CxPopupMenu::HideMenu() {
  if (hwnd_ == nullptr || !::IsWindow(hwnd_) || !IsWindowVisible()) return;
  if (const CxMenuItem* hot = Item(HotItem())) {
    // Any open submenu chain is hidden before this menu.
    if (CxPopupMenu* sub = AsPopup(hot->submenu)) sub->HideMenu();
  }
  ::ShowWindow(hwnd_, SW_HIDE);
  // Let the windows the menu covered repaint, and whatever else is already waiting be
  // handled, before the choice goes on. Messages that arrive while doing so (timers
  // keep coming) end the loop after they are handled; a quit request is put back.
  DWORD start = ::GetTickCount();
  MSG msg{};
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
    // The signed difference handles tick wrap. A message stamped after the loop began is the last
    // one handled.
    if (static_cast<LONG>(msg.time - start) > 0) break;
  }
  // The window is already hidden at this point, so the WM_CAPTURECHANGED this causes does not pass
  // the visibility test and does not choose again.
  if (hwnd_ != nullptr && ::GetCapture() == hwnd_) ::ReleaseCapture();
}

void CxPopupMenu::RepaintItem(int index, bool hot) {
  if (hwnd_ == nullptr || Item(index) == nullptr) return;
  fw::ClientDC dc(hwnd_);
  PaintItem(dc, index, hot);
}

void CxPopupMenu::ClearHotItem() {
  int hot = HotItem();
  if (hot < 0) return;
  if (CxPopupMenu* sub = AsPopup(Items()[hot].submenu)) {
    sub->HideMenu();
    // Hiding the submenu released its capture, so a visible menu takes the capture back to keep
    // tracking.
    if (IsWindowVisible()) ::SetCapture(hwnd_);
  }
  block_->hotItem = -1;
  if (IsWindowVisible()) RepaintItem(hot, false);
}

void CxPopupMenu::SetHotItem(int index) {
  block_->hotItem = index;
  RepaintItem(index, true);
  if (CxPopupMenu* sub = AsPopup(Items()[index].submenu)) {
    RECT rect = ScreenItemRect(index);
    // The submenu opens 2 pixels right of the item, raised by the border so its first item lines
    // up with this one.
    sub->TrackPopup(rect.right + 2, rect.top - borderV_);
  }
}

void CxPopupMenu::OnMenuMouseMove(int x, int y) {
  POINT pt{x, y};
  int found = -1;
  for (int i = 0; i < GetItemCount(); ++i) {
    RECT rect = ScreenItemRect(i);
    if (::PtInRect(&rect, pt)) {
      found = i;
      break;
    }
  }
  if (found >= 0) {
    int hot = HotItem();
    if (hot >= 0) {
      CxPopupMenu* sub = AsPopup(Items()[hot].submenu);
      // Moving back over this menu clears the open submenu's highlight but leaves it shown.
      if (sub != nullptr && sub->IsWindowVisible()) sub->ClearHotItem();
    }
    // Separators never become hot, and staying on the same item repaints nothing.
    if (found != hot && Items()[found].flags != kSeparator) {
      ClearHotItem();
      SetHotItem(found);
    }
  }
  CxMenu::OnMenuMouseMove(x, y);
}

void CxPopupMenu::OnItemChosen(int menuId, int commandId) {
  ClearHotItem();
  // A nested menu hands the choice to its owner menu, so only the topmost menu hides the chain and
  // sends WM_COMMAND.
  if (owner_ != nullptr && owner_->IsKindOf(FW_RUNTIME_CLASS(CxMenu))) {
    static_cast<CxMenu*>(owner_)->OnItemChosen(menuId, commandId);
    return;
  }
  HideMenu();
  CxMenu::OnItemChosen(menuId, commandId);
}

bool CxPopupMenu::PreTranslateMessage(MSG* msg) {
  if (msg->hwnd != hwnd_) return CxMenu::PreTranslateMessage(msg);
  // Under the capture these are client coordinates of this menu, and they may lie outside it.
  POINT pt{GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)};
  switch (msg->message) {
    case WM_MOUSEMOVE:
      ::ClientToScreen(hwnd_, &pt);
      OnMenuMouseMove(pt.x, pt.y);
      return true;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
      int choice = kNoChoice;
      int hot = HotItem();
      RECT rect = ItemRect(hot);
      // A click anywhere but the hot item, including outside the menu, dismisses it with
      // kNoChoice.
      if (hot >= 0 && ::PtInRect(&rect, pt)) {
        CxMenuItem& item = Items()[hot];
        if (item.flags == kCheckBox) {
          RECT box = CheckBoxRect(hot);
          // A check box item toggles only when the click lands on the box.
          if (!::PtInRect(&box, pt)) return true;  // on the text: nothing
          item.checked = item.checked ? 0 : 1;
        }
        choice = item.commandId;
      }
      OnItemChosen(MenuId(), choice);
      return true;
    }
    default:
      return CxMenu::PreTranslateMessage(msg);
  }
}

LRESULT CxPopupMenu::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CAPTURECHANGED && IsWindowVisible()) {
    const CxMenuItem* hot = Item(HotItem());
    // Losing the capture to an open submenu is expected. Any other loss dismisses the menu.
    if (hot == nullptr || hot->submenu == nullptr) OnItemChosen(MenuId(), kNoChoice);
    return 0;
  }
  return CxMenu::WindowProc(message, wParam, lParam);
}

void CxPopupMenu::DrawItems(HDC dc) {
  RECT client{};
  GetClientRect(&client);
  // White top and left edges with black bottom and right edges draw a raised frame.
  Line(dc, client.left, client.bottom - 1, client.left, client.top, 0xFFFFFF);
  Line(dc, client.left, client.top, client.right - 1, client.top, 0xFFFFFF);
  Line(dc, client.right - 1, client.top, client.right - 1, client.bottom - 1, 0x000000);
  Line(dc, client.left, client.bottom - 1, client.right, client.bottom - 1, 0x000000);
  // A repaint while an item is hot keeps its highlight.
  for (int i = 0; i < GetItemCount(); ++i) PaintItem(dc, i, i == HotItem());
}

void CxPopupMenu::PaintItem(HDC dc, int index, bool hot) {
  const CxMenuItem& item = Items()[index];
  RECT rect = ItemRect(index);
  COLORREF back = hot ? hotBack_ : normalBack_;
  COLORREF text = hot ? hotText_ : normalText_;
  int middle = rect.top + (rect.bottom - rect.top) / 2;
  if (item.flags == kSeparator) {
    // A black line over a white one draws an etched separator.
    Line(dc, rect.left, middle, rect.right, middle, 0x000000);
    Line(dc, rect.left, middle + 1, rect.right, middle + 1, 0xFFFFFF);
    return;
  }
  fw::FillSolid(dc, rect, back);
  fw::Font font(font_);
  fw::SelectGuard keepFont(dc, font);
  int oldMode = ::SetBkMode(dc, TRANSPARENT);
  COLORREF oldText = ::SetTextColor(dc, text);
  int length = static_cast<int>(std::strlen(item.text));
  if (item.flags == kCheckBox) {
    RECT box = CheckBoxRect(index);
    ::DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | (item.checked ? DFCS_CHECKED : 0));
    // The text starts past the check box, which sits insetH_ in and is one row height minus both
    // vertical insets on a side.
    RECT textRect{rect.left + item.height + insetH_, rect.top + insetV_, rect.right - insetH_,
                  rect.bottom - insetV_};
    ::DrawTextA(dc, item.text, length, &textRect, DT_LEFT | DT_NOPREFIX);
  } else {
    ::TextOutA(dc, rect.left + insetH_, rect.top + insetV_, item.text, length);
    if (item.submenu != nullptr) {
      // The submenu arrow is a filled triangle near the right edge, pointing right.
      RECT arrow{rect.right - item.height + 5, rect.top + 1, rect.right - 3, rect.bottom - 4};
      POINT points[3] = {{arrow.left, arrow.top},
                         {arrow.left, arrow.bottom},
                         {arrow.right, arrow.top + (arrow.bottom - arrow.top) / 2}};
      fw::Brush brush(text);
      fw::Pen pen(PS_SOLID, 1, text);
      fw::SelectGuard keepBrush(dc, brush);
      fw::SelectGuard keepPen(dc, pen);
      ::Polygon(dc, points, 3);
    }
  }
  ::SetTextColor(dc, oldText);
  ::SetBkMode(dc, oldMode);
}
