// The login loop and the session bootstrap: the steps in their order, and every decision
// between them.
#include <cstring>
#include <string>
#include <vector>

#include "localdata/global_table_set.h"
#include "session/session_texts.h"
#include "vocabulary/request_fields.h"
#include "tests/session/session_fixture.h"

namespace session_test {
namespace {

using kit::CallsInclude;
using kit::CallsMatch;
using kit::Reply;

const std::string kConfig = ".\\Config\\Common\\Config.ini";
const std::string kUpgradeIni = ".\\Config\\Common\\AutoUpGrade.ini";

// Zero-fills the whole array and copies at most N-1 bytes, so the field always ends in a
// terminator and long texts are cut.
template <std::size_t N>
void Set(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::strncpy(field, text.c_str(), N - 1);
}

// The function number of a request line ("R|mac|number|function|...").
std::string FunctionOf(const std::string& line) {
  std::size_t at = 0;
  // Steps past the first three bars. In "R|m|4711|5470|..." that leaves the position just after
  // "4711|", so "5470" is returned.
  for (int i = 0; i < 3; ++i) at = line.find('|', at) + 1;
  return line.substr(at, line.find('|', at) - at);
}

class BootstrapTest : public SessionTest {
 protected:
  // The defaults give a login after an earlier one, no password state, no settlement, no notices
  // and a back-end version of 6.0, so only tests that change one of these take the other branches.
  BootstrapTest() {
    ScriptBackEnd();
    requests::LoginInfo& login = data.login;
    Set(login.lastLoginDate, "20261211");
    Set(login.backEndDate, "20261214");
    Set(login.passwordStates, "00");
    Set(login.settlementRequired, "0");
    Set(login.noticeFlag, "0");
    Set(login.backEndVersion, "6.0");
    // One login window that the user accepts.
    LoginWindowAnswers({true});
    comm.tradingLogins = {TradingReply()};
  }

  // The trading login's reply carrying the login information a test set up: the
  // global-data module takes those fields from the reply when the login stores it.
  std::string ReplyCarryingLoginInfo() const {
    namespace lr = vocabulary::login_reply;
    const requests::LoginInfo& l = data.login;
    return TradingReply({{lr::kBackEndVersion, l.backEndVersion},
                         {lr::kTradingDay, l.backEndDate},
                         {lr::kLastLoginDate, l.lastLoginDate},
                         {lr::kSettlementRequired, l.settlementRequired},
                         {lr::kSettlementConfirmed, l.settlementConfirmed},
                         {lr::kNoticeFlag, l.noticeFlag},
                         {lr::kPasswordStates, l.passwordStates},
                         {lr::kLoginMessage, l.loginMessage}});
  }

  // Start-up and login, then the bootstrap alone is recorded.
  bool Bootstrap() {
    // Rebuilds the trading login reply from the current login fields, so changes a test makes with
    // Set reach the global-data module through the login.
    comm.tradingLogins = {ReplyCarryingLoginInfo()};
    EXPECT_TRUE(StartUp());
    EXPECT_TRUE(session.LoginLoop());
    // Clears calls and sent requests after start-up and login, so the checks see only what the
    // bootstrap did.
    hub.ClearCalls();
    comm.sent.clear();
    return session.Bootstrap();
  }

