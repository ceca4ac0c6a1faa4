// Start-up, the command-line functions, the single-instance switch, the component list
// and the relogin hand-over.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "session/session_texts.h"
#include "tests/session/session_fixture.h"

namespace session_test {
namespace {

using kit::CallsInclude;
using kit::CallsMatch;
using kit::ExpectedCall;

// Keys of platform.ini have the form "file|section|key", so the tests prefix a section and key
// with this relative path to script what the session reads from the configuration file.
const std::string kConfig = ".\\Config\\Common\\Config.ini";
const std::string kUpgradeIni = ".\\Config\\Common\\AutoUpGrade.ini";
// This is the absolute form of the same folder, built from kDirectory; the expected _FrameWindow
// _Initialize arguments carry these absolute paths, while the ini keys use the relative ones.
const std::string kCommon = std::string(kDirectory) + "\\Config\\Common\\";

// Checks the order of the start-up's visible steps: the waiting texts, the hub link, the log lines
// and each module's initialisation.
TEST_F(SessionTest, StartUpRunsItsStepsInOrder) {
  ASSERT_TRUE(StartUp());
  kit::SequenceFilter filter;
  // Ignoring the "ini" target keeps the many configuration reads out of the comparison, so only
  // the listed notes and module calls must match in sequence.
  filter.ignoredTargets = {"ini"};
  EXPECT_TRUE(CallsMatch(
      hub.Calls(),
      {
          {"ui", "waiting", {"正在装入动态连接库......"}},
          {"", "_CreateDllLink", {"4194304", "*", "*", "_Carvost"}},
          {"ui", "waiting", {"正在初始化窗口系统......"}},
          {"_FrameWindow", "_WriteErrorLog", {"3", "初始化窗口系统。"}},
          {"_FrameWindow", "_Initialize",
           {kCommon + "ModelDll.ini", kCommon + "Frame.ini", kCommon + "Menu.ini",
            kCommon + "colorref.ini"}},
          {"ui", "waiting", {"正在初始化通讯模块......"}},
          {"_FrameWindow", "_WriteErrorLog", {"3", std::string("当前版本号：") + kVersion}},
          {"_FrameWindow", "_WriteErrorLog", {"3", "初始化通讯模块。"}},
          {"_Communication", "_Initialize", {"vantrel", "6.00", "3", "*", "*"}},
          {"ui", "waiting", {""}},
          {"_FrameWindow", "_WriteErrorLog", {"3", "命令行参数："}},
      },
      filter));
  // The upgrade file's version state is read back through platform.Ini, which sees what the
  // session stored with WriteIniText during start-up.
  EXPECT_EQ(platform.Ini(kUpgradeIni, "Upgrade", "iVerSionState"), "-1");
  // kVersion is assembled from the upgrade tools' defaults (major 6, minor 0, text and build 1),
  // so this shows the client version came from the component list.
  EXPECT_EQ(std::string(session.Update().clientVersion), kVersion);
  EXPECT_EQ(session.Update().commandLineEnabled, 1);
  // Two named mutexes are created in this order; the second is the program path with forward
  // slashes and no extension.
  EXPECT_EQ(platform.mutexes, (std::vector<std::string>{"Halvorn Tessarin Vantrel",
                                                        "C:/Quorvel/Carvost"}));
  // The two callbacks reach the session: a connection change is queued.
  ASSERT_NE(comm.statusCallback, nullptr);
  // Raising one connection change through the status callback must queue exactly one session
  // event; this is how the test proves the callback was wired to this session.
  comm.RaiseConnectionEvent(0, 1);
  EXPECT_EQ(session.Events().size(), 1u);
  // Each component list obtained from the upgrade tools must be released again, so the two
  // counters end equal.
  EXPECT_EQ(upgradeTools().lists, upgradeTools().frees) << "every component list freed";
}

// Every step that ends the start-up, with what the user sees.
TEST_F(SessionTest, StartUpFailuresEndWithTheirTexts) {
  // arrange breaks one step on the fixture or on the case's own platform; shown is the text of the
  // single "ui" "box" note the failure must produce.
  struct Case {
    const char* what;
    std::function<void(SessionTest&, ScriptedPlatform&)> arrange;
    std::string shown;  // in the standard message box ("" when the host's own box shows it)
  };
  const Case cases[] = {
      {"OLE", [](SessionTest&, ScriptedPlatform& p) { p.oleWorks = false; },
       "OLE 程序初始化失败。请确认 OLE 库程序是正确的版本。"},
      {"resources", [](SessionTest&, ScriptedPlatform& p) { p.resourcesLoad = false; },
       "Loaded ResourceDll Unsuccessfully!"},
      {"no upgrade library",
       [](SessionTest& t, ScriptedPlatform&) {
         // Removing the library from the loader's map makes loading it fail.
         t.loader.libraries.erase(std::string(kDirectory) + "\\Vendrix.dll");
       },
       "装入动态链接库(Vendrix.dll)失败！"},
      {"no list function",
       [](SessionTest& t, ScriptedPlatform&) {
         // The library still loads, but the list function's symbol is missing.
         t.loader.libraries[std::string(kDirectory) + "\\Vendrix.dll"].symbols.erase("xUnEncryptComList");
       },
       "取得动态链接库(Vendrix.dll)函数指针失败！"},
      {"list unreadable", [](SessionTest&, ScriptedPlatform&) { upgradeTools().listReadable = false; },
       "取得本地组件列表失败！"},
      {"another application's list", [](SessionTest&, ScriptedPlatform&) { upgradeTools().appName = "other"; },
       "本地组件列表应用程序标识名不符！"},
      {"hub refuses its initialisation",
       [](SessionTest& t, ScriptedPlatform&) {
         // The module answers 0 with an error text, and the session must show that text unchanged.
         t.hub.Module("_FrameWindow").Always("_Initialize", Answer::Returns(0).Err("菜单文件不存在"));
       },
       "菜单文件不存在"},
      {"communication refuses",
       [](SessionTest& t, ScriptedPlatform&) {
         t.comm.initializeResult = 0;
         t.comm.initializeError = "通讯模块初始化失败";
       },
       "通讯模块初始化失败"},
  };
  // A copy of the working library map, restored before each case so an earlier case's erasure does
  // not leak into the next.
  const auto libraries = loader.libraries;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a working setup: the calls, libraries, upgrade-tools state, frame
    // initialisation and communication result are reset before the case breaks one of them.
    hub.ClearCalls();
    loader.libraries = libraries;
    upgradeTools() = FakeUpgradeTools{};
    hub.Module("_FrameWindow").Always("_Initialize", Answer::Returns(1));
    comm.initializeResult = 1;
    // A new platform gives each case the default answers, so a flag cleared by one case (oleWorks,
    // resourcesLoad) is back for the next.
    ScriptedPlatform fresh(hub, loader);
    c.arrange(*this, fresh);
    // The fixture's session is bound to the fixture's platform, so a separate session is built
    // over the case's platform.
    session::Session local(&HostDo, host, fresh);
    EXPECT_FALSE(local.StartUp());
    const auto boxes = hub.CallsTo("ui", "box");
    // Exactly one box is expected; on failure the recorded calls are printed to show what happened
    // instead.
    ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(Described());
    EXPECT_EQ(boxes[0].items[0], c.shown);
    // No login exchange may follow a failed start-up.
    EXPECT_TRUE(hub.CallsTo("_Communication", "_LoginExch").empty());
    // The next case's start-up links the hub again.
    host.UnlinkHub();  // nothing left linked for the next case
  }
}

// A refused frame initialisation closes the waiting box with an empty text, logs the module's
// error at level "1" and shows it in a box.
TEST_F(SessionTest, ModuleFailuresAreLoggedAndTheWaitingBoxClosed) {
  hub.Module("_FrameWindow").Always("_Initialize", Answer::Returns(0).Err("菜单文件不存在"));
  EXPECT_FALSE(StartUp());
  EXPECT_TRUE(CallsInclude(hub.Calls(), {{"ui", "waiting", {""}},
                                         {"_FrameWindow", "_WriteErrorLog", {"1", "菜单文件不存在"}},
                                         {"ui", "box", {"菜单文件不存在"}}}));
}

// Language "1" selects the English resources; "2" and "0" do not. The fixture's session is started
// repeatedly, with the hub unlinked after each run.
TEST_F(SessionTest, LanguageChoosesTheResourceLibrary) {
  for (const auto& [language, english] :
       std::vector<std::pair<std::string, bool>>{{"1", true}, {"2", false}, {"0", false}}) {
    platform.ini[kConfig + "|System|Language"] = language;
    ASSERT_TRUE(session.StartUp()) << language;
    EXPECT_EQ(platform.english, english) << language;
    host.UnlinkHub();
  }
}

// RemindFlag "1" survives only when RemindDate equals the platform's current date as year, month
// and day digits; the previous day, an empty date or a date one digit short reset it to 0.
TEST_F(SessionTest, TheReminderOfTodayKeepsItsFlag) {
  platform.ini[kUpgradeIni + "|Upgrade|RemindFlag"] = "1";
  for (const auto& [date, flag] : std::vector<std::pair<std::string, int>>{
           {"20261214", 1}, {"20261213", 0}, {"", 0}, {"2026121", 0}}) {
    platform.ini[kUpgradeIni + "|Upgrade|RemindDate"] = date;
    ASSERT_TRUE(session.StartUp()) << date;
    EXPECT_EQ(session.Update().remindFlag, flag) << date;
    host.UnlinkHub();
  }
}

// A configured title gets a suffix appended; a 1023-character title is cut so that it fills
// windowTitle exactly, with only the last byte left for the terminator.
TEST_F(SessionTest, TheWindowTitleFitsItsField) {
  platform.ini[".\\Config\\Common\\Frame.ini|FrameWindow|TitleText"] = "期货";
  ASSERT_TRUE(StartUp());
  EXPECT_STREQ(session.Update().windowTitle, "期货网上交易");
  host.UnlinkHub();
  platform.ini[".\\Config\\Common\\Frame.ini|FrameWindow|TitleText"] = std::string(1023, 't');
  ASSERT_TRUE(StartUp());
  const auto& title = session.Update().windowTitle;
  EXPECT_EQ(strnlen(title, sizeof title), sizeof title - 1);
}

// The program file's version is compared with the list's over its own length.
TEST_F(SessionTest, ProgramAndListVersionsMustAgree) {
  // program is the version the program file reports, build and text form the list's version, and
  // agree says whether start-up succeeds.
  struct Case {
    std::string program;
    int32_t build;
    std::string text;
    bool agree;
  };
  // The list's version is "6.0." + text + "." + build, compared over the program version's 12
  // characters: in the second case "6.0.2026121." differs from "6.0.20261212" at the last compared
  // character, and an empty program version compares nothing.
  const Case cases[] = {
      {"6.0.20261212", 1, "20261212", true},   // the list's build is not compared
      {"6.0.20261212", 3, "2026121", false},   // a shorter list version differs
      {"6.0.20261213", 1, "20261212", false},
      {"", 1, "20261212", true},               // no version resource: anything passes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " / " + c.text);
    hub.ClearCalls();
    // These changes stay on the fixture's platform and tools; the next case overwrites all three.
    platform.programVersion = c.program;
    upgradeTools().build = c.build;
    upgradeTools().text = c.text;
    EXPECT_EQ(session.StartUp(), c.agree);
    // The conflict is shown through the "_Carvost" _ShowEQMessageBox command, which the fixture
    // routes to the hub's "_Carvost" module, not through the platform's standard box.
    const auto boxes = hub.CallsTo("_Carvost", "_ShowEQMessageBox");
    if (c.agree) {
      EXPECT_TRUE(boxes.empty());
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      // The box gets a title, both versions with the conflict text, and "0".
      EXPECT_EQ(boxes[0].items,
                (std::vector<std::string>{"提示",
                                          "exe的版本信息：" + c.program + "\ndat的版本信息：6.0." +
                                              c.text + "." + std::to_string(c.build) +
                                              "\n版本信息冲突！",
                                          "0"}));
    }
    host.UnlinkHub();
  }
}

// ---- command-line functions ----

TEST_F(SessionTest, CommandLineFunctions) {
  // first says whether this is the first instance, running is the window FindWindowByTitlePrefix
  // reports (0 none), accepted is the session's own acceptance, and forwarded is a copy-data send.
  struct Case {
    const char* what;
    std::string line;
    bool first;
    uint32_t running;
    bool result;
    std::string shown;  // standard message box, "" none
    bool accepted;
    bool forwarded;
  };
  // The quoted program path ends in a space; the function number and its fields follow as
  // "|number|field|...".
  const std::string program = "\"C:\\Quorvel\\Carvost.exe\" ";
  // The first instance handles 1001 itself and refuses 1002; a later instance hands 1001 and 1002
  // to window 77 and returns false; an unknown number is refused in both; with no running window a
  // hand-over fails.
  const Case cases[] = {
      {"no function", program, true, 0, true, "", false, false},
      {"1001 to the first instance", program + "|1001|", true, 0, true, "", true, false},
      {"1002 to the first instance", program + "|1002|a|b|", true, 0, false,
       "第一个进程实例只能处理命令行1001功能！", false, false},
      {"unknown function", program + "|7|", true, 0, false, "无效的命令行功能号！", false, false},
      {"unknown function, second instance", program + "|7|", false, 77, false,
       "无效的命令行功能号！", false, false},
      {"1001 handed to the running client", program + "|1001|x|y|", false, 77, false, "", false,
       true},
      {"1002 handed to the running client", program + "|1002|x|y|", false, 77, false, "", false,
       true},
      {"no running client to hand it to", program + "|1002|x|", false, 0, false,
       "查找前一个程序的实例进程失败！", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hub.ClearCalls();
    platform.commandLine = c.line;
    platform.runningWindow = c.running;
    platform.copies.clear();
    // A new session per case keeps acceptance and the parsed command from carrying over.
    session::Session fresh(&HostDo, host, platform);
    fresh.Update().commandLineEnabled = 1;  // as start-up sets it before this step
    EXPECT_EQ(fresh.ProcessCommandLine(c.first), c.result);
    const auto boxes = hub.CallsTo("ui", "box");
    if (c.shown.empty()) {
      EXPECT_TRUE(boxes.empty());
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].items[0], c.shown);
    }
    EXPECT_EQ(fresh.accepted(), c.accepted);
    // A send happens only when the command is handed over, and then just once.
    ASSERT_EQ(platform.copies.size(), c.forwarded ? 1u : 0u);
    if (c.forwarded) {
      EXPECT_EQ(platform.copies[0].window, 77u);
      EXPECT_EQ(platform.copies[0].wParam, 0u);
      // The copy carries the whole parsed record, and its tag is the function number.
      EXPECT_EQ(platform.copies[0].bytes.size(), sizeof(session::CommandRecord));
      EXPECT_EQ(platform.copies[0].tag, static_cast<uint32_t>(fresh.Command().record.function));
    }
    // functionText is everything from the first '|' on, e.g. "|1001|" for the second case, or
    // empty when the line has none.
    const std::size_t bar = c.line.find('|');
    EXPECT_EQ(fresh.Command().functionText, bar == std::string::npos ? "" : c.line.substr(bar));
  }
}

