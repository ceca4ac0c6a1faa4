// The launcher's two windows: the main window with its version and status lines, news,
// links, page views and buttons, and the second window (upgrade, promotion or local
// promotion page).
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "launcher/core/start_sequence.h"

namespace launcher {

// Configuration, from Config\Common\Launcher.ini below the launcher's folder.
struct LauncherConfig {
  std::string folder;  // the launcher's folder, without a trailing backslash
  std::string updateAddress = "http://127.0.0.1:17080/update/jiaoyi/update.xml";
  std::string partnerTitle[3] = {"合作网站一", "合作网站二", "合作网站三"};
  std::string partnerAddress[3] = {"http://www.example.com/", "http://www.example.net/",
                                   "http://www.example.org/"};
  std::string videoAddress = "http://127.0.0.1:17080/video/index.htm";
  std::string chatAddress = "http://127.0.0.1:17080/contact/index.htm";
  DWORD timeoutMs = 5000;    // each network request, start to end
  DWORD showDelayMs = 3500;  // the second window appears this long after the client starts
  bool quitWhenClosed = true;  // the last window closed ends the message loop
};

// The folder of the running program.
std::string ProgramFolder();
LauncherConfig LoadConfig(const std::string& folder);

// Control identifiers of the main window.
namespace control {
inline constexpr int kVersion = 100;
inline constexpr int kGroup = 101;
inline constexpr int kStart = 102;
inline constexpr int kRegister = 103;
inline constexpr int kNewsCaption = 104;
inline constexpr int kNews = 105;
inline constexpr int kLink1 = 111;  // … kLink1 + 10 for link 11
inline constexpr int kStatus = 130;
inline constexpr int kPage1 = 141;  // … kPage1 + 2
// The second window.
inline constexpr int kSecondPage = 150;
inline constexpr int kInstall = 151;
}  // namespace control

inline constexpr char kMainClass[] = "QuorvelLauncher";
inline constexpr char kSecondClass[] = "QuorvelWindow2";
inline constexpr int kMainDesignWidth = 500;
inline constexpr int kMainDesignHeight = 500;
inline constexpr int kSecondDesignWidth = 580;
inline constexpr int kSecondDesignHeight = 430;

class MainWindow;
class SecondWindow;

// The program: its state, its windows, the programs it starts.
class Launcher {
 public:
  explicit Launcher(LauncherConfig config);
  ~Launcher();

  // Creates the main window; its start sequence runs from the message loop right after.
  HWND OpenMainWindow();
  // The message loop, until the last window is closed.
  int Run();

  const LauncherState& State() const { return state_; }
  const LauncherConfig& Config() const { return config_; }
  HWND MainHandle() const;
  HWND SecondHandle() const;

  // Used by the windows.
  LauncherState& MutableState() { return state_; }
  void OpenSecondWindow(bool upgrade);
  void DestroyMainWindow();
  void StartProgram(const std::string& name);
  void WindowOpened() { ++openWindows_; }
  void WindowClosed();

 private:
  LauncherConfig config_;
  LauncherState state_;
  std::unique_ptr<MainWindow> main_;
  std::unique_ptr<SecondWindow> second_;
  int openWindows_ = 0;
};

// The names of the programs the launcher starts from its folder.
inline constexpr char kStarterProgram[] = "Zembra.EXE";
inline constexpr char kRegistrationProgram[] = "模拟交易账户注册.EXE";

}  // namespace launcher