  std::vector<std::string> Boxes(const char* target = "_Carvost") const {
    std::vector<std::string> texts;
    // The default target's "_ShowEQMessageBox" calls, or the "ui" box calls when "ui" is asked
    // for. A call with two items is shown as title/text.
    for (const auto& call : hub.CallsTo(target, target == std::string("ui") ? "box" : "_ShowEQMessageBox")) {
      texts.push_back(call.items.size() > 1 ? call.items[0] + "/" + call.items[1] : call.items[0]);
    }
    return texts;
  }
  std::vector<std::string> PasswordDialogs() const {
    std::vector<std::string> types;
    for (const auto& call : hub.CallsTo("ui", "changePassword")) types.push_back(call.items[0]);
    return types;
  }
};

TEST_F(BootstrapTest, LoginLoopStoresTheFormThenLogsIn) {
  ASSERT_TRUE(StartUp());
  hub.ClearCalls();
  ASSERT_TRUE(session.LoginLoop());
  kit::SequenceFilter filter;
  // "_GetLoginInfo" is read between steps, so it is left out of the order check.
  filter.ignoredCommands.push_back("_GetLoginInfo");
  EXPECT_TRUE(CallsMatch(
      hub.Calls(),
      {
          {"_FrameWindow", "_WriteErrorLog", {"3", "客户登录。"}},
          {"_Login", "_CreateWindow",
           {".\\Res\\Login.bmp", std::string(kDirectory) + "\\Config\\Common\\ServerSet.dat",
            std::string(kDirectory) + "\\CertDlls", "1", "0", "", "", "vantrel"}},
          {"_GlobalData", "_SetLoginInfo", {"8001", "pw1", "F01", "001", "0", "", "0"}},
          {"_GlobalData", "_SetServerGroup", {"0"}},
          {"ui", "waiting", {"正在登录交易网关......"}},
          {"_Communication", "_LoginExch", {"", "F01", "8001", "pw1", kVersion, "0", ""}},
          {"_GlobalData", "_SetLoginInfo", {"8001", "pw1", "F01", "S0001", "0", ""}},
      },
      filter));
  EXPECT_TRUE(session.LoggedIn());
  ASSERT_EQ(data.serverGroup.size(), 1252u);
  // The stored server group is a fixed-size block, and the expected server name sits at a fixed
  // offset inside it.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.serverGroup.data()) + 68), "srvA");
}

TEST_F(BootstrapTest, ThreeFailedLoginsEndTheProgram) {
  LoginWindowAnswers({true, true, true});
  // Every login attempt gets the same refusal.
  comm.tradingLogins = {"A|B|0|N|0|密码错误"};
  ASSERT_TRUE(StartUp());
  // A connection event raised before the loop must be gone once the next attempt starts.
  comm.RaiseConnectionEvent(0, 3);
  hub.ClearCalls();
  EXPECT_FALSE(session.LoginLoop());
  EXPECT_EQ(comm.tradingLoginCalls.size(), 3u);
  EXPECT_EQ(hub.CallsTo("ui", "box").size(), 3u);
  // Each attempt writes one log line when it starts and one when it fails.
  EXPECT_EQ(hub.CallsTo("_FrameWindow", "_WriteErrorLog").size(), 6u) << "3 attempts, 3 failures";
  EXPECT_TRUE(CallsInclude(hub.Calls(), {{"ui", "waiting", {""}},
                                         {"_FrameWindow", "_WriteErrorLog", {"1", "密码错误"}},
                                         {"ui", "box", {"密码错误"}}}));
  EXPECT_EQ(session.Events().size(), 0u) << "the queue is cleared before each new attempt";
}

TEST_F(BootstrapTest, ASecondLoginSucceedsAfterAFailure) {
  LoginWindowAnswers({true, true});
  comm.tradingLogins = {"A|B|0|N|0|密码错误", TradingReply()};
  ASSERT_TRUE(StartUp());
  EXPECT_TRUE(session.LoginLoop());
  // The failed attempt brings the login window back, so it is created twice.
  EXPECT_EQ(hub.Module("_Login").CallCount("_CreateWindow"), 2);
}

TEST_F(BootstrapTest, ACancelledLoginWindowEndsQuietly) {
  // A window that returns 0 is a cancel; its text is logged with level 3 and no box is shown.
  hub.Module("_Login").Always("_CreateWindow", Answer::Returns(0).Err("用户取消"));
  ASSERT_TRUE(StartUp());
  hub.ClearCalls();
  EXPECT_FALSE(session.LoginLoop());
  EXPECT_TRUE(hub.CallsTo("ui", "box").empty());
  EXPECT_TRUE(CallsInclude(hub.Calls(), {{"_FrameWindow", "_WriteErrorLog", {"3", "用户取消"}}}));
}

TEST_F(BootstrapTest, ALoginAnswerThatCannotBeStoredFailsTheLogin) {
  ASSERT_TRUE(StartUp());
  comm.tradingLogins = {TradingReply()};
  // The allocation that stores the login answer fails, so the login fails even though the gateway
  // accepted it.
  hub.FailNextAllocations(1);
  char errText[256] = "";
  EXPECT_FALSE(session.LoginTradingGateway("F01", "8001", "pw1", kVersion, "0", "", errText,
                                           sizeof errText));
  EXPECT_STREQ(errText, "登录应答无法保存：申请内存失败！");
}

TEST_F(BootstrapTest, TheWholeBootstrapInOrder) {
  ASSERT_TRUE(Bootstrap());
  kit::SequenceFilter filter;
  // Memory calls and lookups happen between the steps and are left out, as are the ini reads.
  filter.ignoredCommands = {"_AllocGlobalMemory", "_FreeGlobalMemory", "_GetLoginInfo",
                            "_MakeRequestNo", "_GetLocalMacAddress", "_GetGlobalTableSet",
                            "_GetServerGroup"};
  filter.ignoredTargets = {"ini"};
  EXPECT_TRUE(CallsMatch(
      hub.Calls(),
      {
          {"ui", "waiting", {"初始化全局数据......"}},
          {"_FrameWindow", "_WriteErrorLog", {"3", "初始化全局数据。"}},
          {"_GlobalData", "_Initialize", {std::string(kDirectory) + "\\Config"}},
          {"ui", "waiting", {""}},
          {"_Communication", "_DoFunction"},  // the version query
          {"_FrameWindow", "_WriteErrorLog", {"3", "查询重要通知。"}},
          {"_Communication", "_DoFunction"},  // bulletins
          {"ui", "waiting", {"正在查询交易所详细信息..."}},
          {"_Communication", "_DoFunction"},
          {"_GlobalData", "_QueryAvailableMenuItem", {"18"}},
          {"ui", "waiting", {"正在查询定单类型..."}},
          {"_Communication", "_DoFunction"},
          {"_GlobalData", "_QueryAvailableMenuItem", {"19"}},
          {"ui", "waiting", {"正在查询组合合约..."}},
          {"_FrameWindow", "_WriteErrorLog", {"3", "查询组合合约。"}},
          {"_Communication", "_DoFunction"},
          {"ui", "waiting", {"正在查询组合策略..."}},
          {"_FrameWindow", "_WriteErrorLog", {"3", "查询组合策略。"}},
          {"_Communication", "_DoFunction"},
          {"_GlobalData", "_QueryAvailableMenuItem", {"22"}},
          {"ui", "waiting", {"正在查询交易编码..."}},
          {"_FrameWindow", "_WriteErrorLog", {"3", "查询交易编码。"}},
          {"_Communication", "_DoFunction"},
          {"_GlobalData", "_ReveiveTableQuery", {"_TableQueryMapNo"}},
          {"ui", "waiting", {"正在查询合约..."}},
          {"_FrameWindow", "_WriteErrorLog", {"3", "查询合约。"}},
          {"_Communication", "_DoFunction"},
          {"_GlobalData", "_ReveiveTableQuery", {"_TableQueryVariety"}},
          {"ui", "waiting", {"正在查询走马灯信息..."}},
          {"_FrameWindow", "_WriteErrorLog", {"3", "查询走马灯信息。"}},
          {"_Communication", "_DoFunction"},
          {"_FrameWindow", "_SetScrollInfo", {"欢迎使用"}},
          {"_FrameWindow", "_SetHintText", {"1", "欢迎使用"}},
          {"ui", "waiting", {""}},
          {"_FrameWindow", "_SetConnectStatus", {"0", "1"}},
          {"_GlobalData", "_GetQuotationStatus"},
          {"_Communication", "_LoginQuo", {"", "F01", kVersion}},
          {"_FrameWindow", "_SetConnectStatus", {"1", "1"}},
          {"ui", "waiting", {"正在启动监控中心自动登陆页面..."}},
          {"_FrameWindow", "_WriteErrorLog", {"3", "启动监控中心自动登陆页面。"}},
          {"_FrameWindow", "_MonitorCenter"},
          {"ui", "waiting", {""}},
      },
      filter));
  // These are the names of the requests in the order they were sent. The notice query is absent
  // because the default notice flag is "0".
  EXPECT_EQ(comm.RequestNames(),
            (std::vector<std::string>{"查询版本信息", "查询公告板信息", "查询交易所详细信息",
                                      "查询定单类型", "查询组合合约", "查询组合策略",
                                      "查询交易编码", "查询合约", "查询最新走马灯信息"}));
  // The reference lists hold the rows.
  ASSERT_NE(data.set->exchanges, nullptr);
  ASSERT_EQ(localdata::listCount(data.set->exchanges), 2);
  const auto* shfe = localdata::listEntry<localdata::ExchangeRecord>(data.set->exchanges, 0);
  EXPECT_STREQ(shfe->code, "A");
  EXPECT_STREQ(shfe->name, "上海期货交易所");
  EXPECT_EQ(shfe->flag92, 1);
  EXPECT_EQ(shfe->flag94, 1) << "item 1 of the flags";
  EXPECT_EQ(shfe->flag93, 0) << "item 2";
  EXPECT_EQ(shfe->flag96, 1) << "item 3";
  // The combined-contract query marks the exchange it belongs to, which is why that query must run
  // after the exchange query.
  EXPECT_EQ(shfe->combinationMark, 1) << "set by the combined contracts";
  ASSERT_EQ(localdata::listCount(data.set->orderTypes), 1);
  EXPECT_STREQ(localdata::listEntry<localdata::OrderTypeRecord>(data.set->orderTypes, 0)->text[2], "3");
  ASSERT_EQ(localdata::listCount(data.set->strategies), 1);
  const auto* strategy = localdata::listEntry<localdata::StrategyRecord>(data.set->strategies, 0);
  EXPECT_STREQ(strategy->code, "SP");
  EXPECT_EQ(strategy->legs[1].divisor, 1);
  EXPECT_EQ(strategy->legs[1].multiplier, -1);
  EXPECT_DOUBLE_EQ(strategy->legs[0].value, 0.5);
}

TEST_F(BootstrapTest, ForcedPasswordChanges) {
  struct Case {
    std::string lastLogin, states;
    std::vector<std::string> messages;
    std::vector<std::string> dialogs;
  };
  // The last login date and the two state characters choose what is shown. An empty last login is
  // a first login and forces both changes. Otherwise the first character is the trading password
  // and the second the fund password: "1" means reset and "2" means first use. Reset passwords are
  // named in one message, followed by a message naming the first-use ones, and the dialogs follow
  // the messages, so "21" opens "2" before "1". Spaces around the states are ignored.
  const std::string firstBoth =
      "提示/您首次登陆网上交易，为了您的帐号安全，您将被强制要求修改交易密码和资金密码。";
  const std::string resetSuffix = "已被重置，为了您的帐号安全，您将被强制要求修改密码。";
  const std::string firstPrefix = "提示/您首次登陆网上交易，为了您的帐号安全，您将被强制要求修改";
  const Case cases[] = {
      {"", "12", {firstBoth}, {"1", "2"}},  // a first login ignores the states
      {"20261211", "00", {}, {}},
      {"20261211", "10", {"提示/您交易密码" + resetSuffix}, {"1"}},
      {"20261211", "11", {"提示/您交易密码资金密码" + resetSuffix}, {"1", "2"}},
      {"20261211", "12", {"提示/您交易密码" + resetSuffix, firstPrefix + "资金密码"}, {"1", "2"}},
      {"20261211", "21", {"提示/您资金密码" + resetSuffix, firstPrefix + "交易密码"}, {"2", "1"}},
      {"20261211", "22", {firstPrefix + "交易密码资金密码"}, {"1", "2"}},
      {"20261211", " 02 ", {firstPrefix + "资金密码"}, {"2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lastLogin + "/" + c.states);
    Set(data.login.lastLoginDate, c.lastLogin);
    Set(data.login.passwordStates, c.states);
    // Detaches the host from the hub so each case's bootstrap starts again.
    host.UnlinkHub();
    ASSERT_TRUE(Bootstrap());
    EXPECT_EQ(Boxes(), c.messages);
    EXPECT_EQ(PasswordDialogs(), c.dialogs);
  }
}

TEST_F(BootstrapTest, ACancelledPasswordChangeEndsTheProgram) {
  Set(data.login.passwordStates, "11");
  // The second dialog is cancelled.
  platform.passwordAnswers = {true, false};
  EXPECT_FALSE(Bootstrap());
  EXPECT_EQ(PasswordDialogs(), (std::vector<std::string>{"1", "2"}));
  // The forced changes come before every query, so a cancel stops the program before anything is
  // sent.
  EXPECT_TRUE(comm.RequestNames().empty()) << "nothing queried after the cancel";
}

TEST_F(BootstrapTest, SettlementStatement) {
  struct Case {
    const char* what;
    std::string required, confirmedBefore;
    bool userConfirms;
    bool queryFails;
    bool goesOn;
    std::vector<std::string> requests;  // settlement requests sent
    std::vector<std::string> boxes;
  };
  // Required "0" skips settlement, and a confirmed "1" also skips it. Otherwise the statement is
  // queried and the user's confirmation is sent as a second request. A decline ends the program
  // only when required is "2". A failed query shows a box whose title starts with the request
  // name, and the bootstrap goes on.
  const Case cases[] = {
      {"not required", "0", "", true, false, true, {}, {}},
      {"already confirmed", "1", "1", true, false, true, {}, {}},
      {"confirmed by the user", "1", "0", true, false, true, {"查询结算单", "确认结算单"}, {}},
      {"optional, declined", "1", "0", false, false, true, {"查询结算单"}, {}},
      {"mandatory, declined", "2", "0", false, false, false, {"查询结算单"}, {}},
      {"query fails", "2", "0", true, true, true, {"查询结算单"},
       {"查询结算单提示/查询结算单失败，可能原因为结算单不存在或结算单服务器未启动。"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Set(data.login.settlementRequired, c.required);
    Set(data.login.settlementConfirmed, c.confirmedBefore);
    platform.settlementConfirmed = c.userConfirms;
    comm.Script("查询结算单", c.queryFails ? Reply{.lines = {"A|B|C|N|0|结算单不存在|"}}
                                           : Reply{.lines = {"A|B|C|Y|2|ok|", "r|r|r|第一行|",
                                                             "r|r|r|第二行|"}});
    host.UnlinkHub();
    EXPECT_EQ(Bootstrap(), c.goesOn);
    std::vector<std::string> settlement;
    for (const std::string& name : comm.RequestNames()) {
      if (name.find("结算单") != std::string::npos) settlement.push_back(name);
    }
    EXPECT_EQ(settlement, c.requests);
    EXPECT_EQ(Boxes(), c.boxes);
    if (!c.requests.empty() && !c.queryFails) {
      ASSERT_EQ(hub.CallsTo("ui", "settlement").size(), 1u);
      EXPECT_EQ(hub.CallsTo("ui", "settlement")[0].items[0], "2");
    }
  }
}

TEST_F(BootstrapTest, TheCommandLineMaySkipSettlementAndNotices) {
  // With this command line the bootstrap skips the settlement and notice requests, even though the
  // login asks for both.
  platform.commandLine = "Carvost.exe |1001|a|b|c|d|e|f|g|h|i|1|2|3|4|5|q|r|s|1|1|";
  Set(data.login.settlementRequired, "2");
  Set(data.login.noticeFlag, "1");
  ASSERT_TRUE(Bootstrap());
  for (const std::string& name : comm.RequestNames()) {
    EXPECT_EQ(name.find("结算单"), std::string::npos) << name;
    EXPECT_EQ(name.find("重要通知"), std::string::npos) << name;
  }
}

TEST_F(BootstrapTest, NoticesQueryByTheBackEndsVersion) {
  struct Case {
    std::string flag, version;
    std::string function;  // "" no query
  };
  // Versions beginning with 5, with or without an upper- or lower-case V, query function 5470. Any
  // other version, the empty one included, queries 5491. A notice flag of "0" sends no query.
  for (const Case& c : std::vector<Case>{{"1", "V5.3", "5470"}, {"1", "v5.0", "5470"},
                                         {"1", "6.0", "5491"}, {"1", "", "5491"},
                                         {"0", "5.3", ""}}) {
    SCOPED_TRACE(c.flag + " " + c.version);
    Set(data.login.noticeFlag, c.flag);
    Set(data.login.backEndVersion, c.version);
    // 5470 answers with the text in field 5 of its status line, 5491 with rows.
    comm.Script("查询重要通知", c.function == "5470"
                                    ? Reply{.lines = {"A|B|C|Y|通知正文|"}}
                                    : Reply{.lines = {"A|B|C|Y|1|ok|", "r|r|r|第一条|"}});
    host.UnlinkHub();
    ASSERT_TRUE(Bootstrap());
    std::vector<std::string> functions;
    for (const auto& sent : comm.sent) {
      if (sent.name == "查询重要通知") functions.push_back(FunctionOf(sent.line));
    }
    EXPECT_EQ(functions, c.function.empty() ? std::vector<std::string>{}
                                            : std::vector<std::string>{c.function});
    const auto shown = hub.CallsTo("ui", "notices");
    ASSERT_EQ(shown.size(), c.function.empty() ? 0u : 1u);
    if (!c.function.empty()) {
      // The 5470 text is shown as it comes. The 5491 rows are joined, each followed by a newline.
      EXPECT_EQ(shown[0].items[0], c.function == "5470" ? "通知正文" : "第一条\n");
    }
  }
}

TEST_F(BootstrapTest, BulletinsFromTenDaysBack) {
  struct Case {
    std::string backEndDate, start, end;
  };
  // The start date is ten days before the back-end date, crossing a month end, a year end and both
  // a non-leap and a leap February. An empty back-end date falls back to the day of start-up.
  for (const Case& c : std::vector<Case>{{"20120305", "20120224", "20120305"},
                                         {"20120105", "20111226", "20120105"},
                                         {"20130301", "20130219", "20130301"},
                                         {"20240305", "20240224", "20240305"},  // leap year
                                         {"", "20261204", "20261214"}}) {  // today at start-up
    SCOPED_TRACE(c.backEndDate);
    Set(data.login.backEndDate, c.backEndDate);
    host.UnlinkHub();
    ASSERT_TRUE(Bootstrap());
    std::string line;
    for (const auto& sent : comm.sent) {
      if (sent.name == "查询公告板信息") line = sent.line;
    }
    // Both dates follow "|5|0|" in the bulletin request line.
    EXPECT_NE(line.find("|5|0|" + c.start + "|" + c.end + "|"), std::string::npos) << line;
    EXPECT_TRUE(hub.CallsTo("ui", "bulletins").empty()) << "no bulletins, no dialog";
  }
}

TEST_F(BootstrapTest, BulletinsMustBeAcknowledged) {
  comm.Script("查询公告板信息",
              Reply{.lines = {"A|B|C|Y|1|ok|", "r|r|r|r|B01|r|公告正文|20261214|0900|x|y|"}});
  // The user does not acknowledge the bulletins, which ends the bootstrap. The dialog is given
  // "1", and no request follows.
  platform.bulletinsAcknowledged = false;
  EXPECT_FALSE(Bootstrap());
  ASSERT_EQ(hub.CallsTo("ui", "bulletins").size(), 1u);
  EXPECT_EQ(hub.CallsTo("ui", "bulletins")[0].items[0], "1");
  EXPECT_EQ(comm.RequestNames().back(), "查询公告板信息") << "nothing after the bulletins";
}

TEST_F(BootstrapTest, ReferenceDataFailures) {
  struct Case {
    const char* request;
    bool goesOn;
  };
  // Failures of exchanges, order types and trading codes are shown and the bootstrap goes on.
  // Failures of strategies, combined contracts and contracts end it. Each failure writes a level 1
  // log line and shows a box with the same text.
  for (const Case& c : std::vector<Case>{{"查询交易所详细信息", true}, {"查询定单类型", true},
                                         {"查询交易编码", true}, {"查询组合策略", false},
                                         {"查询组合合约", false}, {"查询合约", false}}) {
    SCOPED_TRACE(c.request);
    // Scripts every request back to success, so only this case's request fails.
    ScriptBackEnd();
    comm.Script(c.request, Reply{.lines = {"A|B|C|N|0|无权限|"}});
    ForgetWrittenFiles();  // no contract cache from the case before
    host.UnlinkHub();
    EXPECT_EQ(Bootstrap(), c.goesOn);
    const std::string text = std::string(c.request) + "时未成功：无权限";
    EXPECT_TRUE(CallsInclude(hub.Calls(), {{"ui", "waiting", {""}},
                                           {"_FrameWindow", "_WriteErrorLog", {"1", text}},
                                           {"ui", "box", {text}}}))
        << ::testing::PrintToString(Described());
  }
}

TEST_F(BootstrapTest, MenuItemsSwitchOrderTypesAndCombinationsOff) {
  // Without available menu items, the order-type and both combination queries are skipped.
  data.menuItems = {};
  ASSERT_TRUE(Bootstrap());
  const auto names = comm.RequestNames();
  for (const char* absent : {"查询定单类型", "查询组合合约", "查询组合策略"}) {
    EXPECT_EQ(std::count(names.begin(), names.end(), absent), 0) << absent;
  }
}

TEST_F(BootstrapTest, QuoteGateway) {
  struct Case {
    const char* what;
    std::string notConnect;
    int quotationStatus;
    std::string quoteReply;  // "" the gateway fails
    int userAnswer;          // the host's box (1 yes)
    bool goesOn;
    bool tried;
  };
  // NotConnectHQSwitch "1", or a quotation status of 0, skips the quote login and sets the status
  // to 0. A failed login asks the user whether to go on, and the answer 1 lets the bootstrap
  // continue.
  const Case cases[] = {
      {"logged in", "", 1, "A|B|0|Y|0|ok", 1, true, true},
      {"switched off", "1", 1, "A|B|0|Y|0|ok", 1, true, false},
      {"not used by the account", "0", 0, "A|B|0|Y|0|ok", 1, true, false},
      {"fails, the user goes on", "", 1, "A|B|0|N|0|行情网关拒绝", 1, true, true},
      {"fails, the user stops", "", 1, "A|B|0|N|0|行情网关拒绝", 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform.ini[kConfig + "|System|NotConnectHQSwitch"] = c.notConnect;
    data.quotationStatus = c.quotationStatus;
    data.quotationStatusSet.clear();
    comm.quoteLogins = {c.quoteReply};
    comm.quoteLoginCalls.clear();
    hub.Module("_Carvost").Always("_ShowEQMessageBox", Answer::Returns(c.userAnswer));
    host.UnlinkHub();
    EXPECT_EQ(Bootstrap(), c.goesOn);
    EXPECT_EQ(comm.quoteLoginCalls.size(), c.tried ? 1u : 0u);
    EXPECT_EQ(data.quotationStatusSet, c.tried ? std::vector<int>{} : std::vector<int>{0});
    if (c.quoteReply.find("|N|") != std::string::npos) {
      EXPECT_EQ(Boxes(), (std::vector<std::string>{"确认/登录行情网关出错：行情网关拒绝！\n继续运行？"}));
    }
  }
}

TEST_F(BootstrapTest, TheMonitoringCentreOpensOnTheDaysFirstLogin) {
  // The last login equals the back-end day, so this is not the day's first login.
  Set(data.login.lastLoginDate, "20261214");
  ASSERT_TRUE(Bootstrap());
  EXPECT_TRUE(hub.CallsTo("_FrameWindow", "_MonitorCenter").empty());
}

TEST_F(BootstrapTest, TheLoginMessageIsShownTrimmed) {
  Set(data.login.loginMessage, " \t请注意风险\t ");
  ASSERT_TRUE(Bootstrap());
  // Spaces and tabs at both ends are removed, and the text is shown under a title.
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"提示/请注意风险"}));
}

TEST_F(BootstrapTest, GlobalDataThatCannotStartEndsTheProgram) {
  // "_Initialize" returns 0, so its error text is logged, shown, and ends the bootstrap.
  data.initializeResult = 0;
  EXPECT_FALSE(Bootstrap());
  EXPECT_TRUE(CallsInclude(hub.Calls(), {{"_FrameWindow", "_WriteErrorLog", {"1", data.initializeError}},
                                         {"ui", "box", {data.initializeError}}}));
}

// ---- the update check ----

TEST_F(BootstrapTest, ProxyKindsFromTheLoginForm) {
  struct Case {
    int enabled, type;
    int kind;
    std::string address;
  };
  // Type 1 gives kind 4, types 2 and 3 give kind 5, types 4 and 5 give kind 0, and type 6 gives
  // -1. A disabled proxy gives -1 with an empty address. The address is host:port, with the port
  // taken from the low 16 bits.
  for (const Case& c : std::vector<Case>{{1, 1, 4, "proxy.example:8080"}, {1, 2, 5, "proxy.example:8080"},
                                         {1, 3, 5, "proxy.example:8080"}, {1, 4, 0, "proxy.example:8080"},
                                         {1, 5, 0, "proxy.example:8080"}, {1, 6, -1, "proxy.example:8080"},
                                         {0, 1, -1, ""}}) {
    SCOPED_TRACE(std::to_string(c.enabled) + "/" + std::to_string(c.type));
    hub.Module("_Login").Always("_CreateWindow", Answer::Do([c](const BusCall& call) {
      auto* form = static_cast<session::LoginForm*>(call.out);
      std::strcpy(form->accountId, "8001");
      std::strcpy(form->loginFormCode, "F01");
      form->proxyEnabled = c.enabled;
      form->proxyType = c.type;
      std::strcpy(form->proxyHost, "proxy.example");
      form->proxyPort = 0x10000 + 8080;  // only the low 16 bits count
      std::strcpy(form->proxyUser, "puser");
      return 1;
    }));
    host.UnlinkHub();
    ASSERT_TRUE(Bootstrap());
    EXPECT_EQ(session.Update().proxyKind, c.kind);
    EXPECT_STREQ(session.Update().proxyAddress, c.address.c_str());
    EXPECT_STREQ(session.Update().proxyUser, "puser");
  }
}

TEST_F(BootstrapTest, UpdateDecisions) {
  struct Case {
    const char* what;
    int rc;
    int answer;  // yes/no of the question, 0 when none is asked
    int startResult;
    bool goesOn;
    int state;
    std::string stateWritten;  // "" when "iVerSionState" keeps the start-up's "-1"
    bool started;
  };
  // The upgrade tool's check result decides. 0 is up to date (state 0). 2 and 3 mean a newer
  // version is known (state 1), and 3 also stores today's reminder. 4 asks the user and goes on
  // with state 2 only on yes. 5 asks to upgrade and ends the program either way. 1 starts the
  // upgrade and ends the program only if the start succeeds, otherwise it shows a box and goes on.
  // Negative results show the tool's text, with -2 ending the program. Only states 0, 1 and 2 are
  // written to the ini file.
  const Case cases[] = {
      {"up to date", 0, 0, 0, true, 0, "0", false},
      {"newer known", 2, 0, 0, true, 1, "1", false},
      {"reminded", 3, 0, 0, true, 1, "1", false},
      {"no automatic upgrade, go on", 4, session::box::kYes, 0, true, 2, "2", false},
      {"no automatic upgrade, stop", 4, session::box::kNo, 0, false, -1, "-1", false},
      {"too old, upgrade started", 5, session::box::kYes, 1, false, -1, "-1", true},
      {"too old, no upgrade", 5, session::box::kNo, 0, false, -1, "-1", false},
      {"upgrade started", 1, 0, 1, false, -1, "-1", true},
      {"upgrade cannot start", 1, 0, 0, true, -1, "-1", true},
      {"cannot judge", -1, 0, 0, true, -1, "-1", false},
      {"refuses to go on", -2, 0, 0, false, -1, "-1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The tool fake is reset for every case, so calls from the case before are not counted.
    upgradeTools() = FakeUpgradeTools{};
    upgradeTools().checkResult = c.rc;
    upgradeTools().checkError = c.rc < 0 ? "版本信息有误" : "";
    upgradeTools().startResult = c.startResult;
    platform.boxAnswers.clear();
    if (c.answer != 0) platform.boxAnswers.push_back(c.answer);
    // Removes the reminder, because a reminder from the same day skips the tool altogether.
    platform.ini.erase(kUpgradeIni + "|Upgrade|RemindDate");
    platform.ini.erase(kUpgradeIni + "|Upgrade|RemindFlag");
    comm.Script("查询版本信息", Reply{.lines = {"A|B|C|Y|0|ok|6.1.0.1|6.0.0.0|http://h/p.zip|x|x|x|x|说明|",
                                               "r|r|r|r|r|r|r|d\\i\\g|"}});
    host.UnlinkHub();
    EXPECT_EQ(Bootstrap(), c.goesOn);
    EXPECT_EQ(session.Update().upgradeState, c.state);
    EXPECT_EQ(platform.Ini(kUpgradeIni, "Upgrade", "iVerSionState"), c.stateWritten);
    ASSERT_EQ(upgradeTools().checkCalls.size(), 1u);
    EXPECT_EQ(upgradeTools().checkCalls[0],
              (std::vector<std::string>{"6.1.0.1", "6.0.0.0", "http://h/p.zip", "说明"}));
    ASSERT_EQ(upgradeTools().startCalls.size(), c.started ? 1u : 0u);
    if (c.started) {
      const auto& args = upgradeTools().startCalls[0];
      EXPECT_EQ(args[0], "vantrel");
      EXPECT_EQ(args[3], kDirectory);
      EXPECT_EQ(args[4], std::string(kDirectory) + "\\Carvost.exe");
      EXPECT_EQ(args[5], ".klg;.fdb");
      // The backslashes of the scripted path reach the upgrade start as forward slashes.
      EXPECT_EQ(args[6], "d/i/g");
    }
    if (c.rc == 3) {
      EXPECT_EQ(platform.Ini(kUpgradeIni, "Upgrade", "RemindFlag"), "1");
      EXPECT_EQ(platform.Ini(kUpgradeIni, "Upgrade", "RemindDate"), "20261214");
    }
    if (c.rc < 0) {
      EXPECT_TRUE(CallsInclude(hub.Calls(), {{"ui", "box", {"版本信息有误"}}}));
    }
    if (c.rc == 1 && c.startResult == 0) {
      EXPECT_TRUE(CallsInclude(hub.Calls(), {{"ui", "box", {"启动自动升级失败：升级程序不存在！"}}}));
    }
  }
}

TEST_F(BootstrapTest, TheSameDaysReminderSkipsTheUpgradeTool) {
  platform.ini[kUpgradeIni + "|Upgrade|RemindFlag"] = "1";
  platform.ini[kUpgradeIni + "|Upgrade|RemindDate"] = "20261214";
  // With a reminder from today the tool is not asked. The state is 1 when the announced version
  // differs from the running one, and 0 when it matches.
  for (const auto& [latest, state] :
       std::vector<std::pair<std::string, int>>{{"6.1.0.1", 1}, {kVersion, 0}}) {
    comm.Script("查询版本信息", Reply{.lines = {"A|B|C|Y|0|ok|" + latest + "|||x|x|x|x||"}});
    host.UnlinkHub();
    ASSERT_TRUE(Bootstrap()) << latest;
    EXPECT_EQ(session.Update().upgradeState, state) << latest;
    EXPECT_TRUE(upgradeTools().checkCalls.empty()) << latest;
  }
}

TEST_F(BootstrapTest, VersionQueryWithoutAnAnswer) {
  struct Case {
    Reply reply;
    int state;
  };
  // A reply announcing no version gives -1. The refusal case gives -2, and the busy reply gives
  // -1. In every case the state is written, the tool is not called and nothing is shown.
  for (const Case& c : std::vector<Case>{
           {Reply{.lines = {"A|B|C|Y|0|ok||||"}}, -1},                        // no version announced
           {Reply{.lines = {"A|B|C|N|13304|版本不允许登录|"}}, -2},        // refused
           {Reply{.lines = {"A|B|C|N|1|系统忙|"}}, -1}}) {
    comm.Script("查询版本信息", c.reply);
    host.UnlinkHub();
    ASSERT_TRUE(Bootstrap());
    EXPECT_EQ(session.Update().upgradeState, c.state);
    EXPECT_EQ(platform.Ini(kUpgradeIni, "Upgrade", "iVerSionState"), std::to_string(c.state));
    EXPECT_TRUE(upgradeTools().checkCalls.empty());
    EXPECT_TRUE(hub.CallsTo("ui", "box").empty()) << "nothing shown";
  }
}

}  // namespace
}  // namespace session_test