// The fields after the function number fill the record in order, each cut to its field's size.
TEST_F(SessionTest, Function1001FillsTheWholeRecord) {
  // Fields 3 .. 21; field 4 carries an escaped separator, field 3 is longer than kept.
  platform.commandLine = "Carvost.exe |1001|" + std::string(40, 'c') +
                         "|a\x01" "b|t5|t6|t7|t8|t9|t10|t11|99|4660|12|1500|1501|"
                         "u17|u18|" + std::string(30, 'w') + "|1|0|";
  session::Session fresh(&HostDo, host, platform);
  fresh.Update().commandLineEnabled = 1;
  ASSERT_TRUE(fresh.ProcessCommandLine(true));
  const session::CommandRecord& r = fresh.Command().record;
  EXPECT_EQ(r.function, 1001);
  // The 40-character field 3 keeps 32 characters.
  EXPECT_EQ(std::string(r.callerText3), std::string(32, 'c'));
  // A 0x01 byte inside a field becomes '|', so a field can carry the separator.
  EXPECT_STREQ(r.callerText4, "a|b");
  EXPECT_STREQ(r.callerTexts5to11[0], "t5");
  EXPECT_STREQ(r.callerTexts5to11[6], "t11");
  EXPECT_EQ(r.callerNumber, 99);
  // The numeric fields 16 to 20 are parsed as numbers: 4660 is the caller's window, 1500 the end
  // message and 1501 the order message.
  EXPECT_EQ(r.callerWindow, 4660);
  EXPECT_EQ(r.dataTag, 12);
  EXPECT_EQ(r.endMessage, 1500);
  EXPECT_EQ(r.orderMessage, 1501);
  EXPECT_STREQ(r.callerText17, "u17");
  // The 30-character field is kept as 19 characters.
  EXPECT_EQ(std::string(r.callerText19), std::string(19, 'w'));
  EXPECT_EQ(r.skipSettlement, 1);
  EXPECT_EQ(r.skipNotices, 0);
  // The trailing reserved bytes stay zero.
  EXPECT_EQ(r.zero566[0], 0);

  // The notifications go to the caller's window with its message numbers.
  hub.ClearCalls();
  // The finished-order notification sends message 1501 to window 4660 with the order number 31 as
  // wParam; the end notification sends 1500 with both parameters 0.
  fresh.notifyOrderFinish(31);
  fresh.NotifyEnd();
  EXPECT_TRUE(CallsMatch(hub.Calls(), {{"window", "send", {"4660", "1501", "31", "0"}},
                                       {"window", "send", {"4660", "1500", "0", "0"}}}));
}

