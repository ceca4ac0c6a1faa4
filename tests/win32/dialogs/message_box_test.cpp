// The host's message box through "_ShowEQMessageBox": the buttons and their places by
// style, the arrow keys, Esc and Enter, the answers the helper maps them to, a long text,
// and a resource library without the box's template or icon.
#include <string>

#include "dialogs/win32/message_box_dialog.h"
#include "host_commands/message_boxes.h"
#include "modules/resources/resource_ids.h"
#include "tests/win32/dialogs/dialog_fixture.h"

namespace dialogs_test {
namespace {

using host_commands::ShowEQMessageBox;
namespace answer = host_commands::answer;

class MessageBoxTest : public DialogFixture {};

// A rectangle in the dialog's client coordinates.
RECT InClient(HWND dialog, HWND window) {
  RECT r;
  ::GetWindowRect(window, &r);
  ::ScreenToClient(dialog, reinterpret_cast<POINT*>(&r.left));
  ::ScreenToClient(dialog, reinterpret_cast<POINT*>(&r.right));
  return r;
}

TEST_F(MessageBoxTest, StylesChooseTheButtonsTheirPlacesAndTheAnswer) {
  struct Case {
    int style;
    bool pressFirst;
    const char* first;
    const char* second;  // "" when hidden
    int expected;
  } cases[] = {
      {0, true, "确认", "", answer::kOk},
      {1, true, "确认", "取消", answer::kOk},
      {1, false, "确认", "取消", answer::kCancel},
      {4, true, "是", "否", answer::kYes},
      {4, false, "是", "否", answer::kNo},
      {2, false, "确认", "取消", answer::kOk},  // the template's buttons; OK whatever is chosen
  };
  for (const Case& c : cases) {
    const std::string label = "style " + std::to_string(c.style);
    With<CMessageBoxDlg>([&](CMessageBoxDlg& box) {
      HWND first = box.GetDlgItem(IDC_BOX_FIRST);
      HWND second = box.GetDlgItem(IDC_BOX_SECOND);
      EXPECT_EQ(WindowText(box), "提示") << label;
      EXPECT_EQ(WindowText(box.GetDlgItem(IDC_BOX_TEXT)), "请确认您的选择。") << label;
      EXPECT_EQ(WindowText(first), c.first) << label;
      EXPECT_EQ(::IsWindowVisible(second) != FALSE, c.second[0] != '\0') << label;
      if (c.second[0] != '\0') {
        EXPECT_EQ(WindowText(second), c.second) << label;
      }
      EXPECT_NE(::SendMessageA(box, WM_GETICON, ICON_SMALL, 0), 0) << label << ": icon 255";
      // R: the outer rectangle in client coordinates; buttons 15 pixels above its bottom.
      RECT r;
      box.GetWindowRect(&r);
      ::ScreenToClient(box, reinterpret_cast<POINT*>(&r.left));
      ::ScreenToClient(box, reinterpret_cast<POINT*>(&r.right));
      const RECT one = InClient(box, first);
      const RECT two = InClient(box, second);
      const int w = one.right - one.left;
      const int h = one.bottom - one.top;
      if (c.style == 0) {
        EXPECT_EQ(one.left, r.left + (r.right - r.left) / 2 - w / 2) << label;
        EXPECT_EQ(one.bottom, r.bottom - 15) << label;
      } else if (c.style == 1 || c.style == 4) {
        const int x1 = r.left + 2 * (r.right - r.left) / 7;
        EXPECT_EQ(one.left, x1) << label;
        EXPECT_EQ(one.bottom, r.bottom - 15) << label;
        EXPECT_EQ(two.left, x1 + w + 20) << label;
        EXPECT_EQ(two.top, one.top) << label;
        EXPECT_EQ(two.right - two.left, w) << label;
        EXPECT_EQ(two.bottom - two.top, h) << label;
      }
      if (c.pressFirst || c.style != 1) Shot(box, "message_box_style" + std::to_string(c.style));
      ClickButton(c.pressFirst ? first : second);
    });
    EXPECT_EQ(ShowEQMessageBox(bus, "提示", "请确认您的选择。", c.style), c.expected) << label;
  }
}

TEST_F(MessageBoxTest, ArrowKeysMoveBetweenTheButtonsEscAndEnterAnswer) {
  // Style 4: Right to "否", Right again stays, Left back, Left again stays, Esc: no.
  With<CMessageBoxDlg>([](CMessageBoxDlg&) {
    EXPECT_EQ(FocusId(), IDC_BOX_FIRST);
    PressKey(::GetFocus(), VK_RIGHT);
  });
  With<CMessageBoxDlg>([](CMessageBoxDlg&) {
    EXPECT_EQ(FocusId(), IDC_BOX_SECOND);
    PressKey(::GetFocus(), VK_RIGHT);
  });
  With<CMessageBoxDlg>([](CMessageBoxDlg&) {
    EXPECT_EQ(FocusId(), IDC_BOX_SECOND) << "right arrow on the second button does nothing";
    PressKey(::GetFocus(), VK_LEFT);
  });
  With<CMessageBoxDlg>([](CMessageBoxDlg&) {
    EXPECT_EQ(FocusId(), IDC_BOX_FIRST);
    PressKey(::GetFocus(), VK_LEFT);
  });
  With<CMessageBoxDlg>([](CMessageBoxDlg&) {
    EXPECT_EQ(FocusId(), IDC_BOX_FIRST);
    PressKey(::GetFocus(), VK_ESCAPE);
  });
  EXPECT_EQ(ShowEQMessageBox(bus, "确认", "继续运行？", 4), answer::kNo);

  // Style 4 again: Right, then Enter presses the focused "否".
  With<CMessageBoxDlg>([](CMessageBoxDlg&) { PressKey(::GetFocus(), VK_RIGHT); });
  With<CMessageBoxDlg>([](CMessageBoxDlg&) { PressKey(::GetFocus(), VK_RETURN); });
  EXPECT_EQ(ShowEQMessageBox(bus, "确认", "继续运行？", 4), answer::kNo);

  // Style 0: Right is consumed on the only button; Esc still answers cancel.
  With<CMessageBoxDlg>([](CMessageBoxDlg&) { PressKey(::GetFocus(), VK_RIGHT); });
  With<CMessageBoxDlg>([](CMessageBoxDlg&) {
    EXPECT_EQ(FocusId(), IDC_BOX_FIRST);
    PressKey(::GetFocus(), VK_ESCAPE);
  });
  EXPECT_EQ(ShowEQMessageBox(bus, "提示", "只有一个按钮。", 0), answer::kCancel);

  // Style 1: Enter on the first button confirms.
  With<CMessageBoxDlg>([](CMessageBoxDlg&) { PressKey(::GetFocus(), VK_RETURN); });
  EXPECT_EQ(ShowEQMessageBox(bus, "提示", "确认提交？", 1), answer::kOk);
}

TEST_F(MessageBoxTest, ALongTextMakesTheBoxTallerInsteadOfBeingCut) {
  std::string text;
  for (int i = 0; i < 12; ++i) text += "查询结算单失败，可能原因为结算单不存在或结算单服务器未启动。";
  ASSERT_LE(text.size(), 1023u);
  With<CMessageBoxDlg>([&](CMessageBoxDlg& box) {
    HWND message = box.GetDlgItem(IDC_BOX_TEXT);
    EXPECT_EQ(WindowText(message), text);
    const RECT textRect = InClient(box, message);
    const RECT button = InClient(box, box.GetDlgItem(IDC_BOX_FIRST));
    EXPECT_GT(button.top, textRect.bottom) << "the button stays below the text";
    RECT client;
    box.GetClientRect(&client);
    EXPECT_LE(button.bottom, client.bottom);
    Shot(box, "message_box_long");  // checks that the whole text fits its control
    ClickButton(box.GetDlgItem(IDC_BOX_FIRST));
  });
  EXPECT_EQ(ShowEQMessageBox(bus, "信息", text, 0), answer::kOk);
}

TEST_F(MessageBoxTest, WithoutItsTemplateTheMessageStillReachesTheUser) {
  // The program's own module holds no dialog templates.
  app.SetResourceModule(::GetModuleHandleA(nullptr));
  standardBoxes.answers = {IDNO};
  EXPECT_EQ(ShowEQMessageBox(bus, "确认", "登录行情网关出错！继续运行？", 4), answer::kNo);
  ASSERT_EQ(standardBoxes.seen.size(), 1u);
  EXPECT_EQ(standardBoxes.seen[0].caption, "确认");
  EXPECT_NE(standardBoxes.seen[0].text.find("登录行情网关出错！继续运行？"), std::string::npos);
  EXPECT_NE(standardBoxes.seen[0].text.find("资源库中没有对话框模板161！"), std::string::npos)
      << standardBoxes.seen[0].text;
}

TEST_F(MessageBoxTest, WithoutTheIconTheDialogFailsWithAClearError) {
  // A resource library with the box's template and no icon.
  char path[MAX_PATH];
  ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string dir = path;
  dir.erase(dir.find_last_of('\\'));
  HMODULE noIcon = ::LoadLibraryA((dir + "\\..\\testmods\\NoIconResources.dll").c_str());
  ASSERT_NE(noIcon, nullptr);
  app.SetResourceModule(noIcon);
  CMessageBoxDlg box("提示", "文字", 0);
  EXPECT_EQ(box.Run(), -1);
  EXPECT_EQ(box.Error(), "资源库中没有图标255！");
  EXPECT_FALSE(box.IsWindow());
  app.SetResourceModule(resources);
  ::FreeLibrary(noIcon);
}

}  // namespace
}  // namespace dialogs_test
