// The waiting box and the message box libraries under Wine, loaded by name as the host
// loads them: what the user sees, how the host's handles and texts reach them, and that
// both leave nothing behind when the host lets them go.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "bus/param_list.h"
#include "host/host_commands.h"
#include "host/win32_module_loader.h"
#include "host_commands/external_boxes.h"
#include "host_commands/message_wrap.h"
#include "tests/kit/win32/modal_script.h"
#include "tests/kit/win32/text_fit.h"
#include "tests/kit/win32/window_shot.h"

namespace {

constexpr int kTromselText = 1003;
constexpr int kTromselFirst = 1001;
constexpr int kTromselSecond = 1002;

HWND WaitingBox() { return ::FindWindowA(kQuibbetWindowClass, nullptr); }

int MarkPosition(HWND box) {
  return static_cast<int>(::SendMessageA(box, kQuibbetGetMarkPosition, 0, 0));
}

// Runs `action` on the first visible dialog with this title that this thread shows
// (inside the dialog's own modal loop, from a thread timer), once.
class WhileShown {
 public:
  WhileShown(std::string title, std::function<void(HWND)> action)
      : title_(std::move(title)), action_(std::move(action)) {
    current_ = this;
    timer_ = ::SetTimer(nullptr, 0, 50, &Tick);
  }
  ~WhileShown() {
    ::KillTimer(nullptr, timer_);
    current_ = nullptr;
  }
  bool Ran() const { return ran_; }

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    WhileShown* self = current_;
    if (self == nullptr || self->ran_) return;
    HWND found = ::FindWindowA("#32770", self->title_.c_str());
    if (found == nullptr || !::IsWindowVisible(found)) return;
    self->ran_ = true;
    self->action_(found);
  }
  static inline WhileShown* current_ = nullptr;
  std::string title_;
  std::function<void(HWND)> action_;
  UINT_PTR timer_ = 0;
  bool ran_ = false;
};

void Shoot(HWND hwnd, const std::string& name) {
  WindowShot shot;
  EXPECT_TRUE(CaptureWindow(hwnd, ArtifactsDir() + "\\" + name + ".bmp", shot)) << name;
}

