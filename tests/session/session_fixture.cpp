/*
 * Builds the world a session test runs in: a ScriptedPlatform that answers from maps and queues
 * each test fills and reports its effects as hub notes, an upgrade-tools library whose four
 * exports are plain functions registered by symbol name, and a SessionWorld wiring host, loader,
 * hub and session together. Module calls reach the hub by name, while posted messages, timers,
 * started processes and copied data appear as notes under "window", "thread", "timer", "process"
 * or "ui". Only one world can be current at a time, because the host's callback finds it through a
 * static pointer. Each world works in its own temporary directory, restored and removed by the
 * destructor, and TearDown checks the hub's block accounting.
 */
#include "tests/session/session_fixture.h"

#include <chrono>
#include <cstring>
#include <filesystem>

#include "bus/bus_value.h"
#include "bus/param_list.h"
#include "messages/messages.h"

namespace session_test {

namespace {

// The fake upgrade-tools library's exports.
struct ListHeader {
  // Filled at fixed offsets: a name at 4 of up to 100 bytes, two numbers at 116 and 120, an
  // 11-byte text at 124 and a build number at 136.
  char bytes[140];
};
// One shared header: every list handed out is this object, which FreeComList checks.
ListHeader header;

const void* BUS_CALL UnEncryptComList(const char* path) {
  FakeUpgradeTools& tools = upgradeTools();
  ++tools.lists;
  EXPECT_EQ(std::string(path), std::string(kDirectory) + "\\ComponentList.dat");
  // An unreadable list still counts the call before returning null, so tests can see the attempt.
  if (!tools.listReadable) return nullptr;
  // Zeroed first so gaps between fields and the bytes after shorter texts read as zero, ending
  // each strncpy copy shorter than its limit with a terminator.
  std::memset(&header, 0, sizeof header);
  std::strncpy(header.bytes + 4, tools.appName.c_str(), 100);
  std::memcpy(header.bytes + 116, &tools.major, 4);
  std::memcpy(header.bytes + 120, &tools.minor, 4);
  std::strncpy(header.bytes + 124, tools.text.c_str(), 11);
  std::memcpy(header.bytes + 136, &tools.build, 4);
  return &header;
}

void BUS_CALL FreeComList(const void* list) {
  EXPECT_EQ(list, &header);
  ++upgradeTools().frees;
}

int BUS_CALL CheckVersion(const char* latest, const char* field8, const char* field9,
                          const char* field14, char* err, int errLen) {
  FakeUpgradeTools& tools = upgradeTools();
  tools.checkCalls.push_back({latest, field8, field9, field14});
  if (!tools.checkError.empty() && errLen > 0) {
    // Copies at most errLen - 1 bytes, leaving the last byte of err as the caller had it.
    std::strncpy(err, tools.checkError.c_str(), static_cast<std::size_t>(errLen) - 1);
  }
  return tools.checkResult;
}

int BUS_CALL StartUpgrade(const char* appKey, const char* title1, const char* title2,
                          const char* directory, const char* path, const char* extensions,
                          const char* rowField8, int proxyKind, const char* proxyAddress,
                          const char* proxyUser, const char* proxyPassword, char* err, int errLen) {
  FakeUpgradeTools& tools = upgradeTools();
  tools.startCalls.push_back({appKey, title1, title2, directory, path, extensions, rowField8,
                              std::to_string(proxyKind), proxyAddress, proxyUser, proxyPassword});
  // An error text is written only on failure (result 0); the call is recorded either way.
  if (tools.startResult == 0 && errLen > 0) {
    std::strncpy(err, tools.startError.c_str(), static_cast<std::size_t>(errLen) - 1);
  }
  return tools.startResult;
}

// All ini values share one map under "file|section|name", e.g. key("a.ini", "S", "N") gives
// "a.ini|S|N".
std::string key(const std::string& file, const char* section, const char* name) {
  return file + "|" + section + "|" + name;
}

}  // namespace

FakeUpgradeTools& upgradeTools() {
  // A function-local static, so the context-free exports and the tests share one instance, which
  // each SessionWorld resets.
  static FakeUpgradeTools tools;
  return tools;
}

// ---- ScriptedPlatform ----

std::string ScriptedPlatform::Ini(const std::string& file, const char* section,
                                  const char* name) const {
  auto it = ini.find(key(file, section, name));
  return it == ini.end() ? std::string() : it->second;
}

bool ScriptedPlatform::LoadResources(bool useEnglish) {
  english = useEnglish;
  // Records the scripted outcome as the loaded state as well as returning it, so tests can check
  // the state later.
  resourcesLoaded = resourcesLoad;
  return resourcesLoad;
}

int ScriptedPlatform::ReadIniInt(const std::string& file, const char* section, const char* name,
                                 int fallback) {
  auto it = ini.find(key(file, section, name));
  // A missing key gives the fallback; a present one goes through atoi, so non-numeric text reads
  // as 0.
  return it == ini.end() ? fallback : std::atoi(it->second.c_str());
}

std::string ScriptedPlatform::ReadIniText(const std::string& file, const char* section,
                                          const char* name, const char* fallback, int maxBytes) {
  auto it = ini.find(key(file, section, name));
  std::string value = it == ini.end() ? std::string(fallback) : it->second;
  // Keeps at most maxBytes - 1 characters, as a C buffer with its terminator would: maxBytes 5
  // turns "abcdefg" into "abcd"; 0 or less sets no limit.
  if (maxBytes > 0 && value.size() > static_cast<std::size_t>(maxBytes - 1)) value.resize(maxBytes - 1);
  return value;
}

void ScriptedPlatform::WriteIniText(const std::string& file, const char* section, const char* name,
                                    const std::string& value) {
  ini[key(file, section, name)] = value;
  hub_.Note("ini", name, {value});
}

bool ScriptedPlatform::WriteWholeFile(const std::string& path, const void* bytes,
                                      std::size_t size) {
  files[path] = std::string(static_cast<const char*>(bytes), size);
  hub_.Note("file", "write", {path});
  return true;
}

long ScriptedPlatform::ReadFileBytes(const std::string& path, void* bytes, std::size_t size) {
  auto it = files.find(path);
  // -1 for an unknown path, otherwise the number of bytes copied, at most size.
  if (it == files.end()) return -1;
  const std::size_t n = std::min(size, it->second.size());
  std::memcpy(bytes, it->second.data(), n);
  return static_cast<long>(n);
}

bool ScriptedPlatform::CreateNamedMutex(const std::string& name) {
  mutexes.push_back(name);
  auto it = mutexesExisting.find(name);
  // Every name is recorded; true only for names a test marked as existing.
  return it != mutexesExisting.end() && it->second;
}

bool ScriptedPlatform::StartProcess(const std::string& program, const std::string& line,
                                    const std::string& directory, const std::string& secret) {
  // Joined in this order so tests can read the secret after the last separator; the hub note
  // carries only the line.
  started.push_back(program + "|" + line + "|" + directory + "|" + secret);
  hub_.Note("process", "start", {line});
  return processStarts;
}

uint32_t ScriptedPlatform::FindWindowByTitlePrefix(const char* prefix) {
  EXPECT_STREQ(prefix, session::kFeatureText);
  return runningWindow;
}

void ScriptedPlatform::SendCopyData(uint32_t window, uint32_t wParam, uint32_t tag,
                                    const void* data, uint32_t size) {
  copies.push_back({window, wParam, tag, std::string(static_cast<const char*>(data), size)});
  hub_.Note("window", "copyData", {std::to_string(window), std::to_string(tag)});
}

void ScriptedPlatform::SendWindowMessage(uint32_t window, unsigned message, uint32_t wParam,
                                         int32_t lParam) {
  hub_.Note("window", "send", {std::to_string(window), std::to_string(message),
                               std::to_string(wParam), std::to_string(lParam)});
}

void ScriptedPlatform::PostWindowMessage(uint32_t window, unsigned message, uint32_t wParam,
                                         int32_t lParam) {
  hub_.Note("window", "post", {std::to_string(window), std::to_string(message),
                               std::to_string(wParam), std::to_string(lParam)});
}

void ScriptedPlatform::PostThreadMessageWithParams(unsigned message, uint32_t wParam,
                                                   int32_t lParam) {
  hub_.Note("thread", "post", {std::to_string(message), std::to_string(wParam),
                               std::to_string(lParam)});
}

localdata::TableLock ScriptedPlatform::BatchRelationLock() {
  return localdata::TableLock{[](void*) {}, [](void*) {}};
}

uint32_t ScriptedPlatform::StartPumpTimer() {
  timerRunning = true;
  hub_.Note("timer", "start");
  // Tests send pump ticks with this id, and StopPumpTimer expects the same id back.
  return kPumpTimer;
}

void ScriptedPlatform::StopPumpTimer(uint32_t id) {
  EXPECT_EQ(id, kPumpTimer);
  timerRunning = false;
  hub_.Note("timer", "stop");
}

bool ScriptedPlatform::ChangePassword(int passwordType) {
  hub_.Note("ui", "changePassword", {std::to_string(passwordType)});
  // Queued answers are used once each in order; with none left the change counts as made.
  if (passwordAnswers.empty()) return true;
  const bool changed = passwordAnswers.front();
  passwordAnswers.pop_front();
  return changed;
}

bool ScriptedPlatform::ShowSettlement(const requests::FieldRow* rows) {
  int count = 0;
  // Counts the rows by following next until null.
  for (const requests::FieldRow* row = rows; row != nullptr; row = row->next) ++count;
  hub_.Note("ui", "settlement", {std::to_string(count)});
  return settlementConfirmed;
}

bool ScriptedPlatform::ShowBulletins(const std::vector<requests::BulletinRecord>& bulletins) {
  hub_.Note("ui", "bulletins", {std::to_string(bulletins.size())});
  return bulletinsAcknowledged;
}

bool ScriptedPlatform::AskCertificatePassword(std::string* password) {
  hub_.Note("ui", "certificate");
  // The password is written only when given, so on cancel the caller's string keeps its content.
  if (certificateGiven) *password = certificatePassword;
  return certificateGiven;
}

int ScriptedPlatform::standardMessageBox(const char* text, unsigned style) {
  hub_.Note("ui", "box", {text, std::to_string(style)});
  // With no queued answer every box is answered kOk.
  if (boxAnswers.empty()) return session::box::kOk;
  const int answer = boxAnswers.front();
  boxAnswers.pop_front();
  return answer;
}

// ---- SessionTest ----

SessionWorld* SessionWorld::current_ = nullptr;

// A plain function pointer without context, so it reaches the world through current_, set by the
// constructor and cleared by the destructor.
int BUS_CALL SessionWorld::HostDo(const char* target, const char* command, ParamList* params,
                                 void* out, int outLen, char* err, int errLen) {
  return current_->host.DoDataTransfer(target, command, params, out, outLen, err, errLen);
}

int SessionWorld::HostCommands(void*, const char* command, ParamList* params, void* out,
                              int outLen, char* err, int errLen) {
  // Commands aimed at the host are routed into the hub under the module name _Carvost, where tests
  // script and record them like any other module.
  return FakeHub::Entry()("_Carvost", command, params, out, outLen, err, errLen);
}

SessionWorld::SessionWorld(const std::string& name)
    : host(&SessionWorld::HostCommands, nullptr, loader, {0x400000, &HostDo, &HostSA}),
      session(&HostDo, host, platform) {
  current_ = this;
  // The session writes its caches and tables relative to the working directory: a folder
  // of the run's own.
  previousDirectory_ = std::filesystem::current_path();
  // The test name plus a steady-clock count makes the folder unique, so repeated runs don't share
  // files.
  workDirectory_ = std::filesystem::path(::testing::TempDir()) /
                   ("session_" + name + "_" +
                    std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::filesystem::create_directories(workDirectory_);
  std::filesystem::current_path(workDirectory_);
  // Clears the upgrade-tools state an earlier test left.
  upgradeTools() = FakeUpgradeTools{};
  // The frame library resolves to the hub's entry points, so every module call passes through the
  // hub; the tools library resolves its four symbols to the functions above.
  loader.libraries[std::string(kDirectory) + "\\Dlls\\Frame.dll"] =
      FakeLoader::Hub(FakeHub::Entry(), FakeHub::SAEntry());
  FakeLoader::Library tools;
  tools.symbols["xUnEncryptComList"] = reinterpret_cast<void*>(&UnEncryptComList);
  tools.symbols["xFreeComList"] = reinterpret_cast<void*>(&FreeComList);
  tools.symbols["xCheckVersion"] = reinterpret_cast<void*>(&CheckVersion);
  tools.symbols["xStartUpgrade"] = reinterpret_cast<void*>(&StartUpgrade);
  loader.libraries[std::string(kDirectory) + "\\Vendrix.dll"] = tools;

  // The unnamed module answers _CreateDllLink with the name _FrameWindow.
  hub.Module("").On("_CreateDllLink", Answer::Returns(1).OutText("_FrameWindow"));
  auto& frame = hub.Module("_FrameWindow");
  for (const char* command : {"_Initialize", "_WriteErrorLog", "_SetConnectStatus", "_SetHintText",
                              "_SetScrollInfo", "_MonitorCenter", "_Terminate", "_ReciveMessage",
                              "_glOrderDoCommit"}) {
    frame.On(command, Answer::Returns(1));
  }
  // 0x5150 is the main window handle the running tests expect in posts and copies; _CreateWindow
  // writing 0 means no relogin form.
  frame.On("_GetMainWndHandle", Answer::Returns(1).OutValue(0x5150));
  frame.On("_CreateWindow", Answer::Returns(1).OutValue(0));
  hub.Module("_Carvost").On("_ShowEQMessageBox", Answer::Returns(1)).On("_ShowMessageBox",
                                                                        Answer::Returns(1));
  hub.Module("_ProfitAndLossOrder").On("_BatchOrderDoCommit", Answer::Returns(1));
}

SessionWorld::~SessionWorld() {
  current_ = nullptr;
  std::error_code ignored;
  // Errors are ignored so neither the restore nor the removal can throw from the destructor.
  std::filesystem::current_path(previousDirectory_, ignored);
  std::filesystem::remove_all(workDirectory_, ignored);
}

std::string SessionTest::CurrentTestName() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return std::string(info->test_suite_name()) + "_" + info->name();
}

void SessionTest::TearDown() {
  // Every block the session took from the hub must be freed exactly once by the end of a test.
  EXPECT_EQ(hub.LiveBlocks(), 0u) << "hub blocks left allocated";
  EXPECT_EQ(hub.BadFrees(), 0) << "blocks freed twice or never allocated by the hub";
}

void SessionWorld::LoginWindowAnswers(std::vector<bool> confirmed) {
  std::vector<Answer> answers;
  auto& login = hub.Module("_Login");
  for (bool yes : confirmed) {
    // One scripted answer per entry, confirmed or cancelled, in the given order.
    login.On("_CreateWindow", Answer::Do([yes](const BusCall& c) {
      // The session must pass a buffer of the full login-form size.
      EXPECT_EQ(c.outLen, static_cast<int>(session::kLoginFormSize));
      auto* form = static_cast<session::LoginForm*>(c.out);
      if (!yes) {
        // A cancel returns 0, with an error text when err has room.
        if (c.err != nullptr && c.errLen > 4) std::strcpy(c.err, "用户取消");
        return 0;
      }
      // These values reappear in later logins, e.g. the reconnect's _LoginExch receives F01, 8001
      // and pw1.
      std::strcpy(form->accountId, "8001");
      std::strcpy(form->tradePassword, "pw1");
      std::strcpy(form->loginFormCode, "F01");
      std::strcpy(form->certType, "0");
      std::strcpy(form->serverGroupHead + 68, "srvA");
      return 1;
    }));
  }
}

void SessionWorld::ScriptBackEnd() {
  using kit::Reply;
  // The version reply carries kVersion among its fields, the same version the logins send.
  comm.Script("查询版本信息", Reply{.lines = {std::string("A|B|C|Y|0|ok|") + kVersion +
                                             "|6.0.0.0|http://h/p.zip|x|x|x|x|说明|"}});
  kit::ScriptReferenceData(comm);
}

std::string SessionWorld::TradingReply(const std::map<int, std::string>& fields) {
  std::string line = "A|B|0|Y";
  for (int n = 5; n <= 31; ++n) {
    auto it = fields.find(n);
    // Appends fields 5 to 31, 27 in all, each after a |; a field not given is empty except 20,
    // which defaults to S0001, so TradingReply({{5, "x"}}) starts "A|B|0|Y|x|".
    line += "|" + (it != fields.end() ? it->second : n == 20 ? std::string("S0001") : std::string());
  }
  return line;  // the gateway's reply has no closing separator
}

}  // namespace session_test
