// Carvost.exe as a process under Wine, with the real hub and the test kit's fake modules
// (testmods\SessionFakes.dll) in a copy of the program directory: a whole session from
// the login form through the bootstrap to the main window; a second copy refused by the
// single-instance switch; a 1002 command line handed to the running client; a relogin
// that the main window asks for, which ends the process and logs in again in a fresh one
// without the login window (the trade password handed over neither on the command line
// nor in the file); and the user closing the main window, which logs out and ends.
// The steps share the running client and run in order.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bus/bus_texts.h"
#include "modules/frame/frame_ids.h"
#include "modules/resources/resource_ids.h"
#include "session/session_texts.h"
#include "tests/kit/call_sequence.h"
#include "tests/kit/win32/modal_script.h"
#include "tests/kit/win32/window_shot.h"
#include "tests/win32/session_process/session_scenario.h"

namespace {

namespace scenario = session_scenario;
using kit::CallsInclude;
using kit::ExpectedCall;

// Every wait ends within this; under the CPU emulation a process start alone takes long.
constexpr DWORD kLimitMs = 300 * 1000;

template <typename Condition>
bool WaitFor(Condition condition, DWORD limitMs = kLimitMs) {
  const DWORD start = ::GetTickCount();
  while (::GetTickCount() - start < limitMs) {
    if (condition()) return true;
    ::Sleep(50);
  }
  return condition();
}

std::string Parent(const std::string& path) { return path.substr(0, path.find_last_of('\\')); }

std::string CurrentDirectory() {
  char path[MAX_PATH] = "";
  ::GetCurrentDirectoryA(sizeof path, path);
  return path;
}

std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

DWORD ProcessOf(HWND window) {
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  return process;
}

struct WindowSearch {
  DWORD process;  // 0: any process
  std::string className;
  std::vector<HWND> found;
};

BOOL CALLBACK Collect(HWND window, LPARAM data) {
  auto& search = *reinterpret_cast<WindowSearch*>(data);
  char name[64] = "";
  ::GetClassNameA(window, name, sizeof name);
  if ((search.process == 0 || ProcessOf(window) == search.process) &&
      (search.className.empty() || search.className == name)) {
    search.found.push_back(window);
  }
  return TRUE;
}

// Top-level windows of a class (any class when empty) and process (any when 0).
std::vector<HWND> TopWindows(const std::string& className, DWORD process) {
  WindowSearch search{process, className, {}};
  ::EnumWindows(&Collect, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND MainWindowOf(DWORD process) {
  for (HWND window : TopWindows(frame_ids::kMainWindowClass, process))
    if (::IsWindowVisible(window)) return window;
  return nullptr;
}

// The texts of a window's controls, one after another.
BOOL CALLBACK AppendText(HWND child, LPARAM data) {
  *reinterpret_cast<std::string*>(data) += WindowText(child) + "\n";
  return TRUE;
}
std::string ControlTexts(HWND window) {
  std::string texts;
  ::EnumChildWindows(window, &AppendText, reinterpret_cast<LPARAM>(&texts));
  return texts;
}

// A dialog the client shows (nothing but the single-instance check should show one):
// its title and texts, "" when none is open.
std::string OpenDialogs(DWORD process) {
  std::string shown;
  for (HWND window : TopWindows("#32770", process))
    if (::IsWindowVisible(window)) shown += "[" + WindowText(window) + "] " + ControlTexts(window);
  return shown;
}

struct Client {
  PROCESS_INFORMATION process{};
  bool Running() const {
    return process.hProcess != nullptr && ::WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT;
  }
  bool Ended(DWORD limitMs = kLimitMs) const {
    return process.hProcess != nullptr && ::WaitForSingleObject(process.hProcess, limitMs) == WAIT_OBJECT_0;
  }
  void Close() {
    if (process.hProcess == nullptr) return;
    if (Running()) ::TerminateProcess(process.hProcess, 99);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
    process = PROCESS_INFORMATION{};
  }
};

// What the fakes wrote down in one client process.
struct CallsFile {
  std::string commandLine;
  std::vector<RecordedCall> calls;
  std::string Describe() const {
    std::string text;
    for (const std::string& line : kit::DescribeCalls(calls)) text += line + "\n";
    return text;
  }
  int Count(const std::string& target, const std::string& command) const {
    int n = 0;
    for (const RecordedCall& call : calls) n += call.target == target && call.command == command;
    return n;
  }
};

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', from);
    parts.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
    if (tab == std::string::npos) return parts;
    from = tab + 1;
  }
}

class SessionProcessTest : public ::testing::Test {
 protected:
  // A copy of the program directory whose ModelDll.ini lists the fakes three times.
  static void SetUpTestSuite() {
    const std::string dist = CurrentDirectory();  // the tests run in the program directory
    char temp[MAX_PATH] = "";
    ::GetTempPathA(sizeof temp, temp);
    dir_ = std::string(temp) + "quorvel-session-" + std::to_string(::GetCurrentProcessId());
    namespace fs = std::filesystem;
    std::error_code error;
    fs::remove_all(dir_, error);
    fs::copy(dist, dir_, fs::copy_options::recursive, error);
    ASSERT_FALSE(error) << "copying " << dist << ": " << error.message();
    // The client names its folder by its long path.
    char longPath[MAX_PATH] = "";
    if (::GetLongPathNameA(dir_.c_str(), longPath, sizeof longPath) > 0) dir_ = longPath;
    fs::remove_all(dir_ + "\\Log", error);
    fs::create_directories(dir_ + "\\Log");
    fs::create_directories(dir_ + "\\testmods");
    fs::copy_file(Parent(dist) + "\\testmods\\SessionFakes.dll", dir_ + "\\testmods\\SessionFakes.dll", error);
    ASSERT_FALSE(error) << "SessionFakes.dll: " << error.message();
    std::ofstream(dir_ + "\\Config\\Common\\ModelDll.ini", std::ios::binary | std::ios::trunc)
        << "[ModelDll]\r\nCount=3\r\nModule1=testmods\\SessionFakes.dll\r\n"
           "Module2=testmods\\SessionFakes.dll\r\nModule3=testmods\\SessionFakes.dll\r\n";
    ::WritePrivateProfileStringA("System", "SingleApp", "0", (dir_ + "\\Config\\Common\\Config.ini").c_str());
  }

