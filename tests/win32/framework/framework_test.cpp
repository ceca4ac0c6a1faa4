// Framework.dll driven with real messages under Wine: modal dialogs ended by button
// clicks from another thread, a module's modeless dialog inside the program's loop,
// thread messages and WM_QUIT through the application's pre-translation, run-time
// classes, the shared handle map, subclassing and control colours, GDI owners.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/kit/win32/window_shot.h"
#include "framework/application.h"
#include "framework/dialog.h"
#include "framework/gdi.h"
#include "framework/window.h"
#include "modules/resources/resource_ids.h"
#include "tests/win32/framework/test_module.h"

namespace {

// A program's application object that records what its pre-translation and idle hooks see.
class RecordingApp : public fw::Application {
 public:
  struct Seen {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool consumed;
  };
  std::vector<Seen> seen;
  int idleCalls = 0;
  int quitsToConsume = 0;
  UINT stopMessage = 0;  // a thread message that posts WM_QUIT(stopCode)
  int stopCode = 0;
  long quitAtIdleCount = -1;

  bool PreTranslateMessage(MSG* msg) override {
    bool consumed = false;
    if (msg->message == WM_QUIT && quitsToConsume > 0) {
      --quitsToConsume;
      consumed = true;
    } else if (stopMessage != 0 && msg->message == stopMessage && msg->hwnd == nullptr) {
      ::PostQuitMessage(stopCode);
      consumed = true;
    } else {
      consumed = Application::PreTranslateMessage(msg);
    }
    seen.push_back({msg->hwnd, msg->message, msg->wParam, msg->lParam, consumed});
    return consumed;
  }
  bool OnIdle(long count) override {
    ++idleCalls;
    if (count == quitAtIdleCount) ::PostQuitMessage(42);
    Application::OnIdle(count);
    return count < 3;
  }
  bool SawMessage(HWND hwnd, UINT message) const {
    for (const Seen& s : seen)
      if (s.hwnd == hwnd && s.message == message) return true;
    return false;
  }
};

// Empties the thread's queue so that one test's leftovers never reach the next.
void DrainQueue() {
  MSG msg;
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message != WM_QUIT) ::DispatchMessageA(&msg);
  }
}

class FrameworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DrainQueue();
    resources_ = ::LoadLibraryA("Dlls\\ResourceChs.dll");
    ASSERT_NE(resources_, nullptr) << "run from the program directory";
    app_.SetResourceModule(resources_);
  }
  void TearDown() override {
    DrainQueue();
    if (resources_ != nullptr) ::FreeLibrary(resources_);
  }

  // A top-level window of the program, the parent of the dialogs. Hidden: under Wine
  // without a window manager every visible top-level window costs two seconds when it
  // goes away.
  bool CreateHostWindow(fw::Window& window) {
    RECT rect{40, 40, 640, 440};
    return window.Create(nullptr, "host", WS_OVERLAPPEDWINDOW, rect, nullptr);
  }

  RecordingApp app_;
  HMODULE resources_ = nullptr;
};

// ---------------------------------------------------------------------------
// Modal dialogs

// The test template's dialog as the program would derive it: the extra button ends the
// dialog with its own id; it records what the modal loop gives it.
class TestDialog : public fw::Dialog {
  FW_DECLARE_RUNTIME_CLASS(TestDialog)

 public:
  using Dialog::Dialog;
  static constexpr UINT kCapture = WM_APP + 1;  // sent by the driving thread

  bool ownerDisabledAtInit = false;
  std::atomic<int> kickIdles{0};
  int keysOffered = 0;
  std::string screenshot;  // the BMP file written on kCapture
  int textInk = 0;         // in it: pixels of the text line clearly darker than the face

  bool PreTranslateMessage(MSG* msg) override {
    if (msg->message == WM_KEYDOWN) ++keysOffered;
    return Dialog::PreTranslateMessage(msg);
  }

