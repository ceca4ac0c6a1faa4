// CxDialog and the basic Cx controls under Wine: keys through the application's
// pre-translation, colours through WM_CTLCOLOR*, button faces painted through
// WM_DRAWITEM into memory bitmaps, the modal idle call and a screenshot.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/kit/win32/message_pump.h"
#include "tests/kit/win32/window_shot.h"
#include "controls/win32/cx_bitmap.h"
#include "controls/win32/cx_combo_box.h"
#include "controls/win32/cx_controls.h"
#include "controls/win32/cx_dialog.h"
#include "controls/win32/cx_edit.h"
#include "controls/win32/cx_tab_ctrl.h"
#include "framework/application.h"
#include "framework/gdi.h"
#include "modules/resources/resource_ids.h"

namespace {

// Application subclass used by the modal test: it records each idle count, runs one stored action
// at the first OnIdle(100), and ends a chosen dialog when the thread message kStop arrives.
class TestApp : public fw::Application {
 public:
  // Every count passed to OnIdle, in arrival order; the modal test counts how many of them were
  // 100.
  std::vector<long> idleCounts;
  std::function<void()> onModalIdle;  // called at the first OnIdle(100)
  // A thread message that ends this dialog: the way out of a modal loop that never
  // runs the idle hook.
  static constexpr UINT kStop = WM_APP + 77;
  // Dialog that kStop ends; while it is null, kStop is still swallowed but has no effect.
  fw::Dialog* stopDialog = nullptr;
  bool PreTranslateMessage(MSG* msg) override {
    // A message posted with PostThreadMessage has no window, so hwnd is null; returning true keeps
    // it from being translated or dispatched.
    if (msg->hwnd == nullptr && msg->message == kStop) {
      // The handle check means a kStop that arrives after the dialog's window is gone does
      // nothing.
      if (stopDialog != nullptr && stopDialog->Handle() != nullptr) stopDialog->EndDialog(IDCANCEL);
      return true;
    }
    return Application::PreTranslateMessage(msg);
  }
  bool OnIdle(long count) override {
    idleCounts.push_back(count);
    if (count == 100 && onModalIdle) {
      // The action is moved out and cleared before it runs, so an OnIdle(100) that happens during
      // the action, or any later one, finds it empty and the action runs at most once.
      auto action = std::move(onModalIdle);
      onModalIdle = nullptr;
      action();
    }
    // The base result is returned unchanged, so the application's own idle handling stays the
    // same.
    return Application::OnIdle(count);
  }
};

// One WM_COMMAND as TestDialog records it: the control id, the notification code and the sending
// window.
struct Command {
  int id;
  int code;
  HWND from;
};

// The test template with one Cx control of each kind (the first edit field stays
// plain): an integer and a decimal CxEdit with their spins, a disabled CxEdit, a
// drop-down CxComboBox and a CxBitmapWnd made at run time.
class TestDialog : public CxDialog {
 public:
  // Uses the IDD_CX_TEST template from the resource module set in SetUp, with no parent window.
  TestDialog() : CxDialog(IDD_CX_TEST, nullptr) {}

  CxStatic text;
  CxStaticGroup group;
  CxCheckBox check;
  CxRadioBox radio;
  CxButton button;
  CxButton disabled;
  CxButton multiline;
  CxEdit number;
  CxEdit price;
  CxEdit disabledEdit;
  CxComboBox combo;
  CxBitmapWnd picture;
  // WM_COMMANDs with notification code 0, in arrival order; tests clear it or check that it is
  // empty.
  std::vector<Command> commands;
  // Number of OnCancel calls; the override only counts, so IDCANCEL never closes this dialog.
  int cancels = 0;

  // Public access to GetDlgItem, so tests can reach the template's controls by id.
  HWND Item(int id) const { return GetDlgItem(id); }
  using CxDialog::OnCtlColor;

 protected:
  // The base runs first, then each template control is subclassed by its Cx member so its messages
  // pass through that object; the numeric edits get their bounds before their spins are created.
  BOOL OnInitDialog() override {
    CxDialog::OnInitDialog();
    text.SubclassDlgItem(IDC_CX_STATIC, this);
    group.SubclassDlgItem(IDC_CX_GROUP, this);
    check.SubclassDlgItem(IDC_CX_CHECK, this);
    radio.SubclassDlgItem(IDC_CX_RADIO, this);
    button.SubclassDlgItem(IDC_CX_BUTTON, this);
    disabled.SubclassDlgItem(IDC_CX_DISABLED, this);
    multiline.SubclassDlgItem(IDC_CX_MULTILINE, this);
    number.SubclassDlgItem(IDC_CX_NUMBER, this);
    // Maximum 100, minimum 0, step 3, no decimals (the same argument order the spin test uses);
    // the spin tests rely on step 3, for example 4 becomes 7.
    number.SetNumeric(100, 0, 3, 0);
    number.CreateSpin(IDC_CX_NUMBER_SPIN);
    price.SubclassDlgItem(IDC_CX_PRICE, this);
    // Maximum 99.99, minimum 0, step 0.5, two decimals.
    price.SetNumeric(99.99, 0, 0.5, 2);
    price.CreateSpin(IDC_CX_PRICE_SPIN);
    disabledEdit.SubclassDlgItem(IDC_CX_EDIT_DISABLED, this);
    combo.SubclassDlgItem(IDC_CX_COMBO, this);
    // The bitmap window under the buttons, showing a small painted picture.
    RECT area{140, 110, 220, 126};
    ::MapDialogRect(hwnd_, &area);
    // The area was converted from dialog units to pixels just above, and the picture is painted
    // only if the window was created.
    if (picture.Create(area, this, IDC_CX_BITMAP_WND)) {
      CxBitmap face;
      // Pixel size of the mapped area; the bitmap is made exactly this size so it covers the
      // window.
      const int w = area.right - area.left, h = area.bottom - area.top;
      face.Create(w, h);
      face.Fill(RGB(60, 90, 160));
      face.Glow(RGB(120, 120, 60), w / 2, -h, 2 * h);
      face.Frame3d({0, 0, w, h}, RGB(255, 255, 255), RGB(0, 0, 0));
      LOGFONTA font{};
      ::GetObjectA(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)), sizeof font, &font);
      face.DrawTextTransparent("位图窗口", {0, 0, w, h}, font, RGB(255, 255, 0),
                               DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      // The modal test expects the pixel at (0, 0) to be pure white after this blend; that pixel
      // lies on the frame drawn just above.
      face.Blend(RGB(255, 255, 255), 80);
      picture.SetBitmap(face.Release());
    }
    // Returning TRUE lets the dialog manager give the default focus.
    return TRUE;
  }
  // Only notification code 0 is recorded; for buttons that is BN_CLICKED. The base handler still
  // runs for every command.
  bool OnCommand(WPARAM wParam, LPARAM lParam) override {
    // Clicks only: focus notifications of the edit field are not of interest here.
    if (HIWORD(wParam) == 0)
      commands.push_back({LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)});
    return CxDialog::OnCommand(wParam, lParam);
  }
  // The base is not called, so nothing here closes the dialog; the key tests check that this count
  // stays 0.
  void OnCancel() override { ++cancels; }
};

// Counts the key-down messages that reach a control.
class KeySpy : public fw::Window {
 public:
  // Number of WM_KEYDOWN messages that reached the subclassed window procedure.
  int keyDowns = 0;