TEST(WaitingBoxWin32, ShowsTheTextWithAMovingMarkUntilAnEmptyTextClosesIt) {
  Win32ModuleLoader loader;
  host_commands::ExternalBoxes boxes(loader);
  ASSERT_EQ(WaitingBox(), nullptr);
  ASSERT_EQ(boxes.setWaitingText("正在装入动态连接库......"), 1);
  HWND box = WaitingBox();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(::IsWindowVisible(box));
  EXPECT_TRUE(::GetWindowLongA(box, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(WindowText(box), "正在装入动态连接库......");
  EXPECT_NE(::GetWindowThreadProcessId(box, nullptr), ::GetCurrentThreadId())
      << "the box has a thread of its own";
  const int32_t handle = boxes.waitingHandle();
  EXPECT_NE(handle, 0);

  // The mark moves while this thread is busy and pumps nothing.
  const int start = MarkPosition(box);
  int moved = start;
  for (int i = 0; i < 100 && moved == start; ++i) {
    ::Sleep(20);
    moved = MarkPosition(box);
  }
  EXPECT_NE(moved, start);

  // A second text: the same box, the handle passed on, the new text shown.
  EXPECT_EQ(boxes.setWaitingText("正在初始化窗口系统......"), 1);
  EXPECT_EQ(WaitingBox(), box);
  EXPECT_EQ(boxes.waitingHandle(), handle);
  EXPECT_EQ(WindowText(box), "正在初始化窗口系统......");
  WindowShot first;
  WindowShot second;
  ASSERT_TRUE(CaptureWindow(box, ArtifactsDir() + "\\waiting_box.bmp", first));
  // Text pixels: something darker than the background in the upper half.
  int dark = 0;
  for (int y = 0; y < first.height / 2; ++y)
    for (int x = 0; x < first.width; ++x) dark += GetRValue(first.Pixel(x, y)) < 100;
  EXPECT_GT(dark, 50) << "the text is drawn";
  for (int i = 0; i < 100; ++i) {
    ::Sleep(20);
    ASSERT_TRUE(CaptureWindow(box, "", second));
    if (second.pixels != first.pixels) break;
  }
  EXPECT_NE(second.pixels, first.pixels) << "the picture changes as the mark moves";

  // The empty text closes the box, ends its thread and unloads the library.
  EXPECT_EQ(boxes.setWaitingText(""), 1);
  EXPECT_EQ(WaitingBox(), nullptr);
  EXPECT_FALSE(::IsWindow(box));
  EXPECT_EQ(::GetModuleHandleA("Quibbet.dll"), nullptr);
  EXPECT_EQ(boxes.waitingHandle(), 0);

  // The next text loads it again.
  EXPECT_EQ(boxes.setWaitingText("保存自选合约表"), 1);
  EXPECT_NE(WaitingBox(), nullptr);
  EXPECT_EQ(WindowText(WaitingBox()), "保存自选合约表");
  EXPECT_EQ(boxes.setWaitingText(""), 1);
  EXPECT_EQ(WaitingBox(), nullptr);
}

TEST(MessageBoxWin32, ShowMessageBoxShowsTheWrappedTextWithOneConfirmButton) {
  host_commands::ExternalBoxes& boxes = TheExternalBoxes();
  ASSERT_EQ(boxes.loadMessageBox(), 1);
  ASSERT_NE(::GetModuleHandleA("Tromsel.dll"), nullptr);

  std::string text = "成交回报：";
  while (text.size() < 400) text += "您的委托IF1209买入开仓5手已全部成交，成交价格2512.4。";
  std::string seenText, seenButton;
  bool secondButton = true;
  WhileShown watcher("委托提示", [&](HWND box) {
    seenText = WindowText(::GetDlgItem(box, kTromselText));
    seenButton = WindowText(::GetDlgItem(box, kTromselFirst));
    secondButton = ::GetDlgItem(box, kTromselSecond) != nullptr;
    Shoot(box, "tromsel_message_box");
    ExpectTextsFit(box, "tromsel");
    ClickButton(::GetDlgItem(box, kTromselFirst));
  });
  ParamList list(2);
  list.Add("委托提示");
  list.Add(text.c_str());
  char err[1024] = "";
  EXPECT_EQ(HostCommandHandler(nullptr, "_ShowMessageBox", &list, nullptr, 0, err, sizeof err), 1);
  EXPECT_TRUE(watcher.Ran());
  EXPECT_EQ(seenText, host_commands::wrapMessageText(text.c_str()));
  EXPECT_EQ(seenButton, "确认");
  EXPECT_FALSE(secondButton);

  boxes.unloadMessageBox();
  EXPECT_EQ(::GetModuleHandleA("Tromsel.dll"), nullptr);
  EXPECT_EQ(HostCommandHandler(nullptr, "_ShowMessageBox", &list, nullptr, 0, err, sizeof err), 1)
      << "unloaded: nothing is shown, the command still answers";
}

// The library's own calls, with a callback of the test's.
struct Event {
  intptr_t handle, event, answer;
};
std::vector<Event> g_events;
void TROMSEL_CALL Record(intptr_t handle, intptr_t event, intptr_t answer, intptr_t, intptr_t,
                         intptr_t) {
  g_events.push_back({handle, event, answer});
}

TEST(MessageBoxWin32, AnswersTheButtonPressedAndTellsTheCallback) {
  Win32ModuleLoader loader;
  void* library = loader.Load(kTromselLibrary);
  ASSERT_NE(library, nullptr);
  auto create = reinterpret_cast<TromselCreateFn>(loader.Symbol(library, kTromselCreate));
  auto destroy = reinterpret_cast<TromselDestroyFn>(loader.Symbol(library, kTromselDestroy));
  auto show = reinterpret_cast<TromselShowFn>(loader.Symbol(library, kTromselShow));
  ASSERT_TRUE(create && destroy && show);
  const int32_t handle = create(&Record, 0, 0);
  ASSERT_NE(handle, 0);
  auto ask = [&](const char* title) {
    return show(handle, 0, 4, 1, reinterpret_cast<intptr_t>(title),
                reinterpret_cast<intptr_t>("行情网关连接失败。\n是否继续运行？"),
                reinterpret_cast<intptr_t>("是"), reinterpret_cast<intptr_t>("否"), 0, 0,
                reinterpret_cast<intptr_t>(""), reinterpret_cast<intptr_t>(""), 0, 0, 0);
  };
  struct Case {
    const char* title;
    std::function<void(HWND)> press;
    intptr_t expected;
  } cases[] = {
      {"选择一", [](HWND box) { ClickButton(::GetDlgItem(box, kTromselFirst)); }, 1},
      {"选择二",
       [](HWND box) {
         // The second button has the focus at first: Enter presses it.
         EXPECT_EQ(::GetFocus(), ::GetDlgItem(box, kTromselSecond));
         Shoot(box, "tromsel_question");
         PressKey(::GetFocus(), VK_RETURN);
       },
       2},
      {"选择三", [](HWND box) { PressKey(::GetFocus(), VK_ESCAPE); (void)box; }, 0},
  };
  for (const Case& c : cases) {
    g_events.clear();
    WhileShown watcher(c.title, c.press);
    EXPECT_EQ(ask(c.title), c.expected) << c.title;
    EXPECT_TRUE(watcher.Ran()) << c.title;
    ASSERT_EQ(g_events.size(), 1u) << c.title;
    EXPECT_EQ(g_events[0].handle, handle);
    EXPECT_EQ(g_events[0].event, kTromselEventClosed);
    EXPECT_EQ(g_events[0].answer, c.expected);
  }
  destroy(handle);
  g_events.clear();
  EXPECT_EQ(ask("已销毁"), -1) << "an unknown handle shows nothing";
  EXPECT_TRUE(g_events.empty());
  loader.Unload(library);
}

}  // namespace