 protected:
  BOOL OnInitDialog() override {
    HWND owner = ::GetWindow(hwnd_, GW_OWNER);
    ownerDisabledAtInit = owner != nullptr && !::IsWindowEnabled(owner);
    return Dialog::OnInitDialog();
  }
  bool OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (LOWORD(wParam) == IDC_FW_TEST_EXTRA && HIWORD(wParam) == BN_CLICKED) {
      EndDialog(IDC_FW_TEST_EXTRA);
      return true;
    }
    return Dialog::OnCommand(wParam, lParam);
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == fw::WM_FW_KICKIDLE) ++kickIdles;
    if (message == kCapture) {
      screenshot = Capture();
      return 1;
    }
    return Dialog::WindowProc(message, wParam, lParam);
  }

 private:
  std::string Capture();
};

FW_IMPLEMENT_RUNTIME_CLASS(TestDialog, fw::Dialog)

std::string TestDialog::Capture() {
  std::string name = ArtifactsDir() + "\\framework_modal_dialog.bmp";
  WindowShot shot;
  if (!CaptureWindow(hwnd_, name, shot)) return {};
  RECT rect;
  ::GetWindowRect(hwnd_, &rect);
  const int width = shot.width, height = shot.height, stride = shot.stride;
  const std::vector<unsigned char>& pixels = shot.pixels;
  // The text line's glyphs, inside its control's rectangle (the DIB's rows run bottom-up).
  RECT text;
  ::GetWindowRect(GetDlgItem(IDC_FW_TEST_TEXT), &text);
  ::OffsetRect(&text, -rect.left, -rect.top);
  for (int y = std::max(0, int(text.top)); y < std::min(height, int(text.bottom)); ++y) {
    const unsigned char* row = pixels.data() + static_cast<size_t>(stride) * (height - 1 - y);
    for (int x = std::max(0, int(text.left)); x < std::min(width, int(text.right)); ++x)
      if (row[3 * x] + row[3 * x + 1] + row[3 * x + 2] < 3 * 160) ++textInk;
  }
  return name;
}

// Another thread acting as the user: waits for the dialog of the given caption to show
// and its modal loop to go idle once, sends a key to its edit field (offered to the
// pre-translation chain), optionally asks for a screenshot, then clicks the button.
// Should the dialog not show or not close, it posts WM_QUIT to the program's thread,
// which ends the modal loop with -1: the test fails instead of hanging.
class Clicker {
 public:
  Clicker(const char* caption, int buttonId, bool capture, const std::atomic<int>& idles)
      : idles_(idles), ui_(::GetCurrentThreadId()),
        thread_([=, this] { Run(caption, buttonId, capture); }) {}
  ~Clicker() { thread_.join(); }
  bool Found() const { return found_; }

 private:
  void Run(const char* caption, int buttonId, bool capture) {
    HWND dialog = Act(caption, buttonId, capture);
    for (int i = 0; i < 500 && dialog != nullptr && ::IsWindow(dialog); ++i) ::Sleep(10);
    if (dialog == nullptr || ::IsWindow(dialog)) ::PostThreadMessageA(ui_, WM_QUIT, 0, 0);
  }
  HWND Act(const char* caption, int buttonId, bool capture) {
    HWND dialog = nullptr;
    for (int i = 0; i < 1000 && dialog == nullptr; ++i) {
      dialog = ::FindWindowA(nullptr, caption);
      if (dialog == nullptr || !::IsWindowVisible(dialog)) {
        dialog = nullptr;
        ::Sleep(10);
      }
    }
    if (dialog == nullptr) return nullptr;
    found_ = true;
    for (int i = 0; i < 1000 && idles_.load() == 0; ++i) ::Sleep(10);
    ::PostMessageA(::GetDlgItem(dialog, IDC_FW_TEST_EDIT), WM_KEYDOWN, VK_F5, 0x3F0001);
    if (capture) ::SendMessageA(dialog, TestDialog::kCapture, 0, 0);
    ::SendMessageA(::GetDlgItem(dialog, buttonId), BM_CLICK, 0, 0);
    return dialog;
  }
  const std::atomic<int>& idles_;
  DWORD ui_;
  std::atomic<bool> found_{false};
  std::thread thread_;
};

struct ModalCase {
  const char* name;
  int button;
  INT_PTR expected;
};