 protected:
  // Counts first and then forwards every message, so the control still handles all of its keys.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_KEYDOWN) ++keyDowns;
    return fw::Window::WindowProc(message, wParam, lParam);
  }
};

// Writes the thread's keyboard state so that GetKeyState sees Shift down or up without any real
// input; 0x80 is the "down" bit, and both the generic and the left Shift entries are set.
void SetShift(bool down) {
  BYTE keys[256];
  ::GetKeyboardState(keys);
  keys[VK_SHIFT] = down ? 0x80 : 0;
  keys[VK_LSHIFT] = down ? 0x80 : 0;
  ::SetKeyboardState(keys);
}

// Each test loads the resource DLL, builds its own dialog on the stack and feeds it keys and
// messages directly.
class CxDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The path is relative, so the tests must run with the program directory as the working
    // directory.
    resources_ = ::LoadLibraryA("Dlls\\ResourceChs.dll");
    ASSERT_NE(resources_, nullptr) << "run from the program directory";
    // Dialog templates such as IDD_CX_TEST are loaded from this module.
    app_.SetResourceModule(resources_);
    // Clears Shift in SetUp and again in TearDown, so a test that fails while Shift is held does
    // not leave it set for the next test.
    SetShift(false);
  }
  void TearDown() override {
    SetShift(false);
    // The handle is checked because the ASSERT in SetUp may have stopped before the library
    // loaded.
    if (resources_ != nullptr) ::FreeLibrary(resources_);
  }

  // Modeless and hidden: hiding a visible top-level window costs seconds under Wine.
  void OpenDialog(TestDialog& dialog) {
    // Create makes the dialog modeless and does not show it, which the comment above relies on.
    ASSERT_TRUE(dialog.Create()) << "template " << IDD_CX_TEST;
  }
  // Everything queued goes through the application's pre-translation, as in its loop.
  void Pump() { PumpWaitingMessages(&app_); }
  // The key messages are posted rather than sent, so they pass through the queue and the
  // application's PreTranslateMessage in Pump. An lParam of 1 means a repeat count of 1;
  // 0xC0000001 adds the previous-state and transition bits of a key-up.
  void Key(HWND target, UINT vk) {
    ::PostMessageA(target, WM_KEYDOWN, vk, 1);
    ::PostMessageA(target, WM_KEYUP, vk, 0xC0000001);
    Pump();
  }

  // The application whose pre-translation and idle hooks these tests exercise.
  TestApp app_;
  // Resource DLL handle, freed in TearDown.
  HMODULE resources_ = nullptr;
};

// ---------------------------------------------------------------------------
// Keys

TEST_F(CxDialogTest, EscNeverClosesAndReachesNoCancel) {
  TestDialog dialog;
  OpenDialog(dialog);
  HWND edit = dialog.Item(IDC_CX_EDIT);
  // KeySpy subclasses the plain edit so the test can count the keys that reach its window
  // procedure after pre-translation.
  KeySpy spy;
  ASSERT_TRUE(spy.SubclassWindow(edit));
  ::SetFocus(edit);
  Key(edit, VK_ESCAPE);
  EXPECT_EQ(spy.keyDowns, 0) << "swallowed before it reaches the control";
  // 'A' is posted the same way as Escape and arrives, so the zero count for Escape comes from the
  // key being swallowed and not from a broken spy.
  Key(edit, 'A');
  EXPECT_EQ(spy.keyDowns, 1) << "other keys reach the control";
  // Escape must not destroy the dialog, reach OnCancel, produce a command or move the focus.
  EXPECT_TRUE(dialog.IsWindow());
  EXPECT_EQ(dialog.cancels, 0);
  EXPECT_TRUE(dialog.commands.empty());
  EXPECT_EQ(::GetFocus(), edit);
}

TEST_F(CxDialogTest, EnterOnAButtonPostsItsCommandWithoutClickingIt) {
  TestDialog dialog;
  OpenDialog(dialog);
  // Check box, radio button and push button in turn; each one gets the focus and then Enter.
  for (int id : {IDC_CX_CHECK, IDC_CX_RADIO, IDC_CX_BUTTON}) {
    dialog.commands.clear();
    HWND control = dialog.Item(id);
    ::SetFocus(control);
    ASSERT_EQ(::GetFocus(), control);
    Key(control, VK_RETURN);
    // Exactly one WM_COMMAND with the control's id, code 0 and the control's handle, as if it had
    // been clicked.
    ASSERT_EQ(dialog.commands.size(), 1u) << "control " << id;
    EXPECT_EQ(dialog.commands[0].id, id);
    EXPECT_EQ(dialog.commands[0].code, 0);
    EXPECT_EQ(dialog.commands[0].from, control);
    // The check state stays unchecked, so the command was sent without a real click, which would
    // toggle a check box.
    EXPECT_EQ(::SendMessageA(control, BM_GETCHECK, 0, 0), BST_UNCHECKED) << "not toggled";
    EXPECT_EQ(::GetFocus(), control);
  }
  EXPECT_EQ(dialog.cancels, 0);
}

TEST_F(CxDialogTest, EnterInAnEditMovesToTheNextControl) {
  TestDialog dialog;
  OpenDialog(dialog);
  HWND edit = dialog.Item(IDC_CX_EDIT);
  ::SetFocus(edit);
  Key(edit, VK_RETURN);
  // Enter in the plain edit is expected to move the focus to IDC_CX_BUTTON instead of sending the
  // dialog manager's IDOK.
  EXPECT_EQ(::GetFocus(), dialog.Item(IDC_CX_BUTTON));
  EXPECT_TRUE(dialog.IsWindow());
  EXPECT_TRUE(dialog.commands.empty()) << "no IDOK from the dialog manager";
}

TEST_F(CxDialogTest, TabMovesForwardAndShiftTabBack) {
  TestDialog dialog;
  OpenDialog(dialog);
  HWND check = dialog.Item(IDC_CX_CHECK), radio = dialog.Item(IDC_CX_RADIO);
  ::SetFocus(check);
  Key(check, VK_TAB);
  EXPECT_EQ(::GetFocus(), radio);
  // Shift is held only through the keyboard state, so the pre-translation sees Shift+Tab; it is
  // released right after to keep later keys plain.
  SetShift(true);
  Key(radio, VK_TAB);
  SetShift(false);
  EXPECT_EQ(::GetFocus(), check);
}

TEST_F(CxDialogTest, ArrowsAndMnemonicsDoNotMoveTheFocus) {
  TestDialog dialog;
  OpenDialog(dialog);
  HWND check = dialog.Item(IDC_CX_CHECK);
  ::SetFocus(check);
  Key(check, VK_DOWN);
  Key(check, VK_RIGHT);
  ::PostMessageA(check, WM_SYSKEYDOWN, 'B', 0x20000001);
  ::PostMessageA(check, WM_SYSCHAR, 'b', 0x20000001);
  // One Pump handles both posted Alt messages after the two arrow keys.
  Pump();
  // Neither the arrows nor the mnemonic may move the focus or produce a command.
  EXPECT_EQ(::GetFocus(), check);
  EXPECT_TRUE(dialog.commands.empty());
}

// ---------------------------------------------------------------------------
// Colours

