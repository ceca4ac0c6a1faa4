/*
 * Keeps the single current Application in g_current, set by its constructor and cleared only by
 * its own destructor. Runs RunMessageLoop for the application and for modal dialogs: the loop
 * idles while the queue is empty, blocks in GetMessageA, offers each message to pre-translation
 * and lets the MessageLoop decide on WM_QUIT. RunApplication orders InitInstance, Run and
 * ExitInstance.
 */
#include "framework/application.h"

#include "framework/window.h"

namespace fw {

namespace {
Application* g_current = nullptr;

// Messages after which idle processing continues: they do not mean the program has work.
bool KeepsIdle(const MSG& msg, POINT& lastMouse) {
  if (msg.message == WM_PAINT || msg.message == 0x0118 /* the system caret timer */) return true;
  if (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) {
    // Only a move to a new point ends idling, and that point is remembered for the next
    // comparison.
    if (msg.pt.x == lastMouse.x && msg.pt.y == lastMouse.y) return true;
    lastMouse = msg.pt;
  }
  return false;
}

bool PreTranslate(Application* app, MSG* msg) {
  return app != nullptr ? app->PreTranslateMessage(msg) : Window::WalkPreTranslateTree(msg);
}
}  // namespace

bool RunMessageLoop(Application* app, MessageLoop& loop) {
  long idleCount = 0;
  bool idle = true;
  POINT lastMouse{-1, -1};
  MSG msg{};
  while (loop.Continue()) {
    // PM_NOREMOVE only peeks, so the message stays for GetMessageA. Once neither hook asks for
    // more idle calls, idle turns false and the thread sleeps in GetMessageA.
    while (idle && !::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      bool more = app != nullptr && app->OnIdle(idleCount);
      if (loop.OnIdle(idleCount)) more = true;
      ++idleCount;
      // An idle call may itself end the loop, which then returns at once.
      if (!loop.Continue()) return true;
      if (!more) idle = false;
    }
    const BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
    if (got == -1) return false;
    const bool taken = PreTranslate(app, &msg);
    if (got == 0) {
      // WM_QUIT: the program may take it as a command and keep the loop running.
      if (!taken && loop.OnQuit(static_cast<int>(msg.wParam))) return true;
      continue;
    }
    if (!taken) {
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
    if (!KeepsIdle(msg, lastMouse)) {
      idle = true;
      idleCount = 0;
    }
  }
  return true;
}

Application::Application()
    : instance_(::GetModuleHandleA(nullptr)), threadId_(::GetCurrentThreadId()) {
  g_current = this;
}

Application::~Application() {
  if (g_current == this) g_current = nullptr;
}

Application* Application::Current() { return g_current; }

bool Application::InitInstance() { return true; }

int Application::ExitInstance() { return exitCode_; }

bool Application::PreTranslateMessage(MSG* msg) {
  return Window::WalkPreTranslateTree(msg);
}

bool Application::OnIdle(long count) {
  // The temporary handle map is cleared only on the first idle call after work.
  if (count == 0) Window::DeleteTempMap();
  return false;
}

bool Application::PumpMessage() {
  MSG msg{};
  BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
  if (got == -1) return false;
  if (got == 0) {
    // WM_QUIT: the program may take it as a command and keep the loop running.
    if (PreTranslateMessage(&msg)) return true;
    // An unconsumed quit records its code, which ExitInstance returns by default.
    exitCode_ = static_cast<int>(msg.wParam);
    return false;
  }
  if (!PreTranslateMessage(&msg)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
  return true;
}

int Application::Run() {
  // Run's loop stores each quit code in exitCode_ and ends on the first quit not taken.
  struct ApplicationLoop : MessageLoop {
    explicit ApplicationLoop(int* exitCode) : exitCode_(exitCode) {}
    bool OnQuit(int exitCode) override {
      *exitCode_ = exitCode;
      return true;
    }
    int* exitCode_;
  } loop(&exitCode_);
  RunMessageLoop(this, loop);
  return exitCode_;
}

int RunApplication(Application& app, HINSTANCE instance) {
  if (instance != nullptr) app.SetInstance(instance);
  if (app.InitInstance()) app.Run();
  return app.ExitInstance();
}

}  // namespace fw
