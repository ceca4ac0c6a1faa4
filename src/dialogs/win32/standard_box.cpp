/*
 * Shows the system message box, captioned with the given text or else the executable's base name,
 * and owned by the given window or else the active one.
 */
#include "dialogs/win32/standard_box.h"

#include <string>

namespace {

// The program file's name without folder and extension ("Carvost").
std::string ProgramName() {
  char path[MAX_PATH] = "";
  ::GetModuleFileNameA(nullptr, path, sizeof path);
  std::string name = path;
  const std::size_t slash = name.find_last_of("\\/");
  // A path ending in app.exe yields app; a name without a dot is kept whole.
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

}  // namespace

int StandardMessageBox(HWND owner, const char* text, UINT style, const char* caption) {
  const std::string name = caption != nullptr ? caption : ProgramName();
  if (owner == nullptr) owner = ::GetActiveWindow();
  return ::MessageBoxA(owner, text != nullptr ? text : "", name.c_str(), style);
}