class ModalDialogTest : public FrameworkTest, public ::testing::WithParamInterface<ModalCase> {};

TEST_P(ModalDialogTest, EndsWithThePressedButtonsResult) {
  const ModalCase& c = GetParam();
  fw::Window host;
  ASSERT_TRUE(CreateHostWindow(host));
  TestDialog dialog(IDD_FW_TEST, &host);
  INT_PTR result;
  {
    Clicker clicker("测试对话框", c.button, c.button == IDOK, dialog.kickIdles);
    result = dialog.DoModal();
    ASSERT_TRUE(clicker.Found()) << "the dialog never showed";
  }
  EXPECT_EQ(result, c.expected);
  EXPECT_FALSE(dialog.IsWindow()) << "DoModal destroys its window";
  EXPECT_EQ(dialog.Handle(), nullptr);
  EXPECT_TRUE(dialog.ownerDisabledAtInit) << "the owner is disabled while modal";
  EXPECT_TRUE(::IsWindowEnabled(host)) << "and enabled again afterwards";
  EXPECT_GT(dialog.kickIdles.load(), 0) << "the dialog gets idle calls while modal";
  EXPECT_GT(app_.idleCalls, 0) << "so does the application";
  EXPECT_EQ(dialog.keysOffered, 1) << "the key reached the dialog through the chain";
  // The key was offered to the application before the dialog saw it.
  bool appSawKey = false;
  for (const auto& s : app_.seen)
    if (s.message == WM_KEYDOWN && s.wParam == VK_F5) appSawKey = true;
  EXPECT_TRUE(appSawKey);
  if (c.button == IDOK) {
    ASSERT_FALSE(dialog.screenshot.empty()) << "screenshot not written";
    EXPECT_GT(dialog.textInk, 300) << "the text line painted in " << dialog.screenshot;
  }
}

INSTANTIATE_TEST_SUITE_P(Buttons, ModalDialogTest,
                         ::testing::Values(ModalCase{"Ok", IDOK, IDOK},
                                           ModalCase{"Cancel", IDCANCEL, IDCANCEL},
                                           ModalCase{"Extra", IDC_FW_TEST_EXTRA, IDC_FW_TEST_EXTRA}),
                         [](const auto& info) { return std::string(info.param.name); });

// The test dialog with the focus on a button: no caret, so nothing is posted to the
// thread while it waits.
class QuietDialog : public TestDialog {
 public:
  using TestDialog::TestDialog;

 protected:
  BOOL OnInitDialog() override {
    TestDialog::OnInitDialog();
    ::SetFocus(GetDlgItem(IDOK));
    return FALSE;
  }
};

// While the dialog is modal, a thread message still reaches the application's
// pre-translation. Then a command sent from another thread ends the dialog while its
// loop waits for a posted message that never comes: the loop must wake up by itself. A
// watchdog thread message (seen by the application) frees the loop should it not, and a
// quit after it ends a dialog that never ended, so the test fails instead of hanging.
TEST_F(FrameworkTest, ModalLoopPassesThreadMessagesAndEndsFromSentCommand) {
  const UINT kWork = WM_USER + 299, kWatchdog = WM_USER + 300;
  fw::Window host;
  ASSERT_TRUE(CreateHostWindow(host));
  QuietDialog dialog(IDD_FW_TEST, &host);
  std::atomic<bool> returned{false};
  DWORD ui = ::GetCurrentThreadId();
  std::thread user([&] {
    HWND found = nullptr;
    for (int i = 0; i < 1000 && found == nullptr; ++i) {
      found = ::FindWindowA(nullptr, "测试对话框");
      if (found == nullptr) ::Sleep(10);
    }
    // Idle calls 0..3 run, the fourth asks for no more: the loop then blocks. A posted
    // message starts another round of four.
    for (int i = 0; i < 1000 && dialog.kickIdles.load() < 4; ++i) ::Sleep(10);
    ::PostThreadMessageA(ui, kWork, 7, 0);
    for (int i = 0; i < 1000 && dialog.kickIdles.load() < 8; ++i) ::Sleep(10);
    if (found != nullptr) {
      ::SendMessageA(found, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(::GetDlgItem(found, IDCANCEL)));
    }
    for (int i = 0; i < 300 && !returned.load(); ++i) ::Sleep(10);
    if (!returned.load()) {
      ::PostThreadMessageA(ui, kWatchdog, 0, 0);
      ::PostThreadMessageA(ui, WM_QUIT, 0, 0);  // should the dialog not have ended at all
    }
  });
  INT_PTR result = dialog.DoModal();
  returned = true;
  user.join();
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_TRUE(app_.SawMessage(nullptr, kWork)) << "the modal loop pre-translates thread messages";
  EXPECT_FALSE(app_.SawMessage(nullptr, kWatchdog)) << "the loop waited for the next posted message";
}

