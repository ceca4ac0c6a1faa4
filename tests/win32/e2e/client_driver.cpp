// Drives a running client the way a user would, from a process of its own and with the
// mouse and keyboard (input given as the hardware gives it):
//   login: fills the login window and logs in, answers the session's start-up dialogs
//          (message boxes, the forced password changes, notices and bulletins) and waits
//          for the main window (and says how long after the last click on the login
//          window's button it appeared: bench/e2e);
//   status: waits until the main window shows the two gateways' connection texts given;
//   relogin: fills the login window a relogin opened and waits for the main window of the
//            fresh process that logs in, and for the first process's end;
//   close: closes the main window (the host logs out) and waits for the program's end.
// Prints one line per step; exit code 0 when done, 1 on timeout, 2 on bad arguments.
#include <windows.h>
#include <winternl.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include "modules/frame/frame_ids.h"
#include "modules/resources/resource_ids.h"
#include "tests/kit/win32/modal_script.h"
#include "tests/kit/win32/user_input.h"

namespace {

struct Driver {
  Driver(const char* account_, const char* password_, const char* newPassword_)
      : account(account_), password(password_), newPassword(newPassword_) {}
  std::string account;
  std::string password;
  std::string newPassword;
  // When each window was last acted on: a window still open 8 s later is acted on again
  // (its entries were refused, or a message was missed); a loaded machine can take
  // seconds to close one.
  std::map<HWND, DWORD> handled;
  HWND mainWindow = nullptr;
  DWORD loginClicked = 0;  // tick count of the last click on the login button
  std::map<DWORD, int> loginWindows;  // login windows filled, by process
};

// The user's mouse and keys (input as the hardware's, into whichever window is in front):
// the dialog is brought to the front as a click on it would, each entry clicked into,
// its text selected and the new text typed; then its button clicked. False when the
// dialog never came to the front or an entry never took the focus (the caller acts again
// later).
bool InFront(HWND window) {
  for (int i = 0; i < 30; ++i) {
    if (::GetForegroundWindow() == window) return true;
    ::SetForegroundWindow(window);
    ::Sleep(100);
  }
  return false;
}

bool Type(HWND edit, const std::string& text) {
  const DWORD thread = ::GetWindowThreadProcessId(edit, nullptr);
  for (int attempt = 0; attempt < 3; ++attempt) {
    user_input::ClickOn(edit);
    for (int i = 0; i < 20 && user_input::FocusOf(thread) != edit; ++i) ::Sleep(50);
    if (user_input::FocusOf(thread) == edit) {
      user_input::SelectAllKeys();
      user_input::TypeKeys(text);
      // The keys reach the edit through its thread's queue: let them land before the next
      // click moves the focus. The caret after the last one says so (a password entry
      // gives its text to no other process).
      auto caret = [edit] { return HIWORD(::SendMessageA(edit, EM_GETSEL, 0, 0)); };
      for (int i = 0; i < 40 && caret() != text.size(); ++i) ::Sleep(50);
      return true;
    }
  }
  return false;
}

bool Fill(HWND dialog, std::initializer_list<std::pair<int, const std::string*>> entries, int button) {
  if (!InFront(dialog)) return false;
  for (const auto& [id, text] : entries)
    if (!Type(::GetDlgItem(dialog, id), *text)) return false;
  user_input::ClickOn(::GetDlgItem(dialog, button));
  return true;
}

void Click(HWND dialog, int button) {
  if (InFront(dialog)) user_input::ClickOn(::GetDlgItem(dialog, button));
}

void Act(Driver& driver, HWND window) {
  auto item = [window](int id) { return ::GetDlgItem(window, id); };
  const std::string caption = WindowText(window);
  if (item(IDC_LOGIN_ACCOUNT) != nullptr) {
    std::printf("login window: %s\n", driver.account.c_str());
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    ++driver.loginWindows[process];
    if (!Fill(window, {{IDC_LOGIN_ACCOUNT, &driver.account}, {IDC_LOGIN_PASSWORD, &driver.password}}, IDC_LOGIN_OK))
      std::printf("login window: not in front or an entry refused the focus\n");
    driver.loginClicked = ::GetTickCount();
  } else if (item(IDC_OLD_PASSWORD) != nullptr) {
    std::printf("password change: %s\n", caption.c_str());
    if (!Fill(window,
              {{IDC_OLD_PASSWORD, &driver.password}, {IDC_NEW_PASSWORD, &driver.newPassword},
               {IDC_CONFIRM_PASSWORD, &driver.newPassword}},
              IDC_PASSWORD_OK))
      std::printf("password change: not in front or an entry refused the focus\n");
  } else if (item(IDC_BOX_FIRST) != nullptr) {
    std::printf("message box: %s\n", caption.c_str());
    Click(window, IDC_BOX_FIRST);
  } else if (item(IDOK) != nullptr && ::IsWindowEnabled(item(IDOK))) {
    // A system message box shows its text in the static 0xFFFF.
    HWND text = item(0xFFFF);
    std::printf("dialog: %s%s%s\n", caption.c_str(), text != nullptr ? ": " : "",
                text != nullptr ? WindowText(text).c_str() : "");
    Click(window, IDOK);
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
  if (seen != driver.handled.end() && now - seen->second < 8000) return TRUE;
  Act(driver, window);
  driver.handled[window] = ::GetTickCount();  // from the end of the act: typing takes a while
  return TRUE;
}

HWND FindMainWindow() { return ::FindWindowA(frame_ids::kMainWindowClass, nullptr); }

struct ChildSearch {
  int id;
  HWND found;
};

BOOL CALLBACK MatchChild(HWND child, LPARAM context) {
  auto* search = reinterpret_cast<ChildSearch*>(context);
  if (::GetDlgCtrlID(child) != search->id) return TRUE;
  search->found = child;
  return FALSE;
}

// The main window's connection text of the gateway ("交易: 已连接"), "" when not shown.
std::string StatusText(HWND main, int gateway) {
  ChildSearch search{gateway == 0 ? frame_ids::kTradeStatus : frame_ids::kQuoteStatus, nullptr};
  ::EnumChildWindows(main, &MatchChild, reinterpret_cast<LPARAM>(&search));
  return search.found != nullptr ? WindowText(search.found) : "";
}

int Login(int argc, char** argv) {
  if (argc < 5) return 2;
  Driver driver(argv[2], argv[3], argv[4]);
  const DWORD limit = (argc > 5 ? std::atoi(argv[5]) : 120) * 1000u;
  const DWORD start = ::GetTickCount();
  while (::GetTickCount() - start < limit) {
    driver.mainWindow = nullptr;
    ::EnumWindows(&Visit, reinterpret_cast<LPARAM>(&driver));
    if (driver.mainWindow != nullptr) {
      std::printf("main window %lu ms after the login\n",
                  static_cast<unsigned long>(::GetTickCount() - driver.loginClicked));
      return 0;
    }
    ::Sleep(200);
  }
  std::printf("timeout: no main window\n");
  return 1;
}

// Waits until both gateways' texts read as given (e.g. "交易: 已连接" "行情: 已连接"); a text
// that begins with "!" asks for any other text.
int Status(int argc, char** argv) {
  if (argc < 4) return 2;
  const DWORD limit = (argc > 4 ? std::atoi(argv[4]) : 30) * 1000u;
  const DWORD start = ::GetTickCount();
  std::string trading, quote;
  while (::GetTickCount() - start < limit) {
    HWND main = FindMainWindow();
    trading = main != nullptr ? StatusText(main, 0) : "";
    quote = main != nullptr ? StatusText(main, 1) : "";
    auto matches = [](const std::string& shown, const std::string& wanted) {
      return wanted.rfind("!", 0) == 0 ? !shown.empty() && shown != wanted.substr(1) : shown == wanted;
    };
    if (matches(trading, argv[2]) && matches(quote, argv[3])) {
      std::printf("status: %s, %s\n", trading.c_str(), quote.c_str());
      return 0;
    }
    ::Sleep(100);
  }
  std::printf("timeout: status %s, %s\n", trading.c_str(), quote.c_str());
  return 1;
}

// The command line another process was started with, read from its memory as any program
// of the same user can.
std::string CommandLineOf(DWORD processId) {
  std::string text = "(unreadable)";
  HANDLE process = ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
  if (process == nullptr) return text;
  PROCESS_BASIC_INFORMATION basic{};
  PEB peb{};
  RTL_USER_PROCESS_PARAMETERS parameters{};
  if (::NtQueryInformationProcess(process, ProcessBasicInformation, &basic, sizeof basic, nullptr) == 0 &&
      ::ReadProcessMemory(process, basic.PebBaseAddress, &peb, sizeof peb, nullptr) &&
      ::ReadProcessMemory(process, peb.ProcessParameters, &parameters, sizeof parameters, nullptr)) {
    std::wstring wide(parameters.CommandLine.Length / sizeof(wchar_t), L'\0');
    if (::ReadProcessMemory(process, parameters.CommandLine.Buffer, wide.data(), parameters.CommandLine.Length,
                            nullptr)) {
      text.assign(wide.size() * 2 + 1, '\0');
      const int length = ::WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), text.data(),
                                               static_cast<int>(text.size()), nullptr, nullptr);
      text.resize(length > 0 ? length : 0);
    }
  }
  ::CloseHandle(process);
  return text;
}

