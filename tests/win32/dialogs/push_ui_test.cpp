// The push handlers' user interface in the host: the host's message box, the standard
// message box, the danger window (also opened by a pushed danger message), the
// announcement dialog of a risk-control message and the resubscription thread message.
#include <cstring>
#include <string>

#include "dialogs/win32/announcement_dialog.h"
#include "dialogs/win32/danger_dialog.h"
#include "host/host_push_ui.h"
#include "modules/resources/resource_ids.h"
#include "push/push_handlers.h"
#include "tests/kit/win32/message_pump.h"
#include "tests/win32/dialogs/dialog_fixture.h"

namespace dialogs_test {
namespace {

class PushUiTest : public DialogFixture {
 protected:
  // A broadcast line: field 4 the push kind, the given fields, twenty in all.
  static std::string Broadcast(std::initializer_list<std::pair<int, std::string>> fields) {
    std::string values[21];
    values[4] = "15006";
    for (const auto& [n, value] : fields) values[n] = value;
    std::string line;
    for (int i = 1; i <= 20; ++i) line += values[i] + "|";
    return line;
  }
  // The danger windows of this thread.
  static std::vector<HWND> DangerWindows() {
    std::vector<HWND> found;
    ::EnumThreadWindows(::GetCurrentThreadId(), &CollectDanger, reinterpret_cast<LPARAM>(&found));
    return found;
  }
  static BOOL CALLBACK CollectDanger(HWND hwnd, LPARAM list) {
    fw::Window* object = fw::Window::FromHandlePermanent(hwnd);
    if (object != nullptr && object->IsKindOf(FW_RUNTIME_CLASS(CDangerDlg)))
      reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
    return TRUE;
  }

  HostPushUi ui{bus};
};

TEST_F(PushUiTest, MessageBoxesAndTheThreadMessage) {
  AnswerHostBox();
  ui.hostMessageBox("连接中断", "交易网关连接中断，正在重连。");
  ASSERT_EQ(hostBoxes.size(), 1u);
  EXPECT_EQ(hostBoxes[0].title, "连接中断");
  EXPECT_EQ(hostBoxes[0].text, "交易网关连接中断，正在重连。");
  EXPECT_EQ(hostBoxes[0].second, "") << "style 0";

  standardBoxes.answers = {IDCANCEL};
  EXPECT_EQ(ui.standardMessageBox("条件单已触发，是否下单？", push::box_style::kOkCancel |
                                                                 push::box_style::kStopIcon),
            push::button::kCancel);
  ASSERT_EQ(standardBoxes.seen.size(), 1u);
  EXPECT_EQ(standardBoxes.seen[0].text, "条件单已触发，是否下单？");
  EXPECT_EQ(standardBoxes.seen[0].caption, "dialogs_win32_test");
  EXPECT_TRUE(standardBoxes.seen[0].hasIcon);

  ui.postThreadMessage(push::kResubscribeMessage);
  MSG msg;
  ASSERT_TRUE(::PeekMessageA(&msg, reinterpret_cast<HWND>(-1), push::kResubscribeMessage,
                             push::kResubscribeMessage, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 0u);
  EXPECT_EQ(msg.lParam, 0);
}

TEST_F(PushUiTest, APushedDangerMessageOpensAWindowInTheBottomRightCorner) {
  push::PushFlags flags;
  push::PushContext context{bus, ui, flags};
  const std::string line = Broadcast({{9, "0"}, {11, " "}, {14, "3"}, {17, "保证金不足，请及时追加。"}});
  push::onBroadcast(context, line.c_str());
  push::onBroadcast(context, line.c_str());
  PumpWaitingMessages(&app);
  const auto windows = DangerWindows();
  ASSERT_EQ(windows.size(), 2u) << "each message its own window";
  EXPECT_EQ(ui.OpenDangerWindows(), 2);
  HWND window = windows[0];
  EXPECT_TRUE(::IsWindowVisible(window));
  EXPECT_EQ(WindowText(window), "危险信息");
  EXPECT_EQ(WindowText(::GetDlgItem(window, IDC_DANGER_TEXT)), "危险信息：保证金不足，请及时追加。");
  EXPECT_EQ(WindowText(::GetDlgItem(window, IDOK)), "确认");
  EXPECT_NE(::SendMessageA(window, WM_GETICON, ICON_SMALL, 0), 0);
  RECT r;
  ::GetWindowRect(window, &r);
  EXPECT_EQ(r.right, ::GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(r.bottom, ::GetSystemMetrics(SM_CYSCREEN));
  Shot(window, "danger");

  // Esc does nothing; OK closes the window.
  ::SetFocus(::GetDlgItem(window, IDOK));
  PressKey(::GetFocus(), VK_ESCAPE);
  PumpWaitingMessages(&app);
  EXPECT_TRUE(::IsWindowVisible(window));
  ClickButton(::GetDlgItem(window, IDOK));
  PumpWaitingMessages(&app);
  EXPECT_FALSE(::IsWindow(window));
  EXPECT_EQ(ui.OpenDangerWindows(), 1);
}

TEST_F(PushUiTest, ARiskControlMessageIsConfirmedInTheAnnouncementDialog) {
  requests_test::Reply confirmed;
  confirmed.lines = {"A|B|C|Y|ok|"};
  Script(confirmed);
  With<CAnnouncementDlg>([this](CAnnouncementDlg& dialog) {
    EXPECT_EQ(dialog.Grid().GetRecordCount(), 1);
    EXPECT_FALSE(::IsWindowVisible(dialog.GetDlgItem(IDCANCEL)));
    Shot(dialog, "risk_control");
    ClickButton(dialog.GetDlgItem(IDOK));
  });
  push::PushFlags flags;
  push::PushContext context{bus, ui, flags};
  const std::string line = Broadcast(
      {{9, "0"}, {10, "RC7"}, {11, ""}, {14, "5"}, {15, "F15"}, {17, "您的持仓风险度已超过警戒线。"}});
  push::onBroadcast(context, line.c_str());
  ASSERT_EQ(comm.sent.size(), 1u);
  EXPECT_EQ(comm.sent[0].line, requests_test::RequestLine("5018|S99|F01|8001|pw1|F15|RC7||"));
}

}  // namespace
}  // namespace dialogs_test