TEST_F(FrameworkTest, ModalDialogWithoutTemplateFailsAndLeavesOwnerEnabled) {
  fw::Window host;
  ASSERT_TRUE(CreateHostWindow(host));
  TestDialog dialog(9099, &host);
  EXPECT_EQ(dialog.DoModal(), -1);
  EXPECT_TRUE(::IsWindowEnabled(host));
}

TEST_F(FrameworkTest, UnconsumedQuitLeavesModalLoopAndIsPostedAgain) {
  fw::Window host;
  ASSERT_TRUE(CreateHostWindow(host));
  TestDialog dialog(IDD_FW_TEST, &host);
  ::PostQuitMessage(9);
  EXPECT_EQ(dialog.DoModal(), -1);
  EXPECT_TRUE(app_.SawMessage(nullptr, WM_QUIT)) << "the quit was offered to the application";
  MSG msg{};
  ASSERT_TRUE(::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 9u);
}

// ---------------------------------------------------------------------------
// A module's modeless dialog in the program's loop; the shared handle map

template <typename Fn>
Fn Proc(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

class ModuleTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    module_ = ::LoadLibraryA("fw_test_module.dll");
    ASSERT_NE(module_, nullptr);
    create_ = Proc<CreateModuleDialogFn>(module_, "CreateModuleDialog");
    destroy_ = Proc<DestroyModuleDialogFn>(module_, "DestroyModuleDialog");
    keyCount_ = Proc<ModuleDialogKeyCountFn>(module_, "ModuleDialogKeyCount");
    fromHandle_ = Proc<ModuleFromHandleFn>(module_, "ModuleFromHandle");
    ASSERT_TRUE(create_ && destroy_ && keyCount_ && fromHandle_);
  }
  void TearDown() override {
    if (module_ != nullptr) ::FreeLibrary(module_);
    FrameworkTest::TearDown();
  }
  HMODULE module_ = nullptr;
  CreateModuleDialogFn create_ = nullptr;
  DestroyModuleDialogFn destroy_ = nullptr;
  ModuleDialogKeyCountFn keyCount_ = nullptr;
  ModuleFromHandleFn fromHandle_ = nullptr;
};

TEST_F(ModuleTest, ModuleFindsTheProgramsWindowObject) {
  fw::Window host;
  ASSERT_TRUE(CreateHostWindow(host));
  EXPECT_EQ(fromHandle_(host), &host);
  EXPECT_EQ(fromHandle_(::GetDesktopWindow()), nullptr);
}

