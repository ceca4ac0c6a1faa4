// The application object: initialisation, exit, message pre-translation and idle hooks,
// and the message loop. One per process; modules reach it through Application::Current()
// or through the address the host hands them.
#pragma once

#include <windows.h>

#include "framework/fw_export.h"

namespace fw {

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
  // The loop: idle calls while the queue is empty, PumpMessage until it returns false.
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
  UINT lastMessage_ = 0;  // the last message PumpMessage took (for Run's idle rule)
};

// WinMain's body: InitInstance, Run when it returned true, then ExitInstance.
FW_API int RunApplication(Application& app, HINSTANCE instance);

}  // namespace fw