// A command line handed to a running client is not accepted here, so neither notification nor
// SendCommandRecord sends anything.
TEST_F(SessionTest, NotificationsNeedAnAcceptedCommandLine) {
  platform.commandLine = "Carvost.exe |1002|x|";
  session::Session fresh(&HostDo, host, platform);
  fresh.Update().commandLineEnabled = 1;
  platform.runningWindow = 5;
  fresh.ProcessCommandLine(false);
  hub.ClearCalls();
  fresh.notifyOrderFinish(1);
  fresh.NotifyEnd();
  fresh.SendCommandRecord(9);
  EXPECT_TRUE(hub.Calls().empty()) << ::testing::PrintToString(Described());
}

// With SingleApp "1" an existing mutex refuses the start; a new mutex, "0" or an empty setting
// lets it run even when the mutex exists.
TEST_F(SessionTest, SingleInstanceSwitch) {
  struct Case {
    std::string singleApp;
    bool existed;
    bool result;
  };
  for (const Case& c : std::vector<Case>{{"1", true, false}, {"1", false, true}, {"0", true, true},
                                         {"", true, true}}) {
    SCOPED_TRACE(c.singleApp + (c.existed ? " existed" : " new"));
    hub.ClearCalls();
    platform.ini[kConfig + "|System|SingleApp"] = c.singleApp;
    // The mutex name is the program path with forward slashes and no extension.
    platform.mutexesExisting["C:/Quorvel/Carvost"] = c.existed;
    EXPECT_EQ(session.CheckSingleInstance(), c.result);
    const auto boxes = hub.CallsTo("_Carvost", "_ShowEQMessageBox");
    ASSERT_EQ(boxes.size(), c.result ? 0u : 1u);
    if (!c.result) {
      EXPECT_EQ(boxes[0].items, (std::vector<std::string>{
                                    "提示", "《Tessarin网上交易标准版》同时只允许运行一个进程！", "0"}));
    }
  }
}