TEST_F(ModuleTest, ModelessDialogOfModuleRunsInTheApplicationsLoop) {
  fw::Window host;
  ASSERT_TRUE(CreateHostWindow(host));
  fw::Dialog* dialog = create_(IDD_FW_TEST, &host);
  ASSERT_NE(dialog, nullptr);
  dialog->ShowWindow(SW_SHOW);

  // The program sees the module's object in the shared map, with the module's class.
  EXPECT_EQ(fw::Window::FromHandlePermanent(dialog->Handle()), dialog);
  EXPECT_STREQ(dialog->GetRuntimeClass()->name, "ModuleDialog");
  EXPECT_TRUE(dialog->IsKindOf(FW_RUNTIME_CLASS(fw::Dialog)));
  EXPECT_EQ(::GetWindow(dialog->Handle(), GW_OWNER), host.Handle());

  HWND edit = dialog->GetDlgItem(IDC_FW_TEST_EDIT);
  ::SetFocus(edit);
  ::PostMessageA(edit, WM_KEYDOWN, VK_TAB, 0x000F0001);
  ::PostMessageA(edit, WM_KEYUP, VK_TAB, 0xC00F0001);
  app_.quitAtIdleCount = 1;  // once the queue ran empty
  EXPECT_EQ(app_.Run(), 42);

  EXPECT_TRUE(app_.SawMessage(edit, WM_KEYDOWN)) << "the application pre-translated it";
  EXPECT_EQ(keyCount_(dialog), 2) << "the module's dialog was in the chain";
  // Tab reached the dialog manager through the module dialog's base pre-translation.
  EXPECT_NE(::GetFocus(), edit);

  HWND hwnd = dialog->Handle();
  destroy_(dialog);
  EXPECT_FALSE(::IsWindow(hwnd)) << "the object takes its window with it";
  EXPECT_EQ(fw::Window::FromHandlePermanent(hwnd), nullptr);
}

TEST_F(FrameworkTest, ModelessDialogEndDialogHidesButKeepsWindow) {
  fw::Window host;
  ASSERT_TRUE(CreateHostWindow(host));
  TestDialog dialog;
  ASSERT_TRUE(dialog.Create(IDD_FW_TEST, &host));
  dialog.ShowWindow(SW_SHOW);
  ::SendMessageA(dialog.GetDlgItem(IDCANCEL), BM_CLICK, 0, 0);
  EXPECT_EQ(dialog.Result(), IDCANCEL);
  EXPECT_TRUE(dialog.IsWindow());
  EXPECT_FALSE(dialog.IsWindowVisible());
  EXPECT_FALSE(dialog.Create(IDD_FW_TEST, &host)) << "one window per object";
}

TEST_F(FrameworkTest, ChildTemplateOfDefaultWindowCreatesInsideParent) {
  fw::Window host;
  ASSERT_TRUE(CreateHostWindow(host));
  fw::Dialog dialog;
  ASSERT_TRUE(dialog.Create(IDD_DEFAULT_WINDOW, &host));
  EXPECT_TRUE(dialog.GetStyle() & WS_CHILD);
  EXPECT_FALSE(dialog.GetStyle() & WS_CAPTION);
  EXPECT_EQ(::GetParent(dialog), host.Handle());
  EXPECT_EQ(dialog.GetParent(), &host);
}

// Both resource libraries carry the same templates; the application's resource module
// decides which one a dialog comes from.
TEST_F(FrameworkTest, DialogTemplatesComeFromTheApplicationsResourceModule) {
  struct Case {
    const char* library;
    const char* caption;
    const char* okText;
  };
  const Case cases[] = {{"Dlls\\ResourceChs.dll", "测试对话框", "确定"},
                        {"Dlls\\ResourceEnu.dll", "Test dialog", "OK"}};
  fw::Window host;
  ASSERT_TRUE(CreateHostWindow(host));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    HMODULE library = ::LoadLibraryA(c.library);
    ASSERT_NE(library, nullptr);
    app_.SetResourceModule(library);
    for (UINT id : {IDD_DEFAULT_WINDOW, IDD_FW_TEST}) {
      fw::Dialog dialog;
      EXPECT_TRUE(dialog.Create(id, &host)) << id;
    }
    fw::Dialog dialog;
    ASSERT_TRUE(dialog.Create(IDD_FW_TEST, &host));
    char text[64] = {};
    ::GetWindowTextA(dialog, text, sizeof text);
    EXPECT_STREQ(text, c.caption);
    ::GetDlgItemTextA(dialog, IDOK, text, sizeof text);
    EXPECT_STREQ(text, c.okText);
    dialog.DestroyWindow();
    app_.SetResourceModule(resources_);
    ::FreeLibrary(library);
  }
}

// ---------------------------------------------------------------------------
// The application's loop

