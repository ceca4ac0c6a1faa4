// Test fixture of the host's session: the shared fake hub with its fake communication and
// global-data modules, a host bus that links to the fake hub through a fake loader, a fake
// upgrade-tools library, and a scripted platform that answers the dialogs and records
// what the user would see (as notes among the bus calls, so that one sequence shows both).
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bus/host_bus.h"
#include "session/platform.h"
#include "session/session.h"
#include "tests/kit/bootstrap_replies.h"
#include "tests/kit/call_sequence.h"
#include "tests/kit/fake_communication.h"
#include "tests/kit/fake_global_data.h"
#include "tests/kit/fake_hub.h"
#include "tests/kit/fake_loader.h"

namespace session_test {

inline constexpr char kDirectory[] = "C:\\Quorvel";
inline constexpr char kVersion[] = "6.0.20261212.1";  // what the fake component list holds
inline constexpr char kProgramVersion[] = "6.0.20261212";
inline constexpr uint32_t kPumpTimer = 0x7E57;  // the id the scripted pump timer gets

// The fake upgrade-tools library's state (its exports are plain functions).
struct FakeUpgradeTools {
  std::string appName = "vantrel";
  int32_t major = 6, minor = 0, build = 1;
  std::string text = "20261212";
  bool listReadable = true;
  int checkResult = 0;
  std::string checkError;
  int startResult = 0;
  std::string startError = "升级程序不存在";
  std::vector<std::vector<std::string>> checkCalls, startCalls;
  int lists = 0, frees = 0;
};
FakeUpgradeTools& upgradeTools();

class ScriptedPlatform : public session::Platform {
 public:
  ScriptedPlatform(FakeHub& hub, FakeLoader& libraries) : hub_(hub), libraries_(libraries) {}

  // ---- answers
  bool oleWorks = true;
  bool resourcesLoad = true;
  std::map<std::string, std::string> ini;  // "file|section|key" -> value
  std::string commandLine = "\"C:\\Quorvel\\Carvost.exe\"";
  std::string programVersion = kProgramVersion;
  std::map<std::string, bool> mutexesExisting;  // names that already exist
  std::deque<int> boxAnswers;                   // standard message box buttons, in turn
  std::deque<bool> passwordAnswers;             // change-password dialogs: true = changed
  bool settlementConfirmed = true;
  bool bulletinsAcknowledged = true;
  bool certificateGiven = true;
  std::string certificatePassword = "cert-new";
  bool processStarts = true;
  std::string handedOver;  // what TakeHandedOver answers
  std::map<std::string, std::string> files;  // path -> bytes (ReadFileBytes, WriteWholeFile)
  uint32_t runningWindow = 0;  // FindWindowByTitlePrefix
  session::LocalTime now{2026, 12, 14, 9, 0, 0};

  // ---- what happened beyond the notes
  std::vector<std::string> started;  // "program|commandLine|directory|handedOver"
  std::vector<uint32_t> terminated;
  std::vector<std::string> mutexes;
  int sleptMilliseconds = 0;
  bool timerRunning = false;
  bool resourcesLoaded = false;
  bool english = false;

  std::string Ini(const std::string& file, const char* section, const char* key) const;