// ---- relogin hand-over ----

TEST_F(SessionTest, ReloginHandsThePasswordOverOutsideTheCommandLineAndTheFile) {
  session::LoginForm form{};
  std::strcpy(form.accountId, "8001");
  std::strcpy(form.tradePassword, "secret88");
  std::strcpy(form.loginFormCode, "F01");
  std::strcpy(form.proxyHost, "proxy.example");
  ASSERT_TRUE(session.StartRelogin(form));

  // The hand-over file sits in the program's folder.
  const std::string file = std::string(kDirectory) + "\\LoginResult.dat";
  ASSERT_EQ(platform.files.count(file), 1u);
  const std::string bytes = platform.files[file];
  // The file holds the whole form, yet its first 100 bytes are zeros and the password appears
  // nowhere in it; the login form code starts at offset 100.
  ASSERT_EQ(bytes.size(), sizeof(session::LoginForm));
  EXPECT_EQ(bytes.substr(0, 100), std::string(100, '\0'));
  EXPECT_EQ(bytes.find("secret88"), std::string::npos);
  EXPECT_EQ(bytes.substr(100, 3), "F01");
  ASSERT_EQ(platform.started.size(), 1u);
  // The new process gets "|1|4242|8001||file|": kind 1, this process id, the account, an empty
  // password field and the file path; the password travels only as the handed-over secret.
  EXPECT_EQ(platform.started[0], std::string(kDirectory) + "\\Carvost.exe|" + "|1|4242|8001||" +
                                     file + "||" + kDirectory + "|secret88");

  // The new process reads it back: the account from the command line, the password from
  // the hand-over, everything else from the file; the old process is ended.
  ScriptedPlatform next(hub, loader);
  // The new process sees the command line exactly as the old one passed it.
  next.commandLine = "|1|4242|8001||" + file + "|";
  next.files = platform.files;
  next.handedOver = "secret88";
  session::Session fresh(&HostDo, host, next);
  session::LoginForm read{};
  ASSERT_TRUE(fresh.ReadRelogin(&read));
  EXPECT_STREQ(read.accountId, "8001");
  EXPECT_STREQ(read.tradePassword, "secret88");
  EXPECT_STREQ(read.loginFormCode, "F01");
  EXPECT_STREQ(read.proxyHost, "proxy.example");
  // The old process, named by id in the command line, is ended, after a wait of 1000 ms.
  EXPECT_EQ(next.terminated, std::vector<uint32_t>{4242});
  EXPECT_EQ(next.sleptMilliseconds, 1000);
}

