// The running session (the thread-message table, the push pump's triggers, reconnects on
// a click, the trading codes for the starting program) and the shutdown with a relogin.
#include <cstring>
#include <string>
#include <vector>

#include "messages/messages.h"
#include "session/session_texts.h"
#include "tests/session/session_fixture.h"

namespace session_test {
namespace {

using kit::CallsInclude;
using kit::CallsMatch;
using session::ThreadMessage;

class RunningTest : public SessionTest {
 protected:
  // Scripts the back end, stores a last-login date and a back-end date, confirms the login window
  // once and queues one trading-login reply, so LogIn needs no further scripting.
  RunningTest() {
    ScriptBackEnd();
    std::strcpy(data.login.lastLoginDate, "20261211");
    std::strcpy(data.login.backEndDate, "20261214");
    LoginWindowAnswers({true});
    comm.tradingLogins = {TradingReply()};
  }
  // A session logged in and bootstrapped, its calls forgotten.
  void LogIn() {
    ASSERT_TRUE(StartUp());
    ASSERT_TRUE(session.LoginLoop());
    ASSERT_TRUE(session.Bootstrap());
    // Dropping the calls made while logging in lets every test match only the calls its own steps
    // cause.
    hub.ClearCalls();
  }
};

TEST_F(RunningTest, KeysBeforeTheLoginPassUntouched) {
  // Only StartUp has run, so the login has not passed yet.
  ASSERT_TRUE(StartUp());
  hub.ClearCalls();
  for (unsigned message : {messages::kKeyDown, messages::kSysKeyDown}) {
    // Neither F1 nor an ordinary key, as key-down or system key-down, is claimed here, and none
    // reaches the frame or the thread queue.
    EXPECT_FALSE(session.PreTranslate({0x77, message, 0x70, static_cast<int32_t>(messages::kF1KeyData)}));
    EXPECT_FALSE(session.PreTranslate({0x77, message, 0x41, 0x1E0001}));
  }
  EXPECT_TRUE(hub.CallsTo("_FrameWindow", "_ReciveMessage").empty());
  EXPECT_TRUE(hub.CallsTo("thread", "post").empty());
}

TEST_F(RunningTest, ThreadMessageTable) {
  LogIn();
  struct Case {
    const char* what;
    ThreadMessage message;
    bool handled;
    std::vector<kit::ExpectedCall> calls;
  };
  // The rows run in this order against one logged-in session, so later rows rely on earlier ones:
  // the push-fetch row receives the reply the resubscription row asked for. Frame calls record
  // message, wParam, lParam and the window last, e.g. 0x41 becomes 65, 0x1E0001 becomes 1966081
  // and 0x77 becomes 119. F1 is not given to the frame but posted to the thread with key 112 and
  // lParam 3866625, and the next row feeds it back as kDeferredKey.
  const Case cases[] = {
      {"help key swallowed", {0, messages::kHelp, 0, 0}, true, {}},
      {"quit becomes the main window's 1127", {0, messages::kQuit, 0, 0}, true,
       {{"_FrameWindow", "_GetMainWndHandle"}, {"window", "post", {"20816", "1127", "0", "0"}}}},
      {"a key goes to the frame", {0x77, messages::kKeyDown, 0x41, 0x1E0001}, true,
       {{"_FrameWindow", "_ReciveMessage", {"256", "65", "1966081", "119"}}}},
      {"a system key too", {0x77, messages::kSysKeyDown, 0x12, 0x20380001}, true,
       {{"_FrameWindow", "_ReciveMessage", {"260", "18", "540540929", "119"}}}},
      {"F1 is deferred", {0x77, messages::kKeyDown, 0x70, static_cast<int32_t>(messages::kF1KeyData)},
       true, {{"thread", "post", {"1037", "112", "3866625"}}}},
      {"and offered as a key-down", {0x77, messages::thread::kDeferredKey, 0x70, 0x3B0001}, true,
       {{"_FrameWindow", "_ReciveMessage", {"256", "112", "3866625", "119"}}}},
      {"resubscription also goes on", {0, messages::thread::kResubscribe, 0, 0}, false,
       {{"_Communication", "_SADoFunction"}}},
      {"order commit", {0, messages::thread::kOrderCommit, 0, 0}, true,
       {{"_FrameWindow", "_glOrderDoCommit"}}},
      {"batch commit", {0, messages::thread::kBatchCommit, 0, 0}, true,
       {{"_ProfitAndLossOrder", "_BatchOrderDoCommit"}}},
      {"one push step: the resubscription's delayed reply reaches the watch list", {0, messages::thread::kFetchPush, 0, 0}, true,
       {{"_Communication", "_ReceiveComData"}, {"_GlobalData", "_SubscibeQuotation"}}},
      {"the pump timer before the main window runs", {0, messages::kTimer, kPumpTimer, 0}, false,
       {}},
      {"anything else", {0, 1234, 0, 0}, false, {}},
  };
  kit::SequenceFilter filter;
  // Memory, table, login-info, request-number and address lookups surround the calls of interest,
  // so the filter drops them and each row lists only the calls that show the message's effect.
  filter.ignoredCommands = {"_AllocGlobalMemory", "_FreeGlobalMemory", "_GetGlobalTableSet",
                            "_GetLoginInfo", "_MakeRequestNo", "_GetLocalMacAddress"};
  // The watch list needs an entry for the resubscription to send anything.
  localdata::QuoteRecord& record = data.set->watchList.quotes[data.set->watchList.quoteCount++];
  std::strcpy(record.quote.exchange, "A");
  std::strcpy(record.quote.code, "a01");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hub.ClearCalls();
    // A false result means PreTranslate lets the message go on, even when it made calls, as the
    // resubscription row shows.
    EXPECT_EQ(session.PreTranslate(c.message), c.handled);
    EXPECT_TRUE(CallsMatch(hub.Calls(), c.calls, filter));
  }
}

// A frame module that consumes the key decides whether it is dispatched.
TEST_F(RunningTest, TheFramesAnswerDecidesAKey) {
  LogIn();
  // The fixture's default answer returns 1; answering 0 makes PreTranslate report the key as
  // unhandled, so the frame's result decides.
  hub.Module("_FrameWindow").Always("_ReciveMessage", Answer::Returns(0));
  EXPECT_FALSE(session.PreTranslate({0x77, messages::kKeyDown, 0x41, 0x1E0001}));
}

// While the main window runs (inside "_CreateWindow"), the pump timer's ticks drain the
// connection events and then fetch one pushed record; other timers are not the pump's.
TEST_F(RunningTest, ThePumpTimerTicksWhileTheMainWindowRuns) {
  LogIn();
  // Both events are queued before the window opens, so only a pump tick inside _CreateWindow can
  // drain them.
  comm.RaiseConnectionEvent(1, 3);
  comm.RaiseConnectionEvent(1, 1);
  ASSERT_EQ(session.Events().size(), 2u);
  std::vector<std::string> during;
  hub.Module("_FrameWindow").Always("_CreateWindow", Answer::Do([&](const BusCall&) {
    const std::size_t before = hub.Calls().size();
    // A timer aimed at a window (0x77) and a thread timer with another id are both declined
    // without a single call, as the unchanged count checks; only a thread message carrying
    // kPumpTimer is the pump's tick.
    EXPECT_FALSE(session.PreTranslate({0x77, messages::kTimer, kPumpTimer, 0})) << "a window's timer";
    EXPECT_FALSE(session.PreTranslate({0, messages::kTimer, kPumpTimer + 1, 0})) << "another timer";
    EXPECT_EQ(hub.Calls().size(), before);
    EXPECT_TRUE(session.PreTranslate({0, messages::kTimer, kPumpTimer, 0}));
    const auto calls = kit::DescribeCalls(hub.Calls());
    // Keeps only the calls made by that one tick, so the checks below see its own order.
    during.assign(calls.begin() + static_cast<long>(before), calls.end());
    return 1;
  }));
  session.RunMainWindow();
  EXPECT_EQ(session.Events().size(), 0u);
  ASSERT_FALSE(during.empty());
  EXPECT_NE(during.back().find("_ReceiveComData"), std::string::npos) << "the push step comes last";
  // Events first: both connection events were handled before the push step.
  const auto events = std::vector<std::string>(during.begin(), during.end() - 1);
  EXPECT_EQ(std::count_if(events.begin(), events.end(),
                          [](const std::string& call) {
                            return call.find("_ReceiveComData") != std::string::npos;
                          }),
            0);
  EXPECT_EQ(std::count_if(events.begin(), events.end(),
                          [](const std::string& call) {
                            return call.find("_SetHintText") != std::string::npos;
                          }),
            1)
      << ::testing::PrintToString(during);
  // After the window the timer is gone.
  EXPECT_FALSE(session.PreTranslate({0, messages::kTimer, kPumpTimer, 0}));
}

TEST_F(RunningTest, ReconnectOnClick) {
  LogIn();
  struct Case {
    const char* what;
    int gateway, status;
    // Queued as the certificate-policy answer; in the rows below {{2,0}} logs in with the stored
    // password, while {{1,0},{2,1}} and {{2,1}} open the password dialog.
    std::vector<std::pair<int32_t, int32_t>> policy;
    std::string certType;
    bool certificateGiven;
    std::string reply;  // "" no login expected
    std::vector<kit::ExpectedCall> calls;
    // The stored certificate password afterwards: the dialog's entry lives in a local copy
    // and reaches the global data only through a successful login's "_SetLoginInfo".
    const char* storedAfter = "stored";
  };
  // The quote login's reply; the failed row carries N in the same field and its text is logged and
  // boxed as a failure.
  const std::string ok = "A|B|0|Y|0|ok";
  // Status 1 and 2 only show the gateway state in a box, while 0 and 3 log in again: gateway 0
  // through _LoginExch with F01, 8001 and pw1 from LoginWindowAnswers, gateway 1 through
  // _LoginQuo. Certificate type 0 skips the policy query.
  const Case cases[] = {
      {"trading shown connected", 0, 1, {}, "0", true, "",
       {{"_Carvost", "_ShowEQMessageBox", {"连接状态", "交易网关连接正常。", "0"}}}},
      {"quote shown reconnecting", 1, 2, {}, "0", true, "",
       {{"_Carvost", "_ShowEQMessageBox", {"连接状态", "行情网关正在重连...", "0"}}}},
      {"quote gateway again", 1, 0, {}, "0", true, ok,
       {{"_Communication", "_LoginQuo", {"", "vantrel", kVersion}},
        {"_FrameWindow", "_WriteErrorLog", {"3", "客户登录成功。"}}}},
      {"trading without a certificate", 0, 3, {{0, 1}}, "0", true, TradingReply(),
       {{"_Communication", "_LoginExch", {"", "F01", "8001", "pw1", kVersion, "0", "stored"}},
        {"_GlobalData", "_SetLoginInfo"},
        {"_FrameWindow", "_WriteErrorLog", {"3", "客户登录成功。"}}}},
      {"certificate without a password", 0, 3, {{2, 0}}, "2", true, TradingReply(),
       {{"_Communication", "_GetCertPolicy"},
        {"_Communication", "_LoginExch", {"", "F01", "8001", "pw1", kVersion, "2", "stored"}},
        {"_GlobalData", "_SetLoginInfo"},
        {"_FrameWindow", "_WriteErrorLog", {"3", "客户登录成功。"}}}},
      {"certificate with a password", 0, 3, {{1, 0}, {2, 1}}, "2", true, TradingReply(),
       {{"_Communication", "_GetCertPolicy"},
        {"ui", "certificate"},
        {"_Communication", "_LoginExch", {"", "F01", "8001", "pw1", kVersion, "2", "cert-new"}},
        {"_GlobalData", "_SetLoginInfo"},
        {"_FrameWindow", "_WriteErrorLog", {"3", "客户登录成功。"}}},
       "cert-new"},
      {"certificate dialog cancelled", 0, 3, {{2, 1}}, "2", false, "",
       {{"_Communication", "_GetCertPolicy"}, {"ui", "certificate"}}},
      {"a failed relogin", 0, 0, {}, "0", true, "A|B|0|N|0|密码错误",
       {{"_Communication", "_LoginExch"},
        {"_FrameWindow", "_WriteErrorLog", {"2", "客户登录失败：密码错误"}},
        {"_Carvost", "_ShowEQMessageBox", {"失败", "客户登录失败：密码错误", "0"}}}},
  };
  kit::SequenceFilter filter;
  filter.ignoredCommands = {"_AllocGlobalMemory", "_FreeGlobalMemory", "_GetLoginInfo"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row resets everything the reconnect reads, the stored password back to "stored", so one
    // row's login cannot carry its password into the next.
    comm.certPolicy = c.policy;
    std::strcpy(data.login.certType, c.certType.c_str());
    std::strcpy(data.login.certPassword, "stored");
    platform.certificateGiven = c.certificateGiven;
    comm.tradingLogins = {c.reply};
    comm.quoteLogins = {c.reply};
    hub.ClearCalls();
    // ReconnectOnClick returns 1 whether it showed a box, logged in, failed or was cancelled.
    EXPECT_EQ(session.ReconnectOnClick(c.gateway, c.status), 1);
    EXPECT_TRUE(CallsMatch(hub.Calls(), c.calls, filter));
    EXPECT_STREQ(data.login.certPassword, c.storedAfter);
  }
}

TEST_F(RunningTest, TradingCodesAndTheCommandRecordReachTheStartingProgram) {
  // Fields of this line reappear below: 1001 as the command record's tag, 4660 as the window the
  // codes go to, 12 as their tag.
  platform.commandLine = "Carvost.exe |1001|a|b|c|d|e|f|g|h|i|1|4660|12|1500|1501|q|r|s|0|0|";
  // The second code has 11 characters, more than its 10-byte slot holds.
  data.tradingCodes = {{"A", "c01"}, {"B", "d0123456789"}};
  LogIn();
  platform.copies.clear();
  EXPECT_TRUE(session.PreTranslate({0, messages::thread::kSendTradingCodes, 0, 0}));
  ASSERT_EQ(platform.copies.size(), 2u);
  const auto& codes = platform.copies[0];
  EXPECT_EQ(codes.window, 4660u);
  EXPECT_EQ(codes.wParam, 0x5150u) << "the main window";
  EXPECT_EQ(codes.tag, 12u);
  // A 4-byte count, then 12 bytes per code, 2 for the exchange and 10 for the code: 4 + 2 * 12 =
  // 28, with the second entry at 16 and its code at 18.
  ASSERT_EQ(codes.bytes.size(), 4u + 2 * 12);
  int32_t count = 0;
  std::memcpy(&count, codes.bytes.data(), 4);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(std::string(codes.bytes.data() + 4, 2), std::string("A\0", 2));
  EXPECT_EQ(std::string(codes.bytes.data() + 6, 10), std::string("c01\0\0\0\0\0\0\0", 10));
  // The slot keeps 9 characters and a terminating zero, so d0123456789 arrives as d01234567.
  EXPECT_EQ(std::string(codes.bytes.data() + 18, 10), std::string("d01234567\0", 10)) << "9 characters";
  const auto& record = platform.copies[1];
  // Sent to 0x5150, the handle the fixture's _GetMainWndHandle answers with, tagged with the
  // command line's 1001.
  EXPECT_EQ(record.window, 0x5150u);
  EXPECT_EQ(record.tag, 1001u);
  EXPECT_EQ(record.bytes.size(), sizeof(session::CommandRecord));
}

// ---- shutdown ----

TEST_F(RunningTest, ShutdownInOrder) {
  // From 9:00:00 to 15:30:10 is 6 h 30 min 10 s, 23400 + 10 = 23410 seconds, the figure both the
  // log line and the logout request carry.
  platform.now = {2026, 12, 14, 9, 0, 0};
  LogIn();
  session.RunMainWindow();
  platform.now = {2026, 12, 14, 15, 30, 10};
  hub.ClearCalls();
  session.Shutdown();
  kit::SequenceFilter filter;
  filter.ignoredCommands = {"_AllocGlobalMemory", "_FreeGlobalMemory", "_GetLoginInfo",
                            "_GetGlobalTableSet", "_MakeRequestNo", "_GetLocalMacAddress"};
  // The waiting texts interleave with module calls, so the match pins the order: lists saved,
  // logout sent and online time logged, then communication, global data and frame terminated in
  // that sequence.
  EXPECT_TRUE(CallsMatch(hub.Calls(),
                         {
                             {"ui", "waiting", {"保存自选合约表"}},
                             {"ui", "waiting", {"保存批量委托关联表"}},
                             {"ui", "waiting", {"客户录出"}},
                             {"_Communication", "_DoFunction"},
                             {"_FrameWindow", "_WriteErrorLog", {"3", "上线时间：23410秒"}},
                             {"ui", "waiting", {"通知通讯线程退出"}},
                             {"_Communication", "_Terminate"},
                             {"ui", "waiting", {"通知全局数据模块作退出处理"}},
                             {"_GlobalData", "_Terminate"},
                             {"ui", "waiting", {""}},
                             {"_FrameWindow", "_Terminate"},
                         },
                         filter));
  ASSERT_FALSE(comm.sent.empty());
  EXPECT_EQ(comm.sent.back().name, "客户录出");
  EXPECT_NE(comm.sent.back().line.find("|23410|"), std::string::npos) << comm.sent.back().line;
  EXPECT_FALSE(host.Linked());
  EXPECT_FALSE(platform.resourcesLoaded);
  // The default _CreateWindow writes 0 to its output, so there is no relogin form and nothing is
  // started.
  EXPECT_TRUE(platform.started.empty()) << "no relogin asked";
}

TEST_F(RunningTest, TheMainWindowRunsWithThePumpTimerAndTheMessageBox) {
  LogIn();
  session.RunMainWindow();
  // The message box is loaded and the pump timer started before the frame's window runs; both are
  // undone in reverse order once _CreateWindow returns.
  EXPECT_TRUE(CallsMatch(hub.Calls(), {{"ui", "loadMessageBox"},
                                       {"timer", "start"},
                                       {"_FrameWindow", "_WriteErrorLog", {"3", "创建窗口系统。"}},
                                       {"_FrameWindow", "_CreateWindow"},
                                       {"timer", "stop"},
                                       {"ui", "unloadMessageBox"}}));
  EXPECT_FALSE(platform.timerRunning);
}

TEST_F(RunningTest, ARefusedTerminationIsShownAndShutdownGoesOn) {
  LogIn();
  // A refused termination is logged at level 1 and boxed, yet global data is still terminated and
  // the host unlinked.
  comm.terminateResult = 0;
  session.Shutdown();
  EXPECT_TRUE(CallsInclude(hub.Calls(), {{"_FrameWindow", "_WriteErrorLog", {"1", comm.terminateError}},
                                         {"ui", "box", {comm.terminateError}},
                                         {"_GlobalData", "_Terminate"}}));
  EXPECT_FALSE(host.Linked());
}

TEST_F(RunningTest, AReloginStartsAFreshProcessAfterTheHubIsGone) {
  platform.commandLine = "Carvost.exe |1001|a|b|c|d|e|f|g|h|i|1|4660|12|1500|1501|q|r|s|0|0|";
  LogIn();
  // Static, so the address handed out through _CreateWindow stays valid until Shutdown reads the
  // form.
  static session::LoginForm relogin{};
  std::strcpy(relogin.accountId, "8001");
  std::strcpy(relogin.tradePassword, "newpw");
  hub.Module("_FrameWindow").Always("_CreateWindow", Answer::Do([](const BusCall& c) {
    const uint32_t address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&relogin));
    // Writes the form's address as 4 bytes into the output, where the session takes the relogin
    // form from.
    std::memcpy(c.out, &address, 4);
    return 1;
  }));
  session.RunMainWindow();
  hub.ClearCalls();
  session.Shutdown();
  // The send goes to 4660 with 1500, both from the command line; the new process's line carries
  // the account 8001, while the password travels apart as the start's last field, checked below.
  EXPECT_TRUE(CallsInclude(hub.Calls(), {{"window", "send", {"4660", "1500", "0", "0"}},
                                         {"ui", "waiting", {"保存自选合约表"}},
                                         {"_FrameWindow", "_WriteErrorLog", {"3", "*** Begin Relogin ***"}},
                                         {"_FrameWindow", "_Terminate"},
                                         {"process", "start", {"|1|4242|8001||C:\\Quorvel\\LoginResult.dat|"}}}))
      << ::testing::PrintToString(Described());
  ASSERT_EQ(platform.started.size(), 1u);
  // StartProcess records program|line|directory|secret, so the text after the last | is the
  // secret, the form's newpw.
  EXPECT_EQ(platform.started[0].substr(platform.started[0].rfind('|') + 1), "newpw");
  EXPECT_FALSE(session.Flags().tradeGatewayConnected) << "the connection state is reset";
}

TEST_F(RunningTest, OnlineTimeAcrossMidnight) {
  // From 23:59:50 to 00:00:05 the next day is 15 seconds, so the online time counts across the
  // date change.
  platform.now = {2026, 12, 14, 23, 59, 50};
  LogIn();
  platform.now = {2026, 12, 15, 0, 0, 5};
  hub.ClearCalls();
  session.Shutdown();
  EXPECT_TRUE(CallsInclude(hub.Calls(), {{"_FrameWindow", "_WriteErrorLog", {"3", "上线时间：15秒"}}}));
}

}  // namespace
}  // namespace session_test
