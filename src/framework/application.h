// The application object: initialisation, exit, message pre-translation and idle hooks,
// and the message loop. One per process; modules reach it through Application::Current()
// or through the address the host hands them.
#pragma once

#include <windows.h>

#include "framework/fw_export.h"

namespace fw {

// What a message loop runs for: the application's own, a modal dialog's, or the main
// window's. The loop itself is one (RunMessageLoop); these say when it ends, who else
// idles, and what a quit the program did not take does.
class FW_API MessageLoop {
 public:
  virtual ~MessageLoop() = default;
  // Asked before each wait, after each idle call and after each message.
  virtual bool Continue() { return true; }
  // Idle work besides the application's; true asks for more idle calls.
  virtual bool OnIdle(long count) {
    (void)count;
    return false;
  }
  // A WM_QUIT that the pre-translation hook did not take: true ends the loop.
  virtual bool OnQuit(int exitCode) {
    (void)exitCode;
    return true;
  }
};

class Application;

// The one message loop of every program and module: while the queue is empty, idle calls
// (the application's OnIdle and the loop's) as long as either asks for more; then each
// message is offered to the application's pre-translation hook (to the windows' own
// pre-translation without an application), and translated and dispatched when nobody took
// it. After a message the idle calls start again, except after messages that do not mean
// work: WM_PAINT, the caret timer, and a mouse move to where the mouse already was. False
// when the message queue failed.
FW_API bool RunMessageLoop(Application* app, MessageLoop& loop);

class FW_API Application {
 public:
  Application();
  virtual ~Application();

  // Hooks a program overrides.
  virtual bool InitInstance();                 // false: Run is skipped
  virtual int ExitInstance();                  // the process exit code
  virtual bool PreTranslateMessage(MSG* msg);  // true: consumed, not dispatched
  virtual bool OnIdle(long count);             // true: wants more idle calls

  // One message: waits for it, offers it to PreTranslateMessage (thread messages and
  // WM_QUIT included), then translates and dispatches it. False once WM_QUIT was
  // taken and not consumed; the quit code is kept in ExitCode().
  bool PumpMessage();
  // The application's loop (RunMessageLoop) until a quit it does not take; the exit code.
  int Run();

  static Application* Current();

  HINSTANCE Instance() const { return instance_; }
  void SetInstance(HINSTANCE instance) { instance_ = instance; }
  // Dialog templates, strings and icons are looked up here (a resource DLL).
  HINSTANCE ResourceModule() const { return resourceModule_ ? resourceModule_ : instance_; }
  void SetResourceModule(HINSTANCE module) { resourceModule_ = module; }
  DWORD ThreadId() const { return threadId_; }
  int ExitCode() const { return exitCode_; }

 private:
  HINSTANCE instance_ = nullptr;
  HINSTANCE resourceModule_ = nullptr;
  DWORD threadId_ = 0;
  int exitCode_ = 0;
};

// WinMain's body: InitInstance, Run when it returned true, then ExitInstance.
FW_API int RunApplication(Application& app, HINSTANCE instance);

}  // namespace fw