TEST_F(FrameworkTest, ThreadMessagesAndQuitReachPreTranslation) {
  const UINT kWork = WM_USER + 200, kStop = WM_USER + 201;
  app_.quitsToConsume = 1;
  app_.stopMessage = kStop;
  app_.stopCode = 5;
  DWORD ui = ::GetCurrentThreadId();
  std::thread poster([ui, kWork, kStop] {
    ::PostThreadMessageA(ui, kWork, 11, 22);
    ::PostThreadMessageA(ui, WM_QUIT, 3, 0);
    ::PostThreadMessageA(ui, kStop, 0, 0);
  });
  poster.join();
  EXPECT_EQ(app_.Run(), 5);
  EXPECT_EQ(app_.ExitCode(), 5);

  struct Expected {
    UINT message;
    WPARAM wParam;
    bool consumed;
  };
  const Expected expected[] = {
      {kWork, 11, false}, {WM_QUIT, 3, true}, {kStop, 0, true}, {WM_QUIT, 5, false}};
  ASSERT_EQ(app_.seen.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(app_.seen[i].hwnd, nullptr);
    EXPECT_EQ(app_.seen[i].message, expected[i].message);
    EXPECT_EQ(app_.seen[i].wParam, expected[i].wParam);
    EXPECT_EQ(app_.seen[i].consumed, expected[i].consumed);
  }
  EXPECT_EQ(app_.seen[0].lParam, 22);
}

TEST_F(FrameworkTest, RunCallsOnIdleWhileTheQueueIsEmpty) {
  app_.quitAtIdleCount = 2;
  EXPECT_EQ(app_.Run(), 42);
  EXPECT_GE(app_.idleCalls, 3) << "idle counts 0, 1, 2 before the quit";
}

TEST(ApplicationTest, CurrentIsTheLastConstructedAndClearedOnDestruction) {
  {
    fw::Application app;
    EXPECT_EQ(fw::Application::Current(), &app);
    EXPECT_EQ(app.ThreadId(), ::GetCurrentThreadId());
    EXPECT_EQ(app.ResourceModule(), app.Instance()) << "own module until a resource DLL is set";
  }
  EXPECT_EQ(fw::Application::Current(), nullptr);
}

// ---------------------------------------------------------------------------
// Run-time classes

TEST(RuntimeClassTest, IsKindOfWalksTheBaseChain) {
  fw::Window window;
  fw::Dialog dialog;
  TestDialog derived;
  const fw::RuntimeClass* object = FW_RUNTIME_CLASS(fw::Object);
  const fw::RuntimeClass* win = FW_RUNTIME_CLASS(fw::Window);
  const fw::RuntimeClass* dlg = FW_RUNTIME_CLASS(fw::Dialog);
  const fw::RuntimeClass* test = FW_RUNTIME_CLASS(TestDialog);
  // A second build of TestDialog (as a module with its own copy would have): same name.
  static const fw::RuntimeClass otherBuild{"TestDialog", &fw::Dialog::kClass};
  static const fw::RuntimeClass unrelated{"Unrelated", &fw::Object::kClass};
  struct Case {
    const fw::Object* obj;
    const fw::RuntimeClass* cls;
    bool expected;
  };
  const Case cases[] = {
      {&window, object, true},  {&window, win, true},       {&window, dlg, false},
      {&dialog, win, true},     {&dialog, dlg, true},       {&dialog, test, false},
      {&derived, object, true}, {&derived, win, true},      {&derived, dlg, true},
      {&derived, test, true},   {&derived, &otherBuild, true}, {&derived, &unrelated, false},
      {&dialog, &otherBuild, false}, {&window, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.obj->GetRuntimeClass()->name) + " / " + (c.cls ? c.cls->name : "null"));
    EXPECT_EQ(c.obj->IsKindOf(c.cls), c.expected);
  }
  EXPECT_STREQ(window.GetRuntimeClass()->name, "Window");
  EXPECT_STREQ(dialog.GetRuntimeClass()->name, "Dialog");
  EXPECT_STREQ(derived.GetRuntimeClass()->name, "TestDialog");
}

// ---------------------------------------------------------------------------
// Handle map, subclassing, reflected colours