// A relogin asked inside the client (the login window open over the running session):
// fills the login window, then waits until the main window belongs to another process
// and the first process has ended. Answers the new process's start-up dialogs too, and
// counts the login windows it filled (a fresh process that asks again shows a second).
int Relogin(int argc, char** argv) {
  if (argc < 4) return 2;
  HWND first = FindMainWindow();
  DWORD firstProcess = 0;
  if (first != nullptr) ::GetWindowThreadProcessId(first, &firstProcess);
  HANDLE old = firstProcess != 0 ? ::OpenProcess(SYNCHRONIZE, FALSE, firstProcess) : nullptr;
  if (old == nullptr) {
    std::printf("no running client\n");
    return 1;
  }
  Driver driver(argv[2], argv[3], argv[3]);
  const DWORD limit = (argc > 4 ? std::atoi(argv[4]) : 120) * 1000u;
  const DWORD start = ::GetTickCount();
  int result = 1;
  while (::GetTickCount() - start < limit) {
    ::EnumWindows(&Visit, reinterpret_cast<LPARAM>(&driver));
    DWORD process = 0;
    if (HWND main = FindMainWindow()) ::GetWindowThreadProcessId(main, &process);
    if (process != 0 && process != firstProcess &&
        ::WaitForSingleObject(old, 0) == WAIT_OBJECT_0) {
      std::printf("relogin: the main window of a new process %lu ms after the login, the first one ended\n",
                  static_cast<unsigned long>(::GetTickCount() - driver.loginClicked));
      std::printf("login windows of the new process: %d\n", driver.loginWindows[process]);
      std::printf("command line of the new process: %s\n", CommandLineOf(process).c_str());
      result = 0;
      break;
    }
    ::Sleep(200);
  }
  if (result != 0) std::printf("timeout: no main window of a new process\n");
  ::CloseHandle(old);
  return result;
}