  static void TearDownTestSuite() {
    for (Client* client : {&first_, &second_, &caller_}) client->Close();
    std::error_code error;
    std::filesystem::remove_all(dir_, error);
  }

  static Client Start(const std::string& arguments) {
    const std::string program = dir_ + "\\Carvost.exe";
    std::string line = "\"" + program + "\"" + (arguments.empty() ? "" : " " + arguments);
    std::vector<char> text(line.begin(), line.end());
    text.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    Client client;
    EXPECT_TRUE(::CreateProcessA(program.c_str(), text.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                 dir_.c_str(), &startup, &client.process))
        << "cannot start " << program << " (" << ::GetLastError() << ")";
    return client;
  }

  // Waits for the process's main window; fails with whatever dialog it shows instead.
  static HWND WaitForMainWindow(DWORD process, const char* what) {
    HWND main = nullptr;
    std::string dialogs;
    WaitFor([&] {
      main = MainWindowOf(process);
      dialogs = OpenDialogs(process);
      return main != nullptr || !dialogs.empty();
    });
    EXPECT_NE(main, nullptr) << what << ": no main window; shown: " << dialogs;
    if (main == nullptr && !dialogs.empty()) {
      WindowShot shot;
      CaptureWindow(TopWindows("#32770", process).front(), ArtifactsDir() + "\\session_process_unexpected.bmp", shot);
    }
    return main;
  }

  static CallsFile ReadCalls(DWORD process) {
    CallsFile file;
    std::istringstream lines(ReadAll(dir_ + "\\" + scenario::kCallsFilePrefix + std::to_string(process) + ".txt"));
    std::string line;
    while (std::getline(lines, line)) {
      std::vector<std::string> parts = SplitTabs(line);
      if (parts[0] == scenario::kCommandLineMark) {
        file.commandLine = parts.size() > 1 ? parts[1] : "";
        continue;
      }
      if (parts.size() < 3) continue;
      RecordedCall call;
      call.target = parts[0];
      call.command = parts[1];
      call.result = std::atoi(parts[2].c_str());
      call.items.assign(parts.begin() + 3, parts.end());
      call.hadList = !call.items.empty();
      file.calls.push_back(call);
    }
    return file;
  }

  static std::string HubLog() {
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    char name[32];
    std::snprintf(name, sizeof name, "\\Log\\%04u%02u%02u.log", now.wYear, now.wMonth, now.wDay);
    return ReadAll(dir_ + name);
  }