// A static control's object: counts the messages it sees and checks the subclass hook.
class ProbeStatic : public fw::Window {
 public:
  int settexts = 0;
  bool boundBeforeSubclass = false;
  bool procStillOriginal = false;

 protected:
  void PreSubclassWindow() override {
    boundBeforeSubclass = fw::Window::FromHandlePermanent(hwnd_) == this;
    procStillOriginal = ::GetWindowLongPtrA(hwnd_, GWLP_WNDPROC) !=
                        reinterpret_cast<LONG_PTR>(&fw::FrameworkWindowProc);
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_SETTEXT) ++settexts;
    return Window::WindowProc(message, wParam, lParam);
  }
};

class ColouringDialog : public fw::Dialog {
 public:
  fw::Brush brush{RGB(10, 200, 30)};
  fw::Window* coloured = nullptr;

 protected:
  HBRUSH OnCtlColor(HDC dc, fw::Window* control, UINT type) override {
    if (type == CTLCOLOR_STATIC) {
      coloured = control;
      return brush;
    }
    return Dialog::OnCtlColor(dc, control, type);
  }
};

TEST_F(FrameworkTest, SubclassDlgItemRoutesMessagesAndUnsubclassRestores) {
  fw::Window host;
  ASSERT_TRUE(CreateHostWindow(host));
  ColouringDialog dialog;
  ASSERT_TRUE(dialog.Create(IDD_FW_TEST, &host));
  HWND text = dialog.GetDlgItem(IDC_FW_TEST_TEXT);

  // Without an object: a temporary one, not in the permanent map.
  fw::Window* temp = fw::Window::FromHandle(text);
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(temp->Handle(), text);
  EXPECT_EQ(fw::Window::FromHandle(text), temp);
  EXPECT_EQ(fw::Window::FromHandlePermanent(text), nullptr);
  fw::Window::DeleteTempMap();

  ProbeStatic probe;
  ASSERT_TRUE(probe.SubclassDlgItem(IDC_FW_TEST_TEXT, &dialog));
  EXPECT_TRUE(probe.boundBeforeSubclass);
  EXPECT_TRUE(probe.procStillOriginal);
  EXPECT_EQ(fw::Window::FromHandle(text), &probe);
  ProbeStatic second;
  EXPECT_FALSE(second.SubclassWindow(text)) << "one object per window";

  ::SetWindowTextA(text, "abc");
  EXPECT_EQ(probe.settexts, 1);
  char buffer[16] = {};
  ::GetWindowTextA(text, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "abc") << "default processing reached the control's own procedure";

  // Painting the control asks the dialog for its colours with the control's object.
  dialog.ShowWindow(SW_SHOW);
  ::RedrawWindow(text, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  EXPECT_EQ(dialog.coloured, &probe);

  EXPECT_EQ(probe.UnsubclassWindow(), text);
  EXPECT_EQ(fw::Window::FromHandlePermanent(text), nullptr);
  ::SetWindowTextA(text, "def");
  EXPECT_EQ(probe.settexts, 1);
}

TEST_F(FrameworkTest, AttachDetachAndDestroyUnbind) {
  fw::Window window;
  ASSERT_TRUE(CreateHostWindow(window));
  HWND hwnd = window.Handle();
  EXPECT_EQ(fw::Window::FromHandlePermanent(hwnd), &window);
  EXPECT_EQ(window.Detach(), hwnd);
  EXPECT_EQ(fw::Window::FromHandlePermanent(hwnd), nullptr);
  EXPECT_TRUE(window.Attach(hwnd));
  fw::Window other;
  EXPECT_FALSE(other.Attach(hwnd)) << "already bound";
  EXPECT_TRUE(window.DestroyWindow());
  EXPECT_EQ(window.Handle(), nullptr) << "WM_NCDESTROY unbinds";
  EXPECT_EQ(fw::Window::FromHandlePermanent(hwnd), nullptr);
}

// A window of the framework's own class: bound from its very first message.
class CreationProbe : public fw::Window {
 public:
  std::vector<UINT> firstMessages;
  bool ncDestroyed = false;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (firstMessages.size() < 8) firstMessages.push_back(message);
    return Window::WindowProc(message, wParam, lParam);
  }
  void PostNcDestroy() override { ncDestroyed = true; }
};