// Closes the main window as the user does (the host logs out) and waits for the end.
int Close(int argc, char** argv) {
  const DWORD limit = (argc > 2 ? std::atoi(argv[2]) : 30) * 1000u;
  HWND main = FindMainWindow();
  if (main == nullptr) {
    std::printf("no main window to close\n");
    return 1;
  }
  DWORD process = 0;
  ::GetWindowThreadProcessId(main, &process);
  HANDLE client = ::OpenProcess(SYNCHRONIZE, FALSE, process);
  ::PostMessageA(main, WM_CLOSE, 0, 0);
  const bool ended = client != nullptr && ::WaitForSingleObject(client, limit) == WAIT_OBJECT_0;
  if (client != nullptr) ::CloseHandle(client);
  std::printf(ended ? "client ended\n" : "timeout: the client did not end\n");
  return ended ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // A client started inside a named desktop of Wine (explorer /desktop=NAME) has its
  // windows there: QUORVEL_DRIVER_DESKTOP names it.
  if (const char* desktop = std::getenv("QUORVEL_DRIVER_DESKTOP")) {
    // The client's start creates it: a few seconds' grace.
    HDESK handle = nullptr;
    for (int i = 0; i < 100 && handle == nullptr; ++i) {
      handle = ::OpenDesktopA(desktop, 0, FALSE, GENERIC_ALL);
      if (handle == nullptr) ::Sleep(100);
    }
    if (handle == nullptr || !::SetThreadDesktop(handle)) {
      std::printf("cannot use the desktop %s\n", desktop);
      return 1;
    }
  }
  const std::string command = argc > 1 ? argv[1] : "";
  int result = 2;
  if (command == "login") result = Login(argc, argv);
  if (command == "status") result = Status(argc, argv);
  if (command == "close") result = Close(argc, argv);
  if (command == "relogin") result = Relogin(argc, argv);
  if (result == 2) {
    std::fprintf(stderr,
                 "usage: client_driver login ACCOUNT PASSWORD NEW_PASSWORD [SECONDS]\n"
                 "       client_driver status TRADING_TEXT QUOTE_TEXT [SECONDS]\n"
                 "       client_driver relogin ACCOUNT PASSWORD [SECONDS]\n"
                 "       client_driver close [SECONDS]\n");
  }
  std::fflush(stdout);
  return result;
}