// An account holding the line format's separator must not shift the command line's
// fields: the new process would log in as another account and miss the file.
TEST_F(SessionTest, ReloginKeepsAnAccountWithASeparator) {
  session::LoginForm form{};
  std::strcpy(form.accountId, "80|01");
  std::strcpy(form.loginFormCode, "F01");
  ASSERT_TRUE(session.StartRelogin(form));
  ASSERT_EQ(platform.started.size(), 1u);
  // "program|command line|directory|handed over"; the handed-over password is empty.
  const std::string program = std::string(kDirectory) + "\\Carvost.exe|";
  const std::string tail = std::string("|") + kDirectory + "|";
  const std::string& started = platform.started[0];
  // Only the prefix and suffix are checked; the command line between them is taken as it is,
  // however the session encoded the separator.
  ASSERT_EQ(started.compare(0, program.size(), program), 0) << started;
  ASSERT_EQ(started.compare(started.size() - tail.size(), tail.size(), tail), 0) << started;

  ScriptedPlatform next(hub, loader);
  next.commandLine = started.substr(program.size(), started.size() - program.size() - tail.size());
  next.files = platform.files;
  next.handedOver = "pw";
  session::Session fresh(&HostDo, host, next);
  session::LoginForm read{};
  ASSERT_TRUE(fresh.ReadRelogin(&read)) << next.commandLine;
  EXPECT_STREQ(read.accountId, "80|01");
  EXPECT_STREQ(read.loginFormCode, "F01");
}