TEST_F(FrameworkTest, CreatedWindowSeesItsCreationMessages) {
  CreationProbe probe;
  RECT rect{0, 0, 100, 50};
  ASSERT_TRUE(probe.Create(nullptr, "probe", WS_POPUP, rect, nullptr));
  auto seen = [&](UINT m) {
    return std::find(probe.firstMessages.begin(), probe.firstMessages.end(), m) !=
           probe.firstMessages.end();
  };
  EXPECT_TRUE(seen(WM_NCCREATE));
  EXPECT_TRUE(seen(WM_CREATE));
  char text[16] = {};
  ::GetWindowTextA(probe, text, sizeof text);
  EXPECT_STREQ(text, "probe") << "default processing of WM_NCCREATE ran";
  ASSERT_TRUE(probe.DestroyWindow());
  EXPECT_TRUE(probe.ncDestroyed);
  EXPECT_EQ(probe.Handle(), nullptr);
}

// An owner-drawn button's object, as the control library's buttons are made: the
// style is changed before the subclassing, the drawing comes back from the parent.
class OwnerDrawnButton : public fw::Window {
 public:
  int draws = 0;
  UINT drawnId = 0;

 protected:
  void PreSubclassWindow() override { ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW); }
  bool DrawItem(DRAWITEMSTRUCT* item) override {
    ++draws;
    drawnId = item->CtlID;
    fw::Brush brush(RGB(200, 0, 0));
    ::FillRect(item->hDC, &item->rcItem, brush);
    return true;
  }
};

TEST_F(FrameworkTest, ParentReflectsOwnerDrawingToTheControlsObject) {
  fw::Window host;
  ASSERT_TRUE(CreateHostWindow(host));
  fw::Dialog dialog;
  ASSERT_TRUE(dialog.Create(IDD_FW_TEST, &host));
  OwnerDrawnButton button;
  ASSERT_TRUE(button.SubclassDlgItem(IDC_FW_TEST_EXTRA, &dialog));
  dialog.ShowWindow(SW_SHOW);
  ::RedrawWindow(button, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  EXPECT_GT(button.draws, 0);
  EXPECT_EQ(button.drawnId, static_cast<UINT>(IDC_FW_TEST_EXTRA));
  fw::ClientDC dc(button);
  EXPECT_EQ(::GetPixel(dc, 5, 5), RGB(200, 0, 0));
}

// ---------------------------------------------------------------------------
// GDI owners

TEST(GdiTest, MemoryDcPaintsAndSelectGuardRestores) {
  fw::ClientDC screen(nullptr);
  fw::MemoryDC memory(screen, 8, 8);
  ASSERT_TRUE(memory.Valid());
  fw::Brush red(RGB(255, 0, 0));
  RECT rect{0, 0, 8, 8};
  ::FillRect(memory, &rect, red);
  EXPECT_EQ(::GetPixel(memory, 3, 3), RGB(255, 0, 0));
  HGDIOBJ before = ::GetCurrentObject(memory, OBJ_PEN);
  {
    fw::Pen pen(PS_SOLID, 1, RGB(0, 0, 255));
    fw::SelectGuard guard(memory, pen);
    EXPECT_EQ(::GetCurrentObject(memory, OBJ_PEN), pen.Get());
    ::MoveToEx(memory, 0, 0, nullptr);
    ::LineTo(memory, 8, 0);
  }
  EXPECT_EQ(::GetCurrentObject(memory, OBJ_PEN), before);
  EXPECT_EQ(::GetPixel(memory, 4, 0), RGB(0, 0, 255));
  fw::Bitmap bitmap;
  ASSERT_TRUE(bitmap.CreateCompatible(screen, 5, 7));
  EXPECT_EQ(bitmap.Size().cx, 5);
  EXPECT_EQ(bitmap.Size().cy, 7);
  fw::Font font("宋体", -12);
  EXPECT_TRUE(static_cast<bool>(font));
}

}  // namespace
