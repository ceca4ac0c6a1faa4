// Drives a running client the way a user would, from a process of its own: fills the
// login window and logs in, answers the session's start-up dialogs (message boxes, the
// forced password changes, notices and bulletins) and waits for the main window.
// Usage: client_driver ACCOUNT PASSWORD NEW_PASSWORD [SECONDS [close]]
// With "close" the main window is then closed as the user closes it (and the program's
// end awaited). Prints one line per step; exit code 0 once the main window is shown (and,
// with close, gone), 1 on timeout, 2 on bad arguments.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "modules/frame/frame_ids.h"
#include "modules/resources/resource_ids.h"
#include "tests/kit/win32/modal_script.h"

namespace {

struct Driver {
  std::string account;
  std::string password;
  std::string newPassword;
  // When each window was last acted on: a window still open a while later is acted on
  // again (its entries were refused, or a message was missed).
  std::map<HWND, DWORD> handled;
  HWND mainWindow = nullptr;
};

void Type(HWND edit, const std::string& text) {
  // Select what the field holds, so that typing replaces it.
  ::PostMessageA(edit, EM_SETSEL, 0, -1);
  TypeText(edit, "\b" + text);
}

void Click(HWND button) { ClickButton(button); }

void Act(Driver& driver, HWND window) {
  auto item = [window](int id) { return ::GetDlgItem(window, id); };
  const std::string caption = WindowText(window);
  if (item(IDC_LOGIN_ACCOUNT) != nullptr) {
    std::printf("login window: %s\n", driver.account.c_str());
    Type(item(IDC_LOGIN_ACCOUNT), driver.account);
    Type(item(IDC_LOGIN_PASSWORD), driver.password);
    Click(item(IDC_LOGIN_OK));
  } else if (item(IDC_OLD_PASSWORD) != nullptr) {
    std::printf("password change: %s\n", caption.c_str());
    Type(item(IDC_OLD_PASSWORD), driver.password);
    Type(item(IDC_NEW_PASSWORD), driver.newPassword);
    Type(item(IDC_CONFIRM_PASSWORD), driver.newPassword);
    Click(item(IDC_PASSWORD_OK));
  } else if (item(IDC_BOX_FIRST) != nullptr) {
    std::printf("message box: %s\n", caption.c_str());
    Click(item(IDC_BOX_FIRST));
  } else if (item(IDOK) != nullptr && ::IsWindowEnabled(item(IDOK))) {
    // A system message box shows its text in the static 0xFFFF.
    HWND text = item(0xFFFF);
    std::printf("dialog: %s%s%s\n", caption.c_str(), text != nullptr ? ": " : "",
                text != nullptr ? WindowText(text).c_str() : "");
    Click(item(IDOK));
  } else {
    return;
  }
  std::fflush(stdout);
}

BOOL CALLBACK Visit(HWND window, LPARAM context) {
  auto& driver = *reinterpret_cast<Driver*>(context);
  if (!::IsWindowVisible(window)) return TRUE;
  char className[64] = "";
  ::GetClassNameA(window, className, sizeof className);
  if (std::string(className) == frame_ids::kMainWindowClass) {
    driver.mainWindow = window;
    return TRUE;
  }
  // Only dialogs, and only enabled ones (the owner of an open modal dialog is disabled).
  if (std::string(className) != "#32770" || !::IsWindowEnabled(window)) return TRUE;
  const DWORD now = ::GetTickCount();
  auto seen = driver.handled.find(window);
  if (seen != driver.handled.end() && now - seen->second < 3000) return TRUE;
  driver.handled[window] = now;
  Act(driver, window);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: client_driver ACCOUNT PASSWORD NEW_PASSWORD [SECONDS]\n");
    return 2;
  }
  Driver driver;
  driver.account = argv[1];
  driver.password = argv[2];
  driver.newPassword = argv[3];
  const DWORD limit = (argc > 4 ? std::atoi(argv[4]) : 120) * 1000u;
  const DWORD start = ::GetTickCount();
  const bool close = argc > 5 && std::string(argv[5]) == "close";
  while (::GetTickCount() - start < limit) {
    driver.mainWindow = nullptr;
    ::EnumWindows(&Visit, reinterpret_cast<LPARAM>(&driver));
    if (driver.mainWindow != nullptr) break;
    ::Sleep(200);
  }
  if (driver.mainWindow == nullptr) {
    std::printf("timeout: no main window\n");
    return 1;
  }
  std::printf("main window\n");
  std::fflush(stdout);
  if (!close) return 0;
  // A moment for the first pushes, then the user closes the window: the host logs out.
  ::Sleep(3000);
  DWORD process = 0;
  ::GetWindowThreadProcessId(driver.mainWindow, &process);
  HANDLE client = ::OpenProcess(SYNCHRONIZE, FALSE, process);
  ::PostMessageA(driver.mainWindow, WM_CLOSE, 0, 0);
  const bool ended = client != nullptr && ::WaitForSingleObject(client, 30000) == WAIT_OBJECT_0;
  if (client != nullptr) ::CloseHandle(client);
  std::printf(ended ? "client ended\n" : "timeout: the client did not end\n");
  return ended ? 0 : 1;
}