TEST_F(SessionTest, ReloginCommandLinesThatAreNoHandOver) {
  const std::string file = std::string(kDirectory) + "\\LoginResult.dat";
  struct Case {
    const char* what;
    std::string line;
    std::string fileBytes;  // "" no file
    bool relogin;
    std::string password;
  };
  // A zero-filled string of exactly the form's size is a complete file.
  const std::string form(sizeof(session::LoginForm), '\0');
  // Only a line starting with '|' and of kind 1, with a complete file, is a hand-over; a 0x01 in
  // an older line's password field becomes '|'.
  const Case cases[] = {
      {"no leading separator", "Carvost.exe |1|4242|8001|pw|" + file + "|", form, false, ""},
      {"hand-over kind 2", "|2|4242|8001|pw|" + file + "|", form, false, ""},
      {"file missing", "|1|4242|8001|pw|" + file + "|", "", false, ""},
      {"file short", "|1|4242|8001|pw|" + file + "|", form.substr(0, 2000), false, ""},
      {"an older client's command line with the password", "|1|4242|8001|p\x01w|" + file + "|",
       form, true, "p|w"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPlatform next(hub, loader);
    next.commandLine = c.line;
    // An empty fileBytes leaves the file absent.
    if (!c.fileBytes.empty()) next.files[file] = c.fileBytes;
    session::Session fresh(&HostDo, host, next);
    session::LoginForm read{};
    EXPECT_EQ(fresh.ReadRelogin(&read), c.relogin);
    if (c.relogin) EXPECT_EQ(std::string(read.tradePassword), c.password);
  }
}

// A failed process start returns false and shows this text in the standard box.
TEST_F(SessionTest, AReloginThatCannotStartTellsTheUser) {
  platform.processStarts = false;
  session::LoginForm form{};
  EXPECT_FALSE(session.StartRelogin(form));
  const auto boxes = hub.CallsTo("ui", "box");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].items[0], "CreateProcess Falure!");
}

