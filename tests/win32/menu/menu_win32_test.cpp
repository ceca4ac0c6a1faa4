// CxMenu / CxPopupMenu and ZTitleTip under Wine. The menus are driven the way the system
// drives them while they hold the capture: mouse messages posted to the capturing
// window in its client coordinates and taken through the pre-translation chain.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "controls/win32/cx_menu.h"
#include "controls/win32/cx_title_tip.h"
#include "framework/gdi.h"
#include "framework/window.h"
#include "tests/kit/win32/message_pump.h"
#include "tests/kit/win32/window_shot.h"

namespace {

// A plain top-level window that records the commands it receives.
class OwnerWindow : public fw::Window {
 public:
  // The wParam of each WM_COMMAND in arrival order. commandSources holds the matching lParam at
  // the same index.
  std::vector<WPARAM> commands;
  std::vector<LPARAM> commandSources;

  // A visible bordered popup with no parent, so the rect is in screen coordinates.
  bool Open(int x = 40, int y = 40, int width = 420, int height = 320) {
    RECT rect{x, y, x + width, y + height};
    return Create(nullptr, "owner", WS_POPUP | WS_BORDER | WS_VISIBLE, rect, nullptr);
  }

 protected:
  // Records the command and reports it handled.
  bool OnCommand(WPARAM wParam, LPARAM lParam) override {
    commands.push_back(wParam);
    commandSources.push_back(lParam);
    return true;
  }
};

// Dispatches only what is already queued; it does not wait for more.
void Pump() { PumpWaitingMessages(); }

// A mouse message at a screen point, to the window holding the capture (as the system
// delivers it), then everything queued.
void MouseAt(UINT message, POINT screen) {
  // Menus route mouse input through the capture holder, so the message goes to that window in its
  // own client coordinates.
  HWND target = ::GetCapture();
  ASSERT_NE(target, nullptr) << "a shown menu holds the capture";
  POINT client = screen;
  ::ScreenToClient(target, &client);
  // MK_LBUTTON or MK_RBUTTON only for the matching button-down messages. Every other message
  // carries no key flags.
  WPARAM keys = message == WM_LBUTTONDOWN ? MK_LBUTTON : message == WM_RBUTTONDOWN ? MK_RBUTTON : 0;
  ::PostMessageA(target, message, keys, MAKELPARAM(client.x, client.y));
  Pump();
}

// Midpoint of the item's client rect, converted to screen coordinates. For example, a rect {2, 2,
// 80, 22} gives (41, 12) before conversion.
POINT ScreenCentre(const CxMenu& menu, int index) {
  RECT rect = menu.ItemRect(index);
  POINT pt{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  ::ClientToScreen(menu.Handle(), &pt);
  return pt;
}

// Measures with the menu's own LOGFONT on the screen DC, so results match what the menu computed.
SIZE TextExtent(const LOGFONTA& logFont, const char* text) {
  HDC screen = ::GetDC(nullptr);
  fw::Font font(logFont);
  SIZE size{0, 0};
  {
    // The inner scope ends the guard before ReleaseDC, so the previous font is back in the DC when
    // it is released.
    fw::SelectGuard keep(screen, font);
    ::GetTextExtentPoint32A(screen, text, lstrlenA(text), &size);
  }
  ::ReleaseDC(nullptr, screen);
  return size;
}

// Screenshots of several windows laid out at their screen places in one picture.
bool CaptureScene(const std::vector<HWND>& windows, const std::string& path) {
  // Starts empty; UnionRect ignores an empty rect, so the first window's rect becomes the initial
  // bounds.
  RECT all{};
  std::vector<std::pair<RECT, WindowShot>> shots;
  for (HWND hwnd : windows) {
    WindowShot shot;
    if (!CaptureWindow(hwnd, "", shot)) return false;
    RECT rect;
    ::GetWindowRect(hwnd, &rect);
    ::UnionRect(&all, &all, &rect);
    shots.emplace_back(rect, std::move(shot));
  }
  WindowShot scene;
  scene.width = all.right - all.left;
  scene.height = all.bottom - all.top;
  // 24-bit rows rounded up to a multiple of 4 bytes. For example, width 101 needs 303 bytes,
  // stored as 304.
  scene.stride = (scene.width * 3 + 3) & ~3;
  // Areas covered by no window stay mid-grey.
  scene.pixels.assign(static_cast<size_t>(scene.stride) * scene.height, 0x80);
  for (auto& [rect, shot] : shots) {
    for (int y = 0; y < shot.height; ++y) {
      int sceneY = rect.top - all.top + y;
      for (int x = 0; x < shot.width; ++x) {
        int sceneX = rect.left - all.left + x;
        // Both pictures store rows bottom-up, so row y lives at height - 1 - y in the source and
        // in the scene.
        const unsigned char* from =
            shot.pixels.data() + static_cast<size_t>(shot.height - 1 - y) * shot.stride + x * 3;
        unsigned char* to =
            scene.pixels.data() + static_cast<size_t>(scene.height - 1 - sceneY) * scene.stride +
            sceneX * 3;
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
      }
    }
  }
  return WriteBmp(path, scene);
}

// Menu ids go into the high word of the command's wParam, which is how the tests tell the top menu
// and the submenu apart.
constexpr int kMenuId = 0x2A;
constexpr int kSubId = 0x2B;

// ---------------------------------------------------------------------------
// Items and sizes

TEST(CxMenuItems, SizesFollowTheItemKindAndTheMenuInsets) {
  OwnerWindow owner;
  ASSERT_TRUE(owner.Open());
  // insetX and insetY are the padding each menu kind must report around an item's text.
  struct Case {
    bool popup;
    int flags;
    const char* text;
    bool withSubmenu;
    int insetX, insetY;
  };
  // Plain menus pad by 4,2 and popup menus by 20,3. A separator's text is ignored.
  const Case cases[] = {
      {false, CxMenu::kPlain, "Open", false, 4, 2},
      {false, CxMenu::kCheckBox, "Show grid lines", false, 4, 2},
      {false, CxMenu::kSeparator, "ignored", false, 4, 2},
      {true, CxMenu::kPlain, "复制", false, 20, 3},
      {true, CxMenu::kCheckBox, "自动排序", false, 20, 3},
      {true, CxMenu::kSeparator, "", false, 20, 3},
      {true, CxMenu::kCheckBox, "More", true, 20, 3},  // a submenu makes it plain
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CxMenu plain;
    CxPopupMenu popup;
    CxMenu& menu = c.popup ? popup : plain;
    ASSERT_TRUE(menu.Create(kMenuId, 4, &owner, WS_POPUP));
    EXPECT_EQ(menu.ItemInsetX(), c.insetX);
    EXPECT_EQ(menu.ItemInsetY(), c.insetY);
    // Created only for the case with a submenu; the item keeps the pointer, as checked below.
    CxMenu* sub = nullptr;
    if (c.withSubmenu) {
      sub = new CxPopupMenu;
      ASSERT_TRUE(sub->Create(kSubId, 4, &menu, WS_POPUP));
    }
    ASSERT_TRUE(menu.AppendMenuItem(c.text, 7, c.flags, sub));
    const CxMenuItem* item = menu.Item(0);
    ASSERT_NE(item, nullptr);
    SIZE text = TextExtent(menu.MenuFont(), c.text);
    // A separator is a fixed strip 10 high with no width of its own.
    if (c.flags == CxMenu::kSeparator) {
      EXPECT_EQ(item->width, 0);
      EXPECT_EQ(item->height, 10);
    } else if (c.flags == CxMenu::kCheckBox && !c.withSubmenu) {
      ASSERT_GT(text.cy, 0);
      EXPECT_EQ(item->height, text.cy + 2 * c.insetY);
      EXPECT_EQ(item->width, text.cx + 2 * c.insetX + item->height);
    } else {
      // An item with a submenu is stored as plain even when asked for a check box.
      EXPECT_EQ(item->flags, CxMenu::kPlain);
      EXPECT_EQ(item->width, text.cx + 2 * c.insetX);
      EXPECT_EQ(item->height, text.cy + 2 * c.insetY);
    }
    EXPECT_EQ(item->submenu, sub);
  }
}

// The layout puts each item at full inner width, one below another, inside a 2-pixel border on
// every side.
TEST(CxMenuItems, LayoutStacksTheItemsInsideTheBorders) {
  OwnerWindow owner;
  ASSERT_TRUE(owner.Open());
  CxPopupMenu menu;
  ASSERT_TRUE(menu.Create(kMenuId, 8, &owner, WS_POPUP));
  ASSERT_TRUE(menu.AppendMenuItem("Copy", 1, CxMenu::kPlain));
  ASSERT_TRUE(menu.AppendMenuItem("", 0, CxMenu::kSeparator));
  ASSERT_TRUE(menu.AppendMenuItem("A much longer item text", 2, CxMenu::kPlain));
  ASSERT_TRUE(menu.AppendMenuItem("Check", 3, CxMenu::kCheckBox));
  int widest = 0, total = 0;
  for (int i = 0; i < menu.GetItemCount(); ++i) {
    widest = std::max(widest, static_cast<int>(menu.Item(i)->width));
    total += menu.Item(i)->height;
  }
  EXPECT_EQ(widest, menu.Item(2)->width);
  SIZE size = menu.MenuSize();
  // Widest item plus 2 pixels each side. For example, widest 150 and heights 22+10+22+22 give a
  // menu of 154x80.
  EXPECT_EQ(size.cx, widest + 4);
  EXPECT_EQ(size.cy, total + 4);
  int top = 2;
  for (int i = 0; i < menu.GetItemCount(); ++i) {
    RECT rect = menu.ItemRect(i);
    EXPECT_EQ(rect.left, 2) << i;
    EXPECT_EQ(rect.right, size.cx - 2) << i;
    EXPECT_EQ(rect.top, top) << i;
    EXPECT_EQ(rect.bottom, top + menu.Item(i)->height) << i;
    top = rect.bottom;
  }
  // Index 4 is past the four items, so it gives an empty rect rather than a stale one.
  RECT none = menu.ItemRect(4);
  EXPECT_TRUE(::IsRectEmpty(&none));
}

// The second argument of Create fixes how many items fit (32 here). Nothing can be added before
// Create.
TEST(CxMenuItems, CapacityInsertAndRemove) {
  OwnerWindow owner;
  ASSERT_TRUE(owner.Open());
  CxPopupMenu menu;
  EXPECT_FALSE(menu.AppendMenuItem("x", 1, 0)) << "no item block before Create";
  EXPECT_FALSE(menu.RemoveMenuItem(1));
  ASSERT_TRUE(menu.Create(kMenuId, 32, &owner, WS_POPUP));
  EXPECT_EQ(menu.MenuId(), kMenuId);
  EXPECT_EQ(menu.HotItem(), -1);
  for (int i = 0; i < 32; ++i) ASSERT_TRUE(menu.AppendMenuItem("item", 100 + i, 0)) << i;
  // Once full, both appending and inserting are refused and the count stays 32.
  EXPECT_FALSE(menu.AppendMenuItem("33rd", 200, 0));
  EXPECT_FALSE(menu.InsertMenuItem(0, "33rd", 200, 0));
  EXPECT_EQ(menu.GetItemCount(), 32);
  EXPECT_EQ(menu.FindItem(200), -1);

  // A full menu still gives up items.
  EXPECT_TRUE(menu.RemoveMenuItem(105));
  EXPECT_EQ(menu.GetItemCount(), 31);
  // Removing the item at index 5 shifts every later item up by one.
  EXPECT_EQ(menu.Item(5)->commandId, 106) << "the following items moved up";
  // Removing an unknown command id still reports success.
  EXPECT_TRUE(menu.RemoveMenuItem(999)) << "an unknown id removes nothing";
  EXPECT_EQ(menu.GetItemCount(), 31);

  // Inserting at index 1 pushes the former item 1 down to index 2.
  EXPECT_TRUE(menu.InsertMenuItem(1, "second", 300, 0));
  EXPECT_EQ(menu.Item(0)->commandId, 100);
  EXPECT_EQ(menu.Item(1)->commandId, 300);
  EXPECT_EQ(menu.Item(2)->commandId, 101);
  // Back at 32 items, the last one is removed to make room for the next insertion.
  ASSERT_TRUE(menu.RemoveMenuItem(131));
  // An index past the count appends at the end.
  EXPECT_TRUE(menu.InsertMenuItem(500, "last", 301, 0)) << "beyond the count: the end";
  EXPECT_EQ(menu.Item(menu.GetItemCount() - 1)->commandId, 301);
}

// A removed item takes its submenu with it, and item texts are copied and cut to 255 characters.
TEST(CxMenuItems, RemovingAnItemDeletesItsSubmenuAndLongTextsAreCut) {
  OwnerWindow owner;
  ASSERT_TRUE(owner.Open());
  CxPopupMenu menu;
  ASSERT_TRUE(menu.Create(kMenuId, 4, &owner, WS_POPUP));
  auto* sub = new CxPopupMenu;
  ASSERT_TRUE(sub->Create(kSubId, 4, &menu, WS_POPUP));
  HWND subWindow = sub->Handle();
  ASSERT_TRUE(menu.AppendMenuItem("More", 9, 0, sub));
  ASSERT_TRUE(menu.RemoveMenuItem(9));
  EXPECT_FALSE(::IsWindow(subWindow)) << "the submenu object and its window are gone";

  std::string longText(400, 'w');
  ASSERT_TRUE(menu.AppendMenuItem(longText.c_str(), 10, 0));
  EXPECT_EQ(std::string(menu.Item(0)->text), longText.substr(0, 255));
}

// ---------------------------------------------------------------------------
// Tracking and choosing

class PopupMenuTest : public ::testing::Test {
 protected:
  // The menu has 16 slots. Its items are at index 0 (command 1), 1 (separator), 2 (check box,
  // command 2), 3 (submenu, command 3) and 4 (command 4). The submenu holds commands 11 and 12.
  void SetUp() override {
    ASSERT_TRUE(owner_.Open());
    ASSERT_TRUE(menu_.Create(kMenuId, 16, &owner_, WS_POPUP));
    ASSERT_TRUE(menu_.AppendMenuItem("复制", 1, CxMenu::kPlain));
    ASSERT_TRUE(menu_.AppendMenuItem("", 0, CxMenu::kSeparator));
    ASSERT_TRUE(menu_.AppendMenuItem("自动滚动", 2, CxMenu::kCheckBox));
    sub_ = new CxPopupMenu;
    ASSERT_TRUE(sub_->Create(kSubId, 8, &menu_, WS_POPUP));
    ASSERT_TRUE(sub_->AppendMenuItem("按代码", 11, CxMenu::kPlain));
    ASSERT_TRUE(sub_->AppendMenuItem("按名称", 12, CxMenu::kPlain));
    ASSERT_TRUE(menu_.AppendMenuItem("排序", 3, CxMenu::kPlain, sub_));
    ASSERT_TRUE(menu_.AppendMenuItem("全部删除", 4, CxMenu::kPlain));
    // Lets the creation messages finish before any test tracks the menu.
    Pump();
  }
  void TearDown() override {
    // A test that stops midway can leave a menu holding the capture, which would steer the next
    // test's mouse messages.
    if (::GetCapture() != nullptr) ::ReleaseCapture();
    Pump();
  }
  void Open() {
    // 120,90 are screen coordinates, away from the point (5,5) or (3,3) that the tests use as
    // outside.
    menu_.TrackPopup(120, 90);
    Pump();
    ASSERT_TRUE(menu_.IsWindowVisible());
    ASSERT_EQ(::GetCapture(), menu_.Handle());
  }
  // Closed means both levels hidden, no hot item, and neither menu holding the capture.
  void ExpectClosed() {
    EXPECT_FALSE(menu_.IsWindowVisible());
    EXPECT_FALSE(sub_->IsWindowVisible());
    EXPECT_EQ(menu_.HotItem(), -1);
    EXPECT_EQ(sub_->HotItem(), -1);
    EXPECT_NE(::GetCapture(), menu_.Handle());
    EXPECT_NE(::GetCapture(), sub_->Handle());
  }
  static WPARAM Command(int menuId, int commandId) {
    // Menu id in the high word and command id in the low word. For example, (0x2A, 4) gives
    // 0x2A0004.
    return (static_cast<WPARAM>(menuId) << 16) | static_cast<WPARAM>(commandId);
  }

  OwnerWindow owner_;
  CxPopupMenu menu_;
  CxPopupMenu* sub_ = nullptr;  // owned by menu_
};

TEST_F(PopupMenuTest, TrackPopupShowsTheMenuWithItsSizeAndCapturesTheMouse) {
  Open();
  RECT rect;
  menu_.GetWindowRect(&rect);
  // The window's size is exactly MenuSize(), with its top-left at the requested point.
  SIZE size = menu_.MenuSize();
  EXPECT_EQ(rect.left, 120);
  EXPECT_EQ(rect.top, 90);
  EXPECT_EQ(rect.right - rect.left, size.cx);
  EXPECT_EQ(rect.bottom - rect.top, size.cy);
  EXPECT_EQ(menu_.LastPopupPosition().x, 120);
  EXPECT_EQ(menu_.LastPopupPosition().y, 90);
  EXPECT_EQ(menu_.HotItem(), -1);
  // While the menu is shown, a second TrackPopup does not move it.
  menu_.TrackPopup(300, 300);
  menu_.GetWindowRect(&rect);
  EXPECT_EQ(rect.left, 120) << "a shown menu stays where it is";
}

TEST_F(PopupMenuTest, HotTrackingFollowsTheMouseAndSkipsSeparators) {
  Open();
  MouseAt(WM_MOUSEMOVE, ScreenCentre(menu_, 0));
  EXPECT_EQ(menu_.HotItem(), 0);
  MouseAt(WM_MOUSEMOVE, ScreenCentre(menu_, 1));
  // Moving onto a separator leaves the previous item hot instead of clearing it.
  EXPECT_EQ(menu_.HotItem(), 0) << "a separator never becomes hot";
  MouseAt(WM_MOUSEMOVE, ScreenCentre(menu_, 2));
  EXPECT_EQ(menu_.HotItem(), 2);
  MouseAt(WM_MOUSEMOVE, POINT{5, 5});
  EXPECT_EQ(menu_.HotItem(), 2) << "outside the menu the hot item stays";

  // Painted: the hot item in the hot colours, the others in the normal ones.
  WindowShot shot;
  ASSERT_TRUE(CaptureWindow(menu_.Handle(), "", shot));
  RECT hot = menu_.ItemRect(2);
  RECT normal = menu_.ItemRect(4);
  // Sampled near each item's right edge, away from the text, so only the background colour is
  // read.
  EXPECT_EQ(shot.Pixel(hot.right - 3, hot.top + 1), CxMenu::kHotBack);
  EXPECT_EQ(shot.Pixel(normal.right - 3, normal.top + 1), CxMenu::kNormalBack);
  RECT separator = menu_.ItemRect(1);
  int middle = separator.top + (separator.bottom - separator.top) / 2;
  // A separator is a dark line over a light one at its middle.
  EXPECT_EQ(shot.Pixel(separator.left + 5, middle), RGB(0, 0, 0));
  EXPECT_EQ(shot.Pixel(separator.left + 5, middle + 1), RGB(255, 255, 255));
  EXPECT_EQ(shot.Pixel(0, 0), RGB(255, 255, 255)) << "frame: light top-left";
  EXPECT_EQ(shot.Pixel(shot.width - 1, shot.height - 1), RGB(0, 0, 0)) << "dark bottom-right";
}

TEST_F(PopupMenuTest, AClickOnAnItemClosesTheMenuAndSendsItsCommand) {
  Open();
  MouseAt(WM_MOUSEMOVE, ScreenCentre(menu_, 4));
  // A press on the hot item chooses it. The command carries lParam 0 instead of a window handle.
  MouseAt(WM_LBUTTONDOWN, ScreenCentre(menu_, 4));
  ExpectClosed();
  ASSERT_EQ(owner_.commands.size(), 1u);
  EXPECT_EQ(owner_.commands[0], Command(kMenuId, 4));
  EXPECT_EQ(owner_.commandSources[0], 0);

  // The right button chooses as well.
  owner_.commands.clear();
  Open();
  MouseAt(WM_MOUSEMOVE, ScreenCentre(menu_, 0));
  // Item 0 holds command id 1, which the command's low word shows.
  MouseAt(WM_RBUTTONDOWN, ScreenCentre(menu_, 0));
  ExpectClosed();
  ASSERT_EQ(owner_.commands.size(), 1u);
  EXPECT_EQ(owner_.commands[0], Command(kMenuId, 1));
}

TEST_F(PopupMenuTest, PressesThatChooseNothingSendTheNoChoiceCommand) {
  struct Case {
    const char* name;
    // -1 means the press comes with no prior move, so no item is hot.
    int hoverItem;  // -1: no mouse move first
    // Screen point of the press, computed from the tracked menu.
    POINT (*where)(const CxMenu&);
  };
  const Case cases[] = {
      {"outside the menu", 0, [](const CxMenu&) { return POINT{3, 3}; }},
      {"on the separator", 0, [](const CxMenu& m) { return ScreenCentre(m, 1); }},
      {"on an item that is not hot", -1, [](const CxMenu& m) { return ScreenCentre(m, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    owner_.commands.clear();
    Open();
    if (c.hoverItem >= 0) MouseAt(WM_MOUSEMOVE, ScreenCentre(menu_, c.hoverItem));
    MouseAt(WM_LBUTTONDOWN, c.where(menu_));
    ExpectClosed();
    ASSERT_EQ(owner_.commands.size(), 1u);
    // 0xFFFF in the low word is what every press that chooses nothing reports.
    EXPECT_EQ(owner_.commands[0], Command(kMenuId, 0xFFFF));
  }
}

TEST_F(PopupMenuTest, ACheckBoxItemTogglesOnlyInsideItsBox) {
  Open();
  POINT centre = ScreenCentre(menu_, 2);
  MouseAt(WM_MOUSEMOVE, centre);
  ASSERT_EQ(menu_.HotItem(), 2);
  // On the text: nothing at all.
  RECT item = menu_.ItemRect(2);
  // 10 pixels in from the right edge, on the text side, far from the box at the left.
  POINT onText{item.right - 10, centre.y};
  ::ClientToScreen(menu_.Handle(), &onText);
  // centre is already in screen coordinates, so its y replaces the converted one.
  onText.y = centre.y;
  // A press on a hot check-box item away from its box leaves the menu open, keeps the capture and
  // sends nothing.
  MouseAt(WM_LBUTTONDOWN, onText);
  EXPECT_TRUE(menu_.IsWindowVisible());
  EXPECT_EQ(::GetCapture(), menu_.Handle());
  EXPECT_TRUE(owner_.commands.empty());
  EXPECT_FALSE(menu_.GetItemCheck(2));

  // In the box: checked, chosen, closed.
  int height = item.bottom - item.top;
  // Centre of a square of side height - 2*insetY starting insetX from the item's left. For
  // example, insets 20,3 and height 22 give a side of 16 and a centre at left + 28.
  POINT inBox{item.left + menu_.ItemInsetX() + (height - 2 * menu_.ItemInsetY()) / 2,
              item.top + height / 2};
  ::ClientToScreen(menu_.Handle(), &inBox);
  MouseAt(WM_LBUTTONDOWN, inBox);
  EXPECT_TRUE(menu_.GetItemCheck(2));
  ExpectClosed();
  ASSERT_EQ(owner_.commands.size(), 1u);
  EXPECT_EQ(owner_.commands[0], Command(kMenuId, 2));

  // Shown again, the box is drawn checked: the check mark darkens its middle.
  Open();
  WindowShot shot;
  ASSERT_TRUE(CaptureWindow(menu_.Handle(), "", shot));
  POINT mid{item.left + menu_.ItemInsetX() + (height - 2 * menu_.ItemInsetY()) / 2, item.top + height / 2};
  // Counts pixels with red under 128 in the 5x5 square around the box centre; more than 2 means a
  // mark was drawn.
  int dark = 0;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx)
      if (GetRValue(shot.Pixel(mid.x + dx, mid.y + dy)) < 128) ++dark;
  EXPECT_GT(dark, 2) << "a check mark in the box";
}

TEST_F(PopupMenuTest, ASubmenuOpensBesideItsItemAndItsChoiceClimbsToTheTop) {
  Open();
  MouseAt(WM_MOUSEMOVE, ScreenCentre(menu_, 3));
  ASSERT_EQ(menu_.HotItem(), 3);
  ASSERT_TRUE(sub_->IsWindowVisible());
  // Opening the submenu moves the capture to it, so later mouse messages go there first.
  EXPECT_EQ(::GetCapture(), sub_->Handle()) << "the submenu took the capture";
  EXPECT_TRUE(menu_.IsWindowVisible()) << "the parent stays open without the capture";
  RECT item = menu_.ItemRect(3);
  ::MapWindowPoints(menu_.Handle(), nullptr, reinterpret_cast<POINT*>(&item), 2);
  RECT subRect;
  sub_->GetWindowRect(&subRect);
  // Item rects end 2 pixels inside the border. Left = item.right + 2 therefore puts the submenu's
  // edge at the parent's right edge, and top = item.top - 2 puts the submenu's first item level
  // with the parent item.
  EXPECT_EQ(subRect.left, item.right + 2);
  EXPECT_EQ(subRect.top, item.top - 2);

  MouseAt(WM_MOUSEMOVE, ScreenCentre(*sub_, 1));
  EXPECT_EQ(sub_->HotItem(), 1);
  // The parent item that opened the submenu stays hot while the mouse is in the submenu.
  EXPECT_EQ(menu_.HotItem(), 3) << "the parent keeps the submenu's item hot";

  std::string dir = ArtifactsDir();
  EXPECT_TRUE(CaptureScene({owner_.Handle(), menu_.Handle(), sub_->Handle()},
                           dir + "\\popup_menu_with_submenu.bmp"));

  MouseAt(WM_LBUTTONDOWN, ScreenCentre(*sub_, 1));
  ExpectClosed();
  ASSERT_EQ(owner_.commands.size(), 1u);
  // The high word is the id of the menu the choice was made in, not the top menu's.
  EXPECT_EQ(owner_.commands[0], Command(kSubId, 12)) << "the menu id of the menu chosen in";
}

TEST_F(PopupMenuTest, MovingBackOntoTheParentClosesTheSubmenu) {
  Open();
  MouseAt(WM_MOUSEMOVE, ScreenCentre(menu_, 3));
  MouseAt(WM_MOUSEMOVE, ScreenCentre(*sub_, 0));
  ASSERT_EQ(sub_->HotItem(), 0);
  // Back over the submenu's own item: the submenu stays, its hot item goes.
  MouseAt(WM_MOUSEMOVE, ScreenCentre(menu_, 3));
  EXPECT_TRUE(sub_->IsWindowVisible());
  EXPECT_EQ(sub_->HotItem(), -1);
  // Onto another parent item: submenu closed, that item hot, capture back.
  MouseAt(WM_MOUSEMOVE, ScreenCentre(menu_, 0));
  EXPECT_FALSE(sub_->IsWindowVisible());
  EXPECT_EQ(menu_.HotItem(), 0);
  EXPECT_EQ(::GetCapture(), menu_.Handle());
  EXPECT_TRUE(owner_.commands.empty());
  MouseAt(WM_LBUTTONDOWN, ScreenCentre(menu_, 0));
  ASSERT_EQ(owner_.commands.size(), 1u);
  EXPECT_EQ(owner_.commands[0], Command(kMenuId, 1));
}

// A press outside every menu closes both levels and reports no choice.
TEST_F(PopupMenuTest, AClickOutsideClosesEveryLevel) {
  Open();
  MouseAt(WM_MOUSEMOVE, ScreenCentre(menu_, 3));
  ASSERT_TRUE(sub_->IsWindowVisible());
  MouseAt(WM_LBUTTONDOWN, POINT{2, 600});
  ExpectClosed();
  ASSERT_EQ(owner_.commands.size(), 1u);
  // The no-choice command carries the id of the submenu, which held the capture at the time.
  EXPECT_EQ(owner_.commands[0], Command(kSubId, 0xFFFF));
}

TEST_F(PopupMenuTest, LosingTheCaptureClosesTheMenu) {
  Open();
  MouseAt(WM_MOUSEMOVE, ScreenCentre(menu_, 0));
  ::SetCapture(owner_.Handle());
  Pump();
  EXPECT_FALSE(menu_.IsWindowVisible());
  EXPECT_EQ(menu_.HotItem(), -1);
  EXPECT_EQ(::GetCapture(), owner_.Handle()) << "the new holder keeps the capture";
  ASSERT_EQ(owner_.commands.size(), 1u);
  EXPECT_EQ(owner_.commands[0], Command(kMenuId, 0xFFFF));
  ::ReleaseCapture();
}

// PreTranslateMessage is called directly with a built message, so the closing runs inside this
// call and its effects can be checked right after.
TEST_F(PopupMenuTest, ClosingHandlesWaitingMessagesButKeepsAQuitRequest) {
  Open();
  MouseAt(WM_MOUSEMOVE, ScreenCentre(menu_, 0));
  ::PostMessageA(owner_.Handle(), WM_COMMAND, 77, 0);  // waiting before the choice
  ::PostQuitMessage(3);
  MSG msg{};
  msg.hwnd = menu_.Handle();
  msg.message = WM_LBUTTONDOWN;
  POINT client = ScreenCentre(menu_, 0);
  ::ScreenToClient(menu_.Handle(), &client);
  msg.lParam = MAKELPARAM(client.x, client.y);
  EXPECT_TRUE(menu_.PreTranslateMessage(&msg));
  ASSERT_EQ(owner_.commands.size(), 2u);
  // The WM_COMMAND 77 posted before the press reaches the owner ahead of the menu's own command.
  EXPECT_EQ(owner_.commands[0], 77u) << "what was waiting is handled before the choice";
  EXPECT_EQ(owner_.commands[1], Command(kMenuId, 1));
  // Closing leaves the quit request in the queue with its exit code 3.
  ASSERT_TRUE(::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "quit kept";
  EXPECT_EQ(msg.wParam, 3u);
}

// A window that keeps its queue busy: each message it handles posts the next one, up to
// a limit, the way a fast timer or a repeating job does.
class BusyWindow : public fw::Window {
 public:
  // Each kWork handled sleeps 1 ms and posts the next one, so the queue is never empty until
  // kLimit. That makes about 1.5 s of work at most.
  static constexpr UINT kWork = WM_APP + 9;
  static constexpr int kLimit = 1500;
  int handled = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kWork) {
      ++handled;
      ::Sleep(1);
      if (handled < kLimit) PostMessage(kWork);
      return 0;
    }
    return fw::Window::WindowProc(message, wParam, lParam);
  }
};

class CountingOwner : public OwnerWindow {
 public:
  // Set after Open. While it is null, commands are recorded without a count.
  const BusyWindow* busy = nullptr;
  // The busy window's count at the moment the menu's command arrived; -1 until then.
  int handledAtCommand = -1;

 protected:
  bool OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (busy != nullptr) handledAtCommand = busy->handled;
    return OwnerWindow::OnCommand(wParam, lParam);
  }
};

TEST(PopupMenuClosing, ReturnsWhileTheQueueKeepsFillingUp) {
  CountingOwner owner;
  ASSERT_TRUE(owner.Open());
  CxPopupMenu menu;
  ASSERT_TRUE(menu.Create(kMenuId, 4, &owner, WS_POPUP));
  ASSERT_TRUE(menu.AppendMenuItem("Go", 1, 0));
  BusyWindow busy;
  ASSERT_TRUE(busy.Create(nullptr, "busy", WS_POPUP, RECT{0, 0, 10, 10}, nullptr));
  owner.busy = &busy;
  menu.TrackPopup(100, 100);
  MouseAt(WM_MOUSEMOVE, ScreenCentre(menu, 0));
  // Starts the chain; at any moment only one kWork is queued.
  busy.PostMessage(BusyWindow::kWork);
  ::Sleep(20);
  MSG msg{};
  msg.hwnd = menu.Handle();
  msg.message = WM_LBUTTONDOWN;
  POINT client = ScreenCentre(menu, 0);
  ::ScreenToClient(menu.Handle(), &client);
  msg.lParam = MAKELPARAM(client.x, client.y);
  ASSERT_TRUE(menu.PreTranslateMessage(&msg));
  ASSERT_EQ(owner.commands.size(), 1u);
  EXPECT_EQ(owner.commands[0], (static_cast<WPARAM>(kMenuId) << 16) | 1u);
  EXPECT_GE(owner.handledAtCommand, 1) << "what was waiting was handled first";
  // Fewer than 750 handled shows that closing stops at what it found waiting instead of running
  // the chain to its end.
  EXPECT_LT(owner.handledAtCommand, BusyWindow::kLimit / 2)
      << "messages queued after closing began are left to the loop";
  // The next kWork raises the count past the limit and posts nothing, so this Pump drains the
  // queue.
  busy.handled = BusyWindow::kLimit;  // the chain ends with the next message
  Pump();
}

// ---------------------------------------------------------------------------
// ZTitleTip

class TitleTipTest : public ::testing::Test {
 protected:
  // The owner covers screen 60,60 to 460,360, so the cursor at 200,160 rests inside it.
  void SetUp() override {
    ASSERT_TRUE(owner_.Open(60, 60, 400, 300));
    Pump();
    ::SetCursorPos(200, 160);
  }
  void TearDown() override { Pump(); }
  // A mouse message at screen 200,160 in the owner's client coordinates, about (140,100) plus the
  // border offset.
  MSG Message(UINT message) const {
    MSG msg{};
    msg.hwnd = owner_.Handle();
    msg.message = message;
    POINT client{200, 160};
    ::ScreenToClient(owner_.Handle(), &client);
    msg.lParam = MAKELPARAM(client.x, client.y);
    return msg;
  }
  void Relay(ZTitleTip& tip, UINT message) {
    MSG msg = Message(message);
    tip.RelayEvent(&msg);
  }
  // Sends the timer message synchronously with the tip's own id, so a test decides exactly when a
  // tick happens.
  static void Tick(ZTitleTip& tip) { tip.SendMessage(WM_TIMER, ZTitleTip::kTimerId, 0); }

  OwnerWindow owner_;
};

TEST_F(TitleTipTest, NothingHappensBeforeTheWindowExists) {
  ZTitleTip tip;
  // Relayed before Create, the event starts no timer.
  Relay(tip, WM_MOUSEMOVE);
  EXPECT_FALSE(tip.TimerRunning());
  EXPECT_FALSE(tip.IsWindow());
  // The last argument is how long the mouse must rest, in milliseconds.
  ASSERT_TRUE(tip.Create(&owner_, "one line", 50));
  EXPECT_FALSE(tip.IsWindowVisible()) << "created hidden";
  EXPECT_EQ(::GetWindow(tip.Handle(), GW_OWNER), owner_.Handle());
  // Both bits of 0x88 must be set in the extended style.
  EXPECT_EQ(::GetWindowLongPtrA(tip.Handle(), GWL_EXSTYLE) & 0x88, 0x88);
  ASSERT_TRUE(tip.DestroyWindow());
  // After DestroyWindow, relayed events are ignored again.
  Relay(tip, WM_MOUSEMOVE);
  EXPECT_FALSE(tip.TimerRunning());
}

TEST_F(TitleTipTest, ShownBelowTheCursorOnceTheMouseRestedForTheDelay) {
  ZTitleTip tip;
  std::vector<std::string> lines = {"合约: IF2412", "最新价 3981.4", ""};
  ASSERT_TRUE(tip.Create(&owner_, lines, 300));
  EXPECT_EQ(tip.Lines(), lines);
  ::SetCursorPos(200, 160);
  Relay(tip, WM_MOUSEMOVE);
  EXPECT_TRUE(tip.TimerRunning());
  // A tick before the delay has passed leaves the tip hidden.
  Tick(tip);
  EXPECT_FALSE(tip.IsWindowVisible()) << "not before the delay";
  ::Sleep(320);
  Tick(tip);
  ASSERT_TRUE(tip.IsWindowVisible());
  EXPECT_TRUE(tip.Shown());
  EXPECT_EQ(tip.ShownCount(), 1);
  RECT rect;
  tip.GetWindowRect(&rect);
  EXPECT_EQ(rect.left, 200);
  // The tip appears at the cursor's x and 24 pixels below the cursor.
  EXPECT_EQ(rect.top, 160 + 24);
  int widest = 0, height = 0;
  for (const std::string& line : lines) {
    // An empty line is measured as a space: it adds height but no width.
    SIZE size = TextExtent(tip.TipFont(), line.empty() ? " " : line.c_str());
    if (!line.empty()) widest = std::max(widest, static_cast<int>(size.cx));
    height += size.cy;
  }
  EXPECT_EQ(rect.right - rect.left, widest + 12);
  EXPECT_EQ(rect.bottom - rect.top, height + 8);

  WindowShot shot;
  ASSERT_TRUE(CaptureWindow(tip.Handle(), ArtifactsDir() + "\\title_tip.bmp", shot));
  EXPECT_EQ(shot.Pixel(3, 3), ZTitleTip::kBackColor) << "the tip background";
  // Text in both non-empty lines: dark pixels in each line's band.
  SIZE lineSize = TextExtent(tip.TipFont(), lines[0].c_str());
  for (int line = 0; line < 2; ++line) {
    int dark = 0;
    // Each line's band starts 1 + 4 pixels from the top and is one line height tall. Pixels with
    // green under 100 count as text.
    for (int y = 1 + 4 + line * lineSize.cy; y < 1 + 4 + (line + 1) * lineSize.cy; ++y)
      for (int x = 7; x < shot.width - 1; ++x)
        if (GetGValue(shot.Pixel(x, y)) < 100) ++dark;
    EXPECT_GT(dark, 10) << "line " << line;
  }

  // Still resting: not shown again; the tip stays.
  Tick(tip);
  // Further ticks while resting neither show it again nor hide it.
  EXPECT_EQ(tip.ShownCount(), 1);
  EXPECT_TRUE(tip.IsWindowVisible());
}

TEST_F(TitleTipTest, TheNextMoveAfterTheSystemsOwnMoveHidesIt) {
  ZTitleTip tip;
  // With a delay of 0 the first tick shows it, and "\n" splits the text into separate lines.
  ASSERT_TRUE(tip.Create(&owner_, "first\nsecond", 0));
  EXPECT_EQ(tip.Lines(), (std::vector<std::string>{"first", "second"}));
  Relay(tip, WM_MOUSEMOVE);
  Tick(tip);
  ASSERT_TRUE(tip.IsWindowVisible());
  Relay(tip, WM_MOUSEMOVE);  // the move that showing the window causes
  EXPECT_TRUE(tip.IsWindowVisible());
  Relay(tip, WM_MOUSEMOVE);
  // Only the second move after showing hides it.
  EXPECT_FALSE(tip.IsWindowVisible());
  // Resting again shows it again.
  Tick(tip);
  EXPECT_TRUE(tip.IsWindowVisible());
}

TEST_F(TitleTipTest, ButtonsAndCursorMovesHideItAndStopTheTimer) {
  ZTitleTip tip;
  ASSERT_TRUE(tip.Create(&owner_, "tip", 0));
  // Each button message hides the tip and also stops the timer.
  for (UINT button : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP}) {
    SCOPED_TRACE(button);
    ::SetCursorPos(200, 160);
    Relay(tip, WM_MOUSEMOVE);
    Tick(tip);
    ASSERT_TRUE(tip.IsWindowVisible());
    Relay(tip, button);
    EXPECT_FALSE(tip.IsWindowVisible());
    EXPECT_FALSE(tip.TimerRunning());
  }
  // The cursor moved away without a message reaching the owner.
  Relay(tip, WM_MOUSEMOVE);
  ::SetCursorPos(210, 170);
  // The cursor left the point where it rested without any message, so the tick itself hides the
  // tip and stops the timer.
  Tick(tip);
  EXPECT_FALSE(tip.IsWindowVisible());
  EXPECT_FALSE(tip.TimerRunning());
  // Resting outside the owner shows nothing.
  ::SetCursorPos(5, 5);
  // 5,5 is outside the owner, so resting there starts no timer at all.
  Relay(tip, WM_MOUSEMOVE);
  Tick(tip);
  EXPECT_FALSE(tip.IsWindowVisible());
  EXPECT_FALSE(tip.TimerRunning());
}

TEST_F(TitleTipTest, ItsOwnTimerShowsIt) {
  ZTitleTip tip;
  ASSERT_TRUE(tip.Create(&owner_, "from the timer", 100));
  ::SetCursorPos(200, 160);
  DWORD start = ::GetTickCount();
  Relay(tip, WM_MOUSEMOVE);
  // The real timer is left to fire. The loop pumps for up to 3 s and stops as soon as the tip is
  // visible.
  while (!tip.IsWindowVisible() && ::GetTickCount() - start < 3000) {
    Pump();
    ::Sleep(5);
  }
  EXPECT_TRUE(tip.IsWindowVisible());
  EXPECT_GE(::GetTickCount() - start, 100u) << "not before the delay";
  ASSERT_TRUE(tip.DestroyWindow());
  // Destroying the tip also stops its timer.
  EXPECT_FALSE(tip.TimerRunning());
}

}  // namespace
