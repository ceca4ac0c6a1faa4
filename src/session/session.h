// The host's session: start-up, the login loop and the bootstrap, the running session
// (thread messages, the push pump, reconnects on request) and the shutdown with an
// optional relogin in a fresh process. The whole session runs in the application's
// initialisation hook on the user-interface thread (Run); each step is a function over
// one Session object, so that a test can drive them one by one.
#pragma once

#include <cstdint>
#include <string>

#include "bus/bus_types.h"
#include "bus/host_bus.h"
#include "host_commands/host_state.h"
#include "push/event_queue.h"
#include "push/push_handlers.h"
#include "requests/login_info.h"
#include "session/platform.h"
#include "session/session_records.h"

namespace session {

// The application key of the product and the feature text of the command-line hand-off.
inline constexpr char kAppKey[] = "vantrel";
inline constexpr char kFeatureText[] = "Halvorn Tessarin Vantrel";

using host_commands::UpdateInfo;

// The command-line state of this process.
struct CommandLine {
  bool accepted = false;     // a function-1001 command line was accepted
  std::string functionText;  // from the first "|", at most 1023 bytes; "" without one
  CommandRecord record{};
};

// One message as the pre-translation hook sees it.
struct ThreadMessage {
  uint32_t window = 0;
  unsigned message = 0;
  uint32_t wParam = 0;
  int32_t lParam = 0;
};

// The session is also what the host's command handler reads: the command-line state and
// the reconnect routine.
// "YYYYMMDD" moved by a number of days; "" when the text is no such date.
std::string ShiftDate(const std::string& date, int days);

class Session : public host_commands::CommandLineState, public host_commands::Reconnector {
 public:
  // bus: the host's own DoDataTransfer (routes "_Carvost" to the host's handler and every
  // other target to the linked hub); hostBus links and unlinks the hub.
  Session(BusEntry bus, HostBus& hostBus, Platform& platform);
  ~Session() override;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The whole session; always false, so that the process ends afterwards.
  bool Run();

  // ---- start-up (each false ends the process)
  bool StartUp();
  // ---- the login loop and the bootstrap (false ends the program)
  bool LoginLoop();
  bool Bootstrap();
  // The main window's run: false only when "_CreateWindow" could not run it.
  void RunMainWindow();
  // ---- after the main window
  void Shutdown();

  // ---- while the main window runs
  // The application's pre-translation hook: true when the message was handled.
  bool PreTranslate(const ThreadMessage& message);
  // "_ClikConnectButton": shows the state or logs in again on that gateway; always 1.
  int ReconnectOnClick(int gateway, int status);
  void reconnectOnClick(int gateway, int status) override { ReconnectOnClick(gateway, status); }
  // "_IsValidCommandLine" and "_NotifyOrderFinish": the command line's state, and the
  // value forwarded to the program that started the client.
  bool accepted() const override { return commandLine_.accepted; }
  void notifyOrderFinish(int32_t value) override;

  // ---- what other parts read
  const UpdateInfo& Update() const { return update_; }
  UpdateInfo& Update() { return update_; }
  const CommandLine& Command() const { return commandLine_; }
  bool LoggedIn() const { return loggedIn_; }
  push::ConnectionEventQueue& Events() { return events_; }
  push::PushFlags& Flags() { return flags_; }
  push::PushContext Context() { return push::PushContext{bus_, platform_, flags_}; }
  long LoginTime() const { return loginTime_; }
  const LoginForm* ReloginForm() const { return haveReloginForm_ ? &reloginForm_ : nullptr; }

  // ---- the steps' parts, public for the tests
  bool ProcessCommandLine(bool firstInstance);
  bool CheckSingleInstance();
  bool ReadRelogin(LoginForm* form);
  bool StartRelogin(const LoginForm& form);
  bool ReadClientVersion(std::string* version, char* err, int errLen);
  bool CheckForUpdate(const char* title1, const char* title2, int proxyKind,
                      const char* proxyAddress, const char* proxyUser, const char* proxyPassword);
  bool OpenLoginWindow(LoginForm* form, char* err, int errLen);
  bool LoginTradingGateway(const char* loginFormCode, const char* accountId,
                           const char* tradePassword, const char* clientVersion,
                           const char* certType, const char* certPassword, char* err, int errLen);
  bool LoginQuoteGateway(const char* loginFormCode, const char* clientVersion, char* err,
                         int errLen);
  void SendTradingCodes(uint32_t mainWindow);
  void SendCommandRecord(uint32_t window);
  void NotifyEnd();

  // Callbacks given to "_Communication" "_Initialize"; they reach the running session.
  static int BUS_CALL ConnectionStatusCallback(int32_t gateway, int32_t status);
  static int BUS_CALL LineCallback(int32_t unused, const char* line);

 private:
  void Log(int level, const char* text);
  void Log(int level, const std::string& text) { Log(level, text.c_str()); }
  std::string ConfigPath(const char* file) const;  // ".\Config\Common\<file>"
  std::string ProgramFile(const char* relative) const;  // "<program dir>\<relative>"
  std::string Today() const;  // "%04d%02d%02d"
  void ReportFailure(const char* err);  // waiting box closed, logged, standard box
  bool ForcedPasswordChanges(const requests::LoginInfo& info);
  void Settlement(const requests::LoginInfo& info);
  void ImportantNotices(const requests::LoginInfo& info);
  bool Bulletins(const requests::LoginInfo& info);
  bool ReferenceData(const requests::LoginInfo& info);
  bool QuoteGateway(const requests::LoginInfo& info, const std::string& notConnectSwitch);
  bool PasswordDialog(int passwordType);
  void SendBatchCommit();

  BusEntry bus_;
  HostBus& hostBus_;
  Platform& platform_;
  push::ConnectionEventQueue events_;
  push::PushFlags flags_;
  UpdateInfo update_{};
  CommandLine commandLine_;
  LoginForm form_{};
  LoginForm reloginForm_{};
  bool haveReloginForm_ = false;
  bool loggedIn_ = false;
  bool settlementDeclined_ = false;
  bool firstInstance_ = false;
  bool resourcesLoaded_ = false;
  bool hubLinked_ = false;
  int attempts_ = 0;
  long loginTime_ = 0;
  std::string clientVersion_;
  std::string startDate_;       // today's date at start-up
  void* reloginAddress_ = nullptr;  // what "_CreateWindow" handed back
  uint32_t pumpTimer_ = 0;          // the push pump's thread timer while the window runs

  static Session* current_;
};

}  // namespace session