  static std::string dir_;
  static Client first_, second_;  // the client logged in through the form, the relogin's
  static Client caller_;          // the copy started with a 1002 command line
  static HWND main_;              // the running client's main window
};

std::string SessionProcessTest::dir_;
Client SessionProcessTest::first_;
Client SessionProcessTest::second_;
Client SessionProcessTest::caller_;
HWND SessionProcessTest::main_ = nullptr;

TEST_F(SessionProcessTest, LogsInThroughTheLoginFormAndBootstrapsUpToTheMainWindow) {
  first_ = Start("");
  ASSERT_NE(first_.process.hProcess, nullptr);
  main_ = WaitForMainWindow(first_.process.dwProcessId, "first login");
  ASSERT_NE(main_, nullptr);
  char title[256] = "";
  ::GetWindowTextA(main_, title, sizeof title);
  EXPECT_EQ(std::string(title).rfind(bus_name::kFeatureText, 0), 0u) << title;
  // The last steps of the bootstrap show in the status area once the window runs.
  WaitFor([&] { return ControlTexts(main_).find("行情: 已连接") != std::string::npos; }, 20000);
  EXPECT_NE(ControlTexts(main_).find("交易: 已连接"), std::string::npos) << ControlTexts(main_);
  EXPECT_NE(ControlTexts(main_).find("行情: 已连接"), std::string::npos) << ControlTexts(main_);
  EXPECT_NE(ControlTexts(main_).find("欢迎使用"), std::string::npos) << "the marquee";
  WindowShot shot;
  EXPECT_TRUE(CaptureWindow(main_, ArtifactsDir() + "\\session_process_main.bmp", shot));

  const CallsFile calls = ReadCalls(first_.process.dwProcessId);
  EXPECT_EQ(calls.commandLine.find('|'), std::string::npos) << calls.commandLine;
  kit::SequenceFilter filter;
  filter.ignoredCommands = {"_GetLoginInfo", "_GetGlobalTableSet"};
  EXPECT_TRUE(CallsInclude(
      calls.calls,
      {
          {"_Communication", "_Initialize", {"vantrel", "6.00", "3"}},
          {"_Login", "_CreateWindow", {".\\Res\\Login.bmp", dir_ + "\\Config\\Common\\ServerSet.dat",
                                       dir_ + "\\CertDlls", "1", "0", "", "", "vantrel"}},
          {"_GlobalData", "_SetLoginInfo", {scenario::kAccount, scenario::kPassword, scenario::kFormCode, "001"}},
          {"_GlobalData", "_SetServerGroup", {"0"}},
          {"_Communication", "_LoginExch", {"", scenario::kFormCode, scenario::kAccount, scenario::kPassword}},
          {"_GlobalData", "_SetLoginInfo", {scenario::kAccount, scenario::kPassword, scenario::kFormCode, "S0001"}},
          {"_GlobalData", "_Initialize"},
          {"_Communication", "_DoFunction", {"查询版本信息"}},
          {"_Communication", "_DoFunction", {"查询交易所详细信息"}},
          {"_Communication", "_DoFunction", {"查询合约"}},
          {"_Communication", "_LoginQuo", {"", scenario::kFormCode}},
      },
      filter))
      << calls.Describe();
}

TEST_F(SessionProcessTest, ASecondCopyWithSingleAppEndsWithTheMessage) {
  ASSERT_TRUE(first_.Running()) << "needs the running client";
  ASSERT_TRUE(::WritePrivateProfileStringA("System", "SingleApp", "1", (dir_ + "\\Config\\Common\\Config.ini").c_str()));
  // The 1002 caller of the next step starts beside this copy: under the CPU emulation
  // every process start takes long, and the two do not meet (a function on the command
  // line is handed over before the single-instance switch is read).
  Client copy = Start("");
  caller_ = Start("|1002|Caller7|hand-off text|");
  ASSERT_NE(copy.process.hProcess, nullptr);
  HWND box = nullptr;
  WaitFor([&] {
    for (HWND window : TopWindows("#32770", copy.process.dwProcessId))
      if (::IsWindowVisible(window)) box = window;
    return box != nullptr || !copy.Running();
  });
  ASSERT_NE(box, nullptr) << "the second copy showed no message";
  WindowShot shot;
  EXPECT_TRUE(CaptureWindow(box, ArtifactsDir() + "\\session_process_single_app.bmp", shot));
  EXPECT_EQ(WindowText(box), "提示");
  EXPECT_EQ(WindowText(::GetDlgItem(box, IDC_BOX_TEXT)), session::text::kSingleInstance);
  ClickButton(::GetDlgItem(box, IDC_BOX_FIRST));
  EXPECT_TRUE(copy.Ended()) << "the second copy ends after the message";
  EXPECT_TRUE(first_.Running()) << "the running client goes on";
  EXPECT_TRUE(ReadAll(dir_ + "\\" + scenario::kCallsFilePrefix + std::to_string(copy.process.dwProcessId) + ".txt")
                  .empty())
      << "the refused copy linked no modules";
  copy.Close();
  ::WritePrivateProfileStringA("System", "SingleApp", "0", (dir_ + "\\Config\\Common\\Config.ini").c_str());
}

TEST_F(SessionProcessTest, A1002CommandLineReachesTheRunningClient) {
  ASSERT_NE(caller_.process.hProcess, nullptr) << "the caller starts with the single-instance copy";
  std::string dialogs;
  WaitFor([&] {
    dialogs = OpenDialogs(caller_.process.dwProcessId);
    return !caller_.Running() || !dialogs.empty();
  });
  EXPECT_EQ(dialogs, "") << "the second instance ends quietly after the hand-off";
  EXPECT_TRUE(caller_.Ended(0));
  caller_.Close();
  const std::string log = HubLog();
  EXPECT_NE(log.find("收到命令记录：标记1002，功能号1002，调用方：Caller7。"), std::string::npos) << log;
  EXPECT_TRUE(first_.Running());
}

TEST_F(SessionProcessTest, AReloginLogsInAFreshProcessWithoutTheLoginWindow) {
  ASSERT_TRUE(first_.Running()) << "needs the client of the first login";
  const DWORD firstId = first_.process.dwProcessId;
  std::vector<HWND> fakes = TopWindows(scenario::kFakesWindowClass, firstId);
  ASSERT_EQ(fakes.size(), 1u);
  ASSERT_TRUE(::PostMessageA(fakes[0], scenario::kAskRelogin, 0, 0));

  // The first process ends on its own after its shutdown; the fresh one shows the main
  // window without the login window.
  EXPECT_TRUE(first_.Ended()) << "the first process is gone";
  HWND next = nullptr;
  WaitFor([&] {
    for (HWND window : TopWindows(frame_ids::kMainWindowClass, 0))
      if (::IsWindowVisible(window) && ProcessOf(window) != firstId) next = window;
    return next != nullptr;
  });
  ASSERT_NE(next, nullptr) << "no main window of a fresh process";
  main_ = next;
  const DWORD nextId = ProcessOf(next);
  second_.process.hProcess = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, nextId);
  second_.process.dwProcessId = nextId;
  ASSERT_NE(second_.process.hProcess, nullptr);