TEST_F(CxDialogTest, TextControlsTakeTheirColoursOnTheDialogBrush) {
  TestDialog dialog;
  OpenDialog(dialog);
  ASSERT_NE(dialog.BackBrush(), nullptr);
  // The dialog's background colour that its brush is expected to have; the modal screenshot checks
  // the same colour.
  EXPECT_EQ(dialog.BackColor(), RGB(240, 243, 245));
  // Each control has a normal and a highlighted colour and is reached through CxHighlightControl,
  // the base the four classes share.
  struct Case {
    CxHighlightControl* control;
    int id;
    COLORREF normal, highlighted;
  } cases[] = {
      {&dialog.text, IDC_CX_STATIC, RGB(0, 0, 255), RGB(255, 0, 0)},
      {&dialog.group, IDC_CX_GROUP, RGB(0, 128, 0), RGB(128, 0, 128)},
      {&dialog.check, IDC_CX_CHECK, RGB(10, 20, 30), RGB(200, 100, 50)},
      {&dialog.radio, IDC_CX_RADIO, RGB(1, 2, 3), RGB(4, 5, 6)},
  };
  // A small memory DC that only receives the colour settings made by the WM_CTLCOLOR handlers.
  fw::MemoryDC dc(nullptr, 4, 4);
  ::SetFocus(dialog.Item(IDC_CX_EDIT));  // no control of the table has the focus
  for (const Case& c : cases) {
    c.control->SetTextColors(c.normal, c.highlighted, true);
    HWND hwnd = dialog.Item(c.id);
    ::SetTextColor(dc, RGB(99, 99, 99));
    ::SetBkMode(dc, OPAQUE);
    // Before each request the DC gets grey text and opaque mode, so the checks see what the
    // handler set and not values left from the last case.
    LRESULT brush = dialog.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.Get()),
                                       reinterpret_cast<LPARAM>(hwnd));
    EXPECT_EQ(reinterpret_cast<HBRUSH>(brush), dialog.BackBrush()) << "control " << c.id;
    EXPECT_EQ(::GetTextColor(dc), c.normal);
    // Text is drawn transparent over the dialog brush that the handler returns.
    EXPECT_EQ(::GetBkMode(dc), TRANSPARENT);

    // The mouse enters: highlighted, captured; it leaves: normal, released.
    ::SendMessageA(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    // The test expects the control to capture the mouse while highlighted; the move to (-5, -5),
    // outside the client area, must clear both the highlight and the capture.
    EXPECT_TRUE(c.control->Highlighted());
    EXPECT_EQ(::GetCapture(), hwnd);
    dialog.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.Get()),
                       reinterpret_cast<LPARAM>(hwnd));
    EXPECT_EQ(::GetTextColor(dc), c.highlighted);
    ::SendMessageA(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(-5, -5));
    EXPECT_FALSE(c.control->Highlighted());
    EXPECT_NE(::GetCapture(), hwnd);
    dialog.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.Get()),
                       reinterpret_cast<LPARAM>(hwnd));
    EXPECT_EQ(::GetTextColor(dc), c.normal);
  }

  // The button classes are highlighted while they have the focus; the static is not.
  ::SetFocus(dialog.Item(IDC_CX_CHECK));
  // Check and radio buttons are also highlighted while they have the focus; moving the focus to
  // the radio clears the check box's highlight.
  EXPECT_TRUE(dialog.check.Highlighted());
  ::SetFocus(dialog.Item(IDC_CX_RADIO));
  EXPECT_FALSE(dialog.check.Highlighted());
  EXPECT_TRUE(dialog.radio.Highlighted());

  // The dialog's own background uses the brush; a plain edit keeps the default one.
  LRESULT own = dialog.SendMessage(WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc.Get()),
                                   reinterpret_cast<LPARAM>(dialog.Handle()));
  // The dialog's own WM_CTLCOLORDLG also gets the dialog brush.
  EXPECT_EQ(reinterpret_cast<HBRUSH>(own), dialog.BackBrush());
  LRESULT edit = dialog.SendMessage(WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc.Get()),
                                    reinterpret_cast<LPARAM>(dialog.Item(IDC_CX_EDIT)));
  // The plain edit is not a Cx control and must not be given the dialog brush.
  EXPECT_NE(reinterpret_cast<HBRUSH>(edit), dialog.BackBrush());
}

TEST_F(CxDialogTest, StaticGetsNotifyStyleAndRunTimeNames) {
  TestDialog dialog;
  OpenDialog(dialog);
  // After subclassing, the static's style must include SS_NOTIFY.
  EXPECT_TRUE(::GetWindowLongPtrA(dialog.Item(IDC_CX_STATIC), GWL_STYLE) & SS_NOTIFY);
  EXPECT_STREQ(dialog.GetRuntimeClass()->name, "CxDialog");
  EXPECT_TRUE(dialog.IsKindOf(FW_RUNTIME_CLASS(fw::Dialog)));
  EXPECT_STREQ(dialog.text.GetRuntimeClass()->name, "CxStatic");
  EXPECT_STREQ(dialog.group.GetRuntimeClass()->name, "CxStaticGroup");
  EXPECT_STREQ(dialog.check.GetRuntimeClass()->name, "CxCheckBox");
  EXPECT_STREQ(dialog.radio.GetRuntimeClass()->name, "CxRadioBox");
  EXPECT_STREQ(dialog.button.GetRuntimeClass()->name, "CxButton");
  // CxCheckBox and CxRadioBox are separate run-time classes; a check box is not a kind of radio
  // box.
  EXPECT_FALSE(dialog.check.IsKindOf(FW_RUNTIME_CLASS(CxRadioBox)));
}

// ---------------------------------------------------------------------------
// Button face

