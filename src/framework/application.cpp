#include "framework/application.h"

#include "framework/window.h"

namespace fw {

namespace {
Application* g_current = nullptr;

// Messages after which the queue is not considered busy: idle processing continues.
bool KeepsIdle(UINT message) {
  return message == WM_PAINT || message == 0x0118 /* the system caret timer */;
}
}  // namespace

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
    exitCode_ = static_cast<int>(msg.wParam);
    return false;
  }
  if (!PreTranslateMessage(&msg)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
  lastMessage_ = msg.message;
  return true;
}

int Application::Run() {
  long idleCount = 0;
  bool idle = true;
  MSG peek{};
  for (;;) {
    while (idle && !::PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!OnIdle(idleCount++)) idle = false;
    }
    if (!PumpMessage()) return exitCode_;
    if (!KeepsIdle(lastMessage_)) {
      idle = true;
      idleCount = 0;
    }
  }
}

int RunApplication(Application& app, HINSTANCE instance) {
  if (instance != nullptr) app.SetInstance(instance);
  if (app.InitInstance()) app.Run();
  return app.ExitInstance();
}

}  // namespace fw