  // ---- Platform
  bool InitializeOle() override { return oleWorks; }
  bool LoadResources(bool useEnglish) override;
  void FreeResources() override { resourcesLoaded = false; }
  int ReadIniInt(const std::string& file, const char* section, const char* key,
                 int fallback) override;
  std::string ReadIniText(const std::string& file, const char* section, const char* key,
                          const char* fallback, int maxBytes) override;
  void WriteIniText(const std::string& file, const char* section, const char* key,
                    const std::string& value) override;
  bool WriteWholeFile(const std::string& path, const void* bytes, std::size_t size) override;
  long ReadFileBytes(const std::string& path, void* bytes, std::size_t size) override;
  session::LocalTime Now() override { return now; }
  void Sleep(int milliseconds) override { sleptMilliseconds += milliseconds; }
  std::string ProgramDirectory() override { return kDirectory; }
  std::string ProgramPath() override { return std::string(kDirectory) + "\\Carvost.exe"; }
  std::string CommandLine() override { return commandLine; }
  uint32_t ProcessId() override { return 4242; }
  std::string ProgramVersion() override { return programVersion; }
  bool CreateNamedMutex(const std::string& name) override;
  bool StartProcess(const std::string& program, const std::string& line,
                    const std::string& directory, const std::string& secret) override;
  std::string TakeHandedOver() override { return handedOver; }
  void TerminateProcessById(uint32_t id) override { terminated.push_back(id); }
  ModuleLoader& Libraries() override { return libraries_; }
  uint32_t FindWindowByTitlePrefix(const char* prefix) override;
  void SendCopyData(uint32_t window, uint32_t wParam, uint32_t tag, const void* data,
                    uint32_t size) override;
  void SendWindowMessage(uint32_t window, unsigned message, uint32_t wParam,
                         int32_t lParam) override;
  void PostWindowMessage(uint32_t window, unsigned message, uint32_t wParam,
                         int32_t lParam) override;
  void PostThreadMessageWithParams(unsigned message, uint32_t wParam, int32_t lParam) override;
  const void* ApplicationObject() override { return this; }
  localdata::TableLock BatchRelationLock() override;
  uint32_t StartPumpTimer() override;
  void StopPumpTimer(uint32_t id) override;
  void ShowWaiting(const char* text) override { hub_.Note("ui", "waiting", {text}); }
  void LoadExternalMessageBox() override { hub_.Note("ui", "loadMessageBox"); }
  void UnloadExternalMessageBox() override { hub_.Note("ui", "unloadMessageBox"); }
  bool ChangePassword(int passwordType) override;
  bool ShowSettlement(const requests::FieldRow* rows) override;
  void ShowNotices(const char* text) override { hub_.Note("ui", "notices", {text}); }
  bool ShowBulletins(const std::vector<requests::BulletinRecord>& bulletins) override;
  bool AskCertificatePassword(std::string* password) override;
  // Push interface.
  void hostMessageBox(const char* title, const char* text) override {
    hub_.Note("ui", "hostBox", {title, text});
  }
  int standardMessageBox(const char* text, unsigned style) override;
  void showDangerWindow(const char* message) override { hub_.Note("ui", "danger", {message}); }
  void showAnnouncement(void*, const push::Announcement& a) override {
    hub_.Note("ui", "announcement", {a.text});
  }

  // Sent copy data, decoded by the tests: (window, wParam, tag, bytes).
  struct CopyData {
    uint32_t window, wParam, tag;
    std::string bytes;
  };
  std::vector<CopyData> copies;

 private:
  FakeHub& hub_;
  FakeLoader& libraries_;
};

// Everything a session runs against, without the test framework's fixture, so that a
// benchmark can drive a whole bootstrap too. It works in a folder of its own, named after
// the given name, as its working directory.
class SessionWorld {
 public:  // the case tables' arrangements reach the fakes through the fixture
  explicit SessionWorld(const std::string& name);
  virtual ~SessionWorld();
  SessionWorld(const SessionWorld&) = delete;
  SessionWorld& operator=(const SessionWorld&) = delete;

  // The login window's answer: fills the form (account 8001, password pw1, form code F01,
  // the given proxy) and confirms; the next answers come in turn.
  void LoginWindowAnswers(std::vector<bool> confirmed);
  // The trading login's reply line with the given login-information fields (by reply
  // field number), everything else filled as a first login of the day would be.
  static std::string TradingReply(const std::map<int, std::string>& fields = {});
  // Scripts what a whole bootstrap asks of the back end, all answered successfully.
  void ScriptBackEnd();

  // Runs the whole start-up; the session reaches the login loop when it returns true.
  bool StartUp() { return session.StartUp(); }

  // Calls since the last ClearCalls, as lines (for failure messages and checks).
  // Removes everything the session wrote (caches, tables, logs) from the working
  // directory, as on a machine where the client never ran. On this system the files'
  // Windows paths are plain names in that directory.
  static void ForgetWrittenFiles() {
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      std::filesystem::remove_all(entry.path());
    }
  }

  std::vector<std::string> Described(const kit::SequenceFilter& filter = {}) const {
    return kit::DescribeCalls(hub.Calls(), filter);
  }

  FakeHub hub;
  kit::FakeCommunication comm{hub};
  kit::FakeGlobalData data{hub};
  FakeLoader loader;
  HostBus host;
  ScriptedPlatform platform{hub, loader};
  session::Session session;
  char err[1024] = "";

  std::filesystem::path previousDirectory_, workDirectory_;

  static SessionWorld* current_;
  static int BUS_CALL HostDo(const char* target, const char* command, ParamList* params,
                             void* out, int outLen, char* err, int errLen);
  static int BUS_CALL HostSA(const char*, const char*, ParamList*, void*, int, char*, int) {
    return 0;
  }
  // "_Carvost" commands reach the fake hub's "_Carvost" module, so that they are recorded.
  static int HostCommands(void*, const char* command, ParamList* params, void* out, int outLen,
                          char* err, int errLen);
};

class SessionTest : public ::testing::Test, public SessionWorld {
 public:
  SessionTest() : SessionWorld(CurrentTestName()) {}
  void TearDown() override;

 private:
  static std::string CurrentTestName();
};

}  // namespace session_test