// A 32-bit top-down picture of a button, painted through the dialog's WM_DRAWITEM.
struct Face {
  // Size in pixels; px holds w*h values row by row, with the top row first because PaintButton
  // uses a top-down DIB.
  int w = 0, h = 0;
  std::vector<std::uint32_t> px;  // 0x00RRGGBB
  // Indexes y*w + x without a bounds check, then moves the channels of 0x00RRGGBB into a COLORREF,
  // which keeps red in the low byte.
  COLORREF At(int x, int y) const {
    std::uint32_t p = px[static_cast<size_t>(y) * w + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
};

// Paints a button face off screen by sending the dialog a WM_DRAWITEM whose DC has a 32-bit DIB
// section selected, so the pixels can be read straight from memory even though the dialog is
// hidden.
Face PaintButton(TestDialog& dialog, int id) {
  Face face;
  HWND button = dialog.Item(id);
  RECT client;
  ::GetClientRect(button, &client);
  face.w = client.right;
  face.h = client.bottom;
  BITMAPINFO info{};
  // A negative height makes the DIB top-down, so row 0 of the bits is the top row, as Face::At
  // expects.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), face.w, -face.h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC dc = ::CreateCompatibleDC(nullptr);
  HBITMAP bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = ::SelectObject(dc, bitmap);
  // itemState is left 0 (no selected or focus flags). The tests still expect pressed and focused
  // faces, so those come from the button object's own state and not from this structure.
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_BUTTON;
  item.CtlID = static_cast<UINT>(id);
  item.itemAction = ODA_DRAWENTIRE;
  item.hwndItem = button;
  item.hDC = dc;
  item.rcItem = client;
  dialog.SendMessage(WM_DRAWITEM, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&item));
  ::GdiFlush();
  auto* p = static_cast<std::uint32_t*>(bits);
  // The pixels are copied out before the bitmap is deleted, so the Face stays valid after this
  // returns.
  face.px.assign(p, p + static_cast<size_t>(face.w) * face.h);
  ::SelectObject(dc, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(dc);
  return face;
}

// The gloss at (x, y) over the face colour, as the face's rule gives it.
COLORREF Gloss(int w, int h, int x, int y, int centreY) {
  // c is the horizontal centre of the gloss; r is sqrt(h^2 + c^2) rounded half up, and the gloss
  // circle has a radius of 3r.
  int c = w / 2;
  // Example: w = 80, h = 24 gives c = 40 and sqrt(576 + 1600) = 46.6, so r = 47 and big = 141.
  int r = static_cast<int>(std::floor(std::sqrt(double(h) * h + double(c) * c) + 0.5));
  int big = 3 * r;
  // The centre lies big pixels above centreY. With centreY = h = 24, cy = -117, and the point (40,
  // 1) is at d = 118.
  int cy = centreY - big;
  double d = std::sqrt(double(c - x) * (c - x) + double(cy - y) * (cy - y));
  // Points at or beyond the radius show the plain face colour.
  if (d >= big) return CxButton::kFaceColor;
  // Linear falloff: 1 at the centre and 0 at the edge; in the example, f = 1 - 118/141 = 0.163.
  double f = 1.0 - d / big;
  // Each channel is the face channel plus the gloss channel scaled by f, floored and clamped to
  // 255.
  auto ch = [f](unsigned g, unsigned p) {
    unsigned v = static_cast<unsigned>(std::floor(g * f + p));
    return v > 255 ? 255u : v;
  };
  COLORREF g = CxButton::kGlossColor, p = CxButton::kFaceColor;
  return RGB(ch(GetRValue(g), GetRValue(p)), ch(GetGValue(g), GetGValue(p)),
             ch(GetBValue(g), GetBValue(p)));
}

TEST_F(CxDialogTest, ButtonFaceFollowsHoverPressAndDisabledState) {
  TestDialog dialog;
  OpenDialog(dialog);
  HWND button = dialog.Item(IDC_CX_BUTTON);
  // Owner-draw style, so the face comes only from WM_DRAWITEM, which PaintButton drives.
  EXPECT_EQ(::GetWindowLongPtrA(button, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);

  // Disabled: black on all four sides, the plain face colour inside (no gloss).
  Face off = PaintButton(dialog, IDC_CX_DISABLED);
  // More than 10 pixels wide, so the inner loops below test something.
  ASSERT_GT(off.w, 10);
  for (int x = 0; x < off.w; ++x) {
    EXPECT_EQ(off.At(x, 0), RGB(0, 0, 0)) << x;
    EXPECT_EQ(off.At(x, off.h - 1), RGB(0, 0, 0)) << x;
  }
  for (int y = 0; y < off.h; ++y) {
    EXPECT_EQ(off.At(0, y), RGB(0, 0, 0)) << y;
    EXPECT_EQ(off.At(off.w - 1, y), RGB(0, 0, 0)) << y;
  }
  // The second row is the plain face colour from edge to edge: the disabled button has no gloss.
  for (int x = 1; x < off.w - 1; ++x) EXPECT_EQ(off.At(x, 1), CxButton::kFaceColor) << x;

  struct Case {
    const char* state;
    int centreY;  // in units of h/2
    COLORREF topLeft, bottomRight;
  };
  // Normal state: no hover, no press and no focus.
  Face normal = PaintButton(dialog, IDC_CX_BUTTON);
  int w = normal.w, h = normal.h;
  // Top centre, one row inside the frame, where the gloss is strongest.
  const int x = w / 2, y = 1;
  // The gloss centre moves down as the state changes: h for normal, 3h/2 for hover and 2h for
  // pressed, which brightens the top more each time.
  EXPECT_EQ(normal.At(x, y), Gloss(w, h, x, y, h)) << "gloss from above";
  EXPECT_NE(normal.At(x, y), CxButton::kFaceColor);
  // Grey top and left edges and black bottom and right edges give the raised look.
  EXPECT_EQ(normal.At(w / 2, 0), RGB(128, 128, 128));
  EXPECT_EQ(normal.At(0, h / 2), RGB(128, 128, 128));
  EXPECT_EQ(normal.At(w / 2, h - 1), RGB(0, 0, 0));
  EXPECT_EQ(normal.At(w - 1, h / 2), RGB(0, 0, 0));

  ::SendMessageA(button, WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
  // A move inside the button sets hover and takes the capture.
  EXPECT_TRUE(dialog.button.Hover());
  EXPECT_EQ(::GetCapture(), button);
  Face hover = PaintButton(dialog, IDC_CX_BUTTON);
  EXPECT_EQ(hover.At(x, y), Gloss(w, h, x, y, 3 * h / 2));
  // Comparing with "greater than normal minus 1" means hover is at least as red as normal near the
  // bottom.
  EXPECT_GT(GetRValue(hover.At(x, h - 2)), GetRValue(normal.At(x, h - 2)) - 1);

  ::SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
  // The press sets Pressed without any WM_DRAWITEM flag.
  EXPECT_TRUE(dialog.button.Pressed());
  Face pressed = PaintButton(dialog, IDC_CX_BUTTON);
  EXPECT_EQ(pressed.At(x, y), Gloss(w, h, x, y, 2 * h));
  // The edges swap when pressed, black on top and grey below, which gives the sunken look.
  EXPECT_EQ(pressed.At(w / 2, 0), RGB(0, 0, 0));
  EXPECT_EQ(pressed.At(w / 2, h - 1), RGB(128, 128, 128));
  // Pressed and focused (the press took the focus): the focus rectangle 3 pixels in.
  ASSERT_EQ(::GetFocus(), button);
  // Black pixels 3 in from the left and right edges at mid height belong to the focus rectangle.
  EXPECT_EQ(pressed.At(3, h / 2), RGB(0, 0, 0));
  EXPECT_EQ(pressed.At(w - 4, h / 2), RGB(0, 0, 0));
  // normal was painted before the press took the focus, so that column is not black there.
  EXPECT_NE(normal.At(3, h / 2), RGB(0, 0, 0)) << "no focus rectangle before";

  // Leaving while pressed keeps the capture; the release outside drops hover and capture.
  ::SendMessageA(button, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-20, -20));
  // Leaving while the button is down clears hover but keeps the capture, so the release still
  // reaches the button.
  EXPECT_FALSE(dialog.button.Hover());
  EXPECT_EQ(::GetCapture(), button);
  ::SendMessageA(button, WM_LBUTTONUP, 0, MAKELPARAM(-20, -20));
  // A release outside clears both press and hover and gives up the capture.
  EXPECT_FALSE(dialog.button.Pressed());
  EXPECT_FALSE(dialog.button.Hover());
  EXPECT_NE(::GetCapture(), button);
  // A release inside hovers and captures.
  ::SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
  ::SendMessageA(button, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
  // After a release inside, the button is hovered and keeps the capture, as on a plain mouse move.
  EXPECT_TRUE(dialog.button.Hover());
  EXPECT_EQ(::GetCapture(), button);
  ::ReleaseCapture();
  // Releases the capture and handles the messages this caused, so nothing carries over.
  Pump();
}

TEST_F(CxDialogTest, ButtonClassLosesDoubleClicksForEveryButton) {
  TestDialog dialog;
  OpenDialog(dialog);
  // CS_DBLCLKS is a class style shared by every window of the class, so it is checked on the Cx
  // button and again on a plain "Button" window made afterwards.
  EXPECT_EQ(::GetClassLongPtrA(dialog.Item(IDC_CX_BUTTON), GCL_STYLE) & CS_DBLCLKS, 0u);
  HWND plain = ::CreateWindowA("Button", "plain", WS_CHILD, 0, 0, 10, 10, dialog.Handle(),
                               nullptr, nullptr, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(::GetClassLongPtrA(plain, GCL_STYLE) & CS_DBLCLKS, 0u);
  ::DestroyWindow(plain);
}

// ---------------------------------------------------------------------------
// Tab control

TEST_F(CxDialogTest, TabControlLaysOutPagesUnderItsRowsAndFillsItsBackground) {
  // Registers the tab control class before a WC_TABCONTROLA window is created.
  INITCOMMONCONTROLSEX init{sizeof init, ICC_TAB_CLASSES};
  ASSERT_TRUE(::InitCommonControlsEx(&init));
  TestDialog dialog;
  OpenDialog(dialog);
  CxTabCtrl tabs;
  RECT rect{10, 10, 110, 160};
  ASSERT_TRUE(tabs.Create(WC_TABCONTROLA, "", WS_CHILD | WS_VISIBLE | TCS_MULTILINE, rect, &dialog));
  // The control is expected to add TCS_OWNERDRAWFIXED to the requested style.
  EXPECT_TRUE(tabs.GetStyle() & TCS_OWNERDRAWFIXED);
  EXPECT_EQ(tabs.TabFont(), nullptr) << "created without a font";

  // Enough tabs for two rows in a narrow control.
  const char* labels[] = {"第一页", "第二页", "第三页", "第四页"};
  // Four labels in a narrow control give at least two rows; the ASSERT below stops if they do not.
  for (int i = 0; i < 4; ++i) {
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>(labels[i]);
    tabs.SendMessage(TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
  }
  // The page starts at 5 by 5, so only the layout can give it the size checked below.
  fw::Window page;
  RECT none{0, 0, 5, 5};
  ASSERT_TRUE(page.Create(nullptr, "page", WS_CHILD, none, &tabs));
  EXPECT_TRUE(tabs.SetPage(0, &page));
  // Index 32 is refused while index 0 is accepted.
  EXPECT_FALSE(tabs.SetPage(32, &page));
  tabs.MoveWindow(10, 10, 120, 200);  // WM_SIZE lays the pages out
  // Number of tab rows after the resize.
  int rows = static_cast<int>(tabs.SendMessage(TCM_GETROWCOUNT));
  ASSERT_GE(rows, 2) << "the layout is to be seen with several rows";
  RECT placed;
  ::GetWindowRect(page, &placed);
  ::MapWindowPoints(nullptr, tabs, reinterpret_cast<POINT*>(&placed), 2);
  RECT own;
  ::GetWindowRect(tabs, &own);
  ::MapWindowPoints(nullptr, tabs, reinterpret_cast<POINT*>(&own), 2);
  // The page top sits rows * 16 + 6 below the control's top; with 2 rows that is 38, which is
  // checked on its own below.
  EXPECT_EQ(placed.top, own.top + rows * 16 + 6);
  if (rows == 2) {
    EXPECT_EQ(placed.top, own.top + 38);
  }
  // A 2 pixel inset on the left, right and bottom.
  EXPECT_EQ(placed.left, own.left + 2);
  EXPECT_EQ(placed.right, own.right - 2);
  EXPECT_EQ(placed.bottom, own.bottom - 2);

  tabs.SetBackColor(RGB(10, 200, 30));
  fw::ClientDC screen(nullptr);
  // Same size as the control, compatible with the screen.
  fw::MemoryDC memory(screen, 120, 200);
  ::SetPixel(memory, 60, 150, RGB(1, 2, 3));
  // TRUE marks the background as erased.
  EXPECT_EQ(tabs.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory.Get())), TRUE);
  EXPECT_EQ(::GetPixel(memory, 60, 150), RGB(10, 200, 30));
  // A new DC starts in OPAQUE mode, so this shows the handler left the mode as it found it.
  EXPECT_EQ(::GetBkMode(memory), OPAQUE) << "the background mode is put back";
}

// ---------------------------------------------------------------------------
// Button label

TEST_F(CxDialogTest, ButtonLabelTakesTheTextColourOnSeveralCentredLines) {
  TestDialog dialog;
  OpenDialog(dialog);
  // A font without smoothing, so that every letter pixel is wholly the text colour.
  fw::Font font([] {
    LOGFONTA lf{};
    // A negative height asks for a 14 pixel character height; bold and no antialiasing give solid
    // letter pixels.
    lf.lfHeight = -14;
    lf.lfWeight = FW_BOLD;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = NONANTIALIASED_QUALITY;
    return lf;
  }());
  HWND button = dialog.Item(IDC_CX_MULTILINE);
  ::SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(font.Get()), FALSE);
  ::SetWindowTextA(button, "AB\nCD");
  const COLORREF red = RGB(200, 0, 0), blue = RGB(0, 0, 200);
  // The test takes the first and third colours as the label colours for normal and pressed; the
  // gloss check below needs the face and gloss colours to be the class defaults.
  dialog.multiline.SetColors(red, CxButton::kFaceColor, blue, CxButton::kGlossColor);

  // On the second pass the button is pressed first and stays pressed until the WM_LBUTTONUP after
  // the loop.
  for (bool pressed : {false, true}) {
    if (pressed) ::SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    Face face = PaintButton(dialog, IDC_CX_MULTILINE);
    const int w = face.w, h = face.h;
    const COLORREF text = pressed ? blue : red;
    // Inside the frame and the focus rectangle every pixel is the gloss or a letter.
    std::vector<int> rows(h, 0);
    // Letter count, horizontal extent of the letters, and the count of pixels that are neither
    // letter nor gloss.
    int minX = w, maxX = -1, letters = 0, other = 0;
    // Starting 4 pixels in skips the 1 pixel frame and the focus rectangle 3 pixels in.
    for (int y = 4; y < h - 4; ++y) {
      for (int x = 4; x < w - 4; ++x) {
        COLORREF p = face.At(x, y);
        if (p == text) {
          ++rows[y];
          ++letters;
          minX = std::min(minX, x);
          maxX = std::max(maxX, x);
        } else if (p != Gloss(w, h, x, y, pressed ? 2 * h : h)) {
          ++other;
        }
      }
    }
    EXPECT_GT(letters, 20) << "pressed " << pressed;
    EXPECT_EQ(other, 0) << "the gloss between the letters is untouched, pressed " << pressed;
    // Two bands of letter rows with a gap between them: the line feed breaks the label.
    int bands = 0;
    // A band starts at a row with letter pixels below an empty row; for example, letters in rows
    // 10-19 and 24-33 give bands at 10 and 24, two in all.
    for (int y = 1; y < h; ++y) bands += rows[y] > 0 && rows[y - 1] == 0;
    EXPECT_EQ(bands, 2) << "pressed " << pressed;
    // The middle of the letters' horizontal extent lies within 2 pixels of the button's middle.
    EXPECT_NEAR((minX + maxX) / 2.0, (w - 1) / 2.0, 2.0) << "centred";
  }
  ::SendMessageA(button, WM_LBUTTONUP, 0, MAKELPARAM(-20, -20));
  Pump();
}

// ---------------------------------------------------------------------------
// Edit fields

COLORREF BrushColor(HBRUSH brush) {
  // GetObject returns the number of bytes written. Any other result, such as 0 for a brush that
  // was already deleted, gives CLR_INVALID, which the edit test uses to detect deleted brushes.
  LOGBRUSH info{};
  if (::GetObjectA(brush, sizeof info, &info) != sizeof info) return CLR_INVALID;
  return info.lbColor;
}

TEST_F(CxDialogTest, EditColoursFollowFocusAndEnabledState) {
  TestDialog dialog;
  OpenDialog(dialog);
  // Focus and enabled state decide the colours; the number edit comes back focused at the end to
  // show a fresh brush replaces the old one.
  struct Case {
    const char* state;
    CxEdit* edit;
    bool focus;
    COLORREF text, back;
  } cases[] = {
      {"focused", &dialog.number, true, RGB(10, 100, 10), RGB(255, 255, 255)},
      {"enabled", &dialog.number, false, RGB(0, 0, 0), RGB(255, 255, 255)},
      {"disabled", &dialog.disabledEdit, false, RGB(0, 0, 0), RGB(224, 224, 224)},
      {"focused again", &dialog.number, true, RGB(10, 100, 10), RGB(255, 255, 255)},
  };
  // Receives the colours; it starts each case with grey text and a grey back so changes are
  // visible.
  fw::MemoryDC dc(nullptr, 4, 4);
  // The brush last returned for the number edit.
  HBRUSH previous = nullptr;
  for (const Case& c : cases) {
    ::SetFocus(c.focus ? c.edit->Handle() : dialog.Item(IDC_CX_CHECK));
    ::SetTextColor(dc, RGB(99, 99, 99));
    ::SetBkColor(dc, RGB(98, 98, 98));
    // A disabled edit asks with WM_CTLCOLORSTATIC; the colours go by the class.
    UINT message = ::IsWindowEnabled(*c.edit) ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC;
    auto brush = reinterpret_cast<HBRUSH>(dialog.SendMessage(
        message, reinterpret_cast<WPARAM>(dc.Get()), reinterpret_cast<LPARAM>(c.edit->Handle())));
    EXPECT_EQ(::GetTextColor(dc), c.text) << c.state;
    EXPECT_EQ(::GetBkColor(dc), c.back) << c.state;
    // The returned brush is a solid brush in the same colour as the text background.
    EXPECT_EQ(BrushColor(brush), c.back) << c.state;
    EXPECT_NE(brush, dialog.BackBrush());
    // Each new brush for the number edit must leave the previous one deleted, so the edit holds
    // one brush at a time.
    if (c.edit == &dialog.number) {
      if (previous != nullptr) {
        EXPECT_EQ(BrushColor(previous), CLR_INVALID) << "the previous brush is deleted";
      }
      previous = brush;
    }
  }
  // Own colours through the setters.
  dialog.number.SetEnabledColors(RGB(1, 2, 3), RGB(4, 5, 6));
  ::SetFocus(dialog.Item(IDC_CX_CHECK));
  // Without the focus, the enabled colours from the setter apply to both text and brush.
  auto brush = reinterpret_cast<HBRUSH>(dialog.SendMessage(
      WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc.Get()), reinterpret_cast<LPARAM>(dialog.number.Handle())));
  EXPECT_EQ(::GetTextColor(dc), RGB(1, 2, 3));
  EXPECT_EQ(BrushColor(brush), RGB(4, 5, 6));
}

// Reads up to 1023 characters into a zeroed buffer; longer text is cut off.
std::string TextOf(HWND hwnd) {
  char text[1024] = {};
  ::GetWindowTextA(hwnd, text, sizeof text);
  return text;
}

// Types one character as the keyboard does: key-down, then the character.
void Type(HWND edit, char ch) {
  // VkKeyScanA returns the key in the low byte and the shift state in the high byte, which is
  // ignored. The messages are sent, so they skip the pre-translation and reach the edit in
  // keyboard order.
  SHORT vk = ::VkKeyScanA(ch);
  ::SendMessageA(edit, WM_KEYDOWN, LOBYTE(vk), 1);
  ::SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(ch), 1);
}

// Each case sets the bounds, text and caret, types one character and compares the text.
TEST_F(CxDialogTest, EditLimitsTypingToTheDigitsOfItsMaximum) {
  TestDialog dialog;
  OpenDialog(dialog);
  struct Case {
    double maximum;
    int decimals;
    const char* text;
    int caret;
    char typed;
    const char* expected;
  } cases[] = {
      {100, 0, "100", 3, '5', "100"},        // three digits already
      {100, 0, "99", 2, '9', "999"},         // only the count is limited
      {100, 0, "100", 3, 'a', "100a"},       // other characters pass
      {100, 0, "", 0, '7', "7"},
      {0, 0, "123456", 6, '7', "1234567"},   // no maximum, no limit
      {99.99, 2, "12.3", 4, '4', "12.34"},   // after the point: free
      {99.99, 2, "12.3", 0, '4', "12.3"},    // before the point: full
      {99.99, 2, "2.3", 0, '4', "42.3"},
      {99.99, 2, "12", 2, '3', "12"},        // no point, integer part full
      {99.99, 2, "1", 1, '3', "13"},
      {123456.5, 1, "12345", 5, '9', "123459"},
      {5e12, 0, "2147483647", 10, '1', "2147483647"},  // beyond int: ten digits
  };
  // The number edit is reused; SetNumeric in each case replaces its earlier bounds.
  HWND edit = dialog.number.Handle();
  for (const Case& c : cases) {
    // Minimum 0 and step 1. Example: a maximum of 100 has three digits, so "100" + '5' is refused
    // but "99" + '9' becomes "999", because only the digit count is limited.
    dialog.number.SetNumeric(c.maximum, 0, 1, c.decimals);
    ::SetWindowTextA(edit, c.text);
    ::SendMessageA(edit, EM_SETSEL, c.caret, c.caret);
    Type(edit, c.typed);
    EXPECT_EQ(TextOf(edit), c.expected) << c.text << " + " << c.typed << " max " << c.maximum;
  }

  // The whole text selected at the key-down and the digit refused: text and selection
  // as they were at the key-down, whatever happened in between.
  dialog.number.SetNumeric(99.99, 0, 1, 2);
  ::SetWindowTextA(edit, "12");
  ::SendMessageA(edit, EM_SETSEL, 0, -1);
  ::SendMessageA(edit, WM_KEYDOWN, '5', 1);
  ::SetWindowTextA(edit, "34");
  ::SendMessageA(edit, EM_SETSEL, 2, 2);
  ::SendMessageA(edit, WM_CHAR, '5', 1);
  // The digit is refused against the key-down state, and the text and selection return to what
  // they were at the key-down.
  EXPECT_EQ(TextOf(edit), "12");
  DWORD start = 0, end = 0;
  ::SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 2u);
}

