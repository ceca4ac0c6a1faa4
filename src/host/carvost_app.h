// The host's application object. The whole session runs inside InitInstance on the
// user-interface thread; it returns false so the process ends after the session.
#pragma once

#include <string>

#include "framework/application.h"

class CarvostApp : public fw::Application {
 public:
  bool InitInstance() override;
  int ExitInstance() override;

 private:
  // Shows a start-up failure before the hub can show anything.
  void ShowStartupError(const char* text);
  bool LoadResourceModule(const std::string& programDir);

  HMODULE resources_ = nullptr;
  int exitCode_ = 0;
};
