// 模拟交易账户注册.EXE: the form that registers a simulated trading account.
#include <windows.h>

#include <string>

#include "modules/registration/registration_form.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int show) {
  char path[MAX_PATH] = {};
  ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder = path;
  // Cuts the executable's name off its path, so "C:\App\a.exe" becomes "C:\App"; a path with no
  // backslash leaves an empty folder.
  folder.erase(folder.find_last_of('\\') == std::string::npos ? 0 : folder.find_last_of('\\'));
  HWND form = registration::CreateForm(registration::LoadConfig(folder));
  if (!form) return 1;
  ::ShowWindow(form, show);
  MSG message;
  while (::GetMessageA(&message, nullptr, 0, 0) > 0) {
    // IsDialogMessage gives the form Tab moves between its controls and turns Escape into
    // IDCANCEL; the messages it handles are not dispatched again.
    if (::IsDialogMessageA(form, &message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
  return 0;
}