// Builds an NMHDR as if from 'from', using its control id and the given code, and sends WM_NOTIFY
// straight to the edit instead of to the parent.
void NotifyStep(HWND edit, HWND from, int code) {
  NMHDR header{from, static_cast<UINT_PTR>(::GetDlgCtrlID(from)), static_cast<UINT>(code)};
  ::SendMessageA(edit, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

TEST_F(CxDialogTest, SpinStepsStayWithinTheBoundsWithFixedDecimals) {
  TestDialog dialog;
  OpenDialog(dialog);
  // The spin exists because OnInitDialog called CreateSpin.
  ASSERT_NE(dialog.number.Spin(), nullptr);
  HWND edit = dialog.number.Handle(), spin = dialog.number.Spin()->Handle();
  struct Case {
    double maximum, minimum, step;
    int decimals;
    const char* text;
    // A positive code steps up; zero or negative steps down.
    int code;  // > 0 up, otherwise down
    const char* expected;
    bool changed;
  } cases[] = {
      {10, 0, 3, 0, "9", 1, "9", true},  // 12 > 10: stays
      {10, 0, 3, 0, "7", 1, "10", true},
      {10, 0, 3, 0, "2", -1, "2", true},  // -1 < 0: stays
      {10, 0, 3, 0, "5", 0, "2", true},   // code 0 steps down
      {10, 0, 3, 0, "abc", 1, "3", true},
      {10, 0, 2.5, 0, "1", 1, "3", true},  // integer: 3.5 truncated
      {100, 0, 0.5, 2, "0.30", -1, "0.30", true},
      {100, 0, 0.5, 2, "1", -1, "0.50", true},
      {10, 0, 0.5, 2, "9.80", 1, "9.80", true},
      {10, 0, 0.5, 2, "9.5", 7, "10.00", true},
      {10, -5, 0.25, 3, "-4.9", -1, "-4.900", true},
      {1e15, 0, 1e12, 0, "5", 1, "5", true},  // beyond the integer range: stays
      {10, 0, 0, 0, "5", 1, "5", false},  // step 0: nothing at all
  };
  // Examples: maximum 10, step 3, "7" up gives 10; "9" up would give 12, so it stays "9". "abc"
  // counts as 0 and becomes 3. "9.5" up gives "10.00", written with the fixed two decimals.
  for (const Case& c : cases) {
    dialog.number.SetNumeric(c.maximum, c.minimum, c.step, c.decimals);
    // The changed count is reset first, so Changed() reflects only this one step.
    dialog.number.SetChanged(0);
    ::SetWindowTextA(edit, c.text);
    NotifyStep(edit, spin, c.code);
    const std::string text = TextOf(edit);
    EXPECT_EQ(text, c.expected) << c.text << " code " << c.code;
    EXPECT_EQ(dialog.number.Changed(), c.changed ? 1 : 0) << c.text;
    // After any step, even one where the value stays, the caret sits at the end of the text.
    if (c.changed) {
      DWORD start = 0, end = 0;
      ::SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
      EXPECT_EQ(start, text.size()) << "caret at the end";
      EXPECT_EQ(end, text.size());
    }
  }
  // A notification from another window is no step.
  dialog.number.SetNumeric(100, 0, 3, 0);
  ::SetWindowTextA(edit, "4");
  // A notification from the price edit's spin, or from the dialog itself, must not step the number
  // edit.
  NotifyStep(edit, dialog.price.Spin()->Handle(), 1);
  NotifyStep(edit, dialog.Handle(), 1);
  EXPECT_EQ(TextOf(edit), "4");
}

// Runs the message loop until done() or the time is over.
bool PumpUntil(const std::function<bool()>& done, DWORD milliseconds) {
  // Unsigned subtraction keeps the elapsed time right across a GetTickCount wrap. This loop
  // dispatches without the application's pre-translation.
  const DWORD start = ::GetTickCount();
  while (!done()) {
    if (::GetTickCount() - start > milliseconds) return false;
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
    ::Sleep(5);
  }
  return true;
}

TEST_F(CxDialogTest, SpinSitsAtTheEditsRightEdgeAndStepsWhilePressed) {
  TestDialog dialog;
  OpenDialog(dialog);
  CxSpinButtonCtrl* spin = dialog.number.Spin();
  ASSERT_NE(spin, nullptr);
  EXPECT_STREQ(spin->GetRuntimeClass()->name, "CxSpinButtonCtrl");
  // The spin gets the id passed to CreateSpin and has the dialog, not the edit, as its parent.
  EXPECT_EQ(spin->GetDlgCtrlID(), IDC_CX_NUMBER_SPIN);
  EXPECT_EQ(::GetParent(*spin), dialog.Handle());

  // Layout: 14 wide at the right edge, one pixel taller at the top; it follows moves.
  auto placed = [&](HWND hwnd) {
    // A window's rectangle in the dialog's client coordinates.
    RECT r;
    ::GetWindowRect(hwnd, &r);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  // Two positions show that the spin follows the edit when the edit is moved.
  for (RECT to : {RECT{20, 30, 70, 50}, RECT{5, 100, 95, 116}}) {
    dialog.number.MoveWindow(to.left, to.top, to.right - to.left, to.bottom - to.top);
    RECT edit = placed(dialog.number), s = placed(*spin);
    EXPECT_EQ(edit.left, to.left);
    // The spin starts at the edit's right edge, is 14 wide, sits 1 pixel higher at the top and
    // ends at the edit's bottom.
    EXPECT_EQ(s.left, edit.right);
    EXPECT_EQ(s.top, edit.top - 1);
    EXPECT_EQ(s.right - s.left, 14);
    EXPECT_EQ(s.bottom, edit.bottom);
  }

  // A press in the upper half steps up at once and repeats while held; the release
  // stops it. The lower half steps down.
  HWND edit = dialog.number.Handle();
  // Step 3, so the first step turns 4 into 7.
  dialog.number.SetNumeric(100, 0, 3, 0);
  ::SetWindowTextA(edit, "4");
  RECT client;
  ::GetClientRect(*spin, &client);
  ::SendMessageA(*spin, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 2));
  // A press near the top of the spin steps up at once and starts a repeat timer.
  EXPECT_EQ(spin->Direction(), 1);
  EXPECT_NE(spin->TimerId(), 0);
  EXPECT_EQ(TextOf(edit), "7");
  // At least two more steps (10, then 13) must arrive while the button is held, within 5 seconds.
  EXPECT_TRUE(PumpUntil([&] { return std::atoi(TextOf(edit).c_str()) >= 13; }, 5000))
      << "repeated steps while held: " << TextOf(edit);
  ::SendMessageA(*spin, WM_LBUTTONUP, 0, MAKELPARAM(3, 2));
  // The release clears the direction and the timer.
  EXPECT_EQ(spin->Direction(), 0);
  EXPECT_EQ(spin->TimerId(), 0);
  const std::string released = TextOf(edit);
  // Pumps for 300 ms to show that no timer step comes after the release.
  PumpUntil([] { return false; }, 300);
  EXPECT_EQ(TextOf(edit), released) << "no step after the release";

  ::SetWindowTextA(edit, "50");
  ::SendMessageA(*spin, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, client.bottom - 2));
  // A press near the bottom steps down: 50 becomes 47.
  EXPECT_EQ(spin->Direction(), -1);
  EXPECT_EQ(TextOf(edit), "47");
  ::SendMessageA(*spin, WM_LBUTTONUP, 0, MAKELPARAM(3, client.bottom - 2));
  Pump();
}

// ---------------------------------------------------------------------------
// Combo box

TEST_F(CxDialogTest, ComboBoxEditPartIsACxEdit) {
  TestDialog dialog;
  OpenDialog(dialog);
  HWND combo = dialog.Item(IDC_CX_COMBO);
  // GetComboBoxInfo needs cbSize set.
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(::GetComboBoxInfo(combo, &info));
  ASSERT_NE(info.hwndItem, nullptr);
  EXPECT_EQ(dialog.combo.Edit().Handle(), info.hwndItem);
  // The edit part is bound permanently to the CxEdit object that the combo box exposes.
  EXPECT_EQ(fw::Window::FromHandlePermanent(info.hwndItem), &dialog.combo.Edit());
  EXPECT_STREQ(dialog.combo.GetRuntimeClass()->name, "CxComboBox");

  // The edit part's colours come through the combo box from the dialog.
  fw::MemoryDC dc(nullptr, 4, 4);
  ::SetFocus(info.hwndItem);
  ASSERT_EQ(::GetFocus(), info.hwndItem);
  // The request goes to the combo box as its edit part would send it; the expected colours are the
  // same as for the focused number edit.
  auto brush = reinterpret_cast<HBRUSH>(::SendMessageA(
      combo, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc.Get()), reinterpret_cast<LPARAM>(info.hwndItem)));
  EXPECT_EQ(::GetTextColor(dc), RGB(10, 100, 10));
  EXPECT_EQ(BrushColor(brush), RGB(255, 255, 255));

  // Made at run time: WM_CREATE takes the edit part, drops sorting and asks for
  // owner-drawn items of variable height.
  struct Case {
    const char* kind;
    DWORD style;
    bool hasEdit;
  } cases[] = {
      {"drop-down", CBS_DROPDOWN, true},
      {"simple", CBS_SIMPLE, true},
      {"drop-down list", CBS_DROPDOWNLIST, false},
  };
  // Ids from 9100 upward keep the boxes apart from the template's controls.
  int id = 9100;
  for (const Case& c : cases) {
    CxComboBox box;
    RECT rect{10, 10, 120, 100};
    // CBS_SORT is requested so the test can show that creation removes it.
    ASSERT_TRUE(box.Create("COMBOBOX", "", WS_CHILD | CBS_SORT | CBS_HASSTRINGS | c.style, rect,
                           &dialog, id++))
        << c.kind;
    EXPECT_EQ(box.GetStyle() & CBS_SORT, 0) << c.kind;
    EXPECT_NE(box.GetStyle() & CBS_OWNERDRAWVARIABLE, 0) << c.kind;
    COMBOBOXINFO made{};
    made.cbSize = sizeof made;
    ASSERT_TRUE(::GetComboBoxInfo(box, &made));
    if (c.hasEdit) {
      ASSERT_NE(made.hwndItem, nullptr);
      EXPECT_EQ(box.Edit().Handle(), made.hwndItem) << c.kind;
    } else {
      // A drop-down list has no edit part, so the combo box's CxEdit stays without a handle.
      EXPECT_EQ(box.Edit().Handle(), nullptr) << c.kind;
    }
  }
}

