// CxMenu and CxPopupMenu: a self-painted popup menu with plain, check-box and separator
// items and cascading submenus. It does not use the system's menu loop: a shown menu
// holds the mouse capture, and every mouse message reaches its PreTranslateMessage.
//
// A choice climbs from the submenu it was made in to the top menu, which closes the
// whole chain and sends its owner WM_COMMAND with wParam = (menu id << 16) | command id
// and lParam 0; a press outside the hot item, or the loss of the capture, chooses
// 0xFFFF (nothing).
#pragma once

#include <windows.h>

#include <cstdint>

#include "framework/window.h"

class CxMenu;

// One item of a menu, kept in the menu's item block.
struct CxMenuItem {
  std::int32_t commandId;  // the low word of the command message
  std::int32_t flags;      // 0 plain, CxMenu::kCheckBox, CxMenu::kSeparator
  std::int32_t checked;    // check state of a check-box item
  std::int32_t width;      // pixels, computed when the item is added
  std::int32_t height;
  char text[256];
  CxMenu* submenu;         // owned by the item; null for none
};

// The header of the item block; capacity item records follow it in the same block.
struct CxMenuBlockHeader {
  std::int32_t menuId;    // the high word of the command message
  std::int32_t capacity;
  std::int32_t count;
  std::int32_t hotItem;   // -1 for none
};

class CxMenu : public fw::Window {
  FW_DECLARE_RUNTIME_CLASS(CxMenu)

 public:
  static constexpr int kPlain = 0;
  static constexpr int kCheckBox = 8;
  static constexpr int kSeparator = 2048;
  static constexpr int kNoChoice = 0xFFFF;
  static constexpr COLORREF kNormalBack = 0xFFFFFF;
  static constexpr COLORREF kNormalText = 0x000000;
  static constexpr COLORREF kHotText = 0xFFFFFF;
  static constexpr COLORREF kHotBack = 0x7F0000;  // RGB(0,0,127)

  // Registers the window class "xMenu" when it is missing.
  CxMenu();
  // Deletes the items' submenus, destroys the window and frees the item block.
  ~CxMenu() override;

  // Creates the window (class "xMenu", the given style, default position and size,
  // parent = the owner's window) and the item block for `capacity` items.
  virtual BOOL Create(int menuId, int capacity, fw::Window* owner, DWORD style);
  // position beyond the count (or negative): the end. An item with a submenu is a
  // plain item; the menu owns the submenu from now on (it must have been created
  // with this menu as owner). FALSE without an item block or when the menu is full.
  virtual BOOL InsertMenuItem(int position, const char* text, int commandId, int flags,
                              CxMenu* submenu = nullptr);
  virtual BOOL AppendMenuItem(const char* text, int commandId, int flags,
                              CxMenu* submenu = nullptr);
  // Removes the item with that command id and deletes its submenu; TRUE also when no
  // item has the id. FALSE only without an item block.
  virtual BOOL RemoveMenuItem(int commandId);
  // A mouse move in screen coordinates: passed to the owner when it is a menu.
  virtual void OnMenuMouseMove(int x, int y);
  // Sends the owner WM_COMMAND ((menuId << 16) | (commandId & 0xFFFF), 0).
  virtual void OnItemChosen(int menuId, int commandId);
  // Paints the items; nothing here.
  virtual void DrawItems(HDC dc);

  int GetItemCount() const;
  int MenuId() const;
  int Capacity() const;
  int HotItem() const;
  fw::Window* Owner() const { return owner_; }
  // The item at index (null when out of range) and the index of a command id (-1).
  const CxMenuItem* Item(int index) const;
  int FindItem(int commandId) const;
  // Check state of a check-box item by command id; FALSE when there is no such item.
  BOOL SetItemCheck(int commandId, BOOL checked);
  BOOL GetItemCheck(int commandId) const;
  // (widest item + 2 x horizontal border, sum of the item heights + 2 x vertical border)
  SIZE MenuSize() const;
  // Item rectangle in client coordinates (empty when out of range).
  RECT ItemRect(int index) const;
  POINT LastPopupPosition() const { return POINT{lastX_, lastY_}; }
  const LOGFONTA& MenuFont() const { return font_; }
  int ItemInsetX() const { return insetH_; }
  int ItemInsetY() const { return insetV_; }
  int BorderX() const { return borderH_; }
  int BorderY() const { return borderV_; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  CxMenuBlockHeader* Header() const { return block_; }
  CxMenuItem* Items() const;
  // Width and height of an item with these flags and text, in the menu's font.
  void SizeItem(CxMenuItem& item) const;

  fw::Window* owner_ = nullptr;
  CxMenuBlockHeader* block_ = nullptr;
  LOGFONTA font_{};
  COLORREF normalBack_ = kNormalBack;
  COLORREF normalText_ = kNormalText;
  COLORREF hotText_ = kHotText;
  COLORREF hotBack_ = kHotBack;
  int borderV_ = 2;
  int borderH_ = 2;
  int insetV_ = 2;
  int insetH_ = 4;
  int lastX_ = -1;
  int lastY_ = -1;

 private:
  void OnPaint();
  void FreeItems();
};

class CxPopupMenu : public CxMenu {
  FW_DECLARE_RUNTIME_CLASS(CxPopupMenu)

 public:
  CxPopupMenu();

  // Shows the menu at a screen point with its size and takes the mouse capture;
  // nothing while it is visible.
  void TrackPopup(int x, int y);
  // Closes the hot item's submenu and this menu, handles what is waiting in the
  // thread's queue and releases the capture; nothing while hidden.
  void HideMenu();

  void OnMenuMouseMove(int x, int y) override;
  void OnItemChosen(int menuId, int commandId) override;
  void DrawItems(HDC dc) override;
  bool PreTranslateMessage(MSG* msg) override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void ClearHotItem();
  void SetHotItem(int index);
  void PaintItem(HDC dc, int index, bool hot);
  void RepaintItem(int index, bool hot);
  RECT ScreenItemRect(int index) const;
  // The check box square of a check-box item, in client coordinates.
  RECT CheckBoxRect(int index) const;
};
