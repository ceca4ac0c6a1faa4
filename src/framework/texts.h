// Texts as std::string: a window's text, and a string of the program's resource module.
// Inline, so that no std::string crosses the framework's library boundary.
#pragma once

#include <windows.h>

#include <string>

#include "framework/application.h"

namespace fw {

// Up to 259 bytes of the window's text.
inline std::string WindowTextOf(HWND window) {
  char text[260] = "";
  ::GetWindowTextA(window, text, sizeof text);
  return text;
}

// The string of the resource module (the program's own where none was set); "" if missing.
inline std::string ResourceString(int stringId) {
  char text[1024] = "";
  Application* app = Application::Current();
  ::LoadStringA(app != nullptr ? app->ResourceModule() : nullptr, static_cast<UINT>(stringId), text, sizeof text);
  return text;
}

}  // namespace fw