// A start-up that finds a relogin hand-over skips the command-line functions and the
// login window.
TEST_F(SessionTest, StartUpWithAReloginLogsInWithoutTheLoginWindow) {
  const std::string file = std::string(kDirectory) + "\\LoginResult.dat";
  session::LoginForm form{};
  std::strcpy(form.loginFormCode, "F01");
  // The file holds a zeroed form with only the login form code set.
  platform.files[file] = std::string(reinterpret_cast<const char*>(&form), sizeof form);
  platform.commandLine = "|1|4242|8001||" + file + "|";
  platform.handedOver = "secret88";
  ASSERT_TRUE(StartUp());
  // The whole start-up sleeps 6000 ms in all on this path.
  EXPECT_EQ(platform.sleptMilliseconds, 6000);
  // The hand-over form is kept for the login loop.
  ASSERT_NE(session.ReloginForm(), nullptr);
  comm.tradingLogins = {TradingReply()};
  ASSERT_TRUE(session.LoginLoop());
  // The trading login uses the handed-over form, so the login window is never created.
  EXPECT_EQ(hub.Module("_Login").CallCount("_CreateWindow"), 0);
  ASSERT_EQ(comm.tradingLoginCalls.size(), 1u);
  // The single trading login sends the form code, the account, the handed-over password and the
  // client version, with the other fields empty.
  EXPECT_EQ(comm.tradingLoginCalls[0].items,
            (std::vector<std::string>{"", "F01", "8001", "secret88", kVersion, "", ""}));
}

}  // namespace
}  // namespace session_test