  const CallsFile before = ReadCalls(firstId);
  EXPECT_TRUE(CallsInclude(before.calls,
                           {
                               {"_Login", "_CreateWindow"},
                               {"_Communication", "_LoginExch"},
                               {"_Login", "_CreateWindow"},  // the relogin's form
                               {"_Communication", "_DoFunction", {"客户录出"}},
                               {"_Communication", "_Terminate"},
                               {"_GlobalData", "_Terminate"},
                           }))
      << before.Describe();
  const CallsFile after = ReadCalls(nextId);
  EXPECT_EQ(after.Count("_Login", "_CreateWindow"), 0) << "logged in without the login window\n"
                                                        << after.Describe();
  EXPECT_TRUE(CallsInclude(after.calls, {{"_GlobalData", "_SetLoginInfo",
                                          {scenario::kAccount, scenario::kReloginPassword, scenario::kFormCode}},
                                         {"_Communication", "_LoginExch",
                                          {"", scenario::kFormCode, scenario::kAccount, scenario::kReloginPassword}}}))
      << after.Describe();
  // The account and the old process on the command line, never the password.
  const std::string handOverLine = "|1|" + std::to_string(firstId) + "|" + scenario::kAccount + "||";
  EXPECT_NE(after.commandLine.find(handOverLine), std::string::npos) << after.commandLine;
  EXPECT_EQ(after.commandLine.find(scenario::kReloginPassword), std::string::npos) << after.commandLine;
  // The hand-over file: one form, account and password cleared, the password nowhere.
  const std::string file = ReadAll(dir_ + "\\LoginResult.dat");
  ASSERT_EQ(file.size(), 2528u);
  EXPECT_EQ(file.substr(0, 100), std::string(100, '\0'));
  EXPECT_EQ(file.find(scenario::kReloginPassword), std::string::npos);
  EXPECT_EQ(file.substr(100, std::strlen(scenario::kFormCode)), scenario::kFormCode);
  const std::string log = HubLog();
  EXPECT_NE(log.find("*** Begin Relogin ***"), std::string::npos);
}

TEST_F(SessionProcessTest, ClosingTheMainWindowLogsOutAndEnds) {
  ASSERT_TRUE(second_.Running()) << "needs the running client";
  ASSERT_TRUE(::IsWindow(main_));
  ::PostMessageA(main_, WM_CLOSE, 0, 0);
  EXPECT_TRUE(second_.Ended()) << "the client ends with its main window";
  const CallsFile calls = ReadCalls(second_.process.dwProcessId);
  EXPECT_TRUE(CallsInclude(calls.calls, {
                                            {"_Communication", "_DoFunction", {"客户录出"}},
                                            {"_Communication", "_Terminate"},
                                            {"_GlobalData", "_Terminate"},
                                        }))
      << calls.Describe();
  const std::string log = HubLog();
  std::size_t relogins = 0;
  for (std::size_t at = log.find("*** Begin Relogin ***"); at != std::string::npos;
       at = log.find("*** Begin Relogin ***", at + 1)) {
    ++relogins;
  }
  EXPECT_EQ(relogins, 1u) << "a closed window asks for no relogin";
  EXPECT_NE(log.find("上线时间："), std::string::npos);
}

}  // namespace