// ---------------------------------------------------------------------------
// Modal: the idle hook runs with count 100; the screenshot is taken from there.

TEST_F(CxDialogTest, ModalDialogRunsIdleAndShowsItsColours) {
  TestDialog dialog;
  bool captured = false;
  // The results are taken inside the idle action, while the dialog still exists, and checked after
  // DoModal returns.
  COLORREF corner = 0, disabledBack = 0, focusedBack = 0, picture = 0;
  // Runs inside the modal loop at the first OnIdle(100): it fills the controls, takes the
  // screenshot and ends the dialog with IDOK.
  app_.onModalIdle = [&] {
    HWND hwnd = dialog.Handle();
    // Nothing is done unless the dialog's window exists.
    if (hwnd == nullptr) return;
    ::SendMessageA(dialog.Item(IDC_CX_CHECK), BM_SETCHECK, BST_CHECKED, 0);
    ::SetWindowTextA(dialog.Item(IDC_CX_EDIT), "编辑框");
    dialog.text.SetTextColors(RGB(0, 0, 255), RGB(255, 0, 0), true);
    ::SetWindowTextA(dialog.number, "42");
    ::SetWindowTextA(dialog.price, "12.50");
    ::SetWindowTextA(dialog.disabledEdit, "禁用");
    for (const char* item : {"IF2612", "IC2612", "IH2612"})
      dialog.combo.SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    ::SetWindowTextA(dialog.combo, "IF2612");
    ::SetFocus(dialog.price);
    // The shot is also written to the artifacts directory as cx_dialog.bmp.
    WindowShot shot;
    captured = CaptureWindow(hwnd, ArtifactsDir() + "\\cx_dialog.bmp", shot);
    // A pixel of the shot at a point of a window's client area.
    auto at = [&](HWND window, POINT p) {
      ::ClientToScreen(window, &p);
      RECT win;
      ::GetWindowRect(hwnd, &win);
      // The client point is turned into screen coordinates and then made relative to the dialog's
      // window rectangle, the frame in which the shot is indexed.
      return shot.Pixel(p.x - win.left, p.y - win.top);
    };
    if (captured) {
      // A point of the client area left of the controls' column, near the bottom.
      RECT client;
      ::GetClientRect(hwnd, &client);
      // Near the bottom left of the dialog's client area, which should show the dialog brush.
      corner = at(hwnd, POINT{4, client.bottom - 4});
      // Inside the edits, right of their texts.
      ::GetClientRect(dialog.disabledEdit, &client);
      // Near the right edge inside each edit, away from its text.
      disabledBack = at(dialog.disabledEdit, POINT{client.right - 3, client.bottom / 2});
      ::GetClientRect(dialog.price, &client);
      focusedBack = at(dialog.price, POINT{client.right - 3, client.bottom / 2});
      // The picture window's top-left pixel, which lies on its frame.
      picture = at(dialog.picture, POINT{0, 0});
    }
    // Ending with IDOK here is what DoModal's check expects.
    dialog.EndDialog(IDOK);
  };
  // If kStop is taken from the queue while the dialog is still open, pre-translation ends it with
  // IDCANCEL, and the IDOK expectation fails instead of the test hanging.
  app_.stopDialog = &dialog;
  ::PostThreadMessageA(::GetCurrentThreadId(), TestApp::kStop, 0, 0);
  EXPECT_EQ(dialog.DoModal(), IDOK) << "ended from the idle hook";
  // Cleared before the dialog object goes out of scope; a kStop still queued is then swallowed by
  // the Pump below.
  app_.stopDialog = nullptr;
  Pump();
  EXPECT_TRUE(captured);
  EXPECT_EQ(corner, RGB(240, 243, 245)) << "the dialog background";
  EXPECT_EQ(disabledBack, RGB(224, 224, 224)) << "the disabled edit";
  EXPECT_EQ(focusedBack, RGB(255, 255, 255)) << "the focused edit";
  EXPECT_EQ(picture, RGB(255, 255, 255)) << "the bitmap window's frame, blended towards white";
  int hundreds = 0;
  // Counts the idle calls with count 100; at least one must have happened for the action to run.
  for (long c : app_.idleCounts) hundreds += c == 100;
  EXPECT_GE(hundreds, 1);
}

}  // namespace
