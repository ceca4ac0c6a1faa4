// The host's application object. The whole session runs inside InitInstance on the
// user-interface thread; it returns false so the process ends after the session. While the
// main window runs, every message passes the session's pre-translation hook.
#pragma once

#include <memory>

#include "framework/application.h"

namespace session {
class Session;
}
class Win32Platform;

class CarvostApp : public fw::Application {
 public:
  CarvostApp();
  ~CarvostApp() override;

  bool InitInstance() override;
  int ExitInstance() override;
  bool PreTranslateMessage(MSG* msg) override;

 private:
  std::unique_ptr<Win32Platform> platform_;
  std::unique_ptr<session::Session> session_;
};
